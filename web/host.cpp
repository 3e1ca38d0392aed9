// What the browser's C library lacks of the host calls the platform makes.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>

// A picture through a pipe is kept in an anonymous file; the page's files are
// all in memory already and no pipe reaches them.
extern "C" int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}

// The offset in the module's bytes of the call in the DEPTH-th WebAssembly
// frame of the stack, the innermost 0; 0 when the browser's stack does not
// give offsets. JavaScript frames between (the exceptions' invoke_ calls)
// do not count.
EM_JS(uint32_t, vgalab_wasm_frame_offset, (int depth), {
    // "wasm-function[INDEX]:0xOFFSET"; no regular expression, as the macro
    // would take its backslashes for the C string's.
    for (const frame of new Error().stack.split('\n')) {
        const at = frame.indexOf(']:0x');
        if (frame.indexOf('wasm-function[') < 0 || at < 0 || depth-- !== 0) continue;
        return parseInt(frame.slice(at + 4), 16) || 0;
    }
    return 0;
});

// __builtin_return_address (the run-time error's address, platform/pc.cpp):
// the library's own needs a map of the module's code for the engines that
// give a frame as a function and an offset in it, and aborts without one.
// Chromium and Firefox give the offset in the module itself, so the address
// of the call needs no map: the call in the frame past this one and the one
// that asked.
extern "C" uintptr_t emscripten_return_address(int level) { return vgalab_wasm_frame_offset(level + 2); }
