#include "installer/finboxdynamic.h"

#include <optional>

#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/handle.h"
#include "win32/privatefolder.h"
#include "win32/wide.h"
#include "zu/exception.h"
#include "zu/io/compress/packedimage.h"
#include "zu/logger.h"

namespace finboxdynamic {
namespace {

// The library's state for the life of the process (one library per process). Members go in reverse
// order: the module first, then the lock on its file, then the folder with what is left in it.
struct Library {
    std::optional<win32::PrivateFolder> folder;
    std::wstring path;
    win32::UniqueHandle file;  // read sharing only: the loaded file cannot be changed or swapped
    win32::UniqueModule module;
    EntryPoints entries;
};

Library& library() {
    static Library instance;
    return instance;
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
        // A new folder of this run under a parent users cannot change (not the user's %TEMP%, whose owner
        // could rename the folder away and put another library in its place before the load).
        lib.folder.emplace(win32::PrivateFolder::create());
        lib.path = win32::widen(lib.folder->path()) + L"\\flashhost.dll";
        writeImage(lib.path, image);
        lib.file.reset(CreateFileW(lib.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!lib.file) win32::throwLastError<zu::Exception>("Unable to open the Flash library file");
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
        lib.file.reset();
        lib.folder.reset();
        lib.path.clear();
        throw;
    }
}

void unload() noexcept {
    Library& lib = library();
    if (!lib.module && lib.path.empty()) return;
    zu::logger::info("Static FINBOX destructor");
    lib.entries = {};
    lib.module.reset();
    lib.file.reset();
    std::string path = win32::narrow(lib.path);
    zu::logger::info("Deleting finbox dll: " + path);
    if (DeleteFileW(lib.path.c_str()))
        zu::logger::info("Successfully deleted finbox dll");
    else
        zu::logger::info("Error deleting finbox dll: " + win32::errorText(GetLastError()));
    lib.folder.reset();
    lib.path.clear();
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
