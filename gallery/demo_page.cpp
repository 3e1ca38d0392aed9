/*
 * Turns the results of demo runs into HTML by filling mustache templates from the inside out.
 * Figures, key caps and cards are rendered to strings first, and DemoSection and DemoPage set
 * those strings into the larger templates; DemoPage takes the sections already rendered. Key
 * scripts go through ScriptTokens, so key caps and shot captions read a script alike. RunIds gives
 * each line an id distinct within its list, and RunVariant compares a run with the rest of the
 * index. The functions keep no state between calls and work from their arguments, apart from
 * ShotFiles, which looks into a folder.
 */
#include "gallery/demo_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "gallery/demo_command.h"
#include "gallery/page_files.h"
#include "launcher/picture_forms.h"
#include "launcher/text.h"
#include "platform/keys.h"
#include "platform/outputs/shots.h"
#include "platform/host/settings.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace {

// The script's tokens as the platform reads them; none for a script it refuses.
std::vector<pc::KeyToken> ScriptTokens(const std::string& keys) {
    std::vector<pc::KeyToken> tokens;
    std::string error;
    // Tokens split off before the refusal are dropped too, so a bad script yields nothing rather
    // than its first half.
    if (!pc::SplitKeyScript(keys, &tokens, &error)) tokens.clear();
    return tokens;
}

// Whether the key NAME is read as 0 and then a code.
bool IsExtendedKey(const std::string& name) {
    // A name that is no known key gives false, and so counts as a single read in KeysBeforeShot.
    const std::optional<pc::KeyEvent> key = pc::NamedKey(name);
    return key && key->kind == pc::KeyEvent::Kind::Extended;
}

// The script's keys one by one, NAME*N as N of them, up to ENOUGH.
std::vector<std::string> ScriptKeys(const std::string& keys, size_t enough) {
    std::vector<std::string> script;
    for (const pc::KeyToken& token : ScriptTokens(keys)) {
        // The limit is checked for each copy, so a huge repeat count in a script costs no more
        // than the keys asked for.
        for (size_t i = 0; i < token.count && script.size() < enough; ++i) script.push_back(token.name);
        if (script.size() == enough) break;
    }
    return script;
}

// The first COUNT keys, a run of one key as KEY*N again.
std::string Condensed(const std::vector<std::string>& keys, size_t count) {
    std::string text;
    // Each pass takes one run of equal keys, from i up to j. Keys at or past count are not looked
    // at: A A A B with a count of 2 gives "A*2", with 4 "A*3 B". The count must not exceed the
    // size of keys.
    for (size_t i = 0; i < count;) {
        size_t j = i;
        while (j < count && keys[j] == keys[i]) ++j;
        if (!text.empty()) text += ' ';
        text += keys[i];
        if (j - i > 1) text.append("*").append(std::to_string(j - i));
        i = j;
    }
    return text;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Title(const std::string& name, const std::string& picture) {
    if (picture.empty()) return name;
    return name + " " + std::filesystem::path(picture).filename().string();
}

std::string Figure(const PageTemplates& templates, const std::string& src, const std::string& alt,
                   const std::string& caption) {
    kainjow::mustache::data figure;
    figure.set("src", src);
    figure.set("alt", alt);
    figure.set("caption", caption);
    return Fill(templates.figure, figure);
}

// The caption of a shot: the keys typed before it.
std::string ShotCaption(const std::string& keys, const std::string& shot) {
    const std::optional<pc::ShotName> name = pc::ParseShotFileName(shot);
    // A name that does not parse, like one of kind Last, is its own caption, as no number of keys
    // can be told from it.
    if (!name) return shot;
    switch (name->kind) {
        case pc::ShotName::Kind::Final: return "at the end";
        case pc::ShotName::Kind::Numbered: return KeysBeforeShot(keys, static_cast<size_t>(name->number));
        case pc::ShotName::Kind::Last: break;
    }
    return shot;
}

bool IsFinalShot(const std::string& shot) {
    const std::optional<pc::ShotName> name = pc::ParseShotFileName(shot);
    return name && name->kind == pc::ShotName::Kind::Final;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the source characters, so the & of an entity just written is not escaped
    // again. Apostrophes pass unchanged: an attribute holding the result needs double quotes.
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string HtmlUnescape(std::string_view text) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
    std::string plain;
    // What has been replaced is not read again, so "&amp;lt;" becomes "&lt;" and not "<". An &
    // that starts none of the listed entities is copied as it is.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    plain += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) plain += text[i++];
    }
    return plain;
}

