// Keys as the tests of the front ends write them: C('a') a character, X(scan)
// an extended key by its scan code.
#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace pc {

inline KeyEvent C(uint8_t c) { return KeyEvent::Char(c); }
inline KeyEvent X(uint8_t scan) { return KeyEvent::Extended(scan); }

}  // namespace pc
