// The environment variables that set a run: read by the platform, set by the
// launcher and the tests.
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

}  // namespace pc
