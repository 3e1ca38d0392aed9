/*
 * Wraps one Recorder, whose null pointer means no path, a failed opening or a finished run alike.
 */
#include "platform/outputs/recording.h"

#include <cstdio>

namespace pc {

Recording::Recording(const std::string& path, bool enlarge) : path_(path) {
    if (path_.empty()) return;
    recorder_ = Recorder::Open(path_, &open_error_);
    if (recorder_ && enlarge) recorder_->EnlargeToAspect();
}

void Recording::Finish(const Adapter& adapter) {
    if (!recorder_) return;
    std::string error;
    if (!recorder_->FinishNow(adapter, &error)) {
        std::fprintf(stderr, "vgalab: the recording %s is lost: %s\n", path_.c_str(), error.c_str());
        lost_ = true;
    }
    // Dropped whether lost or not, so a second Finish returns at once.
    recorder_.reset();
}

}  // namespace pc
