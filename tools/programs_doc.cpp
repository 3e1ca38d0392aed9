// docs/programs.md from programs.txt and the programs' own header comments
// (launcher/program_about.h), so that the table cannot drift from the list or
// the sources:
//   programs_doc SOURCE_DIR OUT         writes OUT when it differs
//   programs_doc SOURCE_DIR OUT --check writes nothing; 1 when OUT differs
// 66 when programs.txt cannot be read, 73 when OUT cannot be written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "launcher/exit_codes.h"
#include "launcher/program_about.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"

namespace {

namespace fs = std::filesystem;
using launcher::ProgramLine;

// A cell of a Markdown table: no bars, no line breaks, single blanks.
std::string Cell(std::string_view text) {
    std::string cell;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            if (!cell.empty() && cell.back() != ' ') cell += ' ';
        } else {
            cell += c == '|' ? std::string("\\|") : std::string(1, c);
        }
    }
    if (!cell.empty() && cell.back() == ' ') cell.pop_back();
    return cell;
}

std::string ProgramsTable(const launcher::ProgramsList& list, const fs::path& source_dir) {
    std::string doc = "# The programs\n\n";
    doc += "Made by the build from `programs.txt` and the header comment of each program's source\n";
    doc += "(`tools/programs_doc.cpp`): edit those, not this file. Each demo run is what\n";
    doc += "`./vgalab run` takes besides the keys; `./vgalab demo` plays them all.\n\n";
    doc += "| Program | What it shows | Its keys | Demo runs |\n|---|---|---|---|\n";
    for (const std::string& name : list.Names()) {
        const ProgramLine& first = *list.Find(name);
        std::string runs;
        for (const ProgramLine& line : list.lines) {
            if (line.name != name) continue;
            runs.append(runs.empty() ? "" : "<br>").append("`").append(Cell(line.run)).append("`, keys `");
            runs.append(Cell(line.keys)).append("`: ").append(Cell(line.caption));
        }
        doc.append("| `").append(name).append("` (`").append(first.folder).append("/`) | ");
        doc.append(Cell(launcher::ReadProgramAbout(source_dir, first))).append(" | ");
        doc.append(Cell(launcher::KeysText(launcher::ReadProgramKeys(source_dir, first)))).append(" | ");
        doc.append(runs).append(" |\n");
    }
    return doc;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string_view(argv[3]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: programs_doc SOURCE_DIR OUT [--check]\n");
        return launcher::kUsageExitCode;
    }
    const fs::path source_dir = argv[1], out = argv[2];
    launcher::ProgramsList list;
    std::string error;
    if (!launcher::ReadProgramsList((source_dir / "programs.txt").string(), &list, &error)) {
        std::fprintf(stderr, "programs_doc: %s\n", error.c_str());
        return launcher::kNoInputExitCode;
    }
    const std::string doc = ProgramsTable(list, source_dir);
    std::string old;
    const bool same = launcher::ReadFileText(out, &old) && old == doc;
    if (check) {
        if (same) return 0;
        std::fprintf(stderr, "%s is not what programs.txt and the sources make: build again to remake it\n",
                     out.c_str());
        return launcher::kFailedExitCode;
    }
    if (same) return 0;
    // Whole or not at all: a new file beside, renamed over the old.
    const fs::path fresh = out.string() + ".new";
    std::ofstream(fresh, std::ios::binary) << doc;
    std::error_code renamed;
    if (launcher::FileText(fresh) != doc || (fs::rename(fresh, out, renamed), renamed)) {
        std::error_code ignored;
        fs::remove(fresh, ignored);
        std::fprintf(stderr, "programs_doc: cannot write %s\n", out.c_str());
        return launcher::kCannotCreateExitCode;
    }
    return 0;
}
