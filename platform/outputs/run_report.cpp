/*
 * Writes a run's report as lines of a name, one blank and a value, and parses such lines back.
 * Both directions use the same name constant, so the reader looks for exactly what the writer puts
 * down.
 */
#include "platform/outputs/run_report.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/outputs/output_file.h"

namespace pc {
namespace {

constexpr char kKeyReadsName[] = "key_reads";

}  // namespace

bool WriteRunReport(const std::string& path, const RunReport& report) {
    const std::string text = std::string(kKeyReadsName) + " " + std::to_string(report.key_reads) + "\n";
    std::string error;
    if (WriteTextFile(path, ".part", text, &error)) return true;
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
        // The number must fill the rest of the line: "key_reads 12" gives 12, while "key_reads
        // 12x", "key_reads " or a value past an int's range makes the whole report none.
        const auto [end, failed] = std::from_chars(first, last, report.key_reads);
        if (failed != std::errc() || end != last || first == last) return std::nullopt;
        key_reads = true;
    }
    // An empty file, or one with other names only, is no report; otherwise the default 0 would
    // pass for a count.
    if (!key_reads) return std::nullopt;
    return report;
}

}  // namespace pc
