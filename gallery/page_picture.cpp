/*
 * Takes a screenshot of the top of the demo page and stores with it a note of what it shows.
 * TakePagePicture first has Chromium count the index items that fit, then digests the page's top
 * with that many items, then shoots the page and writes the reduced PNG with the note.
 * ReadPageNote gets the note back from a file, and PageTopOf computes a fresh one from a page, so
 * the two can be compared. Both sides depend on the same digest recipe: a change to what is added,
 * or to its order, makes stored notes differ.
 */
#include "gallery/page_picture.h"

#include <libimagequant.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "gallery/demo_page.h"
#include "gallery/page_files.h"
#include "launcher/chromium.h"
#include "launcher/exit_codes.h"
#include "launcher/text.h"
#include "platform/outputs/png.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// FNV-1a, 64 bits: the digest tells one page's top from another's, it
// guards against no one. Each part goes in with its length first, so that
// where one part ends and the next begins counts too.
class Digest {
public:
    // The length goes in as eight bytes, lowest first, by shifts rather than from memory, so the
    // digest does not depend on the machine's byte order. With it the parts "ab", "c" and "a",
    // "bc" feed different bytes.
    void Add(std::string_view part) {
        const uint64_t size = part.size();
        for (int shift = 0; shift < 64; shift += 8) Mix(static_cast<uint8_t>(size >> shift));
        for (const char c : part) Mix(static_cast<uint8_t>(c));
    }

    // Sixteen digits and the closing null fill the 17 bytes. Leading zeros are kept because
    // ParsePageNote accepts exactly 16 digits.
    std::string Hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state_));
        return text;
    }

private:
    // FNV-1a mixes the byte in before it multiplies; the other order would be a different hash.
    // The product wraps modulo 2 to the 64th, which is well defined for an unsigned type.
    void Mix(uint8_t byte) {
        state_ ^= byte;
        state_ *= 0x100000001b3ull;
    }

    uint64_t state_ = 0xcbf29ce484222325ull;
};

// The text between the first OPEN and the CLOSE after it; empty when either is missing.
std::string_view Between(std::string_view text, std::string_view open, std::string_view close) {
    // The result is a view into the given text, so that text must outlive it.
    const size_t start = text.find(open);
    if (start == std::string_view::npos) return {};
    const size_t stop = text.find(close, start + open.size());
    if (stop == std::string_view::npos) return {};
    return text.substr(start + open.size(), stop - start - open.size());
}

// The pictures an item shows: its src attributes, in order.
std::vector<std::string> Sources(std::string_view item) {
    constexpr std::string_view kSrc = "src=\"";
    std::vector<std::string> sources;
    for (size_t at = item.find(kSrc); at != std::string_view::npos; at = item.find(kSrc, at)) {
        at += kSrc.size();
        const size_t stop = item.find('"', at);
        if (stop == std::string_view::npos) break;
        // Attribute values are escaped in HTML; the plain address is needed to open the file.
        sources.push_back(HtmlUnescape(item.substr(at, stop - at)));
        at = stop;
    }
    return sources;
}

// A picture's size and pixels as RGB, whichever way the PNG holds them.
std::string PicturePart(const fs::path& path) {
    pc::Picture picture;
    std::string error;
    // A picture that cannot be read still adds a fixed part, so the digest is completed and
    // differs from the one with the picture in place.
    if (!pc::ReadPng(path.string(), &picture, &error)) return "unreadable";
    std::vector<uint8_t> rgb;
    // Digesting RGB rather than file bytes lets a PNG be recompressed, or stored with a palette,
    // without a new digest.
    pc::PictureToRgb(picture, rgb);
    // The size tells apart pictures whose pixel bytes agree but whose shape does not, such as 2x3
    // and 3x2 of one colour.
    std::string part = std::to_string(picture.width) + "x" + std::to_string(picture.height) + " ";
    part.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    return part;
}

constexpr const char* kMeasureId = "vgalab-page-top";

// Turns a C library's release function into a deleter type for unique_ptr. The function is part of
// the type, so the pointer stores nothing more, and unique_ptr does not call it for null.
template <auto Free>
struct Freed {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};

