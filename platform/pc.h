// The PC as a program sees it: the video BIOS through an interrupt call with a
// register record, I/O ports, video memory at segment:offset, the BIOS data
// area, and the DOS and run-time services. Every program talks to the machine
// through these calls only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cpu_window.h"
#include "platform/hardware.h"
#include "platform/real.h"

namespace pc {

// ---- Registers and interrupts -------------------------------------------------

struct CpuRegisters {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0;
    // ES:DI as the program's own memory: the buffer a BIOS call fills.
    void* es_di = nullptr;

    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
};

// Only INT 10h (video BIOS) exists on this machine.
void CallInterrupt(uint8_t number, CpuRegisters& regs);

// ---- Ports ---------------------------------------------------------------------

void PortOut(uint16_t port, uint8_t value);
// Low byte to port, high byte to port + 1, as one operation.
void PortOutW(uint16_t port, uint16_t value);
uint8_t PortIn(uint16_t port);

// ---- Memory --------------------------------------------------------------------

// Memory outside the video window (the BIOS data area); the rest is ignored.
void PokeOther(uint16_t segment, uint16_t offset, uint8_t value);

inline void Poke(uint16_t segment, uint16_t offset, uint8_t value) {
    if (segment == VideoSegment) {
        // The adapter's fast path, from the published window: no call, no pointer chase.
        if (VideoByte* base = g_cpu_window.base; __builtin_expect(base != nullptr, 1)) {
            base[offset] = VideoByte{value};
        } else {
            SlowWindowWrite(offset, value);
        }
    } else {
        PokeOther(segment, offset, value);
    }
}
inline void PokeW(uint16_t segment, uint16_t offset, uint16_t value) {
    Poke(segment, offset, static_cast<uint8_t>(value));
    Poke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
// The block stores below, out of line: a run that wraps at 64 KB, lies outside
// the window or finds no fast path.
void PokeBlockAside(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint32_t count);
void PokeFillAside(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count);

// count bytes to offset, offset + 1, ... (wrapping at 64 KB), as count Pokes
// would store them, as a block move into video memory does.
inline void PokeBlock(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint32_t count) {
    // The common case without a call of its own: a short run is mostly the call.
    VideoByte* const base = g_cpu_window.base;
    if (__builtin_expect((segment == VideoSegment) & (base != nullptr) & (count <= kWindowBytes - offset), 1)) {
        std::memcpy(base + offset, bytes, count);
    } else {
        PokeBlockAside(segment, offset, bytes, count);
    }
}
// count copies of value from offset on (wrapping at 64 KB), as count Pokes
// would store them, as a string store into video memory does.
inline void PokeFill(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count) {
    VideoByte* const base = g_cpu_window.base;
    if (__builtin_expect((segment == VideoSegment) & (base != nullptr) & (count <= kWindowBytes - offset), 1)) {
        std::memset(base + offset, value, count);
    } else {
        PokeFillAside(segment, offset, value, count);
    }
}
uint8_t Peek(uint16_t segment, uint16_t offset);

// ---- Command line --------------------------------------------------------------

int ArgumentCount();
// Argument n (1-based); Argument(0) is the program's path; "" past the end.
std::string Argument(int n);

// ---- Files ---------------------------------------------------------------------

struct File {
    int handle = -1;
    uint32_t record_size = 128;
    std::string name;
    // What the host has read ahead for ReadRecord, delivered from ahead_next
    // on: a one-byte read costs no host call each, yet fails where it would.
    std::vector<uint8_t> ahead;
    size_t ahead_next = 0;
};

// Binds and opens an existing file for reading; the result goes to LastFileError.
void OpenForReading(File& file, const std::string& name, uint32_t record_size);
// The names OpenForReading may open for NAME: NAME, and the entries of its
// folder that differ from its last part only in case.
std::vector<std::string> DosNameCandidates(const std::string& name);
// Position := record × record size; past the end is accepted.
void Seek(File& file, int32_t record);
// Reads up to count records; *records_read gets how many, short reads are no error.
void ReadRecords(File& file, void* buffer, uint32_t count, uint32_t* records_read);
// Reads exactly one record; a short read is I/O error 100.
void ReadRecord(File& file, void* buffer);
// The file's length in bytes, its position left as it is; -1 when it is not open.
int64_t FileBytes(const File& file);
void CloseFile(File& file);
// The error of the last file operation (0 = success); reading it clears it.
int LastFileError();
// Stops with the run-time error report when the last operation failed, at
// the caller's place (FILE and LINE as the call fills them).
void CheckFileError(const char* file = __builtin_FILE(), int line = __builtin_LINE());

// ---- Keyboard, console, random numbers, end ------------------------------------

// Blocks for a key; an extended key gives 0, then its scan code on the next call.
uint8_t WaitForKey();
void Write(const std::string& text);
void Write(int64_t number);
// The text and the line end (Machine::kLineEnd).
void WriteLine(const std::string& text = "");
void ClearScreen();
void SeedRandomFromClock();  // seed from the clock (or the run's fixed seed)
uint16_t Random(uint16_t n);  // uniform over 0..n-1; 0 when n is 0

[[noreturn]] void EndProgram(int exit_code);
// "Runtime error N at SSSS:OOOO." and exit code N, the display left as it is.
// The address is the caller's place in the sources, the same in every build
// and front end: SSSS from the source file's name, OOOO its line.
[[noreturn]] void StopWithRuntimeError(int code, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Defined by each program: its main block.
void ProgramMain();
// Defined by a program that keeps state of its own and runs more than once in
// one process (the fuzz targets): that state as at program start, its file
// closed.
void ProgramReset();

}  // namespace pc
