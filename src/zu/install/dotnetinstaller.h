#pragma once
// Detects an installed .NET Framework version from the registry keys its setup writes, and installs
// version 2.0 by downloading the redistributable and running it silently.
#include <functional>
#include <string>

namespace zu::install {

class DotNetInstaller {
public:
    using Progress = std::function<void(const std::string&)>;

    // "1.0", "1.1", "2.0", "3.0" or "3.5" (32-bit registry view, that version's own key only).
    // Any other text raises IllegalArgumentException "Invalid build number: <version>".
    static bool isInstalled(const std::string& version);

    // Only "2.0" can be installed. Reports "Downloading .NET Framework: N% complete" while
    // downloading and "Executing .NET Installer. Please wait..." before the program starts. Any exit
    // code counts as success; a failed wait raises ProcessException; download, signature and start
    // errors pass through.
    static void install(const std::string& version, const Progress& progress);

    // The progress text for `read` of `total` bytes (total -1 or 0: no size known).
    static std::string progressText(long long read, long long total);
};

}  // namespace zu::install
