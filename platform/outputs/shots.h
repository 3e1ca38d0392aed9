// A run's shots in its shots folder: NNN at each key read in a graphics mode
// (000, 001, ... 999, 1000), "final" at the end and "last", the picture a
// mode set replaced; each a file of the run's shot format. The names are
// made and read here only: the launcher lists a run's shots with ShotsIn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices/adapter.h"
#include "platform/devices/scanout.h"

namespace pc {

struct ShotFormat {
    const char* name;       // as the shot format setting names it
    const char* extension;  // with its dot
    // Writes completely or not at all; enlarge: at the monitor's 4:3 (EnlargedToAspect).
    bool (*write)(const Picture& picture, const std::string& path, bool enlarge, std::string* error);
};
// The formats a shot may take; the first is the default.
const std::vector<ShotFormat>& ShotFormats();

struct ShotName {
    enum class Kind : uint8_t { Numbered, Final, Last };
    Kind kind = Kind::Numbered;
    int number = 0;  // of a numbered shot
};
std::string ShotFileName(const ShotName& shot, const ShotFormat& format);
// What a file in the shots folder is, in any of the formats; nullopt: no shot.
std::optional<ShotName> ParseShotFileName(std::string_view file);
// Beside each picture the machine's state when it was taken: NNN.json.
constexpr std::string_view kShotStateExtension = ".json";
std::string ShotStateFileName(const ShotName& shot);
// Whether a run writes FILE in its shots folder: a shot or a shot's state.
bool IsShotsFolderFile(std::string_view file);

struct ShotFile {
    ShotName shot;
    std::string file;
};
// The shots in FOLDER: the numbered ones in their order, then final, then last.
std::vector<ShotFile> ShotsIn(const std::filesystem::path& folder);

// Where a run's shots are written, and the one place they are.
class ShotWriter {
public:
    // No folder: no shots.
    ShotWriter(std::string folder, const ShotFormat& format, bool enlarge)
        : folder_(std::move(folder)), format_(format), enlarge_(enlarge) {}
    // The adapter's picture as the next numbered shot, final or last, and
    // beside it what STATE gives (called once a shot is taken); graphics modes only.
    void Take(const Adapter& adapter, ShotName::Kind kind, const std::function<std::string()>& state = {});
    // At the run's end: the count of shots lost, said when more than one.
    void Finish() const;
    bool Lost() const { return lost_ != 0; }

private:
    void Write(const Picture& picture, const ShotName& shot, const std::string* state);
    void Lose(const std::string& name, const std::string& error);

    const std::string folder_;
    const ShotFormat& format_;
    const bool enlarge_;
    int next_number_ = 0;
    int lost_ = 0;
};

}  // namespace pc
