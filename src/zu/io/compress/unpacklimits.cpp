/*
 * Adds up the declared member sizes and compares the sum first with the fixed limit, then with the
 * free space of the destination's volume. UnpackBudget then counts down the bytes reported to it
 * through spend(). Sums and subtractions are guarded against wrapping, since a wrapped value could
 * let an oversized package pass.
 */
#include "zu/io/compress/unpacklimits.h"

#include <windows.h>

#include <limits>

#include "velvin/downloads.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace zu::io::compress {
namespace {

constexpr std::uint64_t kFreeSpaceReserve = 256ULL << 20;

std::string bytes(std::uint64_t count) { return std::to_string(count) + " bytes"; }

// The free space for us on the volume of `path`, asked of its nearest existing folder (the destination is
// made only once the package has passed).
std::uint64_t freeSpaceAt(std::wstring path) {
    // Climbs one folder per round while the path is not found: "C:\a\b", then "C:\a", then "C:".
    // Any other error, or no parent left to cut to, raises.
    for (;;) {
        ULARGE_INTEGER available{};
        if (GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return available.QuadPart;
        const DWORD error = GetLastError();
        const std::size_t cut = path.find_last_of(L"\\/");
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || cut == std::wstring::npos || cut < 2)
            win32::throwError<zu::IOException>("Cannot read the free space of " + win32::narrow(path), error);
        path.resize(cut);
    }
}

}  // namespace

UnpackLimits UnpackLimits::ofBuild() {
    return {static_cast<std::uint64_t>(velvin::downloads::kUnpackMaxBytes), kFreeSpaceReserve};
}

std::uint64_t declaredSize(const std::vector<ZipEntry>& entries) {
    std::uint64_t sum = 0;
    for (const ZipEntry& entry : entries) {
        // Compares with the room left before adding, so the sum sticks at the maximum instead of
        // wrapping to a small number.
        if (entry.uncompressedSize > std::numeric_limits<std::uint64_t>::max() - sum)
            return std::numeric_limits<std::uint64_t>::max();
        sum += entry.uncompressedSize;
    }
    return sum;
}

void checkUnpackSize(const std::vector<ZipEntry>& entries, const std::wstring& destination,
                     const UnpackLimits& limits) {
    const std::uint64_t size = declaredSize(entries);
    if (size > limits.maxBytes)
        throw UnpackLimitException("The package unpacks to " + bytes(size) + ", more than the " +
                                   bytes(limits.maxBytes) + " a package may unpack to");
    const std::uint64_t free = freeSpaceAt(destination);
    // With 1024 MiB free and 256 MiB reserved, room is 768 MiB; with 200 MiB free it is 0, not a
    // huge wrapped value.
    const std::uint64_t room = free > limits.freeSpaceReserve ? free - limits.freeSpaceReserve : 0;
    if (size > room)
        throw UnpackLimitException("The package unpacks to " + bytes(size) + ", more than the disk has room for (" +
                                   bytes(free) + " free, of which " + bytes(limits.freeSpaceReserve) + " stay free)");
}

void UnpackBudget::spend(std::uint64_t count) {
    // Spending exactly what is left is allowed; a refused count leaves the budget unchanged.
    if (count > left_) throw UnpackLimitException("The package unpacks to more bytes than its members declare");
    left_ -= count;
}

}  // namespace zu::io::compress
