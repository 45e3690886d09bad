#pragma once
// The Flash Player step of the bootstrap: download and run the ActiveX installer silently, and list the
// movie's folder in the Flash Player trust file "zev-trust.cfg".
#include <string>

namespace zu::install {

class FlashInstaller {
public:
    static constexpr const char* installerPath =
        "/get/flashplayer/current/licensing/win/install_flash_player_10_active_x.exe";
    // The built-in installer address: the download host (a build setting; builds other than the release
    // take VELVIN_FLASH_SERVER from the environment when it is set) followed by installerPath.
    static std::string installerUrl();

    // Installs from installerUrl().
    static void install();
    // Downloads `url` to a temporary file, checks its signature and runs it with "-install", waiting for
    // it to end. ZUDownloadException / ZUProcessException pass through; a failed wait raises
    // ProcessException "Unable to successfully install Flash.". The exit code is not examined.
    static void install(const std::string& url);

    // Appends the normalised `folder` and CR LF to <flashTrustDir()>/zev-trust.cfg unless a line of the
    // file already names it (after normalising both). Never rewrites or removes lines.
    // ZUFileException "Failed to create <trust folder>" / "Failed to write to file at <trust file>".
    static void writeTrustFile(const std::string& folder);
    // The same with the trust folder given (tests, other trust locations).
    static void writeTrustFile(const std::string& folder, const std::string& trustDir);
};

}  // namespace zu::install
