/*
 * Checks the two ways keys reach a program: scripts written as text, and key presses named by the
 * host. Both end in the same KeyEvent values, a character, an extended code or a break. A script
 * is first split into tokens with repeat counts, and parsing then turns the names into keys; the
 * tests hold the two steps to the same limits and the same error texts. The expected numbers are
 * the PC's own codes, so a change to them is a change in what programs read.
 */
#include "platform/keys.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using pc::KeyEvent;
using pc::KeyModifiers;

TEST(KeyScript, NamesCountsAndCharacters) {
    std::vector<KeyEvent> keys;
    std::string error;
    ASSERT_TRUE(pc::ParseKeyScript("Esc 1 2*3 Up Alt+N Alt+1 Alt+0 F1 F10 Ctrl+Break x", &keys, &error)) << error;
    // The count in 2*3 gives three separate events. Extended codes are mostly the key's scan code,
    // such as 49 for Alt+N, but Alt with the digits 1 to 0 runs from 120 to 129.
    const std::vector<KeyEvent> expected = {
        KeyEvent::Char(27),       KeyEvent::Char('1'),      KeyEvent::Char('2'),     KeyEvent::Char('2'),
        KeyEvent::Char('2'),      KeyEvent::Extended(72),   KeyEvent::Extended(49),  KeyEvent::Extended(120),
        KeyEvent::Extended(129),  KeyEvent::Extended(59),   KeyEvent::Extended(68),  KeyEvent::Break(),
        KeyEvent::Char('x')};
    EXPECT_EQ(keys, expected);
    // The vector still holds the 13 keys from above, so a blank script must succeed and also empty
    // it.
    ASSERT_TRUE(pc::ParseKeyScript("  ", &keys, &error));
    EXPECT_TRUE(keys.empty());
    // Names in any case; a single character keeps its own.
    ASSERT_TRUE(pc::ParseKeyScript("esc ESC f1 alt+n ctrl+break X", &keys, &error)) << error;
    EXPECT_EQ(keys, (std::vector<KeyEvent>{KeyEvent::Char(27), KeyEvent::Char(27), KeyEvent::Extended(59),
                                           KeyEvent::Extended(49), KeyEvent::Break(), KeyEvent::Char('X')}));
}

TEST(KeyScript, BadTokensAreNamed) {
    // These cover an unknown name, a key beyond F10, a modifier on a character that has no such
    // code, and counts that are missing, zero, negative or too large for 32 bits.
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
    // The message must not grow with the input: it quotes the start of the token and gives the
    // full length as a number.
    EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
    EXPECT_NE(error.find("'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (200000 characters)"), std::string::npos) << error;
}

TEST(KeyScript, TheWholeScriptHasALimit) {
    std::vector<KeyEvent> keys;
    std::string error;
    // The limit is on the sum of the repeats, not on one token: 500000 + 500000 just fits, and
    // 1000000 + 1 does not.
    EXPECT_TRUE(pc::ParseKeyScript("x*500000 y*500000", &keys, &error)) << error;
    EXPECT_EQ(keys.size(), pc::kMaxScriptKeys);
    EXPECT_FALSE(pc::ParseKeyScript("x*1000000 y", &keys, &error));
    EXPECT_NE(error.find("1000000"), std::string::npos) << error;
}

// The grammar alone, for what shows a script (the demo page's key caps): the
// names as written, the repeats counted, the same refusals of a bad count.
TEST(KeyScript, SplitGivesTheTokensAsWrittenWithTheirCounts) {
    std::vector<pc::KeyToken> tokens;
    std::string error;
    // Splitting looks no name up, so Whatever passes with its capital. A star standing alone is a
    // key and not a count, and extra blanks make no empty tokens.
    ASSERT_TRUE(pc::SplitKeyScript(" esc x*3  Whatever *  <*2 ", &tokens, &error)) << error;
    const std::vector<std::pair<std::string, size_t>> expected = {{"esc", 1}, {"x", 3}, {"Whatever", 1}, {"*", 1}, {"<", 2}};
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].name, expected[i].first) << i;
        EXPECT_EQ(tokens[i].count, expected[i].second) << i;
    }
    // Both functions must refuse these with exactly the same words.
    for (const char* script : {"x*0", "x*2000000", "x*99999999999", "x*1000000 y"}) {
        std::vector<KeyEvent> keys;
        std::string parse_error;
        EXPECT_FALSE(pc::SplitKeyScript(script, &tokens, &error)) << script;
        EXPECT_FALSE(pc::ParseKeyScript(script, &keys, &parse_error)) << script;
        EXPECT_EQ(error, parse_error) << script;
    }
}

