#pragma once
// The bootstrap's built-in settings: one constant text of four CR LF-ended lines (movie URL, window
// width, window height, title). Nothing at run time changes them. Pure; no Windows API.
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// The built-in text. Its host and scheme are build settings (https in the release build).
extern const std::string_view defaultSettings;

struct BootstrapSettings {
    std::string movieUrl;
    int width = 0;
    int height = 0;
    std::string title;
};

// Splits at each LF, dropping a CR right before it; a final line end gives an empty last line.
std::vector<std::string> splitSettingsLines(std::string_view text);
// Lines 1 to 4; raises zu::Exception for fewer lines or a size that is not a decimal 32-bit integer.
BootstrapSettings parseSettings(std::string_view text);

// "Initializing " + title + " ...".
std::string statusCaption(const std::string& title);

// Where the movie is kept and which folder the trust file lists, under the application data folder.
inline constexpr char kMovieFolder[] = "static";
inline constexpr char kMovieFile[] = "installerui.swf";
std::string movieFolder(const std::string& baseDir);
std::string moviePath(const std::string& baseDir);

}  // namespace installer
