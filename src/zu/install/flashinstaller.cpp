#include "zu/install/flashinstaller.h"

#include <windows.h>

#include <memory>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/config/app.h"
#include "zu/config/zupath.h"
#include "zu/install/servers.h"
#include "zu/net/monitoredhttpdownloader.h"
#include "zu/net/temphttpdownloader.h"

namespace zu::install {
namespace {

constexpr const char* kTrustFileName = "zev-trust.cfg";

// The default values describe a file with nothing listed and no line left open, which also serves
// when there is no trust file yet.
struct TrustFileScan {
    bool listed = false;
    bool endsWithoutLineEnd = false;  // the file's last line has no LF: a new line must not join it
};

// Reads the trust file; a file that cannot be opened or read lists nothing (IOException is swallowed).
TrustFileScan scanTrustFile(const std::string& path, const std::string& folder) {
    TrustFileScan scan;
    try {
        // Sharing for writing lets the scan open a file that another program holds open for
        // writing, if that program shares reading.
        win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) win32::throwLastError<IOException>("Cannot open " + path);
        std::string line;
        // Starting with LF makes an empty file count as properly ended, so its first entry gets no
        // blank line before it.
        char last = '\n';
        char buffer[4096];
        // Only the line is normalised here; `folder` must arrive normalised already, as
        // appendToTrustFile passes it, or equal folders would not match.
        auto lineMatches = [&](std::string text) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            return config::normalizePath(text) == folder;
        };
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
                win32::throwLastError<IOException>("Cannot read " + path);
            if (got == 0) break;
            for (DWORD i = 0; i < got; ++i) {
                if (buffer[i] == '\n') {
                    if (lineMatches(std::move(line))) {
                        scan.listed = true;
                        return scan;
                    }
                    // The line was moved into the comparison, so it is emptied before it collects
                    // the next one. A line that spans two reads is kept, since only an LF gets
                    // here.
                    line.clear();
                } else {
                    line += buffer[i];
                }
            }
            // `got` is at least 1 here, so the index is valid. The byte is kept because the end of
            // the file shows only as a later read of zero bytes.
            last = buffer[got - 1];
        }
        // The loop compares a line when it meets its LF, so a last line without one is compared
        // here.
        if (!line.empty() && lineMatches(line)) {
            scan.listed = true;
            return scan;
        }
        scan.endsWithoutLineEnd = last != '\n';
    } catch (const IOException&) {
        // A fresh result drops whatever a partly read file had shown, and the caller goes on to
        // append.
        return TrustFileScan{};
    }
    return scan;
}

void appendLine(const std::string& path, const std::string& text) {
    // With append access alone, writes land at the end of the file, so existing entries cannot be
    // overwritten. OPEN_ALWAYS creates the file when it is missing.
    win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<IOException>("Cannot open " + path);
    if (!win32::writeAll(file.get(), text)) win32::throwLastError<IOException>("Cannot write " + path);
    // Closed by hand so that a failed close raises an error; release() gives up ownership, so the
    // handle is not closed a second time.
    if (!CloseHandle(file.release())) win32::throwLastError<IOException>("Cannot close " + path);
}

void appendToTrustFile(const std::string& folder, const std::string& trustDir) {
    std::string trustFile;
    std::string normalised;
    TrustFileScan scan;
    try {
        if (!config::pathExists(trustDir)) win32::createFolders(trustDir);
        // Checked even when the path already existed, since a plain file may bear that name.
        DWORD attributes = GetFileAttributesW(win32::widen(trustDir).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw IOException(trustDir + " is not a folder");
        trustFile = config::joinPath(trustDir, kTrustFileName);
        normalised = config::normalizePath(folder);
        // Scanning belongs to the first phase, so an unexpected failure in it is reported as
        // "Failed to create" too.
        if (config::pathExists(trustFile)) scan = scanTrustFile(trustFile, normalised);
    } catch (...) {
        throw ZUFileException(std::current_exception(), "Failed to create " + trustDir);
    }
    if (scan.listed) return;
    try {
        // If the file ends in `C:\a` without LF, adding `C:\b` writes CR LF, `C:\b`, CR LF;
        // otherwise the two would merge into `C:\aC:\b`.
        appendLine(trustFile, (scan.endsWithoutLineEnd ? "\r\n" : "") + normalised + "\r\n");
    } catch (...) {
        throw ZUFileException(std::current_exception(), "Failed to write to file at " + trustFile);
    }
    logger::info("Flash trust file is written");
}

}  // namespace

std::string FlashInstaller::installerUrl() { return flashServer() + installerPath; }

void FlashInstaller::install() { install(installerUrl()); }

void FlashInstaller::install(const std::string& url) {
    logger::info("Flash install starting");
    net::TempHttpDownloader downloader(std::make_shared<net::MonitoredHttpDownloader>(), nullptr);
    net::RunResult result = downloader.run(url, {"-install"}, net::Publisher::flashInstaller());
    if (result.reason != net::RunResult::ended)
        throw ProcessException("Unable to successfully install Flash.", result.waitError());
    logger::info("Flash is installed");
}

void FlashInstaller::writeTrustFile(const std::string& folder) {
    logger::info("Flash trust file being written");
    std::string trustDir;
    try {
        trustDir = config::flashTrustDir();
    } catch (...) {
        throw ZUFileException(std::current_exception(), "Failed to create " + trustDir);
    }
    appendToTrustFile(folder, trustDir);
}

void FlashInstaller::writeTrustFile(const std::string& folder, const std::string& trustDir) {
    logger::info("Flash trust file being written");
    appendToTrustFile(folder, trustDir);
}

}  // namespace zu::install
