/*
 * Turns environment variables into a RunSettings. SettingsFromEnvironment walks a table that pairs
 * each variable with its parser, settles the two view flags, then walks a second table. Parsers
 * write straight into the caller's settings, except for the view flags, which wait in a Reading
 * until both have been seen. The first refused value ends the run through the tables, with a
 * message for the caller.
 */
#include "platform/host/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/devices/adapter.h"
#include "platform/outputs/output_file.h"
#include "platform/host/settings_names.h"

namespace pc {
namespace {

// The settings as they are read: the two view flags apart until both are known.
struct Reading {
    RunSettings* settings;
    int headless = -1, window = -1;  // -1: unset
};

// Reads one variable's value into the settings; false with the reason.
using Parser = bool (*)(const std::string& value, Reading* reading, std::string* why);

// Digits and nothing else: no sign, no blanks, which strtoull would take.
bool PlainDigits(const std::string& v) {
    // The loop alone would accept an empty string.
    if (v.empty()) return false;
    for (const char c : v) {
        // isdigit is undefined for a negative char, hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Yes or no.
bool ParseFlag(const std::string& v, int* out, std::string* why) {
    // The match is exact and case-sensitive: "YES" is refused, and then out keeps its old value.
    if (v == "1" || v == "yes" || v == "true") {
        *out = 1;
    } else if (v == "0" || v == "no" || v == "false") {
        *out = 0;
    } else {
        *why = "expected 1 or 0, got '" + v + "'";
        return false;
    }
    return true;
}

bool ParseAdapter(const std::string& v, Reading* r, std::string* why) {
    AdapterProfile profile;
    // The profile serves only the look-up; the settings keep the name.
    if (!FindAdapterProfile(v, &profile)) {
        *why = "unknown adapter '" + v + "' (known: " + AdapterProfileNames() + ")";
        return false;
    }
    r->settings->adapter = v;
    return true;
}

bool ParseKeys(const std::string& v, Reading* r, std::string* why) {
    std::vector<KeyEvent> keys;
    // Parsed into a local list first, so a bad script leaves the keys already in the settings
    // alone.
    if (!ParseKeyScript(v, &keys, why)) return false;
    r->settings->keys = std::move(keys);
    return true;
}

bool ParseShots(const std::string& v, Reading* r, std::string* why) {
    // The folders are made while reading, so they remain even when a later variable is refused.
    if (!MakeDirectories(v, why)) return false;
    r->settings->shots_dir = v;
    return true;
}

bool ParseTrace(const std::string& v, Reading* r, std::string*) {
    r->settings->trace_path = v;
    return true;
}

bool ParseReport(const std::string& v, Reading* r, std::string*) {
    r->settings->report_path = v;
    return true;
}

bool ParseRecord(const std::string& v, Reading* r, std::string*) {
    r->settings->record_path = v;
    return true;
}

bool ParseSeed(const std::string& v, Reading* r, std::string* why) {
    // strtoull reports overflow through errno but never clears it, so an old error would refuse a
    // good seed. 18446744073709551615 passes; one more sets ERANGE.
    errno = 0;
    const unsigned long long seed = std::strtoull(v.c_str(), nullptr, 10);
    // The digit check also catches "12x", which strtoull would read as 12, and "-1", which it
    // would wrap to the largest value.
    if (!PlainDigits(v) || errno != 0) {
        *why = "not a whole number from 0 to 2^64-1: '" + v + "'";
        return false;
    }
    r->settings->seed = seed;
    return true;
}

bool ParseHeadless(const std::string& v, Reading* r, std::string* why) { return ParseFlag(v, &r->headless, why); }
bool ParseWindow(const std::string& v, Reading* r, std::string* why) { return ParseFlag(v, &r->window, why); }

bool ParseAspectShots(const std::string& v, Reading* r, std::string* why) {
    int on = -1;
    if (!ParseFlag(v, &on, why)) return false;
    r->settings->aspect_shots = on == 1;
    return true;
}

bool ParseKeyDelay(const std::string& v, Reading* r, std::string* why) {
    errno = 0;
    const long ms = std::strtol(v.c_str(), nullptr, 10);
    // The limit is tested on the long, before the narrowing to int: 60000 passes, 60001 does not.
    if (!PlainDigits(v) || errno != 0 || ms > 60000) {
        *why = "not a whole number of milliseconds from 0 to 60000: '" + v + "'";
        return false;
    }
    r->settings->key_delay_ms = static_cast<int>(ms);
    return true;
}

// Both view flags read: one view, or a message without a variable's prefix.
bool SettleView(Reading* r, std::string* error) {
    if (r->headless == 1 && r->window == 1) {
        *error = std::string(kHeadlessVariable) + "=1 and " + kWindowVariable + "=1 ask for no window and for one";
        return false;
    }
    // Only a 1 chooses a view. With both flags 0 or unset, the view stays as the caller set it.
    if (r->window == 1) {
        r->settings->view = RunSettings::View::Window;
    } else if (r->headless == 1) {
        r->settings->view = RunSettings::View::Headless;
    }
    return true;
}

enum class WhenEmpty : uint8_t { Unset, Read };  // an empty key script is a script of no keys

struct Setting {
    const char* variable;
    Parser parse;
    WhenEmpty empty = WhenEmpty::Unset;
};

// In the order a bad one is reported.
constexpr Setting kSettings[] = {
    {kAdapterVariable, ParseAdapter},
    {kKeysVariable, ParseKeys, WhenEmpty::Read},
    {kShotsVariable, ParseShots},
    {kTraceVariable, ParseTrace},
    {kReportVariable, ParseReport},
    {kRecordVariable, ParseRecord},
    {kSeedVariable, ParseSeed},
    {kHeadlessVariable, ParseHeadless},
    {kWindowVariable, ParseWindow},
    {kAspectShotsVariable, ParseAspectShots},
};
// Read after the view is settled.
constexpr Setting kLaterSettings[] = {
    {kKeyDelayVariable, ParseKeyDelay},
};

// An absent variable is a success that leaves its setting untouched. The null test must precede
// the look at the first character.
bool Read(const Setting& setting, Reading* reading, std::string* error) {
    const char* value = std::getenv(setting.variable);
    if (!value || (!*value && setting.empty == WhenEmpty::Unset)) return true;
    std::string why;
    // Parsers give only the reason; the variable's name is put in front here, once for all of
    // them.
    if (setting.parse(value, reading, &why)) return true;
    *error = std::string(setting.variable) + ": " + why;
    return false;
}

}  // namespace

// The caller supplies the defaults beforehand. After a false return the settings may be partly
// filled.
bool SettingsFromEnvironment(RunSettings* settings, std::string* error) {
    Reading reading{settings};
    for (const Setting& setting : kSettings) {
        if (!Read(setting, &reading, error)) return false;
    }
    // Needs the whole first table read, since each flag has its own entry there.
    if (!SettleView(&reading, error)) return false;
    for (const Setting& setting : kLaterSettings) {
        if (!Read(setting, &reading, error)) return false;
    }
    return true;
}

}  // namespace pc
