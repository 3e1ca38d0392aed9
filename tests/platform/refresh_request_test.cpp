// A refresh a live display asks for is handed over at the program's next port
// write or slow store, whichever comes first, and that write still takes effect.
#include <gtest/gtest.h>

#include "platform/devices/adapter.h"
#include "platform/pc.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

using vgalab_test::TestMachine;

class CountingSink final : public pc::RefreshSink {
public:
    void OnRefreshDue() override { ++refreshes; }
    int refreshes = 0;
};

enum class Step { SequencerIndex, MapMask, PlanarStore, Chain4Store, Chain4StoreToAClosedPlane };

TEST(RefreshRequest, TheNextWriteHandsTheFrameOverAndTakesEffect) {
    for (Step step : {Step::SequencerIndex, Step::MapMask, Step::PlanarStore, Step::Chain4Store,
                      Step::Chain4StoreToAClosedPlane}) {
        TestMachine m;
        ASSERT_TRUE(SetVideoMode(0x13));
        const bool chained = step == Step::Chain4Store || step == Step::Chain4StoreToAClosedPlane;
        if (!chained) pc::PortOutW(0x3C4, 0x0604);  // unchained
        pc::PortOutW(0x3C4, step == Step::Chain4StoreToAClosedPlane ? 0x0B02 : 0x0F02);  // all planes, or all but 2
        CountingSink sink;
        m.adapter().SetRefreshSink(&sink);
        m.adapter().RequestRefresh();
        EXPECT_EQ(sink.refreshes, 0);
        switch (step) {
            case Step::SequencerIndex:
                pc::PortOut(0x3C4, 0x01);
                EXPECT_EQ(m.adapter().Sequencer().index, 0x01);
                break;
            case Step::MapMask:
                pc::PortOut(0x3C5, 0x04);
                EXPECT_EQ(m.adapter().Sequencer(0x02), 0x04);
                break;
            case Step::PlanarStore:
                pc::Poke(VideoSegment, 10, 0x5A);
                for (uint8_t plane = 0; plane < 4; ++plane) EXPECT_EQ(m.adapter().PlaneByte(plane, 10), 0x5A);
                break;
            case Step::Chain4Store:
                pc::Poke(VideoSegment, 10, 0x5A);
                EXPECT_EQ(m.adapter().PlaneByte(2, 8), 0x5A);  // offset 10: plane 2, address 8
                break;
            case Step::Chain4StoreToAClosedPlane:
                pc::Poke(VideoSegment, 10, 0x5A);
                EXPECT_EQ(m.adapter().PlaneByte(2, 8), 0);
                break;
        }
        EXPECT_EQ(sink.refreshes, 1) << static_cast<int>(step);
        // Served once: later writes go the ordinary way.
        pc::PortOut(0x3C4, 0x02);
        pc::Poke(VideoSegment, 11, 1);
        EXPECT_EQ(sink.refreshes, 1) << static_cast<int>(step);
        m.adapter().SetRefreshSink(nullptr);
    }
}

}  // namespace
