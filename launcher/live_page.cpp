/*
 * Writes the files that let the gallery's programs run in the browser, and makes the HTML that
 * loads and shows them. WriteLiveFiles copies the page scripts and turns the WebAssembly module
 * and the samples into scripts holding base64 strings; LiveHeadScripts names those same files in
 * load order, and LivePlayer gives one run's markup, with its settings in data- attributes.
 * kPageScripts drives both the copying and the tags, so a script added there is written and loaded
 * alike.
 */
#include "launcher/live_page.h"

#include <cstdint>
#include <fstream>

#include "launcher/demo_page.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// The page's scripts (gallery/page/), in the order they need one another.
constexpr const char* kPageScripts[] = {"module.js", "turns.js", "keys.js", "run.js",
                                        "player.js", "links.js", "hooks.js", "page.js"};

bool ReadWhole(const fs::path& path, std::string* bytes, std::string* error) {
    if (ReadFileText(path, bytes)) return true;
    *error = "cannot read " + path.string();
    return false;
}

bool WriteWhole(const fs::path& path, const std::string& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closed before the test, since buffered bytes may reach the disk only now: a full disk would
    // otherwise go unnoticed.
    out.close();
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// A JavaScript string literal of text that needs no escapes (base64, paths of the samples).
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The leading space lets calls be joined straight after a tag name or one another.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + HtmlEscape(value) + "\"";
}

}  // namespace

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four characters for each group of three bytes, a partial group counting as whole: 4 bytes
    // give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Each byte goes through uint8_t first: where char is signed, 0xFF would widen to a
        // negative number and set the bits of its neighbours too. "Man" is 0x4D616E and comes out
        // as "TWFu".
        const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += kDigits[(v >> shift) & 63];
    }
    // One or two bytes left over are padded with zero bits, then with '=' up to four characters: a
    // lone "M" gives v = 0x4D0000, digits 19 and 16, so "TQ==".
    if (const size_t left = bytes.size() - i; left > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (left == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        text += kDigits[(v >> 18) & 63];
        text += kDigits[(v >> 12) & 63];
        text += left == 2 ? kDigits[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

bool WriteLiveFiles(const fs::path& out, const fs::path& web_build, const fs::path& source_dir,
                    const std::vector<std::string>& samples, std::string* error) {
    const fs::path folder = out / kLiveFolder;
    // This error is not looked at: if the folder cannot be made, the first write into it fails and
    // names the path.
    std::error_code made;
    fs::create_directories(folder, made);
    std::string module, wasm;
    // Both build products are read before any file is written, so a missing web build leaves the
    // earlier live files as they were.
    if (!ReadWhole(web_build / "vgalab.js", &module, error) || !ReadWhole(web_build / "vgalab.wasm", &wasm, error)) {
        return false;
    }
    for (const char* script : kPageScripts) {
        std::string text;
        if (!ReadWhole(source_dir / "gallery" / "page" / script, &text, error) ||
            !WriteWhole(folder / script, text, error)) {
            return false;
        }
    }
    std::string sample_script = "window.VGALAB_SAMPLES = {\n";
    for (const std::string& sample : samples) {
        std::string bytes;
        if (!ReadWhole(source_dir / sample, &bytes, error)) return false;
        // The key is the sample's path just as the caller gave it, so whoever looks a sample up
        // must use the same spelling.
        sample_script += Quoted(sample) + ": " + Quoted(Base64(bytes)) + ",\n";
    }
    sample_script += "};\n";
    // Stops at the first failure; files written before it stay in the folder.
    return WriteWhole(folder / "vgalab.js", module, error) &&
           WriteWhole(folder / "vgalab-wasm.js", "window.VGALAB_WASM = " + Quoted(Base64(wasm)) + ";\n", error) &&
           WriteWhole(folder / "samples.js", sample_script, error);
}

namespace {
// The address is relative, so the tags work only for a page that lies in the folder WriteLiveFiles
// was given as out.
std::string Script(const char* file) {
    return std::string("<script src=\"") + kLiveFolder + "/" + file + "\"></script>\n";
}
}  // namespace

std::string LiveHeadScripts() {
    // The player starts the module's compilation before the samples are read,
    // and the samples are there before any player of the body starts. As an
    // async script they ran only after the page's first layout, with its
    // fonts: a linked run waited up to 200 ms more for its first frame.
    std::string scripts = Script("vgalab-wasm.js") + Script("vgalab.js");
    for (const char* script : kPageScripts) scripts += Script(script);
    return scripts + Script("samples.js");
}

std::string LivePlayer(const LiveRun& run, const std::string& poster, const std::string& poster_alt) {
    std::string args;
    // Arguments travel in one attribute, split by newlines: {"-x", "3"} becomes "-x", a newline,
    // "3". An argument holding a newline could not be told from two.
    for (const std::string& arg : run.args) args.append(args.empty() ? "" : "\n").append(arg);
    std::string player = "<div class=\"player\" tabindex=\"0\"";
    player += Attribute("data-run", std::to_string(run.number)) + Attribute("data-program", run.program);
    if (!args.empty()) player += Attribute("data-args", args);
    // A run without a picture gets none of these attributes, and further down neither the file
    // chooser nor the hint about dropping a BMP.
    if (!run.picture.empty()) {
        player += Attribute("data-picture", run.picture) +
                  Attribute("data-picture-as", run.picture_as_file ? "file" : "argument") +
                  Attribute("data-max-picture-bytes", std::to_string(kLiveMaxPictureBytes));
    }
    if (!run.adapter.empty()) player += Attribute("data-adapter", run.adapter);
    if (!run.seed.empty()) player += Attribute("data-seed", run.seed);
    player += Attribute("data-keys", run.keys) + Attribute("data-usage", run.usage) +
              Attribute("data-sample", run.sample) + ">\n";
    player += "<div class=\"screen\">";
    if (!poster.empty()) {
        player += "<img class=\"poster\"" + Attribute("src", poster) + Attribute("alt", poster_alt) + " loading=\"lazy\">";
    }
    player += "<canvas width=\"320\" height=\"200\" hidden></canvas><pre class=\"console\"";
    // Without a poster the empty console is what shows at first; with one it starts hidden, as the
    // canvas does in both cases.
    player += poster.empty() ? "" : " hidden";
    player += "></pre></div>\n<div class=\"controls\"><button class=\"play\" type=\"button\">Play</button> "
              "<button class=\"script\" type=\"button\">Type the keys</button> "
              "<button class=\"stop\" type=\"button\" disabled>Stop</button>";
    if (!run.picture.empty()) {
        player += " <label class=\"file\">Your BMP <input type=\"file\" accept=\".bmp,image/bmp\"></label>";
    }
    player += "</div>\n<p class=\"status\">";
    player += run.picture.empty() ? "Press Play, then type on the picture."
                                  : "Press Play, then type on the picture; or drop a BMP of your own on it (up to " +
                                        std::to_string(kLiveMaxPictureBytes >> 20) + " MiB).";
    player += "</p></div>\n";
    return player;
}

}  // namespace launcher
