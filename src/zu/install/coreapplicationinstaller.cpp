#include "zu/install/coreapplicationinstaller.h"

#include <windows.h>

#include <memory>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/privatefolder.h"
#include "win32/wide.h"
#include "zu/install/servers.h"
#include "zu/io/compress/zipextractor.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/tempfile.h"
#include "zu/net/temphttpdownloader.h"
#include "zu/net/uri.h"

namespace zu::install {

namespace {

constexpr const char* kPackagePaths[] = {
    "/apps/core/4.2/common/dependencies.zip",
    "/apps/core/4.2/common/installer.zip",
};

std::string trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The last segment of the URL's path, without query or fragment.
std::string packageName(const std::string& url) {
    std::string path = zu::net::Uri::parse(url).pathAndQuery();
    path = path.substr(0, path.find_first_of("?#"));
    return path.substr(path.find_last_of('/') + 1);
}

// Into a new file only: the folder is new, so nothing (no link) can be at that name.
void copyPackage(const std::string& from, const std::string& to) {
    if (!CopyFileW(win32::widen(from).c_str(), win32::widen(to).c_str(), TRUE))
        win32::throwLastError<zu::IOException>(to);
}

}  // namespace

std::string CoreApplicationInstaller::packageList() {
    std::string list;
    for (const char* path : kPackagePaths)
        list += contentServer() + path + "\r\n";
    return list;
}

std::vector<std::string> CoreApplicationInstaller::packageUrls(const std::string& packageList) {
    std::vector<std::string> urls;
    std::size_t start = 0;
    while (start <= packageList.size()) {
        std::size_t end = packageList.find('\n', start);
        if (end == std::string::npos) end = packageList.size();
        std::string line = trim(std::string_view(packageList).substr(start, end - start));
        if (!line.empty()) urls.push_back(std::move(line));
        start = end + 1;
    }
    return urls;
}

zu::net::VerifiedProgram CoreApplicationInstaller::install() { return install(packageList()); }

zu::net::VerifiedProgram CoreApplicationInstaller::install(const std::string& packageList) {
    const std::vector<std::string> urls = packageUrls(packageList);
    if (urls.empty()) throw zu::IllegalArgumentException("The package list names no package");
    // Downloaded and unpacked into a new folder of this run that users cannot change: nothing left by an
    // earlier run or planted beforehand is beside Installer.exe. It goes when the installer is let go.
    auto folder = std::make_shared<win32::PrivateFolder>(win32::PrivateFolder::create());
    const std::string unpackFolder = folder->path() + "\\ZEV";
    if (!CreateDirectoryW(win32::widen(unpackFolder).c_str(), nullptr))
        win32::throwLastError<zu::IOException>("Cannot create " + unpackFolder);
    for (const std::string& url : urls) {
        zu::net::TempHttpDownloader downloader(std::make_shared<zu::net::HttpDownloader>(), nullptr);
        std::string package = downloader.downloadInto(url, folder->path());
        zu::net::RemoveFileAtExit removePackage(package);  // its copy in the unpacking folder stays
        // A package that does not unpack in full ends the installation: the installer must not run from a
        // folder holding part of it.
        zu::io::compress::ZipExtractor(package, packageName(url)).extract(unpackFolder, true);
        copyPackage(package, unpackFolder + "\\" + packageName(url));
    }
    const std::string installer = unpackFolder + "\\Installer.exe";
    zu::net::VerifiedProgram program = zu::net::VerifiedProgram::open(installer, zu::net::Publisher::maker());
    // The installer loads what lies beside it: every program file there passes the same check and
    // stays locked with it until the installer has started.
    program.holdAlso(zu::net::verifyExecutables(unpackFolder, installer, zu::net::Publisher::maker()));
    program.keepWith(std::move(folder));
    return program;
}

}  // namespace zu::install
