// The environment variables that set a run: read by the platform, set by the
// launcher and the tests; and the workbench's own (the vgalab script reads
// the build ones too).
#pragma once

namespace pc {

constexpr char kAdapterVariable[] = "VGALAB_ADAPTER";
constexpr char kKeysVariable[] = "VGALAB_KEYS";
constexpr char kKeyDelayVariable[] = "VGALAB_KEY_DELAY_MS";
constexpr char kSeedVariable[] = "VGALAB_SEED";
constexpr char kShotsVariable[] = "VGALAB_SHOTS";
constexpr char kAspectShotsVariable[] = "VGALAB_ASPECT_SHOTS";
constexpr char kTraceVariable[] = "VGALAB_TRACE";
constexpr char kRecordVariable[] = "VGALAB_RECORD";
constexpr char kHeadlessVariable[] = "VGALAB_HEADLESS";
constexpr char kWindowVariable[] = "VGALAB_WINDOW";
// Where the run reports what the pictures do not show (outputs/run_report.h).
constexpr char kReportVariable[] = "VGALAB_REPORT";

// The workbench's own: where the launcher builds and with how many jobs, and
// where a fuzz target leaves its figures for the launcher.
constexpr char kBuildDirVariable[] = "VGALAB_BUILD_DIR";
constexpr char kWebBuildDirVariable[] = "VGALAB_WEB_BUILD_DIR";
constexpr char kFuzzBuildDirVariable[] = "VGALAB_FUZZ_BUILD_DIR";
constexpr char kJobsVariable[] = "VGALAB_JOBS";
constexpr char kFuzzStatsVariable[] = "VGALAB_FUZZ_STATS";
constexpr char kFuzzSlowestVariable[] = "VGALAB_FUZZ_SLOWEST";
// The command the importer's usage line and hints name: the launcher runs it
// as ./vgalab import and says so here.
constexpr char kImportCommandVariable[] = "VGALAB_IMPORT_COMMAND";
// The Chromium that the page's Node drivers (tests/web/browser_check.js,
// web/bench.js) launch, and the browser test looks for: /usr/bin/chromium unless set.
constexpr char kChromiumVariable[] = "VGALAB_CHROMIUM";
// The radii bench/peers.py has the filter benchmarks sweep ("1,2,3").
constexpr char kPeerRadiiVariable[] = "VGALAB_PEER_RADII";

}  // namespace pc
