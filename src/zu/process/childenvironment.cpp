/*
 * Builds a child's environment block from our own, with TEMP, TMP and PATH replaced.
 * childEnvironment starts with the three new entries, adds the inherited ones under other names,
 * sorts them all and joins them into one block. Names are compared ordinally without regard to
 * case, so an inherited "Path" is dropped just like "PATH".
 */
#include "zu/process/childenvironment.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace zu::process {
namespace {

struct FreeEnvironment {
    void operator()(wchar_t* block) const { FreeEnvironmentStringsW(block); }
};

std::wstring nameOf(const std::wstring& entry) {
    // A leading "=" belongs to the name (the per-drive folders "=C:=C:\...").
    const std::size_t cut = entry.find(L'=', 1);
    // Without a further "=", cut is npos and the whole entry counts as the name.
    return entry.substr(0, cut);
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool nameBefore(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = nameOf(a), right = nameOf(b);
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
}

std::wstring folder(UINT(WINAPI* read)(LPWSTR, UINT), const char* what) {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = read(buffer, MAX_PATH + 1);
    // On success the length leaves out the null, so it is at most MAX_PATH; when the buffer is too
    // small, the call returns the size needed, which is larger.
    if (length == 0 || length > MAX_PATH) win32::throwLastError("Cannot read the " + std::string(what) + " folder");
    return std::wstring(buffer, length);
}

}  // namespace

std::string systemPath() {
    const std::wstring system = folder(GetSystemDirectoryW, "system");
    const std::wstring windows = folder(GetWindowsDirectoryW, "Windows");
    return win32::narrow(system + L";" + windows + L";" + system + L"\\Wbem");
}

std::wstring childEnvironment(const std::string& tempFolder) {
    std::unique_ptr<wchar_t, FreeEnvironment> inherited(GetEnvironmentStringsW());
    if (!inherited) win32::throwLastError("GetEnvironmentStrings");
    const std::wstring temp = win32::widen(tempFolder);
    std::vector<std::wstring> entries{L"TEMP=" + temp, L"TMP=" + temp, L"PATH=" + win32::widen(systemPath())};
    // Entries lie back to back, so their length plus one for the null leads to the next; an empty
    // entry marks the end.
    for (const wchar_t* entry = inherited.get(); *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring text(entry);
        const std::wstring name = nameOf(text);
        if (sameName(name, L"TEMP") || sameName(name, L"TMP") || sameName(name, L"PATH")) continue;
        entries.push_back(text);
    }
    std::stable_sort(entries.begin(), entries.end(), nameBefore);
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    // Follows the last entry's own null; the pair is what ends the block.
    block.push_back(L'\0');
    return block;
}

}  // namespace zu::process
