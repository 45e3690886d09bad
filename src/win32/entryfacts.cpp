#include "win32/entryfacts.h"

#include <winternl.h>

#include <vector>

#include "win32/handle.h"

namespace win32 {
namespace {

std::wstring fullPath(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    if (!size || (size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr)) >= full.size()) return {};
    full.resize(size);
    return full;
}

// "C:\" or "\\server\share\": the part of a full path that has no parent to be named in.
bool isRoot(const std::wstring& full) {
    if (full.size() <= 3 && full.size() >= 2 && full[1] == L':') return true;
    if (full.compare(0, 2, L"\\\\") != 0) return false;
    size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos) return true;
    size_t share = full.find(L'\\', server + 1);
    return share == std::wstring::npos || share + 1 >= full.size();
}

std::wstring finalPath(HANDLE object) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(object, path.data(), static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

EntryFacts entryFacts(const std::wstring& path, HANDLE entry) {
    EntryFacts facts;
    std::wstring full = fullPath(path);
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    if (full.empty()) return facts;

    DWORD attributes = 0;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag)) attributes = tag.FileAttributes;
    facts.folder = attributes & FILE_ATTRIBUTE_DIRECTORY;

    const std::wstring own = finalPath(entry);
    if (isRoot(full)) {
        facts.itself = !own.empty();
    } else {
        // The entry as its parent lists it: its own attributes and its long name.
        const size_t cut = full.find_last_of(L'\\');
        std::wstring name = full.substr(cut + 1);
        WIN32_FIND_DATAW found{};
        UniqueFind find(FindFirstFileExW(full.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
        if (find) {
            attributes |= found.dwFileAttributes;
            name = found.cFileName;
        } else {
            const DWORD pathAttributes = GetFileAttributesW(full.c_str());
            if (pathAttributes != INVALID_FILE_ATTRIBUTES) attributes |= pathAttributes;
        }
        std::wstring parent = full.substr(0, cut);
        if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
        UniqueHandle above(CreateFileW(parent.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        std::wstring expected = above ? finalPath(above.get()) : std::wstring();
        if (!expected.empty()) {
            if (expected.back() != L'\\') expected += L'\\';
            expected += name;
        }
        facts.itself = samePath(own, expected);
        facts.elsewhere = !facts.itself && !own.empty() && !expected.empty();
    }
    facts.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !facts.itself;
    return facts;
}

bool renameEntry(HANDLE entry, const std::wstring& target, bool replace) {
    std::wstring name = fullPath(target);
    if (name.empty()) return false;
    // The file system takes the object manager's form of the path: "\??\C:\x", "\??\UNC\server\share\x".
    if (name.rfind(L"\\\\?\\", 0) == 0)
        name = L"\\??\\" + name.substr(4);
    else if (name.rfind(L"\\\\", 0) == 0)
        name = L"\\??\\UNC\\" + name.substr(2);
    else
        name = L"\\??\\" + name;
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    name.copy(rename->FileName, name.size());
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtSetInformationFile(entry, &status, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
    if (NT_SUCCESS(result)) return true;
    SetLastError(RtlNtStatusToDosError(result));
    return false;
}

}  // namespace win32
