// Running a program as a child of the launcher: the launcher must outlive it
// to explain its exit code, so fork + exec + waitpid rather than exec alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct ChildSetup {
    std::string path;               // executed as is, also its argv[0]
    std::vector<std::string> args;  // after argv[0]
    // Variables to set, or with no value to remove, over the launcher's own.
    std::map<std::string, std::optional<std::string>> environment;
    std::string output_path;        // empty: stdout inherited
    bool errors_to_output = false;  // stderr into output_path too
    bool input_from_null = false;   // stdin from /dev/null
    std::string working_dir;        // empty: the launcher's own
};

struct ChildEnd {
    int exit_code = 0;   // when it exited
    int signal = 0;      // when a signal ended it
    int exec_error = 0;  // errno when it could not be started
};

// Runs the child and waits for it. Meanwhile Ctrl-C and Ctrl-\ are the
// child's alone (the terminal sends them to both), and a SIGTERM or SIGHUP
// sent to the launcher is passed on to it.
ChildEnd RunChild(const ChildSetup& child);

// Ends the launcher as the child ended: its exit code, or its signal raised
// again (128 + n if that does not end the launcher).
[[noreturn]] void EndAsChild(const ChildEnd& end);

}  // namespace launcher
