// The picture of the demo page that the README and docs/gallery.md show
// (docs/demo_page.png), made from the page so that it cannot silently fall
// behind it. Headless Chromium shoots the top of the page at a fixed window;
// the picture, cut down to 256 colours, carries a note (a PNG tEXt chunk):
// how many of the index's items it shows, and a digest of what the top of
// the page is made of with them (the style, the text above the index, those
// items' HTML, their pictures' pixels). A test writes the page again and
// compares digests: fonts differ between machines, so the pixels of two
// screenshots of the same page may too, but what they show does not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/workbench.h"

namespace launcher {

// The window Chromium shoots the page in, which is the picture's size.
inline constexpr int kPagePictureWidth = 1000;
inline constexpr int kPagePictureHeight = 1060;
// The picture the docs show, in the source tree.
inline constexpr const char* kDocsPagePicture = "docs/demo_page.png";
// The keyword of the note's tEXt chunk.
inline constexpr const char* kPageNoteKeyword = "vgalab page top";

// What a picture of the page's top shows: the first ITEMS of the index, and
// the digest of the top of the page with them.
struct PageTop {
    int items = 0;
    std::string digest;  // 16 hex digits

    bool operator==(const PageTop&) const = default;
};

// The note's text, "items 18 digest 0123456789abcdef", and back; none for
// a text that is no such note.
std::string PageNoteText(const PageTop& top);
std::optional<PageTop> ParsePageNote(std::string_view text);

// The index's items in the page's HTML, in order: each folder's heading and
// each run's card, as written.
std::vector<std::string> IndexItems(std::string_view page_html);

// The top of the page at PAGE with the first ITEMS of its index; false with
// the reason when the page cannot be read or its index has fewer items.
bool PageTopOf(const std::filesystem::path& page, int items, PageTop* top, std::string* error);

// The note a PNG file carries; none when it cannot be read, is no PNG or
// carries no note.
std::optional<PageTop> ReadPageNote(const std::filesystem::path& png);

// RGB pixels (3 bytes each, rows top first) as a PNG of at most 256 colours
// carrying the note TOP, written whole or not at all; false with the reason.
bool WritePagePicture(const std::vector<uint8_t>& rgb, int width, int height, const PageTop& top,
                      const std::filesystem::path& path, std::string* error);

// The page with the script that counts, in Chromium, the index's items that
// begin within the picture's height, and how many it has in all
// (gallery/probes/top.html), into MEASURING, false with the reason when the
// script cannot be had; and that count from the document Chromium prints,
// false when it holds none.
bool MeasuringPage(const std::filesystem::path& source_dir, const std::string& page_html, std::string* measuring,
                   std::string* error);
bool ParseMeasurement(const std::string& printed_dom, int* shown, int* total);

// demo --screenshot: the picture of the top of PAGE at PICTURE, Chromium
// installed on demand. 0, or an exit code after a line that says why.
int TakePagePicture(const Workbench& workbench, const std::filesystem::path& page,
                    const std::filesystem::path& picture);

}  // namespace launcher
