#pragma once
// Registers the stand-in Flash control (tests/fixtures/standincontrol) the way its installer does: the
// DLL's own COM registration, and the version record the program reads. Needs the definition
// VELVIN_STANDIN_CONTROL (CMake: velvin_uses_standin_control).
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

namespace velvintest {

// Where the control's installer records the installed version, in the 32-bit registry view.
inline constexpr wchar_t kFlashVersionKey[] = L"SOFTWARE\\Macromedia\\FlashPlayerActiveX";
inline constexpr wchar_t kStandInVersion[] = L"10.1.53.64";

// The DLL's Windows path (the build's Unix path on Wine's Z: drive).
inline std::wstring standInControlPath() {
    std::string path = VELVIN_STANDIN_CONTROL;
    std::wstring wide(path.begin(), path.end());
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

// Calls one of the DLL's registration entry points.
inline HRESULT callStandInControl(const char* entry) {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> module(
        LoadLibraryW(standInControlPath().c_str()), &FreeLibrary);
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    auto function = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module.get(), entry)));
    return function ? function() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

inline bool registerStandInControl(const wchar_t* version = kStandInVersion) {
    if (FAILED(callStandInControl("DllRegisterServer"))) return false;
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFlashVersionKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS)
        return false;
    std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)> key(raw, &RegCloseKey);
    return RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                          static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

inline bool unregisterStandInControl() {
    HRESULT hr = callStandInControl("DllUnregisterServer");
    LONG rc = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kFlashVersionKey, KEY_WOW64_32KEY, 0);
    return SUCCEEDED(hr) && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
}

}  // namespace velvintest
