#include "platform/keys.h"

#include <gtest/gtest.h>

namespace {

using pc::KeyEvent;

TEST(KeyScript, NamesCountsAndCharacters) {
    std::vector<KeyEvent> keys;
    std::string error;
    ASSERT_TRUE(pc::ParseKeyScript("Esc 1 2*3 Up Alt+N Alt+1 Alt+0 F1 F10 Ctrl+Break x", &keys, &error)) << error;
    const std::vector<KeyEvent> expected = {
        KeyEvent::Char(27),       KeyEvent::Char('1'),      KeyEvent::Char('2'),     KeyEvent::Char('2'),
        KeyEvent::Char('2'),      KeyEvent::Extended(72),   KeyEvent::Extended(49),  KeyEvent::Extended(120),
        KeyEvent::Extended(129),  KeyEvent::Extended(59),   KeyEvent::Extended(68),  KeyEvent::Break(),
        KeyEvent::Char('x')};
    EXPECT_EQ(keys, expected);
    ASSERT_TRUE(pc::ParseKeyScript("  ", &keys, &error));
    EXPECT_TRUE(keys.empty());
    // Names in any case; a single character keeps its own.
    ASSERT_TRUE(pc::ParseKeyScript("esc ESC f1 alt+n ctrl+break X", &keys, &error)) << error;
    EXPECT_EQ(keys, (std::vector<KeyEvent>{KeyEvent::Char(27), KeyEvent::Char(27), KeyEvent::Extended(59),
                                           KeyEvent::Extended(49), KeyEvent::Break(), KeyEvent::Char('X')}));
}

TEST(KeyScript, BadTokensAreNamed) {
    for (const char* script : {"Escape", "F11", "Alt+!", "x*", "x*0", "x*-1", "x*99999999999"}) {
        std::vector<KeyEvent> keys;
        std::string error;
        EXPECT_FALSE(pc::ParseKeyScript(script, &keys, &error)) << script;
        EXPECT_FALSE(error.empty());
    }
    std::vector<KeyEvent> keys;
    std::string error;
    EXPECT_FALSE(pc::ParseKeyScript("Escape", &keys, &error));
    EXPECT_NE(error.find("Ctrl+Break"), std::string::npos) << "the names are listed: " << error;
}

TEST(KeyScript, ALongBadTokenIsQuotedShort) {
    std::vector<KeyEvent> keys;
    std::string error;
    EXPECT_FALSE(pc::ParseKeyScript(std::string(200000, 'x'), &keys, &error));
    EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
    EXPECT_NE(error.find("'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (200000 characters)"), std::string::npos) << error;
}

TEST(KeyScript, TheWholeScriptHasALimit) {
    std::vector<KeyEvent> keys;
    std::string error;
    EXPECT_TRUE(pc::ParseKeyScript("x*500000 y*500000", &keys, &error)) << error;
    EXPECT_EQ(keys.size(), pc::kMaxScriptKeys);
    EXPECT_FALSE(pc::ParseKeyScript("x*1000000 y", &keys, &error));
    EXPECT_NE(error.find("1000000"), std::string::npos) << error;
}

}  // namespace
