/*
 * Parses the programs list into ProgramLine records and writes a record back out as a shell
 * command. ParseProgramsList cuts each line at its bars and hands the third field to
 * ParseRunField, whose result is kept in call beside the raw text. One table, kRunOptions, serves
 * both directions: it says which options ParseRunField accepts and in what order RunCommandLine
 * prints those that set a variable. Parsing stops at the first error, and the error string is left
 * alone on success.
 */
#include "launcher/programs_list.h"

#include "launcher/text.h"

#include "platform/host/settings_names.h"

namespace launcher {
namespace {

// '\r' counts as blank, so a list with CRLF line ends parses the same. The result is a view into S
// and lives no longer than its text.
std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The build makes an executable only of names like these (CMakeLists.txt reads
// the list with the same pattern), and `run` executes build/bin/NAME: nothing
// else may pass for a name.
bool IsProgramName(std::string_view name) {
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
}

// The run field's options, with the variable each sets ("" for --picture).
struct RunOption {
    const char* name;
    const char* variable;
};
// A new row with a variable is parsed and printed with no further code; the empty variable marks
// the one option kept in RunField::picture instead of settings.
constexpr RunOption kRunOptions[] = {
    {.name = "--picture", .variable = ""},
    {.name = "--adapter", .variable = pc::kAdapterVariable},
    {.name = "--seed", .variable = pc::kSeedVariable},
};
constexpr const char* kRunForm = "--picture FILE, --adapter NAME, --seed N, then the program's arguments; - for none";

const RunOption* FindRunOption(std::string_view name) {
    for (const RunOption& option : kRunOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace

// Works in two passes over one index: leading words that start with "--" must be known options,
// and what follows goes to the program. RUN is cleared first, and after a failure may hold the
// options read so far.
bool ParseRunField(std::string_view field, RunField* run, std::string* error) {
    *run = {};
    const std::vector<std::string_view> words = Words(field);
    auto fail = [error](const std::string& what) {
        *error = "run field: " + what + " (" + kRunForm + ")";
        return false;
    };
    if (words.empty()) return fail("empty");
    // "-" means none only when it stands alone; beside other words it is an ordinary argument.
    if (words.size() == 1 && words[0] == "-") return true;
    size_t i = 0;
    bool picture = false;
    for (; i < words.size() && words[i].starts_with("--"); ++i) {
        const std::string_view word = words[i];
        const size_t equals = word.find('=');
        // Without '=' the position is npos and substr gives the whole word. "--seed=7" and "--seed
        // 7" thus end up the same, the second using up the next word as well.
        const std::string name(word.substr(0, equals));
        const RunOption* option = FindRunOption(name);
        if (!option) return fail("unknown option " + name);
        std::string value;
        if (equals != std::string_view::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        }
        // Catches both "--seed=" and an option that is the field's last word.
        if (value.empty()) return fail(name + " needs a value");
        // The picture has no entry in settings to look up, so a flag of its own tells whether it
        // was given.
        const bool given = *option->variable == '\0' ? picture : run->settings.count(option->variable) > 0;
        if (given) return fail(name + " given twice");
        if (*option->variable == '\0') {
            run->picture = value;
            picture = true;
        } else {
            if (name == "--seed" && value.find_first_not_of("0123456789") != std::string::npos) {
                return fail("--seed " + value + " is not a number");
            }
            run->settings[option->variable] = value;
        }
    }
    for (; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // Only the launcher's own options are refused here: "a.bmp --seed 3" fails, while "a.bmp
        // --fast" passes --fast to the program. Before the first argument --fast would be an
        // unknown option.
        if (FindRunOption(word.substr(0, word.find('=')))) {
            return fail(std::string(word.substr(0, word.find('='))) + " after the program's arguments");
        }
        run->args.emplace_back(word);
    }
    return true;
}

std::vector<std::string> ProgramsList::Names() const {
    std::vector<std::string> names;
    for (const ProgramLine& line : lines) {
        // Compares addresses, not names: Find returns the first line of a name, so later lines of
        // the same program are left out.
        if (Find(line.name) == &line) names.push_back(line.name);
    }
    return names;
}

// The pointer leads into lines and is good only until that vector changes.
const ProgramLine* ProgramsList::Find(const std::string& name) const {
    for (const ProgramLine& line : lines) {
        if (line.name == name) return &line;
    }
    return nullptr;
}

// Replaces what LIST held. On failure the lines before the bad one stay in it, so the result must
// be checked before LIST is used.
bool ParseProgramsList(std::string_view text, ProgramsList* list, std::string* error) {
    list->lines.clear();
    int line_number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and # lines are skipped, so the number in a message is the one an
        // editor shows.
        ++line_number;
        std::string_view rest = Trim(raw);
        if (rest.empty() || rest.front() == '#') continue;
        std::string fields[5];
        for (int i = 0; i < 5; ++i) {
            // The fifth field looks for no bar and takes all that is left: "a | b | - | Esc | x |
            // y" has the caption "x | y".
            const size_t bar = i < 4 ? rest.find('|') : std::string_view::npos;
            if (i < 4 && bar == std::string_view::npos) {
                *error = "programs.txt line " + std::to_string(line_number) +
                         ": not of the form name | folder | run | keys | caption";
                return false;
            }
            fields[i] = std::string(Trim(rest.substr(0, bar)));
            if (bar != std::string_view::npos) rest = rest.substr(bar + 1);
        }
        if (!IsProgramName(fields[0])) {
            *error = "programs.txt line " + std::to_string(line_number) + ": '" + fields[0] +
                     "' is not a program name (lower-case letters and digits)";
            return false;
        }
        RunField call;
        std::string why;
        if (!ParseRunField(fields[2], &call, &why)) {
            *error = "programs.txt line " + std::to_string(line_number) + ": " + why;
            return false;
        }
        list->lines.push_back({.name = fields[0], .folder = fields[1], .run = fields[2], .keys = fields[3],
                               .caption = fields[4], .line_number = line_number, .call = std::move(call)});
    }
    return true;
}

bool ReadProgramsList(const std::string& path, ProgramsList* list, std::string* error) {
    std::string text;
    if (!ReadFileText(path, &text)) {
        *error = "cannot read " + path;
        return false;
    }
    return ParseProgramsList(text, list, error);
}

std::string ProgramUsage(const ProgramLine& line) {
    return line.call.args.empty() ? line.name : line.name + " PICTURE";
}

std::string RunCommandLine(const ProgramLine& line, const std::string& default_seed) {
    std::string command = "./vgalab run";
    if (!line.call.picture.empty()) command += " --picture " + ShellWord(line.call.picture);
    std::map<std::string, std::string> settings = line.call.settings;
    // emplace leaves an existing entry alone, so a seed from the run field wins over the default.
    // The settings were copied above because LINE must not change.
    if (!default_seed.empty()) settings.emplace(pc::kSeedVariable, default_seed);
    for (const RunOption& option : kRunOptions) {
        const auto it = settings.find(option.variable);
        // Going through the table instead of the map fixes the order, --adapter before --seed. The
        // row with no variable is passed over, its picture being written already.
        if (*option.variable != '\0' && it != settings.end()) {
            command.append(" ").append(option.name).append(" ").append(ShellWord(it->second));
        }
    }
    command.append(" --keys ").append(ShellWord(line.keys)).append(" ").append(line.name);
    for (const std::string& arg : line.call.args) command.append(" ").append(ShellWord(arg));
    return command;
}

}  // namespace launcher
