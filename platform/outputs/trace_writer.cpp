#include "platform/outputs/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace pc {

TraceWriter::TraceWriter(std::string path) : path_(std::move(path)) {
    if (!file_.Open(path_, ".part", &open_error_)) return;
    stream_ = file_.Stream();
    if (!stream_) {
        open_error_ = "cannot write " + file_.Writing() + ": " + std::strerror(errno);
        file_.Abandon();
        return;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
}

bool TraceWriter::Close(std::string* why) {
    stream_ = nullptr;
    return file_.Commit(why);
}

}  // namespace pc
