#pragma once
// Stages what another user of the machine would leave, for tests under Wine: Wine reads the owner and the
// access list of a file from its Unix owner and mode, so a file given to another Unix user ("nobody") reads
// as one of a foreign owner, and mode 000 as an empty access list. Runs the Unix chown and chmod on the
// file's Unix path (Wine starts a Unix program handed to CreateProcess).
//
//   test::unixChange({"chown", "nobody"}, folder);   // owner: another user
//   test::unixChange({"chmod", "000"}, folder);      // nobody may do anything
#include <windows.h>

#include <string>
#include <vector>

#include "win32/handle.h"
#include "win32/wide.h"

namespace test {

// The Unix path of a Windows path (Wine's kernel32 export), empty when not under Wine.
inline std::string unixPathOf(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(win32::widen(windowsPath).c_str());
    if (!unix) return {};
    std::string out(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Runs the Unix `command` with the Unix paths of `windowsPaths` after it; answers whether it ended well.
// Wine starts a Unix program without a process to wait for, so the command leaves a mark when it has
// succeeded, and that is waited for.
inline bool unixChange(const std::vector<std::string>& command, const std::vector<std::string>& windowsPaths) {
    static int count = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string mark = win32::narrow(temp) + "velvin-unix-done-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++count);
    DeleteFileW(win32::widen(mark).c_str());
    std::string script;
    for (const auto& word : command)
        script += "'" + word + "' ";
    for (const auto& path : windowsPaths) {
        const std::string unix = unixPathOf(path);
        if (unix.empty()) return false;
        script += "'" + unix + "' ";
    }
    script += "&& touch '" + unixPathOf(mark) + "'";
    std::wstring text = win32::widen("sh -c \"" + script + "\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(L"Z:\\bin\\sh", text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    win32::UniqueHandle process(info.hProcess), thread(info.hThread);
    for (int i = 0; i < 300; ++i) {
        if (DeleteFileW(win32::widen(mark).c_str())) return true;
        Sleep(20);
    }
    return false;
}

inline bool unixChange(const std::vector<std::string>& command, const std::string& windowsPath) {
    return unixChange(command, std::vector<std::string>{windowsPath});
}

}  // namespace test
