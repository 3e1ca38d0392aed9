// The page's own files (gallery/page/): its template in parts, which the
// demo fills with the runs (mustache, HTML-escaped as HtmlEscape does), its
// style sheet and its scripts, copied beside the page as they are.
#pragma once

#include <filesystem>
#include <string>

#include <kainjow/mustache.hpp>

namespace launcher {

// Where the page's files are in the source tree.
constexpr const char* kPageFilesFolder = "gallery/page";
// The style sheet's name beside the page.
constexpr const char* kPageStyleSheet = "gallery.css";

// The template's parts, each a file of the folder: the page (index.html),
// a run's section, its index card, a figure, a player, key caps and a
// player's on-screen keys.
struct PageTemplates {
    std::string page, section, card, figure, player, keys, caps, inspector;
    std::string style;  // the style sheet, copied as it is
};

// SOURCE_DIR/gallery/page's templates and style sheet; false with the reason
// when a file cannot be read or a template does not parse.
bool ReadPageTemplates(const std::filesystem::path& source_dir, PageTemplates* templates, std::string* error);

// TEMPLATE filled with DATA.
std::string Fill(const std::string& text, const kainjow::mustache::data& data);

// Where the scripts are that the demo adds to a copy of the page to read it
// in Chromium (--check, --screenshot): templates, each a <script>.
constexpr const char* kPageProbesFolder = "gallery/probes";

// SOURCE_DIR/gallery/probes/NAME filled with DATA, into SCRIPT; false with the
// reason when it cannot be read or does not parse.
bool ReadProbe(const std::filesystem::path& source_dir, const char* name, const kainjow::mustache::data& data,
               std::string* script, std::string* error);

// VALUE, or false when it is empty: a section of the template ({{#name}}) shows for a value only.
kainjow::mustache::data Optional(const std::string& value);

}  // namespace launcher
