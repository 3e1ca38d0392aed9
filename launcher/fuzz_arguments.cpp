// fuzz's arguments, which the command line takes apart with the others' (and
// vgalab-run's with them): apart from the command, which that does not link.
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/text.h"

namespace launcher {

bool ParseFuzzArguments(const std::vector<std::string>& args, FuzzRequest* request, std::string* error) {
    size_t first_name = 0;
    // A negative number is a SECONDS out of range, not a target's name.
    const bool negative = !args.empty() && args[0].size() > 1 && args[0][0] == '-' && AllDigits(args[0].substr(1));
    if (negative || (!args.empty() && AllDigits(args[0]))) {
        const long seconds = negative || args[0].size() > 9 ? 0 : std::atol(args[0].c_str());
        if (seconds < 1) {
            *error = "vgalab fuzz: SECONDS must be a whole number from 1 to 999999999, not " + args[0];
            return false;
        }
        request->seconds = static_cast<int>(seconds);
        first_name = 1;
    }
    request->names.assign(args.begin() + static_cast<long>(first_name), args.end());
    return true;
}

}  // namespace launcher
