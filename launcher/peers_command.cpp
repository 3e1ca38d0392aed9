// bench --peers: the filter passes beside the peer library's on one picture,
// through bench/peers.py with Debian's interpreter (which sees python3-opencv).
#include <cstdio>
#include <cstring>

#include "launcher/child.h"
#include "launcher/commands.h"
#include "launcher/exit_codes.h"

namespace launcher {

int PeersCommand(const Workbench& workbench, const std::filesystem::path& bench, const BenchRequest& request) {
    ChildSetup child;
    child.path = "/usr/bin/python3";
    child.args = {(workbench.source_dir / "bench" / "peers.py").string(), bench.string()};
    if (request.sweep) child.args.push_back("--sweep");
    const ChildEnd end = RunChild(child);
    if (end.exec_error != 0) {
        std::fprintf(stderr, "vgalab bench: cannot run the peer: %s: %s\n", child.path.c_str(),
                     std::strerror(end.exec_error));
        return kFailedExitCode;
    }
    EndAsChild(end);
}

}  // namespace launcher