// RGB as palette indices and at most 256 colours, dithered: a screenshot
// of photographs and text in a quarter of its size as RGB.
bool Quantised(const std::vector<uint8_t>& rgb, int width, int height, pc::Picture* picture, int* colours_used,
               std::string* error) {
    // Widened before the product, so that it is not computed in int.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Alpha starts at 255 and stays so, as three of each four bytes are overwritten: pixel 2 goes
    // from rgb bytes 6 to 8 into rgba bytes 8 to 10, and byte 11 keeps 255.
    std::vector<uint8_t> rgba(pixels * 4, 255);
    for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgba[4 * i], &rgb[3 * i], 3);
    // The order of declaration matters: libimagequant's image refers to the rgba buffer without
    // copying it, so the buffer must be destroyed after the image. Locals go in reverse order,
    // which ensures that.
    const std::unique_ptr<liq_attr, Freed<liq_attr_destroy>> attr(liq_attr_create());
    const std::unique_ptr<liq_image, Freed<liq_image_destroy>> image(
        attr ? liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0) : nullptr);
    liq_result* made = nullptr;
    // A failed attr leaves image null as well, so this test covers both allocations and the
    // quantising itself.
    if (!image || liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK || !made) {
        *error = "cannot reduce the screenshot to 256 colours";
        return false;
    }
    const std::unique_ptr<liq_result, Freed<liq_result_destroy>> result(made);
    // Has to be set before the remapping, which is where dithering happens.
    liq_set_dithering_level(result.get(), 1.0f);
    picture->width = width;
    picture->height = height;
    picture->indexed = true;
    picture->pixels.assign(pixels, 0);
    if (liq_write_remapped_image(result.get(), image.get(), picture->pixels.data(), pixels) != LIQ_OK) {
        *error = "cannot reduce the screenshot to 256 colours";
        return false;
    }
    // Fetched after the remapping because the library may still refine the palette during it;
    // colours taken earlier could disagree slightly with the indices.
    const liq_palette* colours = liq_get_palette(result.get());
    for (unsigned i = 0; i < colours->count; ++i) {
        picture->palette[i][0] = colours->entries[i].r;
        picture->palette[i][1] = colours->entries[i].g;
        picture->palette[i][2] = colours->entries[i].b;
    }
    *colours_used = static_cast<int>(colours->count);
    return true;
}

// Chromium's screenshot as RGB, whichever way it wrote it.
bool ReadScreenshot(const fs::path& path, std::vector<uint8_t>* rgb, int* width, int* height, std::string* error) {
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = "cannot read Chromium's screenshot " + path.string() + ": " + image.message;
        return false;
    }
    // Asking for RGB makes libpng convert from whatever the file holds. The format must be set
    // before PNG_IMAGE_SIZE, which computes the buffer from it.
    image.format = PNG_FORMAT_RGB;
    rgb->assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means rows packed without gaps, which gives the width x height x 3 bytes
    // that WritePagePicture insists on.
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
        *error = "cannot decode Chromium's screenshot " + path.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

}  // namespace

std::string PageNoteText(const PageTop& top) { return "items " + std::to_string(top.items) + " digest " + top.digest; }

// Reverses PageNoteText strictly. In "items 18 digest 0123456789abcdef" the count is the text
// between the two labels, "18", and the digest is everything after the second label, so trailing
// characters make it too long and the note is refused.
std::optional<PageTop> ParsePageNote(std::string_view text) {
    constexpr std::string_view kItems = "items ", kDigest = " digest ";
    if (!text.starts_with(kItems)) return std::nullopt;
    const size_t digest = text.find(kDigest);
    if (digest == std::string_view::npos) return std::nullopt;
    const std::string_view count = text.substr(kItems.size(), digest - kItems.size());
    PageTop top;
    top.digest = std::string(text.substr(digest + kDigest.size()));
    const auto lower_hex = [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); };
    // Six digits at most keep std::stoi within int. Upper-case hex is refused because Hex writes
    // lower case and digests are compared as strings.
    if (!AllDigits(count) || count.size() > 6 || top.digest.size() != 16 ||
        !std::all_of(top.digest.begin(), top.digest.end(), lower_hex)) {
        return std::nullopt;
    }
    top.items = std::stoi(std::string(count));
    return top;
}

std::vector<std::string> IndexItems(std::string_view page_html) {
    std::vector<std::string> items;
    const size_t nav = page_html.find("<nav>");
    if (nav == std::string_view::npos) return items;
    // Without a closing tag the length comes out huge and substr cuts it to the end of the text,
    // so the index then runs to the end of the page.
    const std::string_view index = page_html.substr(nav, page_html.find("</nav>", nav) - nav);
    for (size_t at = 0;;) {
        const size_t heading = index.find(kIndexHeadingStart, at), card = index.find(kIndexCardStart, at);
        // npos is the largest value, so min picks the nearer of the two starts, or the one that
        // was found. Both being npos ends the loop.
        const size_t start = std::min(heading, card);
        if (start == std::string_view::npos) break;
        const std::string_view close = start == heading ? "</h2>" : "</a>";
        const size_t stop = index.find(close, start);
        if (stop == std::string_view::npos) break;
        at = stop + close.size();
        // The item keeps its opening and closing tags, so a change to an attribute changes the
        // digest too. An item that is never closed ends the list above.
        items.emplace_back(index.substr(start, at - start));
    }
    return items;
}

