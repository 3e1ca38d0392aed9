// Where the platform's outputs (shots, the trace, the recording) are written:
// the folders they go into, made as needed, and the temporary name a file is
// written under until it is complete.
#pragma once

#include <string>

namespace pc {

// Makes the folder and the ones above it; false with the reason when it
// cannot be made or written into.
bool MakeDirectories(const std::string& path, std::string* error);
// The same for the folder that is to hold the file `path`.
bool MakeParentDirectories(const std::string& path, std::string* error);

// A device or a pipe (/dev/stderr) is written where it is; a file under a
// temporary name, renamed when complete.
bool WritesInPlace(const std::string& path);

// `path` with `suffix` (".part"), in the same folder; when the name would be
// longer than a name there may be, `path`'s own name cut short to make room,
// so the temporary name fits whenever `path` does.
std::string TemporaryName(const std::string& path, const std::string& suffix);

// A file of no name for work that does not fit in memory, in $TMPDIR (else
// /tmp), gone when closed; -1 with the reason when none can be made.
int OpenScratchFile(std::string* error);

}  // namespace pc
