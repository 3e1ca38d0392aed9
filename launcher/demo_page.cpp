/*
 * Builds the demo's HTML page as strings: a head with an index of cards, one section per run, and
 * a closing line. DemoPageStart leaves the body open, the text of DemoSection goes after it for
 * each run, and DemoPageEnd closes it. Cards and sections are tied together by the run's folder
 * name, which is the link target in one and the id in the other. Captions are worked out from the
 * key script, by counting how many reads the keys before a shot take. ShotFiles supplies the order
 * of shots that DemoSection relies on.
 */
#include "launcher/demo_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>

#include "launcher/text.h"

namespace launcher {
namespace {

// The names the key scripts give the keys that are read as 0 and then a code.
bool IsExtendedKey(std::string_view token) {
    // The comparison is made on a lowercase copy, so "PgUp" and "pgup" count alike.
    std::string name;
    for (const char c : token) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* extended : {"up", "down", "left", "right", "home", "end", "pgup", "pgdn", "ins", "del"}) {
        if (name == extended) return true;
    }
    // A lone "f" is the letter and takes one read; "f1" is a function key and takes two. In the
    // same way "alt+" needs at least one character after it.
    if (name.size() >= 2 && name[0] == 'f' && AllDigits(std::string_view(name).substr(1))) return true;
    return name.size() > 4 && name.starts_with("alt+");
}

// Declared ahead because ScriptKeys calls it before its definition.
std::pair<std::string, size_t> Repeated(std::string word);

// The script's keys one by one: TOKEN*N as N of them.
std::vector<std::string> ScriptKeys(const std::string& keys, size_t enough) {
    // ENOUGH limits the work as well as the result: "a*3 b" with ENOUGH 2 gives a, a and stops
    // inside the repeat, so a huge count never fills memory. A count of 0 adds no key.
    std::vector<std::string> script;
    std::istringstream words(keys);
    for (std::string token; script.size() < enough && words >> token;) {
        const auto [word, count] = Repeated(token);
        for (size_t i = 0; i < count && script.size() < enough; ++i) script.push_back(word);
    }
    return script;
}

// The first COUNT keys, a run of one key as KEY*N again.
std::string Condensed(const std::vector<std::string>& keys, size_t count) {
    std::string text;
    // COUNT must not exceed the number of keys. Each round takes one run of equal keys from i up
    // to j: a, a, b becomes "a*2 b".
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

// WORD*N as WORD and N; N is 1 for a word without a repeat.
std::pair<std::string, size_t> Repeated(std::string word) {
    const size_t star = word.rfind('*');
    // A star at the very start is a key itself, not a repeat. The length limit leaves room for at
    // most seven digits after the star, so stoul can't overflow; a longer count leaves the whole
    // word as one key.
    if (star != std::string::npos && star > 0 && AllDigits(std::string_view(word).substr(star + 1)) &&
        word.size() - star <= 8) {
        const size_t count = std::stoul(word.substr(star + 1));
        word.resize(star);
        return {word, count};
    }
    return {word, 1};
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Title(const std::string& name, const std::string& picture) {
    if (picture.empty()) return name;
    return name + " " + std::filesystem::path(picture).filename().string();
}

std::string Figure(const std::string& src, const std::string& alt, const std::string& caption) {
    // All three texts are escaped here, so callers pass them plain; escaping them beforehand would
    // show the entities on the page.
    return "<figure><img src=\"" + HtmlEscape(src) + "\" alt=\"" + HtmlEscape(alt) + "\" loading=\"lazy\"><figcaption>" +
           HtmlEscape(caption) + "</figcaption></figure>\n";
}

// The caption of a shot: the keys typed before it.
std::string ShotCaption(const std::string& keys, const std::string& shot) {
    if (shot == "final.png") return "at the end";
    const std::string number = shot.substr(0, shot.find('.'));
    // The leading zeros do no harm, as stoul reads decimal: "003.png" asks for the keys before
    // read 3. A name that is not a number is its own caption, which also keeps stoul from throwing
    // on it.
    return AllDigits(number) ? KeysBeforeShot(keys, std::stoul(number)) : shot;
}

}  // namespace

// Fit for element text and for attributes in double quotes. The apostrophe is left alone, so an
// attribute in single quotes must not be filled with the result.
std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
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

// One pass from left to right, and what was replaced is not read again: "&amp;lt;" gives "&lt;",
// not "<". An ampersand that starts none of the listed entities is copied as it is.
std::string HtmlUnescape(std::string_view text) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
    std::string plain;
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
    std::snprintf(number, sizeof number, "%02d-", index);
    return number + name;
}

// SHOT is the number of key reads that came before the picture. An extended key takes two reads,
// so for the script "a up b" shot 1 is "after a", shot 2 is "after a, between the two codes of
// up", and shot 3 is "after a up".
std::string KeysBeforeShot(const std::string& keys, size_t shot) {
    // Every key takes at least one read, so at most SHOT keys fit before the picture; the one
    // extra is the key that may be cut in half.
    const std::vector<std::string> script = ScriptKeys(keys, shot + 1);
    size_t reads = 0, typed = 0;
    while (typed < script.size()) {
        const size_t n = IsExtendedKey(script[typed]) ? 2 : 1;
        if (reads + n > shot) break;
        reads += n;
        ++typed;
    }
    const std::string after = typed == 0 ? "" : "after " + Condensed(script, typed);
    // Reads can also fall short because the script ran out. Then there is no next key to name, and
    // the caption gives just the keys typed.
    if (reads < shot && typed < script.size()) {
        return (after.empty() ? "" : after + ", ") + "between the two codes of " + script[typed];
    }
    return after.empty() ? "before any key" : after;
}

// Tells a run from others of the same name by only what differs between them. If the pictures
// differ, the file name is given; if the adapters differ, "on" and the adapter, with an empty one
// shown as svga. A program with a single run gets an empty string.
std::string RunVariant(const std::vector<DemoIndexEntry>& index, size_t entry) {
    const DemoIndexEntry& run = index[entry];
    bool other_runs = false, pictures_differ = false, adapters_differ = false;
    for (const DemoIndexEntry& other : index) {
        // The run itself is left out by its address, not its contents, so two identical entries
        // still count as two runs.
        if (&other == &run || other.name != run.name) continue;
        other_runs = true;
        pictures_differ = pictures_differ || other.picture != run.picture;
        adapters_differ = adapters_differ || other.adapter != run.adapter;
    }
    if (!other_runs) return "";
    std::string variant = pictures_differ ? FileName(run.picture) : "";
    if (adapters_differ) {
        variant.append(variant.empty() ? "" : " ").append("on ").append(run.adapter.empty() ? "svga" : run.adapter);
    }
    return variant;
}

// The result is finished HTML with the words already escaped, so callers must add it without
// escaping it again. "up*3" becomes one key cap followed by x3, and an empty script gives an empty
// string.
std::string KeyCaps(const std::string& keys) {
    std::string caps;
    std::istringstream words(keys);
    for (std::string token; words >> token;) {
        const auto [word, count] = Repeated(token);
        caps.append(caps.empty() ? "" : " ").append("<kbd>").append(HtmlEscape(word)).append("</kbd>");
        if (count != 1) caps.append(" x").append(std::to_string(count));
    }
    return caps;
}

namespace {

// How many of the picture's pixels the enlarged inset of a lone pixel spans.
constexpr int kInsetPixelsAcross = 12;

// A run in the index: its last picture (a lone pixel enlarged beside it, a
// text screen for a run of text), its name, what tells it from its
// program's other runs, its caption and its keys.
std::string IndexCard(const std::vector<DemoIndexEntry>& index, size_t i) {
    // The link has to match the id that DemoSection writes, so both use the run's folder through
    // the same escaping.
    const DemoIndexEntry& run = index[i];
    std::string card = std::string(kIndexCardStart) + " href=\"#" + HtmlEscape(run.folder) + "\"><span class=\"thumb\">";
    if (run.thumbnail.empty()) {
        card.append("<span class=\"text\">").append(HtmlEscape(run.text)).append("</span>");
    } else {
        card.append("<img src=\"").append(HtmlEscape(run.thumbnail)).append("\" alt=\"\" loading=\"lazy\">");
        if (run.spot) {
            // Percentages of the picture, so the inset holds whatever size it is shown at.
            const PixelSpot& spot = *run.spot;
            char style[160];
            // The half moves the position to the pixel's centre: x 0 in a width of 320 lies at
            // 0.15625 percent. The zoom there is 320 / 12 = 26, and the lower bound of 1 keeps a
            // picture narrower than 12 pixels from getting a zoom of 0.
            std::snprintf(style, sizeof style, "--x:%.4f%%;--y:%.4f%%;--zoom:%d",
                          100.0 * (spot.x + 0.5) / spot.width, 100.0 * (spot.y + 0.5) / spot.height,
                          std::max(1, spot.width / kInsetPixelsAcross));
            card.append("<span class=\"inset\" style=\"").append(style).append("\"><img src=\"");
            card.append(HtmlEscape(run.thumbnail)).append("\" alt=\"\" loading=\"lazy\"></span>");
        }
    }
    card.append("</span><span class=\"name\"><b>").append(HtmlEscape(run.name)).append("</b>");
    if (const std::string variant = RunVariant(index, i); !variant.empty()) {
        card.append(" <span class=\"variant\">").append(HtmlEscape(variant)).append("</span>");
    }
    card.append("</span><span class=\"caption\">").append(HtmlEscape(run.caption)).append("</span>");
    card.append("<span class=\"keys\">").append(run.reads_keys ? KeyCaps(run.keys) : "reads no key");
    card += "</span></a>\n";
    return card;
}

}  // namespace

std::string DemoPageStart(const std::vector<DemoIndexEntry>& index, bool live) {
    // The inset's rule brings the lone pixel to the middle: with x at 10% and a zoom of 26 the
    // picture starts at 50% - 260%, and the pixel, 260% into it, lands at 50%. The names --x, --y
    // and --zoom must stay the ones IndexCard writes. IsOldDemoPage in demo_folder.cpp looks for
    // this doctype and title near the start of a page.
    std::string page =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>vgalab demo</title>\n"
        "<style>\n"
        "body{font-family:sans-serif;background:#1e1e1e;color:#eee;margin:0 auto;padding:0 1em 2em;"
        "max-width:1340px;line-height:1.45}\n"
        "a{color:#8cf}\n"
        // The index: a grid of the runs' last pictures by folder.
        "nav .group{font-size:1.1em;margin:1.2em 0 .4em;color:#ccc}\n"
        ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:.8em}\n"
        ".card{display:flex;flex-direction:column;gap:.2em;padding:.4em;background:#2a2a2a;border-radius:6px;"
        "color:#ddd;text-decoration:none;font-size:.85em;line-height:1.3}\n"
        ".card:hover,.card:focus{background:#353535}.card .name{color:#fff}.card .variant{color:#8cf}\n"
        ".card .thumb{position:relative;display:block;aspect-ratio:4/3;background:#000;overflow:hidden}\n"
        ".card .thumb>img{display:block;width:100%;height:100%;object-fit:fill;image-rendering:pixelated}\n"
        ".card .thumb .text{position:absolute;inset:0;padding:.3em;font:9px/1.2 monospace;color:#aaa;"
        "white-space:pre;overflow:hidden}\n"
        // A lone pixel, enlarged in a corner: the picture zoomed around it.
        ".card .inset{position:absolute;right:4%;bottom:4%;width:40%;aspect-ratio:4/3;overflow:hidden;"
        "border:2px solid #fc6;background:#000}\n"
        ".card .inset img{position:absolute;width:calc(100% * var(--zoom));height:calc(100% * var(--zoom));"
        "left:calc(50% - var(--x) * var(--zoom));top:calc(50% - var(--y) * var(--zoom));max-width:none;"
        "image-rendering:pixelated}\n"
        ".card .caption{color:#bbb;display:-webkit-box;-webkit-line-clamp:3;-webkit-box-orient:vertical;"
        "overflow:hidden}\n"
        ".card kbd{font-size:.9em;border:1px solid #555;border-bottom-width:2px}\n"
        // Sections out of sight are not laid out: the page opens sooner.
        "section{border-top:1px solid #444;margin-top:2em;content-visibility:auto;contain-intrinsic-size:auto 900px}\n"
        ".screens{display:flex;flex-wrap:wrap;gap:1em}\n"
        "figure{margin:0;flex:1 1 300px;max-width:640px}\n"
        "details figure{flex:0 1 200px}\n"
        // The monitor's 4:3 whatever the mode's pixels, with hard edges.
        "figure img{display:block;width:100%;aspect-ratio:4/3;object-fit:fill;image-rendering:pixelated;"
        "background:#000}\n"
        "figcaption{font-size:.9em;color:#bbb}\n"
        "code,kbd{background:#333;padding:1px 4px;border-radius:3px;overflow-wrap:anywhere}\n"
        "pre{background:#111;padding:.5em;overflow-x:auto}\n"
        "summary{cursor:pointer;margin:.5em 0}\n"
        // The players: the monitor at 4:3, its buttons, its status.
        ".player{flex:1 1 300px;max-width:640px;outline:none}\n"
        ".player .screen{position:relative;width:100%;aspect-ratio:4/3;overflow:hidden;background:#000}\n"
        ".player[data-focused] .screen{box-shadow:0 0 0 2px #8cf}.player.dropping .screen{box-shadow:0 0 0 3px #fc6}\n"
        ".player canvas,.player .poster{position:absolute;inset:0;display:block;width:100%;height:100%;"
        "object-fit:fill;image-rendering:pixelated}\n"
        ".player .screen [hidden]{display:none}\n"
        ".player .console{position:absolute;inset:0;margin:0;background:#000;color:#aaa;"
        "font:clamp(8px,2.2vw,15px)/1.25 monospace;white-space:pre-wrap;overflow:auto}\n"
        ".player .controls{display:flex;flex-wrap:wrap;gap:.4em;margin:.4em 0}\n"
        ".player button,.player .file{font:inherit;padding:.3em .8em;border-radius:4px;border:1px solid #666;"
        "background:#333;color:#eee;cursor:pointer}\n"
        ".player button:disabled{opacity:.45;cursor:default}\n"
        ".player .file input{width:0;height:0;opacity:0;position:absolute}\n"
        ".player .status{font-size:.9em;color:#bbb;margin:0;overflow-wrap:anywhere}\n"
        "</style>\n" + (live ? LiveHeadScripts() : std::string()) + "</head><body>\n"
        "<h1>vgalab demo</h1>\n"
        "<p>Every run of <code>programs.txt</code>, headless on its sample: what the monitor showed, recorded in "
        "the program's own time (each key a pause of half a second), the last picture, the keys, and the command "
        "line that makes the same run.</p>\n";
    if (live) {
        page += "<p>Each section's picture is also a player: <b>Play</b> runs the program here, live, on the same "
                "emulated PC; type on the picture, or let <b>Type the keys</b> type the run's own. Drop a BMP of your "
                "own on a player to run it on that. <code>index.html?run=N</code> starts run N (from 0) at once, "
                "<code>&amp;keys=SCRIPT</code> with other keys.</p>\n";
    }
    if (!index.empty()) {
        // The runs' last pictures by the folder of their program, in the list's order of folders.
        page += "<nav>\n";
        // A vector with a search, not a set, because a set would sort the folders and lose the
        // order in which they first appear.
        std::vector<std::string> groups;
        for (const DemoIndexEntry& entry : index) {
            if (std::find(groups.begin(), groups.end(), entry.group) == groups.end()) groups.push_back(entry.group);
        }
        for (const std::string& group : groups) {
            page.append(kIndexHeadingStart).append(HtmlEscape(group.empty() ? "programs" : group + "/"));
            page += "</h2>\n<div class=\"grid\">\n";
            // The whole index is walked for each folder, so runs of one folder come together even
            // when the list has others between them. IndexCard gets the full index because
            // RunVariant compares a run with all the others.
            for (size_t i = 0; i < index.size(); ++i) {
                if (index[i].group == group) page += IndexCard(index, i);
            }
            page += "</div>\n";
        }
        page += "</nav>\n";
    }
    return page;
}

