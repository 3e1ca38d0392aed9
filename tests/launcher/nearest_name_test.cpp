// The names a message offers for a name that is not in a list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/nearest_name.h"

namespace launcher {
namespace {

const std::vector<std::string> kNames = {"viewbmp", "median", "hcgrad", "tcgrad", "bmp24", "bmp256", "thresh"};

TEST(LauncherNearestName, OneSlipFindsTheName) {
    EXPECT_EQ(DidYouMean("viewbpm", kNames), "did you mean viewbmp?");  // two letters swapped
    EXPECT_EQ(DidYouMean("vewbmp", kNames), "did you mean viewbmp?");   // one left out
    EXPECT_EQ(DidYouMean("viewbmpp", kNames), "did you mean viewbmp?");  // one too many
    EXPECT_EQ(DidYouMean("meduan", kNames), "did you mean median?");    // one changed
    EXPECT_EQ(DidYouMean("Thresh", kNames), "did you mean thresh?");    // case aside
}

TEST(LauncherNearestName, EqualDistancesNameAllInTheListsOrder) {
    EXPECT_EQ(NearestNames("xcgrad", kNames), (std::vector<std::string>{"hcgrad", "tcgrad"}));
    EXPECT_EQ(DidYouMean("xcgrad", kNames), "did you mean hcgrad or tcgrad?");
    EXPECT_EQ(DidYouMean("bmp25", kNames), "did you mean bmp24 or bmp256?");
    EXPECT_EQ(DidYouMean("cgrad", {"hcgrad", "tcgrad", "acgrad"}), "did you mean hcgrad, tcgrad or acgrad?");
    // The nearest wins over those a little farther.
    EXPECT_EQ(NearestNames("bmp2566", kNames), std::vector<std::string>{"bmp256"});
}

TEST(LauncherNearestName, AWordFarFromEveryNameGetsNone) {
    for (const std::string& word :
         std::vector<std::string>{"", "x", "zzzzzz", "../../usr/bin/id", "vgalab_tests", std::string(5000, 'a')}) {
        SCOPED_TRACE(word.substr(0, 20));
        EXPECT_TRUE(NearestNames(word, kNames).empty());
        EXPECT_EQ(DidYouMean(word, kNames), "");
    }
    EXPECT_EQ(DidYouMean("viewbmp", {}), "");
}

}  // namespace
}  // namespace launcher
