#include "zu/io/compress/zipextractor.h"

#include <windows.h>

#include <span>
#include <vector>

#include "base/exception.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/io/compress/fileerror.h"
#include "zu/io/compress/linkfreefolder.h"
#include "zu/io/compress/membername.h"
#include "zu/io/compress/zipreader.h"

namespace zu::io::compress {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::wstring fullPathOf(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) raiseFileError(path, GetLastError());
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) raiseFileError(path, GetLastError());
    full.resize(length);
    return full;
}

bool startsWithFolder(const std::wstring& path, const std::wstring& folder) {
    if (path.size() <= folder.size() + 1 || path[folder.size()] != L'\\') return false;
    return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

std::string lastSegment(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// A file made for one member: created new (never an existing file opened for writing, which would write
// through a link or into a hard link's other name) and removed again unless the member was written in full.
class NewFile {
public:
    explicit NewFile(std::wstring path)
        : path_(std::move(path)),
          handle_(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr)) {
        if (!handle_) raiseFileError(path_, GetLastError());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (!handle_) return;
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &remove, sizeof remove);
    }

    void write(std::span<const unsigned char> bytes) {
        DWORD written = 0;
        if (!WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            raiseFileError(path_, GetLastError());
        if (written != bytes.size()) raiseFileError(path_, ERROR_DISK_FULL);
    }
    void keep() { handle_.reset(); }

private:
    std::wstring path_;
    win32::UniqueHandle handle_;
};

void extractMember(ZipReader& reader, std::size_t index, LinkFreeFolder& root, UnpackBudget& budget) {
    const ZipEntry& entry = reader.entries()[index];
    MemberPath member = checkMemberName(entry.name);
    // The name check leaves nothing that could climb out; the resolved path is compared anyway so that
    // the rule holds by construction, whatever Windows makes of a name.
    std::wstring target = fullPathOf(root.path() + L"\\" + win32::widen(member.join('\\')));
    if (!startsWithFolder(target, root.path()))
        throw UnsafeMemberNameException("Unsafe member name " + entry.name + ": outside the destination");
    std::vector<std::wstring> segments;
    for (const std::string& segment : member.segments)
        segments.push_back(win32::widen(segment));
    if (member.folder || entry.isDirectory()) {
        root.makeFolders(segments);
        return;
    }
    // Opened first: a member that cannot be read at all (method, encryption) changes nothing on disk.
    ZipEntryReader data = reader.open(index);
    root.makeFolders(std::vector<std::wstring>(segments.begin(), segments.end() - 1));
    NewFile file(root.clearForNewFile(segments));
    std::vector<unsigned char> buffer(kChunk);
    while (std::size_t n = data.read(buffer)) {
        budget.spend(n);
        file.write(std::span<const unsigned char>(buffer.data(), n));
    }
    file.keep();
}

// Raised from a catch block: the caught error becomes the cause, and its text the reason.
[[noreturn]] void raiseUnpackError(const std::string& what) {
    std::exception_ptr cause = std::current_exception();
    throw zu::ZUFileException(cause, what + ": " + zu::describe(cause));
}

}  // namespace

ZipExtractor::ZipExtractor(std::string archivePath, std::string archiveName)
    : path_(std::move(archivePath)), name_(archiveName.empty() ? lastSegment(path_) : std::move(archiveName)) {}

void ZipExtractor::extract(const std::string& destination, bool /*rethrow*/) {
    extract(destination, UnpackLimits::ofBuild());
}

void ZipExtractor::extract(const std::string& destination, const UnpackLimits& limits) {
    ZipReader reader = ZipReader::openFile(path_);
    std::wstring base = fullPathOf(win32::widen(destination));
    while (base.size() > 3 && base.back() == L'\\')
        base.pop_back();
    if (base.size() == 3 && base.back() == L'\\') base.pop_back();  // a drive root: "C:"
    LinkFreeFolder root = [&] {
        try {
            // Before the destination is even made: a package too large leaves nothing behind.
            checkUnpackSize(reader.entries(), base, limits);
            return LinkFreeFolder(base);
        } catch (...) {
            raiseUnpackError("Cannot unpack " + name_ + " into " + destination);
        }
    }();
    UnpackBudget budget(declaredSize(reader.entries()));
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
        try {
            extractMember(reader, i, root, budget);
        } catch (...) {
            raiseUnpackError("Cannot unpack " + reader.entries()[i].name + " from " + name_);
        }
    }
}

}  // namespace zu::io::compress