std::string DemoFolderName(int index, const std::string& name) {
    char number[16];
    // Padding to two digits keeps the folders in run order when sorted by name, up to 99: 3 gives
    // "03-", while 100 gives "100-".
    std::snprintf(number, sizeof number, "%02d-", index);
    return number + name;
}

std::string KeysBeforeShot(const std::string& keys, size_t shot) {
    // Each key takes at least one read, so shot + 1 keys are enough to reach the shot and to name
    // the key it may have split.
    const std::vector<std::string> script = ScriptKeys(keys, shot + 1);
    size_t reads = 0, typed = 0;
    while (typed < script.size()) {
        // The shot's number counts key reads, not keys, and an extended key takes two. For the
        // script A X B with X extended, shot 3 comes after A and X; shot 2 stops at X with reads
        // at 1, and gives "after A, between the two codes of X".
        const size_t n = IsExtendedKey(script[typed]) ? 2 : 1;
        if (reads + n > shot) break;
        reads += n;
        ++typed;
    }
    const std::string after = typed == 0 ? "" : "after " + Condensed(script, typed);
    // Reads fall short of the shot in two ways: the next key takes two reads and only one was
    // left, or the script ran out. The test on typed keeps out the second, where script[typed]
    // would be past the end.
    if (reads < shot && typed < script.size()) {
        return (after.empty() ? "" : after + ", ") + "between the two codes of " + script[typed];
    }
    return after.empty() ? "before any key" : after;
}

namespace {

// TEXT in lower case letters, digits and single "-" between them.
std::string IdWords(std::string_view text) {
    // A "-" is added only after a letter or digit, so the id cannot start with one or hold two
    // together, and one left at the end is removed below: "Foo  (2).x" becomes "foo-2-x".
    std::string id;
    for (const char c : text) {
        // isalnum and tolower are undefined for negative values, which a plain char above 127 may
        // have.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            id += static_cast<char>(std::tolower(u));
        } else if (!id.empty() && id.back() != '-') {
            id += '-';
        }
    }
    if (!id.empty() && id.back() == '-') id.pop_back();
    return id;
}

std::string BaseId(const ProgramLine& line) {
    std::string id = IdWords(line.name);
    if (const std::string picture = ShownPicture(line); !picture.empty()) {
        std::filesystem::path file = std::filesystem::path(picture).filename();
        // Only a bitmap's extension is dropped. Another stays in the id, so a.bmp gives "a" and
        // a.pcx gives "a-pcx", and the two stay apart.
        if (file.extension() == ".bmp" || file.extension() == ".BMP") file.replace_extension();
        id.append("-").append(IdWords(file.string()));
    }
    if (const auto it = line.call.settings.find(pc::kAdapterVariable); it != line.call.settings.end()) {
        id.append("-").append(IdWords(it->second));
    }
    // An id of digits alone could be taken for a run's number: DemoPage writes both as keys of the
    // same sample list.
    if (id.empty() || AllDigits(id)) id.insert(0, "run-");
    return id;
}

}  // namespace

std::vector<std::string> RunIds(const std::vector<ProgramLine>& lines) {
    std::vector<std::string> ids;
    for (const ProgramLine& line : lines) {
        const std::string base = BaseId(line);
        std::string id = base;
        // Looks through all the ids given so far, so a suffix also steps over an id that was
        // another line's base: bases x, x-2, x give x, x-2, x-3. The ids depend on the order of
        // the lines.
        for (int n = 2; std::find(ids.begin(), ids.end(), id) != ids.end(); ++n) id = base + "-" + std::to_string(n);
        ids.push_back(id);
    }
    return ids;
}

