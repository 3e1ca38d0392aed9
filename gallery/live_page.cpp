/*
 * Turns a run of the demo into what a browser needs to play it: the markup of its player, and the
 * scripts beside the page that the player loads. Binary data (the wasm module, samples) and
 * program sources become JavaScript assignments holding base64 text, while scripts are copied byte
 * for byte. Each step that reads or writes a file returns false at the first failure with the
 * reason in the caller's string, and files written before it stay in the folder. Making the markup
 * touches no file, so the two halves can be called in either order.
 */
#include "gallery/live_page.h"

#include <cstdint>
#include <fstream>

#include "gallery/demo_page.h"
#include "gallery/page_files.h"
#include "launcher/picture_forms.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

bool ReadWhole(const fs::path& path, std::string* bytes, std::string* error) {
    if (ReadFileText(path, bytes)) return true;
    *error = "cannot read " + path.string();
    return false;
}

// The stream is closed before it is tested, since buffered bytes may fail only when flushed; a
// failed open leaves the stream failed too, so the one test covers open, write and close.
bool WriteWhole(const fs::path& path, const std::string& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// A JavaScript string literal of text that needs no escapes (base64, paths of the samples).
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string PlayerCaps(const PageTemplates& templates, const std::vector<std::string>& keys) {
    kainjow::mustache::list caps;
    for (const std::string& key : keys) caps.push_back(kainjow::mustache::data("key", key));
    kainjow::mustache::data data;
    data.set("keys", caps);
    return Fill(templates.caps, data);
}

}  // namespace

// Each 3 bytes give 4 digits of 6 bits, and a shorter tail is padded to 4, so the length reserved
// is exact: 4 bytes give (4 + 2) / 3 * 4 = 8.
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Through uint8_t first: where char is signed, a byte from 0x80 up would otherwise widen
        // to a negative number and spill ones over its neighbours' bits.
        const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        // "Man" is 0x4D616E, read from the top as 19, 22, 5, 46: "TWFu".
        for (int shift = 18; shift >= 0; shift -= 6) text += kDigits[(v >> shift) & 63];
    }
    // One byte left gives two digits and "==", two give three digits and "=": "M" becomes "TQ==",
    // "Ma" becomes "TWE=".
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

// A file of SOURCE_DIR as a script beside the page at SCRIPT, its bytes in base64 under
// NAME in the page's table TABLE: file:// fetches nothing else.
bool WriteAsScript(const fs::path& source_dir, const std::string& name, const fs::path& script, const char* table,
                   std::string* error) {
    std::string bytes;
    if (!ReadWhole(source_dir / name, &bytes, error)) return false;
    // Not looked at: if the folder could not be made, opening the script in it fails and
    // WriteWhole reports that.
    std::error_code made;
    fs::create_directories(script.parent_path(), made);
    const std::string window_table = std::string("window.") + table;
    // The table is made only if no earlier script has made it, so these scripts can load in any
    // order without wiping each other's entries.
    return WriteWhole(script, window_table + " = " + window_table + " || {};\n" + window_table + "[" + Quoted(name) +
                                  "] = " + Quoted(Base64(bytes)) + ";\n", error);
}

bool WriteLiveFiles(const fs::path& out, const fs::path& web_build, const fs::path& source_dir,
                    const std::vector<std::string>& samples, const std::vector<std::string>& sources,
                    std::string* error) {
    const fs::path folder = out / kLiveFolder;
    std::error_code made;
    fs::create_directories(folder, made);
    std::string module, wasm;
    // Both are read before anything is copied, so a missing browser build ends here with only the
    // folder made.
    if (!ReadWhole(web_build / "vgalab.js", &module, error) || !ReadWhole(web_build / "vgalab.wasm", &wasm, error)) {
        return false;
    }
    // The page's scripts, each as it is; the page's template says which it runs, in what order.
    std::error_code listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir / kPageFilesFolder, listed)) {
        if (entry.path().extension() != ".js") continue;
        std::string text;
        if (!ReadWhole(entry.path(), &text, error) || !WriteWhole(folder / entry.path().filename(), text, error)) {
            return false;
        }
    }
    // A folder that cannot be opened gives an end iterator, so the loop above copies nothing and
    // the failure shows only here.
    if (listed) {
        *error = "cannot read " + (source_dir / kPageFilesFolder).string() + ": " + listed.message();
        return false;
    }
    // The importer beside the page's scripts, which load it at the first picture imported.
    std::string import_script, import_module;
    if (!ReadWhole(source_dir / "web" / kImportScript, &import_script, error) ||
        !ReadWhole(web_build / kImportModule, &import_module, error) ||
        !WriteWhole(folder / kImportScript, import_script, error) ||
        !WriteWhole(folder / kImportModule, import_module, error)) {
        return false;
    }
    // A script per sample, which the page adds when a player needs it (module.js), and per
    // program's source, which it adds when its Source panel opens.
    for (const std::string& sample : samples) {
        if (!WriteAsScript(source_dir, sample, folder / (sample + ".js"), "VGALAB_SAMPLES", error)) return false;
    }
    for (const std::string& source : sources) {
        const fs::path script = folder / kSourcesFolder / (source + ".js");
        if (!WriteAsScript(source_dir, source, script, "VGALAB_SOURCES", error)) return false;
    }
    return WriteWhole(folder / "vgalab.js", module, error) &&
           WriteWhole(folder / "vgalab-wasm.js", "window.VGALAB_WASM = " + Quoted(Base64(wasm)) + ";\n", error);
}

std::string LivePlayer(const PageTemplates& templates, const LiveRun& run, const std::string& poster,
                       const std::string& poster_alt) {
    std::string args;
    // Joined by line breaks, so an argument with a space stays whole: "a b" and "c" become two
    // lines, not three words.
    for (const std::string& arg : run.args) args.append(args.empty() ? "" : "\n").append(arg);
    kainjow::mustache::data player;
    player.set("run", std::to_string(run.number));
    player.set("program", run.program);
    player.set("args", Optional(args));
    player.set("picture", Optional(run.picture));
    player.set("picture_as", run.picture_as_file ? "file" : "argument");
    const PictureForm* form = PictureFormOf(run.program);
    player.set("form", Optional(form ? std::string(form->form) : std::string()));
    player.set("max_bytes", std::to_string(kLiveMaxPictureBytes));
    player.set("max_mib", std::to_string(kLiveMaxPictureBytes >> 20));
    player.set("adapter", Optional(run.adapter));
    player.set("seed", Optional(run.seed));
    player.set("keys", run.keys);
    player.set("usage", run.usage);
    player.set("source", Optional(run.source));
    player.set("sample", run.sample);
    player.set("poster", Optional(poster));
    player.set("poster_alt", poster_alt);
    player.set("caps", PlayerCaps(templates, run.caps));
    return Fill(templates.player, player);
}

}  // namespace launcher