// One name gives one key, with the same case rules as a script. A name without a key, the empty
// one included, gives nullopt and not an error text.
TEST(KeyScript, NamedKeyIsTheKeyOfOneToken) {
    EXPECT_EQ(pc::NamedKey("ESC"), KeyEvent::Char(27));
    EXPECT_EQ(pc::NamedKey("alt+q"), KeyEvent::Extended(16));
    EXPECT_EQ(pc::NamedKey("F10"), KeyEvent::Extended(68));
    EXPECT_EQ(pc::NamedKey("*"), KeyEvent::Char('*'));
    EXPECT_EQ(pc::NamedKey("F11"), std::nullopt);
    EXPECT_EQ(pc::NamedKey(""), std::nullopt);
}

// The code names the physical key in the style of a browser's KeyboardEvent.code, case-sensitive.
// An empty key means that the press gives no event here.
struct HostKeyCase {
    const char* code;
    KeyModifiers modifiers;
    std::optional<KeyEvent> key;
};

constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};

TEST(HostKeys, EachKeyWithItsModifiersIsThePcsCode) {
    // Function keys count up from a base for each modifier: 59 plain, 84 Shift, 94 Ctrl, 104 Alt,
    // so Shift+F10 is 84 + 9 = 93. Ctrl with a letter gives its place in the alphabet, 1 for A and
    // 26 for Z, except that Ctrl+C is a break. Alt wins over Ctrl, which makes Ctrl+Alt+C the
    // extended code 46.
    const HostKeyCase cases[] = {
        {"Escape", {}, KeyEvent::Char(27)},
        {"Escape", kCtrl, KeyEvent::Char(27)},
        {"NumpadEnter", kShift, KeyEvent::Char(13)},
        {"Tab", {}, KeyEvent::Char(9)},
        {"Tab", kShift, KeyEvent::Extended(15)},
        {"Tab", {.shift = true, .ctrl = true}, KeyEvent::Extended(15)},
        {"Delete", kAlt, KeyEvent::Extended(83)},
        {"F1", {}, KeyEvent::Extended(59)},
        {"F1", kShift, KeyEvent::Extended(84)},
        {"F10", kShift, KeyEvent::Extended(93)},
        {"F1", kCtrl, KeyEvent::Extended(94)},
        {"F1", kAlt, KeyEvent::Extended(104)},
        {"F10", {.shift = true, .ctrl = true, .alt = true}, KeyEvent::Extended(113)},  // Alt before Ctrl before Shift
        {"KeyA", kCtrl, KeyEvent::Char(1)},
        {"KeyZ", {.shift = true, .ctrl = true}, KeyEvent::Char(26)},
        {"KeyC", kCtrl, KeyEvent::Break()},
        {"Pause", kCtrl, KeyEvent::Break()},
        {"KeyC", {.ctrl = true, .alt = true}, KeyEvent::Extended(46)},
        {"KeyN", kAlt, KeyEvent::Extended(49)},
        {"Digit0", kAlt, KeyEvent::Extended(129)},
        {"Digit9", kAlt, KeyEvent::Extended(128)},
        // Their characters come as text.
        {"KeyA", {}, std::nullopt},
        {"KeyA", kShift, std::nullopt},
        {"Digit1", kCtrl, std::nullopt},
        {"Space", {}, std::nullopt},
        // No code on the PC's keyboard, or no such key.
        {"Pause", {}, std::nullopt},
        {"F11", kShift, std::nullopt},
        {"F0", {}, std::nullopt},
        {"F01", {}, std::nullopt},
        {"F100", {}, std::nullopt},
        {"Key", kCtrl, std::nullopt},
        {"KeyAB", kCtrl, std::nullopt},
        {"Keya", kCtrl, std::nullopt},
        {"Digit", kAlt, std::nullopt},
        {"escape", {}, std::nullopt},
        {"Esc", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const HostKeyCase& c : cases) {
        const KeyModifiers& m = c.modifiers;
        // The quotes in the message keep the case with the empty code readable.
        EXPECT_EQ(pc::KeyFromHost(c.code, c.modifiers), c.key)
            << "'" << c.code << "'" << (m.shift ? " Shift" : "") << (m.ctrl ? " Ctrl" : "") << (m.alt ? " Alt" : "");
    }
}

}  // namespace
