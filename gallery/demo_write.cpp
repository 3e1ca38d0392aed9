// The demo page: each run of programs.txt headless, its pictures, recording
// and output beside the page in a folder swapped in whole when complete
// (gallery/demo_folder.h), the page's HTML (gallery/demo_page.h) and, with
// the browser build there, the players (gallery/live_page.h); then, when
// asked, its check and its picture.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

#include "gallery/demo_command.h"
#include "gallery/demo_folder.h"
#include "gallery/demo_page.h"
#include "gallery/page_check.h"
#include "gallery/page_picture.h"
#include "launcher/exit_codes.h"
#include "launcher/picture_folder.h"
#include "launcher/program_about.h"
#include "launcher/signals.h"
#include "launcher/text.h"
#include "platform/machine.h"
#include "platform/outputs/png.h"
#include "platform/devices/scanout.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// The demo's own run line: `run` with the recording and the shots where the demo puts them.
std::string DemoCommandLine(const ProgramLine& line, const fs::path& source_dir, const fs::path& out,
                            const std::string& folder, bool aspect_shots) {
    std::error_code error;
    fs::path place = fs::relative(out, source_dir, error);
    if (error || place.empty() || *place.begin() == "..") place = out;
    const std::string run = "./vgalab run";
    std::string command = RunCommandLine(line, kDemoSeed);
    if (command.starts_with(run)) {
        command.insert(run.size(), " --record " + ShellWord((place / (folder + ".webp")).string()) + " --shots " +
                                       ShellWord((place / folder).string()) + (aspect_shots ? " --aspect-shots" : ""));
    }
    return command;
}

bool IsReadable(const fs::path& path) { return ::access(path.c_str(), R_OK) == 0; }

// The run's last picture beside the page: at its end, else the one its last
// mode set replaced, else at its last key read; empty when it showed text only.
std::string LastPicture(const fs::path& out, const std::string& folder, const std::vector<std::string>& shots) {
    std::error_code error;
    for (const char* name : {"final.png", pc::Machine::kLastShotName}) {
        if (fs::exists(out / folder / name, error)) return folder + "/" + name;
    }
    return shots.empty() ? "" : folder + "/" + shots.back();
}

// Where the one or two pixels of a picture that are not its background are,
// when that is all it holds.
std::optional<PixelSpot> LonePixel(const fs::path& shot) {
    constexpr int kMostPixels = 2;
    pc::Picture picture;
    std::string error;
    if (!pc::ReadPng(shot.string(), &picture, &error) || picture.width <= 0 || picture.height <= 0) return std::nullopt;
    std::vector<uint8_t> rgb;
    pc::PictureToRgb(picture, rgb);
    const auto colour = [&](size_t i) { return uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2]; };
    const uint32_t background = colour(0);
    std::optional<PixelSpot> spot;
    int others = 0;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        if (colour(i) == background) continue;
        if (++others > kMostPixels) return std::nullopt;
        if (!spot) {
            spot = PixelSpot{.x = static_cast<int>(i % static_cast<size_t>(picture.width)),
                             .y = static_cast<int>(i / static_cast<size_t>(picture.width)),
                             .width = picture.width, .height = picture.height};
        }
    }
    return spot;
}

// Whether the program reads a key on the run: with no keys to type, the first
// key read ends it and says so.
bool ReadsAKey(ChildSetup child) {
    const fs::path output = fs::temp_directory_path() / ("vgalab-keys-" + std::to_string(::getpid()) + ".txt");
    child.environment[pc::kKeysVariable] = "";
    child.environment.erase(pc::kShotsVariable);
    child.environment.erase(pc::kRecordVariable);
    child.output_path = output.string();
    child.errors_to_output = true;
    RunChild(child);
    const bool reads = FileText(output).find("no keys left to read") != std::string::npos;
    std::error_code error;
    fs::remove(output, error);
    return reads;
}