std::string RunVariant(const std::vector<DemoIndexEntry>& index, size_t entry) {
    // Must stay a reference into index, since the loop leaves the run itself out by its address; a
    // copy would count itself as another run.
    const DemoIndexEntry& run = index[entry];
    bool other_runs = false, pictures_differ = false, adapters_differ = false;
    for (const DemoIndexEntry& other : index) {
        if (&other == &run || other.name != run.name) continue;
        other_runs = true;
        pictures_differ = pictures_differ || other.picture != run.picture;
        adapters_differ = adapters_differ || other.adapter != run.adapter;
    }
    // A program's only run needs nothing to tell it apart. Runs that agree in both picture and
    // adapter also end with an empty variant.
    if (!other_runs) return "";
    std::string variant = pictures_differ ? FileName(run.picture) : "";
    if (adapters_differ) {
        // The default profile is named when the run gives none, so that it can still be told from
        // a run on another adapter.
        variant.append(variant.empty() ? "" : " ").append("on ").append(run.adapter.empty() ? pc::kDefaultAdapterProfile : run.adapter);
    }
    return variant;
}

std::string KeyCaps(const PageTemplates& templates, const std::string& keys) {
    kainjow::mustache::list caps;
    for (const auto& [word, count] : ScriptTokens(keys)) {
        kainjow::mustache::data cap;
        cap.set("key", word);
        // Read before the cap is pushed, so it is true for the first cap alone.
        cap.set("first", caps.empty());
        // False leaves out the template's repeat part for a key typed once.
        cap.set("repeat", count == 1 ? kainjow::mustache::data(false) : kainjow::mustache::data(std::to_string(count)));
        caps.push_back(cap);
    }
    kainjow::mustache::data data;
    data.set("keys", caps);
    return Fill(templates.keys, data);
}

namespace {

// How many of the picture's pixels the enlarged inset of a lone pixel spans.
constexpr int kInsetPixelsAcross = 12;

// A run in the index: its last picture (a lone pixel enlarged beside it, a
// text screen for a run of text), its name, what tells it from its
// program's other runs, its caption and its keys.
std::string IndexCard(const PageTemplates& templates, const std::vector<DemoIndexEntry>& index, size_t i) {
    const DemoIndexEntry& run = index[i];
    kainjow::mustache::data card;
    card.set("id", run.id);
    card.set("thumbnail", Optional(run.thumbnail));
    card.set("text", run.thumbnail.empty() ? kainjow::mustache::data(run.text) : kainjow::mustache::data(false));
    // Stays false for a run without a spot; otherwise the object built below takes its place.
    card.set("inset", false);
    if (run.spot) {
        // Percentages of the picture, so the inset holds whatever size it is shown at.
        const PixelSpot& spot = *run.spot;
        char x[32], y[32];
        // The added 0.5 aims at the pixel's centre, not its left edge: x = 79 in a width of 640
        // gives 100 * 79.5 / 640, written "12.4219".
        std::snprintf(x, sizeof x, "%.4f", 100.0 * (spot.x + 0.5) / spot.width);
        std::snprintf(y, sizeof y, "%.4f", 100.0 * (spot.y + 0.5) / spot.height);
        kainjow::mustache::data inset;
        inset.set("x", std::string(x));
        inset.set("y", std::string(y));
        // Whole-number division: a width of 640 gives a zoom of 53. A picture less than 12 pixels
        // wide would give 0, so 1 is the least.
        inset.set("zoom", std::to_string(std::max(1, spot.width / kInsetPixelsAcross)));
        card.set("inset", inset);
    }
    card.set("name", run.name);
    card.set("variant", Optional(RunVariant(index, i)));
    card.set("caption", run.caption);
    card.set("reads_keys", run.reads_keys);
    card.set("keys", KeyCaps(templates, run.keys));
    return Fill(templates.card, card);
}

}  // namespace

