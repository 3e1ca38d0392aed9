// Key scripts and typed keys as the page gives them, read by the platform's
// own tables of names and codes: the link's script, the run's script, and
// each key pressed on a player, as the window takes its keys.
#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {
std::vector<int> g_keys;
std::string g_error;
}  // namespace

extern "C" {

// Reads SCRIPT: the number of keys, each kind << 8 | code at vgalab_keys();
// -1 with the reason at vgalab_keys_error().
EMSCRIPTEN_KEEPALIVE int vgalab_parse_keys(const char* script) {
    std::vector<pc::KeyEvent> keys;
    g_keys.clear();
    if (!pc::ParseKeyScript(script, &keys, &g_error)) return -1;
    for (const pc::KeyEvent& key : keys) g_keys.push_back(static_cast<int>(key.kind) << 8 | key.code);
    return static_cast<int>(g_keys.size());
}
EMSCRIPTEN_KEEPALIVE const int* vgalab_keys() { return g_keys.data(); }
EMSCRIPTEN_KEEPALIVE const char* vgalab_keys_error() { return g_error.c_str(); }

// A key pressed on a player, by its KeyboardEvent.code and the modifiers held
// (each 0 or 1): kind << 8 | code; -1 for a key that gives the PC none, whose
// character (if any) the page types as text.
EMSCRIPTEN_KEEPALIVE int vgalab_host_key(const char* code, int shift, int ctrl, int alt) {
    const std::optional<pc::KeyEvent> key =
        pc::KeyFromHost(code, pc::KeyModifiers{.shift = shift != 0, .ctrl = ctrl != 0, .alt = alt != 0});
    return key ? static_cast<int>(key->kind) << 8 | key->code : -1;
}

}  // extern "C"
