#include "zu/config/configfile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/exception.h"
#include "zu/config/configwriter.h"
#include "zu/io/localfile.h"

namespace zu::config {

std::string readInputFile(const std::string& path) {
    zu::io::UniqueFile input = zu::io::openFile(path, "rb");
    if (!input) {
        if (errno == ENOENT) throw zu::FileNotFoundException("Failed to open " + path);
        throw zu::IOException("Failed to open " + path);
    }
    std::optional<std::string> bytes = zu::io::readRest(input.get());
    if (!bytes) throw zu::IOException("Failed to read " + path);
    return std::move(*bytes);
}

namespace {

// A name beside the target that no other writer in this process picks at the same time. The counter is
// process-wide because the names must differ across every writer of the process, whoever owns it.
std::string temporaryBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string temp = target;
    temp += ".tmp" + std::to_string(stamp % 1000000007) + "-" + std::to_string(counter++);
    return temp;
}

// "Failed to write <path>", with the reason when the system gave one (a full disk, a file held by another
// program), so whoever logs the failure can say why.
zu::IOException writeError(const std::string& path, const std::string& reason) {
    std::string message = "Failed to write " + path;
    if (!reason.empty()) message += ": " + reason;
    return zu::IOException(message);
}

std::string lastErrno() { return errno ? std::strerror(errno) : std::string(); }

}  // namespace

void writeFileAtomically(const std::string& path, const std::string& text) {
    const std::string temp = temporaryBeside(path);
    {
        errno = 0;
        zu::io::UniqueFile output = zu::io::openFile(temp, "wb");
        if (!output) throw writeError(path, lastErrno());
        bool written = std::fwrite(text.data(), 1, text.size(), output.get()) == text.size();
        written = std::fflush(output.get()) == 0 && written;
        std::string reason = lastErrno();
        written = std::fclose(output.release()) == 0 && written;
        if (!written) {
            if (reason.empty()) reason = lastErrno();
            zu::io::removeFile(temp);
            throw writeError(path, reason);
        }
    }
    const std::string error = zu::io::replaceFile(temp, path);
    if (!error.empty()) {
        zu::io::removeFile(temp);
        throw writeError(path, error);
    }
}

}  // namespace zu::config
