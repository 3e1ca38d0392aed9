// The buffered reader: one input file read byte by byte through one 8192-byte
// block (64 records of 128 bytes), with seeks inside the held block free.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

constexpr uint16_t kInputBlockBytes = 8192;
constexpr uint32_t kInputRecordBytes = 128;
constexpr uint32_t kInputBlockRecords = kInputBlockBytes / kInputRecordBytes;

// Unit state, in the order the unit keeps it.
extern pc::File InputFile;
extern int32_t BlockCounter;                 // 1 + number of the block held; 0: none since the open
extern uint8_t InputBuffer[kInputBlockBytes];
extern uint16_t BufferIndex;                 // next byte to deliver; 8192: used up

// The unit's state as at program start, the input closed when a run left it
// open, for a program run again in the same process (the fuzz targets).
void ResetBufferedReader();

bool OpenInput(const std::string& name);
// Returns only when the file is open; else the run-time error report.
void OpenInputOrExit(const std::string& name);
void SeekInput(int32_t position);
void ReadBlock(void* destination, uint16_t count);
void CloseInput();

// Reads the block at the file position into the buffer.
void RefillInput();

inline uint8_t ReadByte() {
    if (BufferIndex == kInputBlockBytes) RefillInput();
    return InputBuffer[BufferIndex++];
}
