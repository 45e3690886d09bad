/*
 * Finds the registered control's server file and works out its version from the registry and that
 * file, without loading the control. registeredServerFile reads the path and checks the file on
 * disk, and both other questions about the installation start from it, so a registration whose
 * file is gone counts as not installed. controlVersion prefers the installer's text record, packed
 * by packedVersion, and falls back to the file's version resource. No state is kept between calls.
 */
#include "controlclass.h"

#include "list.h"
#include "widetext.h"
#include "win32/handle.h"

namespace flashhost {
namespace {

constexpr wchar_t kServerKey[] = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32";
// Where the control's installer records the installed version ("10.1.53.64").
constexpr wchar_t kRecordKey[] = L"SOFTWARE\\Macromedia\\FlashPlayerActiveX";

// A text value of a key, environment references expanded; empty when missing or not text.
Text readText(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view) {
    Text out;
    win32::UniqueKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) return out;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return out;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || bytes > 64 * 1024) return out;
    List<wchar_t> raw;
    // One element more than the data fills, so the terminator written below lands after the last
    // stored character: 20 bytes give 11 elements, the last at index 10.
    raw.resize(bytes / sizeof(wchar_t) + 1);
    // The value may have grown since its size was asked; the call then fails and the answer is
    // empty text.
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(raw.begin()), &bytes) !=
        ERROR_SUCCESS)
        return out;
    raw[raw.size() - 1] = L'\0';  // a value stored without its terminator
    if (type == REG_SZ) return fromWide(raw.begin(), static_cast<size_t>(lstrlenW(raw.begin())));
    DWORD needed = ExpandEnvironmentStringsW(raw.begin(), nullptr, 0);
    if (needed == 0) return out;
    List<wchar_t> expanded;
    expanded.resize(needed);
    if (ExpandEnvironmentStringsW(raw.begin(), expanded.begin(), needed) == 0) return out;
    return fromWide(expanded.begin(), static_cast<size_t>(lstrlenW(expanded.begin())));
}

// The server path without the quotes some registrations put around it.
Text unquoted(const Text& path) {
    if (path.size() >= 2 && path[0] == '"' && path[path.size() - 1] == '"') return path.part(1, path.size() - 2);
    return path;
}

DWORD fileVersion(const Text& file) {
    List<wchar_t> path = toWide(file);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.begin(), &ignored);
    if (size == 0) return 0;
    List<char> data;
    data.resize(size);
    if (!GetFileVersionInfoW(path.begin(), 0, size, data.begin())) return 0;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.begin(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    return ((HIWORD(info->dwFileVersionMS) & 0xFF) << 24) | ((LOWORD(info->dwFileVersionMS) & 0xFF) << 16) |
           HIWORD(info->dwFileVersionLS);
}

}  // namespace

Text registeredServerFile() {
    Text file = unquoted(readText(HKEY_CLASSES_ROOT, kServerKey, nullptr, 0));
    if (file.empty()) return file;
    List<wchar_t> wide = toWide(file);
    DWORD attributes = GetFileAttributesW(wide.begin());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Text();
    return file;
}

bool controlInstalled() { return !registeredServerFile().empty(); }

DWORD controlVersion() {
    Text server = registeredServerFile();
    if (server.empty()) return 0;
    // The control is a 32-bit component: its installer records the version in the 32-bit view.
    DWORD recorded = packedVersion(readText(HKEY_LOCAL_MACHINE, kRecordKey, L"Version", KEY_WOW64_32KEY));
    return recorded ? recorded : fileVersion(server);
}

DWORD packedVersion(const Text& text) {
    unsigned parts[4] = {};
    int n = 0;
    const char* p = text.c_str();
    // Fewer than four numbers are accepted and the rest stay 0, so "10.1" packs to 0x0A010000.
    while (*p && n < 4) {
        if (*p < '0' || *p > '9') return 0;
        unsigned v = 0;
        while (*p >= '0' && *p <= '9')
            v = v * 10 + unsigned(*p++ - '0');
        parts[n++] = v;
        if (*p == '.' || *p == ',')
            ++p;
        else if (*p)
            return 0;
    }
    if (n == 0) return 0;
    // The fourth number is parsed but not packed. The masks keep a large number from spilling into
    // its neighbour's bits.
    return ((parts[0] & 0xFF) << 24) | ((parts[1] & 0xFF) << 16) | (parts[2] & 0xFFFF);
}

}  // namespace flashhost
