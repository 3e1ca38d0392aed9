/*
 * Saves the adapter's picture under a name built from a kind and a number, and reads such names
 * back when a folder is listed. Take fetches the picture, gives it its number and hands it to
 * Write, which saves the picture first and the state second. Failures go to Lose, which counts
 * them for Finish. The naming and the parsing share the stems and the least digit count, so a
 * change there moves both together.
 */
#include "platform/outputs/shots.h"

#include <algorithm>
#include <cstdio>

#include "platform/outputs/output_file.h"
#include "platform/outputs/png.h"

namespace pc {
namespace {

constexpr int kShotNumberDigits = 3;  // at least: 000.png, then 1000.png after 999
constexpr std::string_view kFinalStem = "final";
constexpr std::string_view kLastStem = "last";

bool WritePngShot(const Picture& picture, const std::string& path, bool enlarge, std::string* error) {
    return WritePng(picture, path, error, {.enlarge = enlarge});
}

}  // namespace

const std::vector<ShotFormat>& ShotFormats() {
    static const std::vector<ShotFormat> formats = {
        {"png", ".png", WritePngShot},
    };
    return formats;
}

std::string ShotFileName(const ShotName& shot, const ShotFormat& format) {
    switch (shot.kind) {
        case ShotName::Kind::Final: return std::string(kFinalStem) + format.extension;
        case ShotName::Kind::Last: return std::string(kLastStem) + format.extension;
        case ShotName::Kind::Numbered: break;
    }
    // Room for a 32-bit int with its sign and terminator. The width is a minimum: 7 gives "007",
    // 1000 stays "1000".
    char number[16];
    std::snprintf(number, sizeof number, "%0*d", kShotNumberDigits, shot.number);
    return number + std::string(format.extension);
}

std::optional<ShotName> ParseShotFileName(std::string_view file) {
    for (const ShotFormat& format : ShotFormats()) {
        if (!file.ends_with(format.extension)) continue;
        const std::string_view stem = file.substr(0, file.size() - std::string_view(format.extension).size());
        if (stem == kFinalStem) return ShotName{.kind = ShotName::Kind::Final};
        if (stem == kLastStem) return ShotName{.kind = ShotName::Kind::Last};
        // Numbers past an int's are no shot of a run: it could not take that many.
        constexpr size_t kMostDigits = 9;
        // Nine digits at most keep stoi within an int: "007" is shot 7, while "07", "12a" and
        // "0000000001" are no shots.
        if (stem.size() < kShotNumberDigits || stem.size() > kMostDigits ||
            !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        return ShotName{.kind = ShotName::Kind::Numbered, .number = std::stoi(std::string(stem))};
    }
    return std::nullopt;
}

std::string ShotStateFileName(const ShotName& shot) {
    // ShotFileName reads only the extension, so the null writer is not called here.
    static constexpr ShotFormat kState = {"state", kShotStateExtension.data(), nullptr};
    return ShotFileName(shot, kState);
}

bool IsShotsFolderFile(std::string_view file) {
    if (ParseShotFileName(file)) return true;
    if (!file.ends_with(kShotStateExtension)) return false;
    // The state's extension is swapped for a picture's, so "007.json" is judged as "007.png" by
    // the same stem rules.
    std::string picture(file.substr(0, file.size() - kShotStateExtension.size()));
    return ParseShotFileName(picture + ShotFormats().front().extension).has_value();
}

std::vector<ShotFile> ShotsIn(const std::filesystem::path& folder) {
    std::vector<ShotFile> shots;
    std::error_code error;
    // A folder that cannot be opened sets the error code and gives no entries: the list is empty,
    // with no exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string file = entry.path().filename().string();
        if (const std::optional<ShotName> shot = ParseShotFileName(file)) shots.push_back({*shot, std::move(file)});
    }
    std::sort(shots.begin(), shots.end(), [](const ShotFile& a, const ShotFile& b) {
        // Kinds compare in the order the enum declares them; reordering it would reorder the list.
        if (a.shot.kind != b.shot.kind) return a.shot.kind < b.shot.kind;
        // "007.png" and "0007.png" both parse as 7; the file name then settles their order.
        return a.shot.number != b.shot.number ? a.shot.number < b.shot.number : a.file < b.file;
    });
    return shots;
}

void ShotWriter::Take(const Adapter& adapter, ShotName::Kind kind, const std::function<std::string()>& state) {
    if (folder_.empty() || !adapter.IsGraphics()) return;
    Picture picture;
    if (!Scanout(adapter, picture)) return;
    ShotName shot{.kind = kind};
    // The number is used up before the write, so a lost shot leaves a gap in the numbering.
    if (kind == ShotName::Kind::Numbered) shot.number = next_number_++;
    const std::string state_text = state ? state() : std::string();
    // Null means no state file at all; a callback that returns an empty string still gets one.
    Write(picture, shot, state ? &state_text : nullptr);
}

void ShotWriter::Write(const Picture& picture, const ShotName& shot, const std::string* state) {
    const std::string name = ShotFileName(shot, format_);
    std::string error;
    // Without its picture no state is written, so such a shot counts as lost once.
    if (!format_.write(picture, folder_ + "/" + name, enlarge_, &error)) return Lose(name, error);
    if (!state) return;
    const std::string state_name = ShotStateFileName(shot);
    if (!WriteTextFile(folder_ + "/" + state_name, ".tmp", *state, &error)) Lose(state_name, error);
}

void ShotWriter::Lose(const std::string& name, const std::string& error) {
    // Said once; the end of the run counts the rest.
    if (lost_++ == 0) std::fprintf(stderr, "vgalab: shot %s lost: %s\n", name.c_str(), error.c_str());
}

void ShotWriter::Finish() const {
    if (lost_ > 1) std::fprintf(stderr, "vgalab: %d shots lost in all\n", lost_);
}

}  // namespace pc
