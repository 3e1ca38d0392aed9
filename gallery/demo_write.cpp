// The demo page: each run of programs.txt headless, side by side with others
// (launcher/child.h's Jobs()), its pictures, recording and output beside the
// page in a folder swapped in whole when complete (gallery/demo_folder.h),
// the page's HTML (gallery/demo_page.h) and, with the browser build there,
// the players (gallery/live_page.h); then, when asked, its check and its
// picture.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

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
#include "platform/outputs/shots.h"
#include "platform/outputs/png.h"
#include "platform/outputs/run_report.h"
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
    for (const pc::ShotFile& shot : pc::ShotsIn(out / folder)) {
        if (shot.shot.kind != pc::ShotName::Kind::Numbered) return folder + "/" + shot.file;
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

// How a run of the page ended, for its section.
struct PageRunEnd {
    ChildEnd end;
    bool reads_keys = true;
};

// LINE's run into DIR/RUN_FOLDER, beside the others under FORWARDER; one
// that ends the demo has the others ended alike.
PageRunEnd PlayPageRun(const Workbench& workbench, const ProgramLine& line, const DemoRequest& request,
                       const fs::path& dir, const std::string& run_folder, SignalForwarder& forwarder,
                       StopSignals& stop) {
    ChildSetup child = DemoRunChild(workbench, line);
    PictureFolder picture;
    PageRunEnd ended;
    child.output_path = (dir / (run_folder + ".txt")).string();
    std::string why;
    if (!line.call.picture.empty() && !picture.Make(workbench.source_dir / line.call.picture, &why)) {
        ended.end.exit_code = kUsageExitCode;  // as `run` ends on it
        std::ofstream(child.output_path, std::ios::binary)
            << "vgalab demo: --picture " + line.call.picture + ": " + why + "\n";
        return ended;
    }
    child.working_dir = picture.Path().string();
    child.environment[pc::kHeadlessVariable] = "1";
    child.environment[pc::kShotsVariable] = (dir / run_folder).string();
    child.environment[pc::kRecordVariable] = (dir / (run_folder + ".webp")).string();
    if (request.aspect_shots) child.environment[pc::kAspectShotsVariable] = "1";
    child.errors_to_output = true;
    // Beside the run's outputs, so that a stopped demo takes it away with them.
    const fs::path report = dir / (run_folder + ".report");
    child.environment[pc::kReportVariable] = report.string();
    ended.end = RunChild(child, forwarder);
    if (const std::optional<pc::RunReport> facts = pc::ReadRunReport(report.string())) {
        ended.reads_keys = facts->key_reads > 0;
    }
    std::error_code error;
    fs::remove(report, error);
    if (EndsTheDemo(ended.end, stop)) forwarder.Send(stop.Came());
    return ended;
}

// The runs of the built LINES, Jobs() side by side, until one ends the demo.
std::vector<PageRunEnd> PlayPageRuns(const Workbench& workbench, const std::vector<const ProgramLine*>& lines,
                                     const DemoRequest& request, const fs::path& dir, StopSignals& stop) {
    std::vector<PageRunEnd> ends(lines.size());
    const size_t jobs = std::clamp<size_t>(Jobs(), 1, std::max<size_t>(lines.size(), 1));
    SignalForwarder forwarder(jobs);
    std::atomic<size_t> next{0};
    const auto play = [&] {
        for (size_t i; stop.Came() == 0 && (i = next++) < lines.size();) {
            const std::string run_folder = DemoFolderName(static_cast<int>(i), lines[i]->name);
            ends[i] = PlayPageRun(workbench, *lines[i], request, dir, run_folder, forwarder, stop);
        }
    };
    {
        std::vector<std::jthread> others;
        for (size_t j = 1; j < jobs; ++j) others.emplace_back(play);
        play();
    }
    return ends;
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
    std::vector<const ProgramLine*> built;
    for (const ProgramLine& line : list.lines) {
        if (IsExecutable(workbench.BinDir() / line.name)) built.push_back(&line);
    }
    const std::vector<PageRunEnd> ends = PlayPageRuns(workbench, built, request, dir, stop);
    // The index shows each run's last picture: it follows the runs.
    std::string sections;
    int index = 0;
    int number = -1;
    std::vector<std::string> samples, sources;
    for (const ProgramLine& line : list.lines) {
        ++number;
        if (stop.Came() != 0) return stopped();
        if (static_cast<size_t>(index) == built.size() || built[static_cast<size_t>(index)] != &line) continue;
        const PageRunEnd& ended = ends[static_cast<size_t>(index)];
        const ChildEnd& end = ended.end;
        const std::string run_folder = DemoFolderName(index++, line.name);
        std::error_code error;
        const std::string recording = fs::exists(dir / (run_folder + ".webp"), error) ? run_folder + ".webp" : "";
        LiveRun player;
        if (live) {
            player = LiveOf(line, number);
            player.caps = CapKeys(ReadProgramKeys(workbench.source_dir, line));
            if (!player.picture.empty() && std::find(samples.begin(), samples.end(), player.picture) == samples.end()) {
                samples.push_back(player.picture);
            }
            if (std::find(sources.begin(), sources.end(), player.source) == sources.end()) {
                sources.push_back(player.source);
            }
        }
        DemoIndexEntry& entry = contents[static_cast<size_t>(index - 1)];
        const std::vector<std::string> shots = ShotFiles(dir / run_folder);
        entry.reads_keys = ended.reads_keys;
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
