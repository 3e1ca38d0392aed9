// Where a run's keys come from when no front end gives them: the key script,
// or else the bytes of standard input, whose end ends the keys.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/keys.h"

namespace pc {

class KeyScript {
public:
    // No script: standard input.
    explicit KeyScript(const std::optional<std::vector<KeyEvent>>& script);
    // The next key; nullopt when none is left.
    std::optional<KeyEvent> Next();

private:
    std::deque<KeyEvent> script_;
    bool use_script_ = false;
};

}  // namespace pc
