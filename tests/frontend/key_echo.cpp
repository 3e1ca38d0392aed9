/*
 * Runs as a disabled gtest case that only does its work when VGALAB_ECHO_OUT is set. It builds a
 * machine from the environment's settings, attaches a front end, then loops on key reads and logs
 * each result to the named file, which the calling test polls. The machine and the front end must
 * be current and attached before the first interrupt, and are taken down in reverse before the
 * process exits with the program's own code.
 */
#include "tests/frontend/key_echo.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/frontend_factory.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace vgalab_test {

std::vector<std::string> KeyEchoArgs() {
    return {"--gtest_also_run_disabled_tests", "--gtest_filter=KeyEcho.DISABLED_Child", "--gtest_brief=1"};
}

namespace {

void SetMode(uint16_t mode) {
    pc::CpuRegisters r;
    // The mode fills AX, so for 13h and 03h AH is 0, the BIOS call that sets a mode, and AL is the
    // mode.
    r.ax = mode;
    pc::CallInterrupt(0x10, r);
}

// Draws for three seconds without reading a key.
void LongPass() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    uint8_t colour = 0;
    while (std::chrono::steady_clock::now() < end) {
        // 64000 is 320 x 200, one byte a pixel in mode 13h. The clock is read only between whole
        // fills, so the pass can run slightly over.
        for (uint16_t offset = 0; offset < 64000; ++offset) pc::Poke(pc::kVideoSegment, offset, colour);
        ++colour;
    }
}

long long TimeRetraces(int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        // Bit 3 of port 3DAh is set during vertical retrace. Waiting out one already under way
        // first makes each round count a new start; without it many rounds could pass within a
        // single retrace.
        while ((pc::PortIn(0x3DA) & 0x08) != 0) {
        }
        while ((pc::PortIn(0x3DA) & 0x08) == 0) {
        }
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(KeyEcho, DISABLED_Child) {
    const char* out_path = std::getenv("VGALAB_ECHO_OUT");
    if (!out_path) GTEST_SKIP() << "run by the window and terminal tests";
    pc::RunSettings settings;
    std::string error;
    if (!pc::SettingsFromEnvironment(&settings, &error)) {
        std::fprintf(stderr, "vgalab: %s\n", error.c_str());
        ::_exit(64);
    }
    pc::AdapterProfile profile;
    pc::FindAdapterProfile(settings.adapter, &profile);
    std::string name = "keyecho";
    char* argv[] = {name.data(), nullptr};
    int exit_code = 0;
    {
        pc::Machine machine(settings, profile, 1, argv);
        pc::SetCurrentMachine(&machine);
        std::unique_ptr<pc::FrontEnd> front_end;
        if (!pc::CreateFrontEnd(machine, &front_end, &error)) {
            std::fprintf(stderr, "vgalab: %s\n", error.c_str());
            ::_exit(64);
        }
        machine.SetFrontEnd(front_end.get());
        std::FILE* out = std::fopen(out_path, "w");
        if (!out) ::_exit(70);
        // Unbuffered, so that a test waiting for a line sees it as soon as it is written.
        std::setvbuf(out, nullptr, _IONBF, 0);
        try {
            SetMode(0x13);
            for (;;) {
                const uint8_t key = pc::WaitForKey();
                std::fprintf(out, "%d\n", key);
                if (key == 'q') break;
                if (key == 'p') {
                    LongPass();
                    std::fprintf(out, "pass done\n");
                }
                if (key == '!') pc::StopWithRuntimeError(200);
                if (key == 'r') std::fprintf(out, "retraces %lld\n", TimeRetraces(100));
            }
            SetMode(0x03);
            std::fprintf(out, "text\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        } catch (const pc::ProgramEnd& end) {
            exit_code = end.exit_code;
        }
        machine.Finish();
        // The machine is told to let go of the front end before reset destroys it; the machine
        // itself lives until the closing brace.
        machine.SetFrontEnd(nullptr);
        front_end.reset();
        pc::SetCurrentMachine(nullptr);
        std::fprintf(out, "exit %d\n", exit_code);
        std::fclose(out);
    }
    // _exit flushes no stdio buffers and skips gtest's summary, so stdout is flushed by hand and
    // the exit code is the program's, not the test result.
    std::fflush(stdout);
    ::_exit(exit_code);
}

}  // namespace vgalab_test
