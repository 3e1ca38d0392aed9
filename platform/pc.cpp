/*
 * Passes a program's calls for interrupts, ports, memory, console and random numbers on to the
 * machine that CurrentMachine() gives, asked for anew at each call, so no state is kept here. Port
 * writes go to its adapter, and to the trace first when one is on. The block stores copy straight
 * into the published video window while there is one, and fall back to Poke byte by byte while
 * there is none. Both ways to end a program throw ProgramEnd with an exit code.
 */
#include "platform/pc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>

#include "platform/machine.h"

namespace pc {

void CallInterrupt(uint8_t number, CpuRegisters& regs) {
    Machine& m = CurrentMachine();
    if (number != 0x10) return;
    // Int10 changes regs in place, so the trace needs this copy to show the request beside the
    // resulting AX.
    const CpuRegisters in = regs;
    m.Int10(regs);
    if (m.Tracing()) m.trace().Int10(in.ax, in.bx, in.cx, in.dx, regs.ax);
}

namespace {

// The trace lines of port writes, out of line: with no trace a write pays one
// predicted branch for them.
[[gnu::cold, gnu::noinline]] void TracePortOutW(Machine& m, uint16_t port, uint16_t value) {
    m.trace().PortOutW(port, value);
}

[[gnu::cold, gnu::noinline]] void TracedPortOut(Machine& m, uint16_t port, uint8_t value) {
    m.trace().PortOut(port, value);
    m.adapter().Out(port, value);
}

}  // namespace

void PortOut(uint16_t port, uint8_t value) {
    Machine& m = CurrentMachine();
    // Both ways end in a jump, so the untraced write needs no frame.
    if (__builtin_expect(m.Tracing(), 0)) return TracedPortOut(m, port, value);
    m.adapter().Out(port, value);
}

void PortOutW(uint16_t port, uint16_t value) {
    Machine& m = CurrentMachine();
    // Traced once as a word, then sent as two bytes, low one first: 0F02h to port 3C4h sends 02h
    // to 3C4h, then 0Fh to 3C5h, so an index is set before its data arrives.
    if (__builtin_expect(m.Tracing(), 0)) TracePortOutW(m, port, value);
    m.adapter().Out(port, static_cast<uint8_t>(value));
    m.adapter().Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t PortIn(uint16_t port) {
    Machine& m = CurrentMachine();
    m.OnPortRead();
    const uint8_t value = m.adapter().In(port);
    // The value is already taken here, so whatever the poll sets off shows at the next read at the
    // earliest.
    if (port == kInputStatusPort) m.OnStatusPoll();
    return value;
}

void PokeOther(uint16_t segment, uint16_t offset, uint8_t value) {
    // Different pairs can name one byte: 0040h:0017h and 0000h:0417h both give 417h, BIOS data
    // offset 17h. The sum is not wrapped at 1 MB, so FFFFh:0410h gives 100400h and is ignored.
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    if (linear >= 0x400 && linear < 0x500) CurrentMachine().SetBiosData(static_cast<uint16_t>(linear - 0x400), value);
}

void PokeBlockAside(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const uint16_t at = static_cast<uint16_t>(offset + done);
        // Looked up again each round, as the window may come or go between the single-byte stores.
        VideoByte* base = segment == VideoSegment ? static_cast<VideoByte*>(g_cpu_window.base) : nullptr;
        if (base == nullptr) {
            // Planar writes, other memory, or a refresh asked for: one byte the ordinary way.
            Poke(segment, at, bytes[done++]);
            continue;
        }
        // A run ends at the window's end at the latest; the cast to 16 bits above then takes the
        // next one to offset 0. From FFF0h, 20h bytes go as 10h at FFF0h and 10h at 0.
        const uint32_t run = std::min<uint32_t>(count - done, kWindowBytes - at);
        std::memcpy(base + at, bytes + done, run);
        done += run;
    }
}

void PokeFillAside(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const uint16_t at = static_cast<uint16_t>(offset + done);
        VideoByte* base = segment == VideoSegment ? static_cast<VideoByte*>(g_cpu_window.base) : nullptr;
        if (base == nullptr) {
            Poke(segment, at, value);
            ++done;
            continue;
        }
        const uint32_t run = std::min<uint32_t>(count - done, kWindowBytes - at);
        std::memset(base + at, value, run);
        done += run;
    }
}

uint8_t Peek(uint16_t segment, uint16_t offset) {
    if (segment == VideoSegment) return CurrentMachine().adapter().CpuRead(offset);
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    if (linear >= 0x400 && linear < 0x500) return CurrentMachine().BiosData(static_cast<uint16_t>(linear - 0x400));
    return 0;
}

int ArgumentCount() { return CurrentMachine().ArgumentCount(); }
std::string Argument(int n) { return CurrentMachine().Argument(n); }

uint8_t WaitForKey() { return CurrentMachine().WaitForKey(); }
void Write(const std::string& text) { CurrentMachine().ConsoleWrite(text); }
void Write(int64_t number) { CurrentMachine().ConsoleWrite(std::to_string(number)); }
void WriteLine(const std::string& text) { CurrentMachine().ConsoleWrite(text + Machine::kLineEnd); }
void ClearScreen() { CurrentMachine().ConsoleClear(); }
void SeedRandomFromClock() { CurrentMachine().SeedRandomFromClock(); }
uint16_t Random(uint16_t n) { return CurrentMachine().Random(n); }

// Only the low 8 bits are kept: 256 ends as 0, -1 as 255.
void EndProgram(int exit_code) { throw ProgramEnd{exit_code & 0xFF}; }

void StopWithRuntimeError(int code, const char* file, int line) {
    // The file's name without its folders, which differ between checkouts: a
    // 16-bit FNV-1a of it as the segment.
    const char* name = std::strrchr(file, '/');
    name = name ? name + 1 : file;
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    // Folds the upper half into the lower: 12345678h gives 1234h ^ 5678h = 444Ch.
    const unsigned segment = ((hash >> 16) ^ hash) & 0xFFFF;
    Machine& m = CurrentMachine();
    // Console output still held back has to come out before the report.
    m.FlushConsole();
    std::fprintf(stderr, "Runtime error %d at %04X:%04X.\n", code, segment, static_cast<unsigned>(line) & 0xFFFF);
    std::fflush(stderr);
    throw ProgramEnd{code & 0xFF};
}

}  // namespace pc
