/*
 * Path checks, folder creation, a recursive file listing and full-length writes over the wide
 * Win32 calls. UTF-8 paths are widened once on entry, and the recursive helpers work on wide
 * strings. Folder creation raises zu::IOException, while writing and listing report failure by
 * returning false.
 */
#include "win32/files.h"

#include <algorithm>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace win32 {

bool pathExists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool writeAll(HANDLE file, std::string_view bytes) {
    // Bounded pieces: one huge write can fail for lack of kernel memory where small ones succeed.
    constexpr std::size_t kPiece = 1 << 20;
    while (!bytes.empty()) {
        // The view advances by what was written, not by what was asked, so a short write resumes
        // at the right byte. 2,500,000 bytes go out as 1,048,576, 1,048,576 and 402,848. Success
        // with zero bytes written counts as failure, or the loop would never end.
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kPiece));
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void createFoldersWide(std::wstring path) {
    while (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    if (path.empty() || isFolder(path)) return;
    // CreateDirectoryW makes only the last component, so the parents come first. For "C:\a\b" on
    // an empty drive the calls go down to "C:\a", stop at the colon, then create "C:\a" and
    // "C:\a\b" on the way back.
    size_t cut = path.find_last_of(L"\\/");
    // A drive ("C:") or a share's root ends the walk up: it is there or nothing can make it.
    if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':') createFoldersWide(path.substr(0, cut));
    if (CreateDirectoryW(path.c_str(), nullptr)) return;
    // Read before isFolder, whose own call may overwrite it. A plain file of that name gives
    // ERROR_ALREADY_EXISTS too, hence the second check.
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && isFolder(path)) return;  // made by someone else meanwhile
    throwError<zu::IOException>("Cannot create " + narrow(path), error);
}

}  // namespace

void createFolders(const std::string& path) { createFoldersWide(widen(path)); }

bool listFilesBelow(const std::wstring& folder, std::vector<std::wstring>& files) {
    std::wstring prefix = folder;
    if (!prefix.empty() && !isSeparator(prefix.back())) prefix += L'\\';
    WIN32_FIND_DATAW found;
    UniqueFind find(
        FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!find) return false;
    std::vector<std::wstring> folders;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files).push_back(prefix + name);
    } while (FindNextFileW(find.get(), &found));
    // FindNextFileW returns false both at the end and on an error; only this code tells them
    // apart, so no other call may come between.
    if (GetLastError() != ERROR_NO_MORE_FILES) return false;
    for (const std::wstring& below : folders)
        if (!listFilesBelow(below, files)) return false;
    return true;
}

}  // namespace win32
