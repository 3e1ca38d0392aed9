/*
 * Gathers trace lines in one memory block and writes it out when the next line may not fit. The
 * first write error is kept and turns later writes into nothing, until Close abandons the file
 * because of it.
 */
#include "platform/outputs/trace_writer.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pc {

TraceWriter::TraceWriter(std::string path) : path_(std::move(path)) {
    if (!file_.Open(path_, ".part", &open_error_)) return;
    block_ = std::make_unique<char[]>(kBlockBytes);
    at_ = block_.get();
    end_ = at_ + kBlockBytes;
    open_ = true;
}

void TraceWriter::LongLine(std::string_view line) {
    // Unopened, at_ and end_ are both null, so even an empty line comes here and is dropped.
    if (!open_) return;
    WriteBlock();
    // The block is empty again and keeps a byte for the newline, so Line cannot call back here.
    if (line.size() < kBlockBytes) return Line(line);  // room enough now
    Write(line.data(), line.size());
    Write("\n", 1);
}

void TraceWriter::WriteBlock() {
    Write(block_.get(), static_cast<size_t>(at_ - block_.get()));
    at_ = block_.get();
}

void TraceWriter::Write(const char* bytes, size_t size) {
    while (size > 0 && write_error_ == 0) {
        const ssize_t n = ::write(file_.fd(), bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            write_error_ = n < 0 ? errno : ENOSPC;
            return;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

bool TraceWriter::Close(std::string* why) {
    WriteBlock();
    open_ = false;
    block_.reset();
    at_ = end_ = nullptr;
    if (write_error_ != 0) {
        file_.Abandon();
        *why = std::strerror(write_error_);
        return false;
    }
    return file_.Commit(why);
}

}  // namespace pc