bool PageTopOf(const fs::path& page, int items, PageTop* top, std::string* error) {
    std::string html;
    if (!ReadFileText(page, &html)) {
        *error = "cannot read " + page.string();
        return false;
    }
    const std::vector<std::string> index = IndexItems(html);
    // The sign is tested first because a negative count would turn into a huge one when cast.
    if (items < 0 || static_cast<size_t>(items) > index.size()) {
        *error = page.string() + ": its index has " + std::to_string(index.size()) + " items, not the " +
                 std::to_string(items) + " the picture shows";
        return false;
    }
    Digest digest;
    // The window's size decides how much of the page shows, so changing either constant makes
    // older notes differ.
    digest.Add("window " + std::to_string(kPagePictureWidth) + "x" + std::to_string(kPagePictureHeight));
    // The style sheet beside the page: a missing one digests as empty, as a page without one shows.
    digest.Add(FileText(page.parent_path() / kPageStyleSheet));
    digest.Add(Between(html, "<body>", "<nav>"));
    for (size_t i = 0; i < static_cast<size_t>(items); ++i) {
        digest.Add(index[i]);
        // Addresses in the page are relative to its folder. Pictures go in right after the item
        // that shows them.
        for (const std::string& source : Sources(index[i])) digest.Add(PicturePart(page.parent_path() / source));
    }
    top->items = items;
    top->digest = digest.Hex();
    return true;
}

// Walks the chunks of the file without decoding the picture: eight bytes of head (length and
// type), the data, then a four-byte CRC, which is skipped unchecked.
std::optional<PageTop> ReadPageNote(const fs::path& png) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A note is a line; a longer text chunk is someone else's.
    constexpr uint32_t kMostNoteBytes = 256;
    std::ifstream in(png, std::ios::binary);
    char signature[8];
    if (!in.read(signature, sizeof signature) || std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        return std::nullopt;
    }
    // A tEXt chunk holds its keyword, a null and the text. Including the null keeps a longer
    // keyword that begins the same way from matching.
    const std::string keyword = std::string(kPageNoteKeyword) + '\0';
    for (;;) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
        // PNG lengths are big-endian: 00 00 00 30 is 48, the 16 bytes of keyword and null and the
        // 32 of a note with a two-digit count.
        const uint32_t length = uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        // IEND is the last chunk, and PNG allows no length above this limit.
        if (type == "IEND" || length > 0x7fffffffu) return std::nullopt;
        if (type == "tEXt" && length <= kMostNoteBytes) {
            std::string data(length, '\0');
            if (!in.read(data.data(), length)) return std::nullopt;
            // The first chunk with the keyword settles it: if its text does not parse there is no
            // note, and later chunks are not looked at.
            if (data.starts_with(keyword)) return ParsePageNote(std::string_view(data).substr(keyword.size()));
            in.seekg(4, std::ios::cur);  // its CRC
        } else {
            // Seeking beyond the end of a truncated file need not fail here; the next read of a
            // head then does, and ends the loop.
            in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);
        }
        if (!in) return std::nullopt;
    }
}

bool WritePagePicture(const std::vector<uint8_t>& rgb, int width, int height, const PageTop& top, const fs::path& path,
                      std::string* error) {
    // Quantised copies three bytes for each pixel without a check of its own, so the size must
    // match exactly: 1000 x 1060 needs 3180000 bytes.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        *error = "no picture to write";
        return false;
    }
    // The picture goes into a folder that is there: a mistyped one is no place to make.
    std::error_code missing;
    // A bare file name has no parent path and goes to the current folder. The error_code overload
    // reports a failed lookup as false instead of throwing.
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), missing)) {
        *error = "cannot write " + path.string() + ": no folder " + path.parent_path().string();
        return false;
    }
    pc::Picture picture;
    int colours = 0;
    if (!Quantised(rgb, width, height, &picture, &colours, error)) return false;
    // Kept in a local because WritePng is handed a bare pointer to its characters.
    const std::string note = PageNoteText(top);
    // Written once, and looked at on the project's front page: small beats fast.
    return pc::WritePng(picture, path.string(), error,
                        {.compression_level = 9, .pixel_aspect = false, .palette_colours = colours,
                         .note_keyword = kPageNoteKeyword, .note = note.c_str()});
}

bool MeasuringPage(const fs::path& source_dir, const std::string& page_html, std::string* measuring,
                   std::string* error) {
    kainjow::mustache::data data;
    data.set("id", kMeasureId);
    // The script counts against the same height the screenshot has, so that its count fits the
    // picture.
    data.set("height", std::to_string(kPagePictureHeight));
    std::string script;
    if (!ReadProbe(source_dir, "top.html", data, &script, error)) return false;
    *measuring = page_html + script;
    return true;
}

