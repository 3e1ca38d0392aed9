/*
 * Reads the page's templates, style sheet and probe scripts from the source tree and fills
 * templates with data. Parsing goes through Template, so checking and rendering share one escape
 * rule. PageTemplates holds plain text, which Fill parses anew at each call.
 */
#include "gallery/page_files.h"

#include <utility>

#include "gallery/demo_page.h"
#include "launcher/text.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

kainjow::mustache::mustache Template(const std::string& text) {
    kainjow::mustache::mustache parsed(text);
    parsed.set_custom_escape([](const std::string& value) { return HtmlEscape(value); });
    return parsed;
}

}  // namespace

bool ReadPageTemplates(const fs::path& source_dir, PageTemplates* templates, std::string* error) {
    const fs::path folder = source_dir / kPageFilesFolder;
    // Pairs each file with the member it fills. The first failure stops the loop, leaving the
    // members read before it filled.
    const std::pair<const char*, std::string*> files[] = {
        {"index.html", &templates->page},   {"section.html", &templates->section}, {"card.html", &templates->card},
        {"figure.html", &templates->figure}, {"player.html", &templates->player},   {"keys.html", &templates->keys},
        {"caps.html", &templates->caps},     {"inspector.html", &templates->inspector},
        {kPageStyleSheet, &templates->style}};
    for (const auto& [name, text] : files) {
        const fs::path path = folder / name;
        if (!ReadFileText(path, text)) {
            *error = "cannot read " + path.string();
            return false;
        }
        // Told apart by the address of its member. CSS is not a template, so it must not be parsed
        // as one.
        if (text == &templates->style) continue;
        // Parsed here just to find syntax errors early, with the file's path at hand; the result
        // is dropped.
        if (const kainjow::mustache::mustache parsed = Template(*text); !parsed.is_valid()) {
            *error = path.string() + ": " + parsed.error_message();
            return false;
        }
    }
    return true;
}

bool ReadProbe(const fs::path& source_dir, const char* name, const kainjow::mustache::data& data,
               std::string* script, std::string* error) {
    const fs::path path = source_dir / kPageProbesFolder / name;
    std::string text;
    if (!ReadFileText(path, &text)) {
        *error = "cannot read " + path.string();
        return false;
    }
    kainjow::mustache::mustache parsed = Template(text);
    if (!parsed.is_valid()) {
        *error = path.string() + ": " + parsed.error_message();
        return false;
    }
    *script = parsed.render(data);
    return true;
}

std::string Fill(const std::string& text, const kainjow::mustache::data& data) {
    return Template(text).render(data);
}

kainjow::mustache::data Optional(const std::string& value) {
    // Mustache skips a {{#name}} block for false, whereas a string, even an empty one, could count
    // as present.
    return value.empty() ? kainjow::mustache::data(false) : kainjow::mustache::data(value);
}

}  // namespace launcher
