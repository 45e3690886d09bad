#include "zu/io/compress/linkfreefolder.h"

#include <windows.h>

#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/io/compress/fileerror.h"

namespace zu::io::compress {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The entry itself: a link is opened as the link, and a folder can be opened at all.
constexpr DWORD kEntryItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

win32::UniqueHandle openEntry(const std::wstring& path, DWORD access, DWORD share) {
    return win32::UniqueHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, kEntryItself, nullptr));
}

std::wstring child(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

bool isDriveRoot(const std::wstring& path) { return path.size() == 2 && path[1] == L':'; }

// A drive is opened by its root folder: "C:" alone names the drive's current folder.
std::wstring openable(const std::wstring& path) { return isDriveRoot(path) ? path + L"\\" : path; }

DWORD attributesOf(HANDLE entry, const std::wstring& path) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &info, sizeof info))
        raiseFileError(path, GetLastError());
    return info.FileAttributes;
}

std::wstring finalPathOf(HANDLE entry, const std::wstring& path) {
    constexpr DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring real(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(entry, real.data(), static_cast<DWORD>(real.size()), flags);
        if (length == 0) raiseFileError(path, GetLastError());
        if (length < real.size()) {
            real.resize(length);
            return real;
        }
        real.resize(length);
    }
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share": how a person writes the path.
std::string shown(const std::wstring& finalPath) {
    if (finalPath.rfind(L"\\\\?\\UNC\\", 0) == 0) return win32::narrow(L"\\" + finalPath.substr(7));
    if (finalPath.rfind(L"\\\\?\\", 0) == 0) return win32::narrow(finalPath.substr(4));
    return win32::narrow(finalPath);
}

[[noreturn]] void refuseLink(const std::wstring& path, const std::string& what) {
    throw LinkedPathException(win32::narrow(path) + ": " + what + "; links are not followed");
}

// Refuses an entry that is marked as a link or that the file system places anywhere but at `expected`.
void requireNoLink(HANDLE entry, const std::wstring& path, const std::wstring& expected, DWORD attributes) {
    // Wine marks a Unix symbolic link to a folder on the path's attributes only, not on the opened handle.
    DWORD pathAttributes = GetFileAttributesW(path.c_str());
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (pathAttributes != INVALID_FILE_ATTRIBUTES && (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        refuseLink(path, "a symbolic link, junction or mount point");
    std::wstring real = finalPathOf(entry, path);
    if (!samePath(real, expected)) refuseLink(path, "a link to " + shown(real));
}

// Deleting through the handle deletes exactly the object that was checked, not whatever has the name later.
void removeOnClose(HANDLE entry, const std::wstring& path) {
    FILE_DISPOSITION_INFO remove{TRUE};
    if (!SetFileInformationByHandle(entry, FileDispositionInfo, &remove, sizeof remove))
        raiseFileError(path, GetLastError());
}

bool isFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(openable(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates `folder` and any missing parents (full path, no trailing separator).
void createFolders(const std::wstring& folder) {
    if (isDriveRoot(folder) || isFolder(folder)) return;
    std::size_t cut = folder.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 0 && folder[cut - 1] != L'\\') createFolders(folder.substr(0, cut));
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        DWORD error = GetLastError();
        if (!(error == ERROR_ALREADY_EXISTS && isFolder(folder))) raiseFileError(folder, error);
    }
}

}  // namespace

LinkFreeFolder::LinkFreeFolder(std::wstring root) : root_(std::move(root)) {
    createFolders(root_);
    win32::UniqueHandle entry = openEntry(openable(root_), FILE_READ_ATTRIBUTES, kShareAll);
    if (!entry) raiseFileError(root_, GetLastError());
    DWORD attributes = attributesOf(entry.get(), root_);
    rootFinal_ = finalPathOf(entry.get(), root_);
    std::size_t cut = root_.find_last_of(L'\\');
    if (!isDriveRoot(root_) && cut != std::wstring::npos) {
        // The root must be where its parent's own path says; what lies above the parent is not ours to judge.
        std::wstring parent = openable(root_.substr(0, cut));
        win32::UniqueHandle above = openEntry(parent, FILE_READ_ATTRIBUTES, kShareAll);
        if (!above) raiseFileError(parent, GetLastError());
        requireNoLink(entry.get(), root_, child(finalPathOf(above.get(), parent), root_.substr(cut + 1)), attributes);
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        refuseLink(root_, "a mount point");
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) raiseFileError(root_, ERROR_DIRECTORY);
}

std::wstring LinkFreeFolder::makeFolders(const std::vector<std::wstring>& segments) {
    std::wstring path = root_;
    std::wstring real = rootFinal_;
    for (const std::wstring& segment : segments) {
        path = child(path, segment);
        real = child(real, segment);
        if (checked_.count(path)) continue;
        // The folder above was checked, so whatever this creates stays inside the tree.
        if (!CreateDirectoryW(path.c_str(), nullptr)) {
            DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS) raiseFileError(path, error);
        }
        win32::UniqueHandle entry = openEntry(path, FILE_READ_ATTRIBUTES, kShareAll);
        if (!entry) raiseFileError(path, GetLastError());
        DWORD attributes = attributesOf(entry.get(), path);
        requireNoLink(entry.get(), path, real, attributes);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) raiseFileError(path, ERROR_ALREADY_EXISTS);
        checked_.insert(path);
    }
    return path;
}

std::wstring LinkFreeFolder::clearForNewFile(const std::vector<std::wstring>& segments) {
    std::wstring path = root_;
    std::wstring real = rootFinal_;
    for (const std::wstring& segment : segments) {
        path = child(path, segment);
        real = child(real, segment);
    }
    win32::UniqueHandle entry = openEntry(path, DELETE | FILE_READ_ATTRIBUTES, 0);
    if (!entry) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return path;
        raiseFileError(path, error);
    }
    DWORD attributes = attributesOf(entry.get(), path);
    bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !folder) {
        // Opened as the link itself: removing it leaves the target alone.
        removeOnClose(entry.get(), path);
        return path;
    }
    requireNoLink(entry.get(), path, real, attributes);
    if (folder) throw zu::IOException(win32::narrow(path) + ": a folder stands where the file goes");
    // Windows refuses to delete a read-only file by itself; checking here keeps the rule where the file
    // system does not enforce the attribute (Wine run by root).
    if (attributes & FILE_ATTRIBUTE_READONLY) raiseFileError(path, ERROR_ACCESS_DENIED);
    removeOnClose(entry.get(), path);
    return path;
}

}  // namespace zu::io::compress