std::string DemoPage(const PageTemplates& templates, const std::vector<DemoIndexEntry>& index, bool live,
                     const std::string& sections) {
    kainjow::mustache::data page;
    page.set("live", live);
    page.set("indexed", !index.empty());
    // Each linked player's sample by the run's number and id, a line each: a
    // linked run loads it with the page's head (module.js).
    std::string linked_samples;
    for (const DemoIndexEntry& entry : index) {
        // A negative live_number means the run has no player, and a player without a picture has
        // no sample to list.
        if (entry.live_number < 0 || entry.live_picture.empty()) continue;
        for (const std::string& key : {std::to_string(entry.live_number), entry.id}) {
            if (!key.empty()) linked_samples += key + " " + entry.live_picture + "\n";
        }
    }
    page.set("linked_samples", linked_samples);
    // The inspector's markup once, which each player clones at its first open (inspector.js).
    page.set("inspector", templates.inspector);
    // The runs' last pictures by the folder of their program, in the list's order of folders.
    std::vector<std::string> groups;
    for (const DemoIndexEntry& entry : index) {
        // Groups keep the order of their first entry, and runs of one group need not stand
        // together: entries in a, b, a make two groups, the first with two cards.
        if (std::find(groups.begin(), groups.end(), entry.group) == groups.end()) groups.push_back(entry.group);
    }
    kainjow::mustache::list group_list;
    for (const std::string& group : groups) {
        std::string cards;
        for (size_t i = 0; i < index.size(); ++i) {
            // The card gets the whole index and its position, not the entry alone, because
            // RunVariant needs the program's other runs.
            if (index[i].group == group) cards += IndexCard(templates, index, i);
        }
        kainjow::mustache::data item;
        item.set("name", group.empty() ? "programs" : group + "/");
        item.set("cards", cards);
        group_list.push_back(item);
    }
    page.set("groups", group_list);
    page.set("sections", sections);
    return Fill(templates.page, page);
}

std::string DemoSection(const PageTemplates& templates, const DemoRun& run) {
    kainjow::mustache::data section;
    section.set("id", run.id);
    section.set("title", Title(run.name, run.picture));
    section.set("about", Optional(run.about));
    section.set("live", run.live.number >= 0);
    section.set("caption", run.caption);
    // What file the program reads: a picture of another kind shows as stripes, or not at all.
    const PictureForm* form = run.picture.empty() ? nullptr : PictureFormOf(run.name);
    section.set("reads", false);
    if (form) {
        kainjow::mustache::data reads;
        reads.set("program", run.name);
        reads.set("file", std::string(form->reads));
        section.set("reads", reads);
    }
    // Shots are taken in graphics modes only: a run without any showed text alone.
    std::string screens;
    if (!run.shots.empty()) {
        if (!run.recording.empty()) screens += Figure(templates, run.recording, run.name + ": recording", "recording");
        // The last entry stands for the run's outcome, so run.shots must be in the order the shots
        // were taken.
        const std::string& last = run.shots.back();
        // A run that ended without a final shot says how far it got, for example "last picture,
        // after A*2".
        const std::string label = IsFinalShot(last) ? "at the end" : "last picture, " + ShotCaption(run.keys, last);
        if (run.live.number >= 0) {
            screens += LivePlayer(templates, run.live, run.folder + "/" + last, run.name + ": " + label);
        } else {
            screens += Figure(templates, run.folder + "/" + last, run.name + ": last picture", label);
        }
    } else if (run.live.number >= 0) {
        // A player without any shot still gets its place, with an empty picture path and label.
        screens += LivePlayer(templates, run.live, "", "");
    }
    section.set("screens", Optional(screens));
    section.set("reads_keys", run.reads_keys);
    section.set("keys", Optional(KeyCaps(templates, run.keys)));
    section.set("command", run.command);
    section.set("exit_code", std::to_string(run.exit_code));
    section.set("shots", false);
    if (!run.shots.empty()) {
        std::string figures;
        for (const std::string& shot : run.shots) {
            figures += Figure(templates, run.folder + "/" + shot, run.name + ": " + shot, ShotCaption(run.keys, shot));
        }
        kainjow::mustache::data shots;
        shots.set("count", std::to_string(run.shots.size()));
        shots.set("figures", figures);
        section.set("shots", shots);
    }
    // As a shell's $(...) would give it: without the trailing line ends.
    const size_t end = run.output.find_last_not_of('\n');
    section.set("output", Optional(run.output.substr(0, end == std::string::npos ? 0 : end + 1)));
    return Fill(templates.section, section);
}

std::vector<std::string> ShotFiles(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const pc::ShotFile& shot : pc::ShotsIn(folder)) {
        // Shots of kind Last are left out, the parsed kind for which ShotCaption can only repeat
        // the file name. The others keep the order ShotsIn gives them.
        if (shot.shot.kind != pc::ShotName::Kind::Last) files.push_back(shot.file);
    }
    return files;
}

}  // namespace launcher
