// The cost of showing a frame in a window: the program's side (scanout and
// conversion to the window's pixels) and the whole of it with the texture
// upload and the scaled draw, on SDL's offscreen driver.
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "frontend/layout.h"
#include "platform/machine.h"
#include "tests/support/machine.h"
#include "platform/pc.h"
#include "platform/devices/scanout.h"

#if VGALAB_HAVE_SDL
#include <SDL.h>

#include "frontend/window.h"
#endif

namespace {

// A machine in VBE mode 101h (640 x 480, 256 colours) with a busy picture.
class Mode101Machine {
public:
    Mode101Machine() {
        pc::CpuRegisters r;
        r.ax = 0x4F02;
        r.bx = 0x101;
        pc::CallInterrupt(0x10, r);
        uint8_t* memory = machine_.adapter().MutableMemory();
        for (uint32_t i = 0; i < 640u * 480u; ++i) memory[i] = static_cast<uint8_t>(i * 7 + i / 640);
    }
    pc::Adapter& adapter() { return machine_.adapter(); }

private:
    vgalab_test::TestMachine machine_;
};

void BM_RefreshToWindowPixels640x480(benchmark::State& state) {
    Mode101Machine m;
    pc::Picture picture;
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        pc::Scanout(m.adapter(), picture);
        pc::PictureToXrgb(picture, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RefreshToWindowPixels640x480)->Unit(benchmark::kMicrosecond);

#if VGALAB_HAVE_SDL
// Scanout, conversion, texture upload and a draw scaled to 1280 x 960.
void BM_PresentRefresh640x480(benchmark::State& state) {
    Mode101Machine m;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 960, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    {
        pc::RefreshRenderer frame(renderer);
        pc::Picture picture;
        std::vector<uint32_t> pixels;
        for (auto _ : state) {
            pc::Scanout(m.adapter(), picture);
            pc::PictureToXrgb(picture, pixels);
            if (!frame.Upload(pixels.data(), picture.width, picture.height)) {
                state.SkipWithError(SDL_GetError());
                break;
            }
            if (state.range(0)) frame.Draw();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_PresentRefresh640x480)->ArgName("draw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
