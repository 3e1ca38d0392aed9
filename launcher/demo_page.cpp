#include "launcher/demo_page.h"

#include <algorithm>
#include <cstdio>

namespace launcher {

std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string DemoFolderName(int index, const std::string& name) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", index);
    return number + name;
}

std::string DemoPageStart() {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>vgalab demo</title>\n"
           "<style>body{font-family:sans-serif;background:#222;color:#eee;margin:2em}\n"
           "img{image-rendering:pixelated;width:640px;margin:4px;border:1px solid #555}\n"
           "code{background:#333;padding:2px 4px}section{margin-bottom:2em}</style></head><body>\n"
           "<h1>vgalab demo</h1>\n";
}

std::string DemoSection(const DemoRun& run) {
    std::string section = "<section><h2>";
    section += run.name;
    if (run.sample != "-") {
        section.append(" ").append(HtmlEscape(std::filesystem::path(run.sample).filename().string()));
    }
    section.append("</h2>\n<p>").append(HtmlEscape(run.caption)).append("</p>\n");
    section.append("<p>keys: <code>").append(HtmlEscape(run.keys)).append("</code>, exit code ");
    section.append(std::to_string(run.exit_code)).append("</p>\n");
    for (const std::string& shot : run.shots) {
        section.append("<img src=\"").append(HtmlEscape(run.folder + "/" + shot));
        section.append("\" alt=\"").append(HtmlEscape(run.name)).append("\">\n");
    }
    if (!run.output.empty()) {
        // As a shell's $(...) would give it: without the trailing line ends.
        const size_t end = run.output.find_last_not_of('\n');
        section.append("<pre>").append(HtmlEscape(run.output.substr(0, end == std::string::npos ? 0 : end + 1)));
        section.append("</pre>\n");
    }
    section += "</section>\n";
    return section;
}

std::string DemoPageEnd() { return "</body></html>\n"; }

std::vector<std::string> ShotFiles(const std::filesystem::path& folder) {
    std::vector<std::string> numbered;
    bool final_shot = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file == "final.png") {
            final_shot = true;
        } else if (file.size() > 4 && file[0] >= '0' && file[0] <= '9' && file.ends_with(".png")) {
            numbered.push_back(file);
        }
    }
    std::sort(numbered.begin(), numbered.end());
    if (final_shot) numbered.push_back("final.png");
    return numbered;
}

}  // namespace launcher
