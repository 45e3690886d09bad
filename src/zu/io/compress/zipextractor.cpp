#include "zu/io/compress/zipextractor.h"

#include <windows.h>

#include <vector>

#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/io/compress/membername.h"
#include "zu/io/compress/zipreader.h"

namespace zu::io::compress {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void raiseFileError(const std::wstring& path, DWORD error) {
    throw zu::IOException(win32::narrow(path) + ": " + win32::errorText(error));
}

std::wstring fullPathOf(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) raiseFileError(path, GetLastError());
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) raiseFileError(path, GetLastError());
    full.resize(length);
    return full;
}

bool isFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates `folder` and any missing parents (full path, no trailing separator).
void createFolders(const std::wstring& folder) {
    if (isFolder(folder)) return;
    std::size_t cut = folder.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 0 && folder[cut - 1] != L':' && folder[cut - 1] != L'\\')
        createFolders(folder.substr(0, cut));
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        DWORD error = GetLastError();
        if (!(error == ERROR_ALREADY_EXISTS && isFolder(folder))) raiseFileError(folder, error);
    }
}

bool startsWithFolder(const std::wstring& path, const std::wstring& folder) {
    if (path.size() <= folder.size() + 1 || path[folder.size()] != L'\\') return false;
    return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

void writeMember(ZipReader& reader, std::size_t index, const std::wstring& target) {
    ZipEntryReader data = reader.open(index);
    // A read-only file is not replaced. Windows refuses CREATE_ALWAYS on it by itself; checking here
    // keeps the rule where the file system does not enforce the attribute (Wine run by root).
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        raiseFileError(target, ERROR_ACCESS_DENIED);
    win32::UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) raiseFileError(target, GetLastError());
    std::vector<unsigned char> buffer(kChunk);
    while (std::size_t n = data.read(buffer)) {
        DWORD written = 0;
        if (!WriteFile(file.get(), buffer.data(), static_cast<DWORD>(n), &written, nullptr) || written != n)
            raiseFileError(target, GetLastError());
    }
}

void extractMember(ZipReader& reader, std::size_t index, const std::wstring& destination) {
    const ZipEntry& entry = reader.entries()[index];
    MemberPath member = checkMemberName(entry.name);
    // The name check leaves nothing that could climb out; the resolved path is compared anyway so that
    // the rule holds by construction, whatever Windows makes of a name.
    std::wstring target = fullPathOf(destination + L"\\" + win32::widen(member.join('\\')));
    if (!startsWithFolder(target, destination))
        throw UnsafeMemberNameException("Unsafe member name " + entry.name + ": outside the destination");
    if (member.folder || entry.isDirectory()) {
        createFolders(target);
        return;
    }
    createFolders(target.substr(0, target.find_last_of(L'\\')));
    writeMember(reader, index, target);
}

}  // namespace

void ZipExtractor::extract(const std::string& destination, bool rethrow) {
    ZipReader reader = ZipReader::openFile(path_);
    std::wstring base = fullPathOf(win32::widen(destination));
    while (base.size() > 3 && base.back() == L'\\') base.pop_back();
    if (base.size() == 3 && base.back() == L'\\') base.pop_back();  // a drive root: "C:"
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
        try {
            extractMember(reader, i, base);
        } catch (...) {
            if (rethrow) throw;
        }
    }
}

}  // namespace zu::io::compress
