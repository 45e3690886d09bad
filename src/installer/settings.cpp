/*
 * Builds the settings text at compile time and parses it into a struct, along with the caption and
 * paths derived from it. parseSettings splits the text into lines, then converts the two sizes
 * strictly, so malformed text raises an exception instead of yielding a half-filled result.
 */
#include "installer/settings.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/exception.h"
#include "velvin/hosts.h"

namespace installer {
namespace {
constexpr std::string_view kHost = velvin::hosts::kContentServer;
constexpr std::string_view kRest =
    "/apps/installer/velvin/static/VelvinDesktopInstaller2.swf\r\n"
    "520\r\n"
    "420\r\n"
    "Velvin Desktop Installer\r\n";
// The content host and the rest, joined when compiling: the text is a constant like any literal.
constexpr auto kSettingsText = [] {
    // Sized to the characters alone, with no terminating NUL, so the view below must carry the
    // length.
    std::array<char, kHost.size() + kRest.size()> text{};
    std::copy(kRest.begin(), kRest.end(), std::copy(kHost.begin(), kHost.end(), text.begin()));
    return text;
}();

int decimal(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // A number followed by anything else, such as "520px", stops early and fails the end test; an
    // out-of-range one sets ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw zu::Exception("Invalid number in the built-in settings: " + text);
    return value;
}
}  // namespace

const std::string_view defaultSettings{kSettingsText.data(), kSettingsText.size()};

std::vector<std::string> splitSettingsLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        // "a\r\nb\r" gives "a" and "b\r": a CR goes only when an LF followed it.
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

BootstrapSettings parseSettings(std::string_view text) {
    std::vector<std::string> lines = splitSettingsLines(text);
    // The built-in text ends with a line end, so it splits into five lines, the last empty; extra
    // lines are ignored.
    if (lines.size() < 4) throw zu::Exception("The built-in settings are incomplete");
    BootstrapSettings s;
    s.movieUrl = lines[0];
    s.width = decimal(lines[1]);
    s.height = decimal(lines[2]);
    s.title = lines[3];
    return s;
}

std::string statusCaption(const std::string& title) { return "Initializing " + title + " ..."; }

std::string movieFolder(const std::string& baseDir) { return baseDir + "/" + kMovieFolder; }

std::string moviePath(const std::string& baseDir) { return movieFolder(baseDir) + "/" + kMovieFile; }

}  // namespace installer
