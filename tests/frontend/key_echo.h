// A small program inside the test binary for the window and terminal tests:
// it runs a machine with the real front end, sets mode 13h and writes each
// key it reads to a file. The test binary runs it in a child process:
//   vgalab_tests --gtest_also_run_disabled_tests --gtest_filter=KeyEcho.DISABLED_Child
// with VGALAB_ECHO_OUT naming the file. Keys it acts on:
//   p  a pass of three seconds drawing, no key reads; then "pass done"
//   r  times 100 retrace starts at port 3DAh; then "retraces MS"
//   !  run-time error 200
//   q  back to text mode ("text"), a pause, the end with exit code 0
#pragma once

#include <string>
#include <vector>

namespace vgalab_test {

// The arguments that make the test binary the key echo program.
std::vector<std::string> KeyEchoArgs();
constexpr const char* kKeyEchoBinary = "vgalab_tests";

}  // namespace vgalab_test
