// What a run tells the launcher about itself (VGALAB_REPORT): facts the
// pictures do not show, a line each, "name value". Written whole at the run's
// end, or its loss said.
#pragma once

#include <optional>
#include <string>

namespace pc {

struct RunReport {
    int key_reads = 0;  // the program's key waits, the one that found no key left included
};

// Writes REPORT to PATH; false, with the loss said on stderr, when it cannot.
bool WriteRunReport(const std::string& path, const RunReport& report);

// The report in PATH; none when it is missing or not one.
std::optional<RunReport> ReadRunReport(const std::string& path);

}  // namespace pc
