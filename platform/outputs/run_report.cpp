#include "platform/outputs/run_report.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/outputs/output_file.h"

namespace pc {
namespace {

constexpr char kKeyReadsName[] = "key_reads";

}  // namespace

bool WriteRunReport(const std::string& path, const RunReport& report) {
    OutputFile file;
    std::string error;
    if (file.Open(path, ".part", &error)) {
        std::FILE* stream = file.Stream();
        if (!stream) {
            error = "cannot write " + file.Writing() + ": " + std::strerror(errno);
        } else if (std::fprintf(stream, "%s %d\n", kKeyReadsName, report.key_reads) >= 0 && file.Commit(&error)) {
            return true;
        } else if (error.empty()) {
            error = "cannot write " + file.Writing() + ": " + std::strerror(errno);
        }
    }
    std::fprintf(stderr, "vgalab: the run's report is lost: %s\n", error.c_str());
    return false;
}

std::optional<RunReport> ReadRunReport(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    RunReport report;
    bool key_reads = false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) return std::nullopt;
        if (line.compare(0, blank, kKeyReadsName) != 0) continue;  // a fact of a later run
        const char* first = line.data() + blank + 1;
        const char* last = line.data() + line.size();
        const auto [end, failed] = std::from_chars(first, last, report.key_reads);
        if (failed != std::errc() || end != last || first == last) return std::nullopt;
        key_reads = true;
    }
    if (!key_reads) return std::nullopt;
    return report;
}

}  // namespace pc
