// Stand-in for the Flash Player ActiveX installer: writes the stand-in control it carries (resource
// RCDATA 1) where the real control lives, registers it through its own DllRegisterServer, records the
// version where the real control records it, and remembers the arguments it was started with.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <type_traits>

namespace {

using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)>;
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)>;

struct HandleCloser {
    void operator()(HANDLE h) const noexcept {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using UniqueFile = std::unique_ptr<void, HandleCloser>;

// %SystemRoot%\system32\Macromed\Flash\velvinstandin.ocx, its folders made.
std::wstring controlPath() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring folder = std::wstring(system) + L"\\Macromed";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\Flash";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\velvinstandin.ocx";
}

bool writeControl(const std::wstring& path) {
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
    if (!bytes || size == 0) return false;
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes, size, &written, nullptr) && written == size;
}

bool registerControl(const std::wstring& path) {
    UniqueModule module(LoadLibraryW(path.c_str()), &FreeLibrary);
    if (!module) return false;
    auto function = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "DllRegisterServer")));
    return function && SUCCEEDED(function());
}

bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring arguments;
    for (int i = 1; i < argc; ++i)
        arguments += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
    LocalFree(argv);

    std::wstring path = controlPath();
    if (!writeControl(path)) return 3;
    if (!registerControl(path)) return 4;

    HKEY raw = nullptr;
    // The control is 32-bit: its record lives in the 32-bit registry view.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Macromedia\\FlashPlayerActiveX", 0, nullptr, 0,
                        KEY_WRITE | KEY_WOW64_32KEY, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return 2;
    UniqueKey key(raw, &RegCloseKey);
    setText(key.get(), L"Version", L"10.3.183.90");
    setText(key.get(), L"InstallArguments", arguments);
    return 0;
}
