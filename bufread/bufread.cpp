#include "bufread/bufread.h"

#include <cstring>

pc::File InputFile;
int32_t BlockCounter = 0;
uint8_t InputBuffer[kInputBlockBytes] = {};
uint16_t BufferIndex = kInputBlockBytes;

void ResetBufferedReader() {
    if (InputFile.handle >= 0) pc::CloseFile(InputFile);
    InputFile = pc::File{};
    BlockCounter = 0;
    std::memset(InputBuffer, 0, sizeof InputBuffer);
    BufferIndex = kInputBlockBytes;
}

namespace {

// One DOS read of 64 records; a short read at the end of the file is no error
// and leaves the rest of the buffer as it was.
void ReadHeldBlock() {
    uint32_t records_read = 0;
    pc::ReadRecords(InputFile, InputBuffer, kInputBlockRecords, &records_read);
    pc::CheckFileError();
}

}  // namespace

bool OpenInput(const std::string& name) {
    pc::OpenForReading(InputFile, name, kInputRecordBytes);
    BlockCounter = 0;
    return pc::LastFileError() == 0;
}

void OpenInputOrExit(const std::string& name) {
    pc::OpenForReading(InputFile, name, kInputRecordBytes);
    BlockCounter = 0;
    pc::CheckFileError();
}

void RefillInput() {
    BufferIndex = 0;
    ReadHeldBlock();
    ++BlockCounter;
}

void SeekInput(int32_t position) {
    if (position < 0) {
        // Only damaged headers give these. No block lies there: stay inside the
        // buffer and leave the file and the held block as they are.
        BufferIndex = static_cast<uint16_t>(position & (kInputBlockBytes - 1));
        return;
    }
    BufferIndex = static_cast<uint16_t>(position % kInputBlockBytes);
    const int32_t block = position / kInputBlockBytes;
    if (block + 1 == BlockCounter) return;
    pc::Seek(InputFile, block * static_cast<int32_t>(kInputBlockRecords));
    pc::CheckFileError();
    ReadHeldBlock();
    BlockCounter = block + 1;
}

void ReadBlock(void* destination, uint16_t count) {
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < count; ++i) bytes[i] = ReadByte();
}

void CloseInput() {
    pc::CloseFile(InputFile);
    pc::CheckFileError();
}