// What a section's player needs of the line's run.
LiveRun LiveOf(const ProgramLine& line, int number) {
    LiveRun run;
    run.number = number;
    run.program = line.name;
    run.args = line.call.args;
    run.keys = line.keys;
    run.picture = ShownPicture(line);
    run.picture_as_file = !line.call.picture.empty();
    if (const auto it = line.call.settings.find(pc::kAdapterVariable); it != line.call.settings.end()) run.adapter = it->second;
    const auto seed = line.call.settings.find(pc::kSeedVariable);
    run.seed = seed != line.call.settings.end() ? seed->second : kDemoSeed;
    run.usage = ProgramUsage(line);
    run.sample = line.call.args.empty() ? std::string("-") : JoinWords(line.call.args);
    run.source = line.folder + "/" + line.name + ".cpp";
    return run;
}

// The page's index, an entry per run of a program that is built, and what
// --check expects: a program not built has no section.
std::vector<DemoIndexEntry> IndexOf(const Workbench& workbench, const ProgramsList& list,
                                    const std::vector<std::string>& ids, std::vector<ExpectedSection>* expected) {
    std::vector<DemoIndexEntry> contents;
    for (size_t i = 0; i < list.lines.size(); ++i) {
        const ProgramLine& line = list.lines[i];
        if (!IsExecutable(workbench.BinDir() / line.name)) {
            expected->push_back({line.name, ""});
            continue;
        }
        DemoIndexEntry entry;
        entry.id = ids[i];
        entry.folder = DemoFolderName(static_cast<int>(contents.size()), line.name);
        entry.name = line.name;
        entry.picture = ShownPicture(line);
        entry.group = line.folder;
        if (const auto it = line.call.settings.find(pc::kAdapterVariable); it != line.call.settings.end()) {
            entry.adapter = it->second;
        }
        entry.caption = line.caption;
        entry.keys = line.keys;
        contents.push_back(entry);
        expected->push_back({line.name, entry.id});
    }
    return contents;
}

}  // namespace

