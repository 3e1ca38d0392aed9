// keyecho: the program of the window and terminal tests. It sets mode 13h and
// writes each key it reads, as its code, one a line, to the file its argument
// names; the last line says how it ended ("exit N"). Characters it acts on:
//   p  a pass of three seconds drawing, no key reads; then "pass done"
//   y  ten seconds of port reads, no key reads; then "ports done"
//   r  times 100 retrace starts at port 3DAh; then "retraces MS"
//   !  run-time error 200
//   t  a trap: what no program survives (natively SIGILL; the page's player ends)
//   q  back to text mode ("text"), a pause, the end with exit code 0
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/exit_codes.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

void SetMode(uint16_t mode) {
    pc::CpuRegisters r;
    r.ax = mode;
    pc::CallInterrupt(0x10, r);
}

// Draws for three seconds without reading a key.
void LongPass() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    uint8_t colour = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (uint16_t offset = 0; offset < 64000; ++offset) pc::Poke(VideoSegment, offset, colour);
        ++colour;
    }
}

// Reads the sequencer's data port for ten seconds without reading a key.
void LongPortPass() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 1000; ++i) pc::PortIn(pc::kSeqDataPort);
    }
}

long long TimeRetraces(int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        while ((pc::PortIn(0x3DA) & 0x08) != 0) {
        }
        while ((pc::PortIn(0x3DA) & 0x08) == 0) {
        }
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

void EchoKeys(std::FILE* out) {
    SetMode(0x13);
    for (;;) {
        const uint8_t key = pc::WaitForKey();
        std::fprintf(out, "%d\n", key);
        if (key == 0) {
            // An extended key's scan code, which may equal a character acted on below.
            std::fprintf(out, "%d\n", pc::WaitForKey());
            continue;
        }
        if (key == 'q') break;
        if (key == 'p') {
            LongPass();
            std::fprintf(out, "pass done\n");
        }
        if (key == 'y') {
            LongPortPass();
            std::fprintf(out, "ports done\n");
        }
        if (key == '!') pc::StopWithRuntimeError(200);
        if (key == 't') __builtin_trap();
        if (key == 'r') std::fprintf(out, "retraces %lld\n", TimeRetraces(100));
    }
    SetMode(0x03);
    std::fprintf(out, "text\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

}  // namespace

void pc::ProgramMain() {
    if (pc::ArgumentCount() != 1) pc::EndProgram(pc::kWrongArgumentCountExitCode);
    std::FILE* out = std::fopen(pc::Argument(1).c_str(), "w");
    if (!out) pc::EndProgram(pc::kCannotOpenExitCode);
    std::setvbuf(out, nullptr, _IONBF, 0);  // the tests read the lines as they come
    // Every way out (Ctrl-Break, the window closed, the run-time error) ends
    // the program by a ProgramEnd through here.
    try {
        EchoKeys(out);
    } catch (const pc::ProgramEnd& end) {
        std::fprintf(out, "exit %d\n", end.exit_code);
        std::fclose(out);
        throw;
    }
    std::fprintf(out, "exit 0\n");
    std::fclose(out);
}
