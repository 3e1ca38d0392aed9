// Key scripts and typed keys as the page gives them, read by the platform's
// own table of names and codes: the link's script, the run's script, and
// each key typed on the player by its name in the script's syntax.
#include <emscripten.h>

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

}  // extern "C"
