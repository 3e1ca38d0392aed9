// What a run has made and not finished (an output's temporary file, the
// folders made for it), taken away when a signal ends the run first. A
// handler may not allocate or lock, so the names wait in fixed storage.
#pragma once

#include <signal.h>

#include <string>

namespace pc {

// The signals that end a run and so take its leftovers away.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Notes PATH, a file or (when FOLDER) a folder this process has just made,
// as one to take away should a signal end the process: a number for
// ForgetLeftover, or -1 when there is no room (the name is then not noted).
int NoteLeftover(const std::string& path, bool folder);
// Done with, or taken away by its owner: no signal removes it now.
void ForgetLeftover(int number);

// From now on each ending signal that is not ignored takes away the noted
// names, files first, then ends the process by the same signal at its
// default. Handlers installed later (the terminal's) pass it on to this one.
void RemoveLeftoversOnSignals();

// The ending signals held off in this thread for the object's life, so that
// a name is made and noted, or taken away and forgotten, with no end between.
// Threads started meanwhile keep them blocked for good, leaving them to the
// thread that notes the names.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

    // One that came while they were held, taken off so that it does not end
    // the process when they are let go; 0 when none came. One held already
    // before is not this hold's.
    int Take() const;

private:
    sigset_t before_;
};

}  // namespace pc
