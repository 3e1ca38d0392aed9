/*
 * The constructor decides where the lines go: a path for which WritesInPlace holds is opened
 * directly, any other through a temporary ending in .part. Close renames that temporary onto the
 * real name, while a writer destroyed still open removes it. Both tell the two cases apart by
 * comparing writing_ with path_.
 */
#include "platform/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/output_file.h"

namespace pc {

TraceWriter::TraceWriter(std::string path) : path_(std::move(path)) {
    const bool in_place = WritesInPlace(path_);
    if (!in_place && !MakeParentDirectories(path_, &open_error_)) return;
    writing_ = in_place ? path_ : TemporaryName(path_, ".part");
    file_ = std::fopen(writing_.c_str(), "w");
    if (!file_) {
        open_error_ = "cannot write " + writing_ + ": " + std::strerror(errno);
        return;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

TraceWriter::~TraceWriter() {
    if (!file_) return;
    std::fclose(file_);
    if (writing_ != path_) std::remove(writing_.c_str());
}

bool TraceWriter::Close(std::string* why) {
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    // Saved before fclose, which may set errno itself; reported below when the flush had already
    // failed.
    const int write_errno = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    const bool in_place = writing_ == path_;
    if (written && closed && (in_place || std::rename(writing_.c_str(), path_.c_str()) == 0)) return true;
    const int error = written ? errno : write_errno;
    if (!in_place) std::remove(writing_.c_str());
    *why = std::strerror(error);
    return false;
}

}  // namespace pc
