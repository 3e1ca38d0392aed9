// Shots and recordings are files of the native runs; in the browser the
// canvas shows the picture. The machine's calls stay, and answer that there
// is no such output here.
#include "platform/outputs/png.h"
#include "platform/outputs/record.h"

namespace pc {

bool WritePng(const Picture&, const std::string&, std::string* error, const PngForm&) {
    *error = "no pictures as files in the browser";
    return false;
}

struct Recorder::Slot {};
struct Recorder::Job {};

std::unique_ptr<Recorder> Recorder::Open(const std::string&, std::string* error) {
    *error = "no recordings in the browser";
    return nullptr;
}
Recorder::~Recorder() = default;
void Recorder::Add(const Picture*, uint64_t) {}
void Recorder::AddFrom(const Adapter&, uint64_t) {}
bool Recorder::Finish(uint64_t, std::string*) { return false; }

}  // namespace pc
