#include "installer/finboxdynamic.h"

#include <aclapi.h>
#include <sddl.h>

#include <optional>
#include <random>

#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/exception.h"
#include "zu/io/compress/packedimage.h"
#include "zu/logger.h"

namespace finboxdynamic {
namespace {

// The library's state for the life of the process (one library per process).
struct Library {
    win32::UniqueModule module;
    std::wstring folder;
    std::wstring path;
    EntryPoints entries;
};

Library& library() {
    static Library instance;
    return instance;
}

// Protected list (no inherited entries): full control for SYSTEM, Administrators and the owner. An
// elevated program's objects are owned by the Administrators group, so nothing unelevated may write.
constexpr wchar_t kFolderSecurity[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)";

std::wstring randomName() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 35);
    std::wstring name = L"vdi-";
    for (int i = 0; i < 10; ++i) name.push_back(static_cast<wchar_t>(kChars[pick(device)]));
    return name;
}

std::wstring createPrivateFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) throw zu::IOException("Unable to find the temporary folder");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderSecurity, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        win32::throwLastError<zu::IOException>("Unable to build the library folder's access list");
    win32::UniqueLocal descriptorOwner(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::wstring folder = std::wstring(temp) + randomName();
        // A folder that already exists is someone else's: only a folder we created ourselves is used.
        if (CreateDirectoryW(folder.c_str(), &attributes)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            win32::throwLastError<zu::IOException>("Unable to create a folder for the Flash library");
    }
    throw zu::IOException("Unable to create a folder for the Flash library");
}

void writeImage(const std::wstring& path, std::string_view image) {
    win32::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<zu::IOException>("Unable to create the Flash library file");
    if (!win32::writeAll(file.get(), image))
        win32::throwLastError<zu::IOException>("Unable to write the Flash library file");
}

template <typename T>
void resolve(HMODULE module, const char* name, T& slot) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!slot) throw zu::Exception(std::string("The Flash library lacks the entry point ") + name);
}

}  // namespace

std::string embeddedImage() {
    HRSRC resource = FindResourceW(nullptr, kLibraryResource, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!resource) throw zu::Exception("The Flash library is missing from the program");
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) throw zu::Exception("The Flash library is missing from the program");
    std::optional<std::string> image = zu::io::compress::unpackImage(
        std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, resource)));
    if (!image) throw zu::Exception("The Flash library in the program is damaged");
    return std::move(*image);
}

void load(std::string_view image) {
    zu::logger::info("FINBOX static this");
    Library& lib = library();
    if (lib.module) return;
    try {
        lib.folder = createPrivateFolder();
        lib.path = lib.folder + L"\\flashhost.dll";
        writeImage(lib.path, image);
        lib.module.reset(LoadLibraryW(lib.path.c_str()));
        if (!lib.module) win32::throwLastError<zu::Exception>("Unable to load the Flash library");
        HMODULE m = lib.module.get();
        EntryPoints& e = lib.entries;
        resolve(m, "FPCIsFlashInstalled", e.FPCIsFlashInstalled);
        resolve(m, "GetInstalledFlashVersion", e.GetInstalledFlashVersion);
        resolve(m, "FPC_LoadRegisteredOCX", e.FPC_LoadRegisteredOCX);
        resolve(m, "FPC_CreateWindowA", e.FPC_CreateWindowA);
        resolve(m, "FPCSetEventListener", e.FPCSetEventListener);
        resolve(m, "FPC_LoadMovieA", e.FPC_LoadMovieA);
        resolve(m, "FPC_PutAllowScriptAccessA", e.FPC_PutAllowScriptAccessA);
        resolve(m, "FPCSetReturnValueA", e.FPCSetReturnValueA);
        resolve(m, "FPCCallFunctionA", e.FPCCallFunctionA);
    } catch (...) {
        lib.module.reset();
        lib.entries = {};
        if (!lib.path.empty()) DeleteFileW(lib.path.c_str());
        if (!lib.folder.empty()) RemoveDirectoryW(lib.folder.c_str());
        lib.path.clear();
        lib.folder.clear();
        throw;
    }
}

void unload() noexcept {
    Library& lib = library();
    if (!lib.module && lib.path.empty()) return;
    zu::logger::info("Static FINBOX destructor");
    lib.entries = {};
    lib.module.reset();
    std::string path = win32::narrow(lib.path);
    zu::logger::info("Deleting finbox dll: " + path);
    if (DeleteFileW(lib.path.c_str()))
        zu::logger::info("Successfully deleted finbox dll");
    else
        zu::logger::info("Error deleting finbox dll: " + win32::errorText(GetLastError()));
    RemoveDirectoryW(lib.folder.c_str());
    lib.path.clear();
    lib.folder.clear();
    zu::logger::info("Static FINBOX destructor Complete");
}

bool isLoaded() noexcept { return static_cast<bool>(library().module); }

const EntryPoints& entryPoints() {
    if (!isLoaded()) throw zu::Exception("The Flash library is not loaded");
    return library().entries;
}

const std::wstring& libraryPath() { return library().path; }

bool isFlashVersionAtLeast(int major, int minor) {
    const EntryPoints& e = entryPoints();
    if (!e.FPCIsFlashInstalled()) return false;
    DWORD version = e.GetInstalledFlashVersion();
    int installedMajor = static_cast<int>((version >> 24) & 0xFF);
    int installedMinor = static_cast<int>((version >> 16) & 0xFF);
    zu::logger::info("Flash Version: {}.{}", installedMajor, installedMinor);
    return installedMajor >= major && installedMinor >= minor;
}

}  // namespace finboxdynamic