int WriteDemoPage(const Workbench& workbench, const ProgramsList& list, const DemoRequest& request,
                  StopSignals& stop) {
    const fs::path web_build = workbench.WebBuildDir();
    const bool live = IsReadable(web_build / "vgalab.js") && IsReadable(web_build / "vgalab.wasm");
    const fs::path out = DemoOut(workbench, request);
    // The picture is of the live page, players and all.
    if (!request.screenshot.empty() && !live) {
        std::fprintf(stderr, "vgalab demo --screenshot: no browser build in %s: the page would have no players\n",
                     web_build.c_str());
        return kBuildFailedExitCode;
    }
    // The page's template first: a fault in it is said before any run.
    PageTemplates templates;
    if (std::string why; !ReadPageTemplates(workbench.source_dir, &templates, &why)) {
        std::fprintf(stderr, "vgalab demo: the page's template: %s\n", why.c_str());
        return kNoInputExitCode;
    }
    // Once a signal says the demo ends, each step returns: the picture folder
    // and the staging folder go as their owners do, the old page left as it was.
    const auto stopped = [&] { return SignalExitCode(stop.Came()); };
    DemoFolder folder;
    std::string message;
    if (const int code = folder.Begin(out, &message); code != 0) {
        std::fprintf(stderr, "vgalab demo: %s\n", message.c_str());
        return code;
    }
    // The runs and the page go into the folder beside, swapped in when complete.
    const fs::path& dir = folder.Staging();
    const fs::path page_path = dir / "index.html";
    std::ofstream page(page_path, std::ios::binary);
    if (!page) {
        std::fprintf(stderr, "vgalab demo: cannot write %s\n", page_path.c_str());
        return kCannotCreateExitCode;
    }
    std::vector<ExpectedSection> expected;  // for --check
    const std::vector<std::string> ids = RunIds(list.lines);
    std::vector<DemoIndexEntry> contents = IndexOf(workbench, list, ids, &expected);
    // The index shows each run's last picture: it follows the runs.
    std::string sections;
    int index = 0;
    int number = -1;
    std::vector<std::string> samples, sources;
    for (const ProgramLine& line : list.lines) {
        ++number;
        if (stop.Came() != 0) return stopped();
        if (!IsExecutable(workbench.BinDir() / line.name)) continue;
        const std::string run_folder = DemoFolderName(index++, line.name);
        ChildSetup child = DemoRunChild(workbench, line);
        PictureFolder picture;
        std::string picture_error;
        if (!line.call.picture.empty() && !picture.Make(workbench.source_dir / line.call.picture, &picture_error)) {
            picture_error = "vgalab demo: --picture " + line.call.picture + ": " + picture_error + "\n";
        }
        child.working_dir = picture.Path().string();
        child.environment[pc::kHeadlessVariable] = "1";
        child.environment[pc::kShotsVariable] = (dir / run_folder).string();
        child.environment[pc::kRecordVariable] = (dir / (run_folder + ".webp")).string();
        if (request.aspect_shots) child.environment[pc::kAspectShotsVariable] = "1";
        child.output_path = (dir / (run_folder + ".txt")).string();
        child.errors_to_output = true;
        ChildEnd end;
        if (picture_error.empty()) {
            end = RunChild(child);
        } else {
            end.exit_code = kUsageExitCode;  // as `run` ends on it
            std::ofstream(child.output_path, std::ios::binary) << picture_error;
        }
        if (EndsTheDemo(end, stop)) return stopped();
        // Shots come at key reads in a graphics mode; without one, ask the program itself.
        bool reads_keys = true;
        if (picture_error.empty()) {
            const std::vector<std::string> shots = ShotFiles(dir / run_folder);
            reads_keys = (!shots.empty() && shots.front() != "final.png") || ReadsAKey(child);
        }
        picture.Remove();
        if (stop.Came() != 0) return stopped();
        std::error_code error;
        const std::string recording = fs::exists(dir / (run_folder + ".webp"), error) ? run_folder + ".webp" : "";
        LiveRun player;
        if (live) {
            player = LiveOf(line, number);
            if (!player.picture.empty() && std::find(samples.begin(), samples.end(), player.picture) == samples.end()) {
                samples.push_back(player.picture);
            }
            if (std::find(sources.begin(), sources.end(), player.source) == sources.end()) {
                sources.push_back(player.source);
            }
        }
        DemoIndexEntry& entry = contents[static_cast<size_t>(index - 1)];
        const std::vector<std::string> shots = ShotFiles(dir / run_folder);
        entry.reads_keys = reads_keys;
        entry.live_number = player.number;
        entry.live_picture = player.picture;
        entry.thumbnail = LastPicture(dir, run_folder, shots);
        if (!entry.thumbnail.empty()) entry.spot = LonePixel(dir / entry.thumbnail);
        entry.text = FileText(dir / (run_folder + ".txt"));
        sections += DemoSection(templates, {.name = line.name, .caption = line.caption,
                                 .id = ids[static_cast<size_t>(number)],
                                 .about = ReadProgramAbout(workbench.source_dir, line), .picture = ShownPicture(line),
                                 .command = DemoCommandLine(line, workbench.source_dir, out, run_folder,
                                                            request.aspect_shots),
                                 .keys = line.keys,
                                 .folder = run_folder, .recording = recording, .exit_code = DemoExitCode(end),
                                 .reads_keys = entry.reads_keys,
                                 .shots = shots, .output = entry.text,
                                 .live = player});
    }
    page << DemoPage(templates, contents, live, sections);
    page.close();
    std::ofstream style(dir / kPageStyleSheet, std::ios::binary);
    style << templates.style;
    style.close();
    if (!page || !style) {
        std::fprintf(stderr, "vgalab demo: cannot write %s\n", (!page ? page_path : dir / kPageStyleSheet).c_str());
        return kCannotCreateExitCode;
    }
    if (std::string why; live && !WriteLiveFiles(dir, web_build, workbench.source_dir, samples, sources, &why)) {
        std::fprintf(stderr, "vgalab demo: the players' files: %s\n", why.c_str());
        return kCannotCreateExitCode;
    }
    if (stop.Came() != 0) return stopped();
    if (const int code = folder.Commit(&message); code != 0) {
        std::fprintf(stderr, "vgalab demo: %s\n", message.c_str());
        return code;
    }
    if (stop.Came() != 0) return stopped();  // the new page is whole in its place
    std::printf("%s\n", (out / "index.html").c_str());
    if (request.check) {
        if (const int code = CheckDemoPage(workbench, folder.Out() / "index.html", expected); code != 0) return code;
        if (stop.Came() != 0) return stopped();
    }
    if (!request.screenshot.empty()) return TakePagePicture(workbench, folder.Out() / "index.html", request.screenshot);
    return 0;
}

}  // namespace launcher