// Expects the shots in the order ShotFiles gives, since the last element is taken as the run's
// last picture. A live number below 0 means no player; 0 is a valid run.
std::string DemoSection(const DemoRun& run) {
    std::string section = "<section id=\"" + HtmlEscape(run.folder) + "\"><h2>" +
                          HtmlEscape(Title(run.name, run.picture)) + "</h2>\n";
    section.append("<p>").append(HtmlEscape(run.caption)).append("</p>\n");
    // Shots are taken in graphics modes only: a run without any showed text alone.
    if (!run.shots.empty()) {
        section += "<div class=\"screens\">\n";
        if (!run.recording.empty()) section += Figure(run.recording, run.name + ": recording", "recording");
        const std::string& last = run.shots.back();
        const std::string label = last == "final.png" ? "at the end" : "last picture, " + ShotCaption(run.keys, last);
        // The player takes the place of the still picture and gets the same image path and label,
        // so the last picture isn't shown twice side by side.
        if (run.live.number >= 0) {
            section += LivePlayer(run.live, run.folder + "/" + last, run.name + ": " + label);
        } else {
            section += Figure(run.folder + "/" + last, run.name + ": last picture", label);
        }
        section += "</div>\n";
    } else if (run.live.number >= 0) {
        // A run without shots has no picture to hand over, so the player gets an empty path and
        // label.
        section += "<div class=\"screens\">\n" + LivePlayer(run.live, "", "") + "</div>\n";
    }
    const std::string caps = KeyCaps(run.keys);
    // Three cases are kept apart: a program that reads no key, one that reads keys but was given
    // none, and one with a script. The caps are HTML already and go in unescaped.
    section.append("<p>Keys: ").append(!run.reads_keys ? "reads no key" : caps.empty() ? "none" : caps);
    section.append("</p>\n<p><code>").append(HtmlEscape(run.command)).append("</code>: exit code ");
    section.append(std::to_string(run.exit_code)).append("</p>\n");
    if (!run.shots.empty()) {
        section.append("<details><summary>The picture at each key read (").append(std::to_string(run.shots.size()));
        section += ")</summary><div class=\"screens\">\n";
        for (const std::string& shot : run.shots) {
            section += Figure(run.folder + "/" + shot, run.name + ": " + shot, ShotCaption(run.keys, shot));
        }
        section += "</div></details>\n";
    }
    if (!run.output.empty()) {
        // As a shell's $(...) would give it: without the trailing line ends.
        const size_t end = run.output.find_last_not_of('\n');
        // "ok\n\n" is cut after the k. Output made of line ends alone finds no other character,
        // and the length of 0 leaves the block empty.
        section.append("<pre>").append(HtmlEscape(run.output.substr(0, end == std::string::npos ? 0 : end + 1)));
        section.append("</pre>\n");
    }
    section += "</section>\n";
    return section;
}

// Closes the body and html elements that DemoPageStart opened, so it must be added last.
std::string DemoPageEnd() { return "</body></html>\n"; }

// A folder that can't be opened yields an empty list, not an exception, and DemoSection then
// treats the run as one without pictures.
std::vector<std::string> ShotFiles(const std::filesystem::path& folder) {
    std::vector<std::string> numbered;
    bool final_shot = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file == "final.png") {
            // Asking for the ending .png leaves out a half-written file such as "004.png.tmp12",
            // and the leading digit leaves out other pictures.
            final_shot = true;
        } else if (file.size() > 4 && file[0] >= '0' && file[0] <= '9' && file.ends_with(".png")) {
            numbered.push_back(file);
        }
    }
    // This sorts as text, which agrees with the numbers as long as the names have equally many
    // digits: "009.png" comes before "010.png". The final shot is added afterwards, so it is the
    // last element whenever there is one.
    std::sort(numbered.begin(), numbered.end());
    if (final_shot) numbered.push_back("final.png");
    return numbered;
}

}  // namespace launcher
