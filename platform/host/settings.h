// The platform's own settings for a run, from the VGALAB_ variables
// (settings_names.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace pc {

// The pause before each scripted key where a person watches the run: the
// window, and the page's players.
constexpr int kWatchedKeyDelayMs = 250;
// The pause a headless recording counts for each key read unless a key delay
// is given, so that what a key changes stays in view.
constexpr int kRecordKeyPauseMs = 500;

// The adapter profile a run has unless VGALAB_ADAPTER names another.
constexpr char kDefaultAdapterProfile[] = "svga";

struct RunSettings {
    std::string adapter = kDefaultAdapterProfile;
    std::optional<std::vector<KeyEvent>> keys;  // none: read standard input
    std::string shots_dir;                       // empty: no pictures
    std::string trace_path;                      // empty: no trace
    std::string record_path;                     // empty: no recording
    std::string report_path;                     // empty: no report
    std::optional<uint64_t> seed;
    // The live view: a window when a display is there (Auto), none, or a
    // window insisted on.
    enum class View : uint8_t { Auto, Headless, Window };
    View view = View::Auto;
    std::optional<int> key_delay_ms;  // pause before each scripted key; none: the view's own
    bool aspect_shots = false;        // shots and the recording enlarged to the monitor's 4:3
};

// Reads the settings from the environment; false with a message on a bad one.
bool SettingsFromEnvironment(RunSettings* settings, std::string* error);

}  // namespace pc
