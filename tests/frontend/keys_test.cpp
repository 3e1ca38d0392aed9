// Keys from a terminal's bytes and from a window's key presses, as the PC's codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/terminal.h"
#include "tests/frontend/key_events.h"

#if VGALAB_HAVE_SDL
#include <SDL.h>

#include "frontend/window_keys.h"
#endif

namespace pc {
namespace {

// Feeds a fresh decoder byte by byte. Flush stands for the pause after the last byte, which
// settles what is still undecided: a lone 1Bh becomes Esc only then. Pass false to see just the
// keys known without a pause.
std::vector<KeyEvent> Decode(const std::string& bytes, bool silent_after = true) {
    TerminalKeyDecoder decoder;
    std::vector<KeyEvent> keys;
    for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), &keys);
    if (silent_after) decoder.Flush(&keys);
    return keys;
}

// One row: a label for the failure message, the bytes sent, and the exact keys expected in order,
// where an empty list means that nothing may come out.
struct TerminalCase {
    const char* what;
    std::string bytes;
    std::vector<KeyEvent> keys;
};

TEST(TerminalKeys, SequencesBecomeThePcCodes) {
    // Alt+digit codes run from 120 for 1 to 129 for 0, so Esc 1 gives X(120). The literals in that
    // row are split because a hex escape takes in every hex digit after it: written together, \x1b
    // and 1 would be read as one number. Letters such as x and N are no hex digits and need no
    // split.
    const TerminalCase cases[] = {
        {"plain text", "aZ1!", {C('a'), C('Z'), C('1'), C('!')}},
        {"Enter as CR or LF", "\r\n", {C(13), C(13)}},
        {"DEL is Backspace", "\x7f\b", {C(8), C(8)}},
        {"Tab", "\t", {C(9)}},
        {"lone Esc once the terminal is silent", "\x1b", {C(27)}},
        {"Esc Esc", "\x1b\x1b", {C(27), C(27)}},
        {"arrows, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {X(72), X(80), X(77), X(75)}},
        {"arrows, SS3", "\x1bOA\x1bOD", {X(72), X(75)}},
        {"Home End, three ways", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[8~", {X(71), X(79), X(71), X(79), X(71), X(79)}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X(82), X(83), X(73), X(81)}},
        {"F1 to F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X(59), X(60), X(61), X(62)}},
        {"F5 to F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {X(63), X(64), X(65), X(66), X(67), X(68)}},
        {"F1 to F5, Linux console", "\x1b[[A\x1b[[E", {X(59), X(63)}},
        {"a modifier does not change the key", "\x1b[1;5A\x1b[3;2~", {X(72), X(83)}},
        {"Alt+letter and Alt+digit", "\x1bx\x1bN\x1b" "1\x1b" "0", {X(45), X(49), X(120), X(129)}},
        {"Esc then a key with no Alt code", "\x1b-", {C(27), C('-')}},
        {"unknown sequences are dropped", "\x1b[99~a\x1b[1;2Xb", {C('a'), C('b')}},
        {"Shift+Tab", "\x1b[Z", {X(15)}},
        {"Ctrl-C byte is Ctrl-Break", "\x03", {KeyEvent::Break()}},
        {"cut short: Esc [ is Esc and [", "\x1b[", {C(27), C('[')}},
        {"cut short inside the parameters: dropped", "\x1b[12", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

TEST(TerminalKeys, EscWaitsForTheTerminalToFallSilent) {
    TerminalKeyDecoder decoder;
    std::vector<KeyEvent> keys;
    decoder.Feed(27, &keys);
    // After Esc alone the decoder can't tell a key from the start of a sequence, so it must give
    // nothing and report itself pending. The [ and A that follow complete the Up arrow, and
    // nothing is left pending.
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed('[', &keys);
    decoder.Feed('A', &keys);
    EXPECT_EQ(keys, (std::vector<KeyEvent>{X(72)}));
    EXPECT_FALSE(decoder.Pending());
    // A runaway parameter list does not grow without end.
    decoder.Feed(27, &keys);
    decoder.Feed('[', &keys);
    // The thousand digits are all parameters of one unfinished sequence. The q is its final byte
    // and goes with it, so z is the first byte read as a key again. X(72) in the expected list is
    // left from the arrow above, as the vector is never cleared.
    for (int i = 0; i < 1000; ++i) decoder.Feed('1', &keys);
    decoder.Feed('q', &keys);
    decoder.Feed('z', &keys);
    EXPECT_EQ(keys, (std::vector<KeyEvent>{X(72), C('z')}));  // dropped whole at its final byte
}

#if VGALAB_HAVE_SDL
// An empty key means that the press itself gives the PC nothing: it has no code, or its character
// is left to come as text.
struct SdlCase {
    const char* what;
    SDL_Keycode sym;
    uint16_t mod;
    std::optional<KeyEvent> key;
};

TEST(WindowKeys, KeyPressesBecomeThePcCodes) {
    // Function keys count up from a base for each modifier: F1 to F10 are 59 to 68 plain, Shift
    // starts at 84, Ctrl at 94 and Alt at 104. So Ctrl+F10 is 94 + 9 = 103 and Alt+F2 is 104 + 1 =
    // 105. Ctrl with a letter gives its place in the alphabet, A being 1, except that Ctrl+C is a
    // break. Right Alt is AltGr and must not act as Alt, or characters typed with it would be
    // lost.
    const SdlCase cases[] = {
        {"Esc", SDLK_ESCAPE, 0, C(27)},
        {"Enter", SDLK_RETURN, 0, C(13)},
        {"keypad Enter", SDLK_KP_ENTER, 0, C(13)},
        {"Backspace", SDLK_BACKSPACE, 0, C(8)},
        {"Tab", SDLK_TAB, 0, C(9)},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, X(15)},
        {"Up", SDLK_UP, 0, X(72)},
        {"Down", SDLK_DOWN, 0, X(80)},
        {"Left", SDLK_LEFT, 0, X(75)},
        {"Right", SDLK_RIGHT, 0, X(77)},
        {"Home", SDLK_HOME, 0, X(71)},
        {"End", SDLK_END, 0, X(79)},
        {"PgUp", SDLK_PAGEUP, 0, X(73)},
        {"PgDn", SDLK_PAGEDOWN, 0, X(81)},
        {"Ins", SDLK_INSERT, 0, X(82)},
        {"Del", SDLK_DELETE, 0, X(83)},
        {"F1", SDLK_F1, 0, X(59)},
        {"F10", SDLK_F10, 0, X(68)},
        {"Shift+F1", SDLK_F1, KMOD_RSHIFT, X(84)},
        {"Ctrl+F10", SDLK_F10, KMOD_LCTRL, X(103)},
        {"Alt+F2", SDLK_F2, KMOD_LALT, X(105)},
        {"F11 has no code", SDLK_F11, 0, std::nullopt},
        {"Alt+X", SDLK_x, KMOD_LALT, X(45)},
        {"Alt+Shift+N", SDLK_n, KMOD_LALT | KMOD_LSHIFT, X(49)},
        {"Alt+1", SDLK_1, KMOD_LALT, X(120)},
        {"Alt+0", SDLK_0, KMOD_LALT, X(129)},
        {"AltGr+q types its character", SDLK_q, KMOD_RALT, std::nullopt},
        {"Ctrl+C", SDLK_c, KMOD_LCTRL, KeyEvent::Break()},
        {"Ctrl+Break", SDLK_PAUSE, KMOD_RCTRL, KeyEvent::Break()},
        {"Pause alone", SDLK_PAUSE, 0, std::nullopt},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, C(1)},
        {"a letter comes as text", SDLK_a, 0, std::nullopt},
        {"a shifted digit comes as text", SDLK_1, KMOD_LSHIFT, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyFromSdl(c.sym, c.mod), c.key) << c.what;
}

TEST(WindowKeys, TextGivesThePrintableAsciiCharacters) {
    std::vector<KeyEvent> keys;
    KeysFromText("aA ~", &keys);
    // The two bytes are one accented letter in UTF-8. Neither may come through as a key of its
    // own, so the list still holds just the four characters from the first call.
    KeysFromText("\xc3\xa9", &keys);  // no key on the PC's keyboard types this as one character here
    EXPECT_EQ(keys, (std::vector<KeyEvent>{C('a'), C('A'), C(' '), C('~')}));
}

struct TimeKeyCase {
    const char* what;
    int32_t sym;
    uint16_t mod;
    std::optional<TimeKey> key;
};

TEST(WindowKeys, TheTimeKeysAreNoPcKeys) {
    const TimeKeyCase cases[] = {
        {"Pause", SDLK_PAUSE, 0, TimeKey::PauseResume},
        {"F11", SDLK_F11, 0, TimeKey::StepRefresh},
        {"Shift+F11", SDLK_F11, KMOD_LSHIFT, TimeKey::StepToKeyRead},
        {"F12", SDLK_F12, 0, TimeKey::Slower},
        {"Ctrl+Pause is Ctrl-Break", SDLK_PAUSE, KMOD_RCTRL, std::nullopt},
        {"Alt+F11", SDLK_F11, KMOD_LALT, std::nullopt},
        {"Shift+F12", SDLK_F12, KMOD_RSHIFT, std::nullopt},
        {"F10 is the PC's", SDLK_F10, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeKeyFromSdl(c.sym, c.mod), c.key) << c.what;
        // Only rows that name a time key are checked against the PC's keys; F10, for one, has no
        // time key precisely because the PC gets it.
        if (c.key) {
            EXPECT_EQ(KeyFromSdl(c.sym, c.mod), std::nullopt) << c.what << " reaches the PC";
        }
    }
    // No key press that reaches the PC is a time key too.
    for (const WindowKey& key : WindowKeys()) {
        // The list must have a single element type. The int{...} casts turn the SDL enumerators
        // into the int that the 0 and the combined value already are.
        for (const int mod : {0, int{KMOD_LSHIFT}, int{KMOD_LCTRL}, int{KMOD_LALT}, KMOD_LSHIFT | KMOD_LCTRL}) {
            const auto mods = static_cast<uint16_t>(mod);
            // Combinations that give the PC nothing are skipped, since those are free to be time
            // keys.
            if (KeyFromSdl(key.sym, mods)) {
                EXPECT_EQ(TimeKeyFromSdl(key.sym, mods), std::nullopt) << key.code;
            }
        }
    }
}

#endif  // VGALAB_HAVE_SDL

}  // namespace
}  // namespace pc