bool ParseMeasurement(const std::string& printed_dom, int* shown, int* total) {
    // The markers may be temporaries, since they are needed just during the call; the returned
    // view points into printed_dom. If the element is missing the report is empty and fails the
    // test for "items " below.
    const std::string_view report = Between(printed_dom, std::string("<pre id=\"") + kMeasureId + "\">", "</pre>");
    constexpr std::string_view kItems = "items ", kOf = " of ";
    const size_t of = report.find(kOf);
    if (!report.starts_with(kItems) || of == std::string_view::npos) return false;
    const std::string_view first = report.substr(kItems.size(), of - kItems.size());
    const std::string_view second = report.substr(of + kOf.size());
    // From "items 18 of 40" these are "18" and "40". The limit of six digits keeps both within
    // int.
    if (!AllDigits(first) || !AllDigits(second) || first.size() > 6 || second.size() > 6) return false;
    *shown = std::stoi(std::string(first));
    *total = std::stoi(std::string(second));
    // Both outputs are already written here, even when more items are shown than exist and the
    // result is false.
    return *shown <= *total;
}

int TakePagePicture(const Workbench& workbench, const fs::path& page, const fs::path& picture) {
    const std::string who = "vgalab demo --screenshot";
    if (const int code = InstallPackages(workbench, "check"); code != 0) return code;
    const std::string html = FileText(page);
    if (html.empty()) {
        std::fprintf(stderr, "%s: cannot read %s\n", who.c_str(), page.c_str());
        return kNoInputExitCode;
    }
    // Shared by the measuring run and the screenshot: a different width could wrap the index
    // differently and make the count wrong for the picture.
    const std::string window = "--window-size=" + std::to_string(kPagePictureWidth) + "," +
                               std::to_string(kPagePictureHeight);
    std::string measuring, why, dom;
    if (!MeasuringPage(workbench.source_dir, html, &measuring, &why)) {
        std::fprintf(stderr, "%s: %s\n", who.c_str(), why.c_str());
        return kNoInputExitCode;
    }
    if (const int code = PrintPageCopy(who, page, measuring, {window}, &dom); code != 0) return code;
    int shown = 0, total = 0;
    const size_t items = IndexItems(html).size();
    // The browser's total must equal the number IndexItems finds in the text. Otherwise the two
    // disagree on what an item is, and the first "shown" items of one would not be those of the
    // other.
    if (!ParseMeasurement(dom, &shown, &total) || static_cast<size_t>(total) != items) {
        std::fprintf(stderr, "%s: %s: Chromium did not count the %zu items of the page's index\n", who.c_str(),
                     page.c_str(), items);
        return kFailedExitCode;
    }
    PageTop top;
    if (!PageTopOf(page, shown, &top, &why)) {
        std::fprintf(stderr, "%s: %s\n", who.c_str(), why.c_str());
        return kNoInputExitCode;
    }
    std::error_code error;
    // The process id keeps two runs at the same time from writing to one file.
    const fs::path shot = fs::temp_directory_path(error) / ("vgalab-screenshot-" + std::to_string(::getpid()) + ".png");
    std::string printed;
    // This run opens the page itself, not the measuring copy, so the probe's element is not in the
    // picture. A scale factor of 1 gives one image pixel for each CSS pixel, as the size test
    // below expects.
    const int code = RunChromium(who, page,
                                 {window, "--force-device-scale-factor=1", "--force-color-profile=srgb",
                                  "--screenshot=" + shot.string()},
                                 &printed);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    const bool read = code == 0 && ReadScreenshot(shot, &rgb, &width, &height, &why);
    // Removed before the results are looked at, so no return below leaves the file behind. A
    // failure to remove it is ignored.
    fs::remove(shot, error);
    if (code != 0) return code;
    if (!read) {
        std::fprintf(stderr, "%s: %s\n", who.c_str(), why.c_str());
        return kFailedExitCode;
    }
    if (width != kPagePictureWidth || height != kPagePictureHeight) {
        std::fprintf(stderr, "%s: Chromium's screenshot is %d x %d, not the window's %d x %d\n", who.c_str(), width,
                     height, kPagePictureWidth, kPagePictureHeight);
        return kFailedExitCode;
    }
    // An absolute path has a parent even when a bare file name was given, so WritePagePicture's
    // folder test applies to it as well.
    if (!WritePagePicture(rgb, width, height, top, fs::absolute(picture), &why)) {
        std::fprintf(stderr, "%s: %s\n", who.c_str(), why.c_str());
        return kCannotCreateExitCode;
    }
    std::printf("%s: %s: the top of the page, %d of the %zu items of its index\n", who.c_str(), picture.c_str(), shown,
                items);
    return 0;
}

}  // namespace launcher
