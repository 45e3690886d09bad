#include "zu/config/configfile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "zu/config/configwriter.h"
#include "zu/exception.h"

namespace zu::config {

std::filesystem::path fromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::ifstream openInputFile(const std::string& path) {
    std::ifstream input(fromUtf8(path), std::ios::in | std::ios::binary);
    if (!input.is_open()) throw zu::IOException("Failed to open " + path);
    return input;
}

namespace {

// A name beside the target that no other writer in this process picks at the same time.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(stamp % 1000000007) + "-" + std::to_string(counter++);
    return temp;
}

// "Failed to write <path>", with the reason when the system gave one (a full disk, a file held by another
// program), so whoever logs the failure can say why.
zu::IOException writeError(const std::string& path, std::error_code reason) {
    std::string message = "Failed to write " + path;
    if (reason) message += ": " + reason.message();
    return zu::IOException(message);
}

std::error_code lastErrno() { return std::error_code(errno, std::generic_category()); }

}  // namespace

void writeFileAtomically(const std::string& path, const std::string& text) {
    const std::filesystem::path target = fromUtf8(path);
    const std::filesystem::path temp = temporaryBeside(target);
    {
        errno = 0;
        std::ofstream output(temp, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!output.is_open()) throw writeError(path, lastErrno());
        output.write(text.data(), static_cast<std::streamsize>(text.size()));
        output.flush();
        output.close();
        if (output.fail()) {
            std::error_code reason = lastErrno();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw writeError(path, reason);
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw writeError(path, error);
    }
}

}  // namespace zu::config
