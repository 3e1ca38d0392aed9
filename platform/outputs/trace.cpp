/*
 * Opens a trace writer only when a path is given; at the end closes it, reporting and remembering
 * a failure.
 */
#include "platform/outputs/trace.h"

#include <cstdio>

namespace pc {

Trace::Trace(const std::string& path) : path_(path) {
    if (!path_.empty()) writer_ = std::make_unique<TraceWriter>(path_);
}

void Trace::Finish() {
    if (!On()) return;
    std::string why;
    if (!writer_->Close(&why)) {
        std::fprintf(stderr, "vgalab: the trace %s is lost: %s\n", path_.c_str(), why.c_str());
        lost_ = true;
    }
}

}  // namespace pc
