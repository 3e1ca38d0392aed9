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
}

TEST(KeyScript, BadTokensAreNamed) {
    for (const char* script : {"Escape", "F11", "Alt+!", "x*", "x*0", "x*-1", "x*99999999999"}) {
        std::vector<KeyEvent> keys;
        std::string error;
        EXPECT_FALSE(pc::ParseKeyScript(script, &keys, &error)) << script;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
