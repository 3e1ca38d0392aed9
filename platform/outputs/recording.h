// A run's recording from its start to its end (record.h writes it): opened
// when one is asked for, finished at the end, and its loss said once.
#pragma once

#include <memory>
#include <string>

#include "platform/devices/adapter.h"
#include "platform/outputs/record.h"

namespace pc {

class Recording {
public:
    // Empty PATH: no recording; enlarge: at the monitor's 4:3.
    Recording(const std::string& path, bool enlarge);
    // A recording asked for and open.
    bool On() const { return recorder_ != nullptr; }
    // Why the recording asked for could not be opened.
    const std::string& OpenError() const { return open_error_; }
    // The recorder while the run goes on; null: none.
    Recorder* recorder() { return recorder_.get(); }
    // At the run's end: the file under its name, or its loss said.
    void Finish(const Adapter& adapter);
    bool Lost() const { return lost_; }

private:
    const std::string path_;
    std::unique_ptr<Recorder> recorder_;
    std::string open_error_;
    bool lost_ = false;
};

}  // namespace pc
