#pragma once
// Links inside a test's folder, made the way the platform allows. Wine 8 answers CreateSymbolicLinkW with
// success but makes nothing, and refuses junctions (FSCTL_SET_REPARSE_POINT: ERROR_NOT_SUPPORTED): the
// symbolic links a program under Wine meets are Unix ones, so there they are made from the Linux side by
// running ln (Wine starts Unix programs). Hard links are made with CreateHardLinkW everywhere.
#include <windows.h>

#include <filesystem>
#include <string>

#include "win32/handle.h"
#include "win32/wide.h"

namespace test {

inline bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The Unix path of a Windows path; Wine only.
inline std::string unixPath(const std::filesystem::path& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* name = toUnix(path.c_str());
    if (!name) return {};
    std::string out(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Whether `path` is listed in its folder, also a link whose target is missing (which a look-up by its exact
// name does not find under Wine).
inline bool listed(const std::filesystem::path& path) {
    WIN32_FIND_DATAW data;
    win32::UniqueFind find(FindFirstFileW((path.parent_path() / L"*").c_str(), &data));
    if (!find) return false;
    do {
        if (path.filename() == data.cFileName) return true;
    } while (FindNextFileW(find.get(), &data));
    return false;
}

// The number of names the file has.
inline DWORD linkCount(const std::filesystem::path& path) {
    win32::UniqueHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return 0;
    return info.nNumberOfLinks;
}

// Starts a Unix program under Wine and waits until `done` holds (at most ten seconds): Wine neither signals
// the end of a Unix program reliably nor passes its exit code on, so the effect is the answer.
template <typename Done>
bool runUnix(std::wstring command, Done done) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return false;
    win32::UniqueHandle process(started.hProcess), thread(started.hThread);
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        Sleep(10);
    }
    return done();
}

inline std::wstring shellQuoted(const std::string& unixPath) { return L"\"" + win32::widen(unixPath) + L"\""; }

// A symbolic link at `link` to the absolute, existing `target`; true when the link is there. (Wine does not
// list a link whose target is missing: make the link, then remove its target.)
inline bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
    if (!underWine()) {
        DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && listed(link);
    }
    std::string from = unixPath(target), at = unixPath(link);
    if (from.empty() || at.empty()) return false;
    return runUnix(L"/bin/ln -s " + shellQuoted(from) + L" " + shellQuoted(at), [&] { return listed(link); });
}

// Removes a folder tree without following any link in it. Under Wine, deleting a Unix link to a folder
// through the Windows API deletes the folder it points to, so the tree is removed from the Linux side.
inline void removeTreeNoFollow(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (!underWine()) {
        std::filesystem::remove_all(folder, ignored);
        return;
    }
    // rm is not waited for by its end but by its effect: with nothing to remove it must not start at all, or
    // it could remove a folder made after this returns.
    if (!listed(folder)) return;
    std::string unix = unixPath(folder);
    if (!unix.empty()) runUnix(L"/bin/rm -rf " + shellQuoted(unix), [&] { return !listed(folder); });
}

}  // namespace test
