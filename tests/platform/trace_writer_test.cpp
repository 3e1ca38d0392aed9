// The trace as written: every kind of line byte for byte as printf formats
// it, across the blocks it is gathered in, and a write that fails mid-run
// losing the trace.
#include "platform/outputs/trace_writer.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace vgalab_test {
namespace {

struct TraceLineCase {
    const char* name;
    std::function<void(pc::TraceWriter&)> write;
    std::string want;  // as printf made it
};

std::string Printed(const char* format, unsigned a, unsigned b) {
    char line[64];
    std::snprintf(line, sizeof line, format, a, b);
    return std::string(line) + "\n";
}

std::vector<TraceLineCase> LineCases() {
    std::vector<TraceLineCase> cases;
    for (const unsigned port : {0x000u, 0x3C9u, 0xFFFu, 0x1000u, 0xFFFFu}) {
        for (const unsigned value : {0x00u, 0x0Fu, 0xA5u, 0xFFu}) {
            cases.push_back({"out", [=](pc::TraceWriter& w) { w.PortOut(port, static_cast<uint8_t>(value)); },
                             Printed("out %03X %02X", port, value)});
        }
        for (const unsigned value : {0x0000u, 0x0F02u, 0xABCDu, 0xFFFFu}) {
            cases.push_back({"outw", [=](pc::TraceWriter& w) { w.PortOutW(port, static_cast<uint16_t>(value)); },
                             Printed("outw %03X %04X", port, value)});
        }
    }
    for (const uint16_t v : {0x0000, 0x0013, 0x4F02, 0xFFFF}) {
        char line[96];
        std::snprintf(line, sizeof line, "int10 ax=%04X bx=%04X cx=%04X dx=%04X -> ax=%04X", v, 0x0101 * (v & 0xF),
                      v ^ 0xFFFF, 0x1234, 0x004F);
        cases.push_back({"int10",
                         [=](pc::TraceWriter& w) {
                             w.Int10(v, static_cast<uint16_t>(0x0101 * (v & 0xF)), static_cast<uint16_t>(v ^ 0xFFFF),
                                     0x1234, 0x004F);
                         },
                         std::string(line) + "\n"});
    }
    cases.push_back({"line", [](pc::TraceWriter& w) { w.Line("a line of its own"); }, "a line of its own\n"});
    const std::string longer(pc::TraceWriter::kBlockBytes + 5, 'x');
    cases.push_back({"longer_than_a_block", [=](pc::TraceWriter& w) { w.Line(longer); }, longer + "\n"});
    return cases;
}

// Every kind of line, then all of them again and again, so that lines of
// each kind meet the end of a block: the file is what printf would have made.
TEST(TraceWriter, EveryLineAsPrintfMadeIt) {
    const std::string path = TempDir() + "/trace.txt";
    pc::TraceWriter writer(path);
    ASSERT_TRUE(writer.IsOpen()) << writer.OpenError();
    const std::vector<TraceLineCase> cases = LineCases();
    std::string want;
    for (int round = 0; want.size() < 3 * pc::TraceWriter::kBlockBytes; ++round) {
        for (const TraceLineCase& c : cases) {
            if (round > 0 && std::string(c.name) == "longer_than_a_block") continue;
            c.write(writer);
            want += c.want;
        }
    }
    EXPECT_GE(ReadFile(writer.FileNow()).size(), want.size() - pc::TraceWriter::kBlockBytes)
        << "written a block at a time as it goes";
    std::string why;
    ASSERT_TRUE(writer.Close(&why)) << why;
    const std::vector<uint8_t> bytes = ReadFile(path);
    const std::string got(bytes.begin(), bytes.end());
    ASSERT_EQ(got.size(), want.size());
    for (const TraceLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(got.find(c.want), std::string::npos) << c.want.substr(0, 60);
    }
    EXPECT_TRUE(got == want);
}

// A device that takes nothing: the block that fails loses the trace, and the
// lines after it go nowhere; Close says why.
TEST(TraceWriter, AWriteThatFailsMidRunLosesTheTrace) {
    pc::TraceWriter writer("/dev/full");
    ASSERT_TRUE(writer.IsOpen()) << writer.OpenError();
    for (size_t i = 0; i < 3 * pc::TraceWriter::kBlockBytes / 11; ++i) writer.PortOut(0x3C9, 0x3F);
    std::string why;
    EXPECT_FALSE(writer.Close(&why));
    EXPECT_EQ(why, "No space left on device");
}

}  // namespace
}  // namespace vgalab_test
