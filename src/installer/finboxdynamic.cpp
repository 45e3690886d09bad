#include "installer/finboxdynamic.h"

#include <optional>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/handle.h"
#include "win32/privatefolder.h"
#include "win32/wide.h"
#include "zu/io/compress/packedimage.h"

namespace finboxdynamic {
namespace {

// CREATE_NEW fails if the file already exists, so nothing already there is overwritten. The
// writing handle closes on return, before the constructor reopens the file for reading.
void writeImage(const std::wstring& path, std::string_view image) {
    win32::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<zu::IOException>("Unable to create the Flash library file");
    if (!win32::writeAll(file.get(), image))
        win32::throwLastError<zu::IOException>("Unable to write the Flash library file");
}

// T is the function pointer type of the slot, so the caller's field decides the signature; nothing
// checks it against the library.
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
    // Resource memory belongs to the loaded program and is not freed here; the returned string
    // holds its own unpacked copy.
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) throw zu::Exception("The Flash library is missing from the program");
    std::optional<std::string> image = zu::io::compress::unpackImage(
        std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, resource)));
    if (!image) throw zu::Exception("The Flash library in the program is damaged");
    return std::move(*image);
}

Library::Library(std::string_view image) {
    zu::logger::info("FINBOX static this");
    try {
        // A new folder of this run under a parent users cannot change (not the user's %TEMP%, whose owner
        // could rename the folder away and put another library in its place before the load).
        folder_.emplace(win32::PrivateFolder::create());
        path_ = win32::widen(folder_->path()) + L"\\flashhost.dll";
        writeImage(path_, image);
        // Held while the module is loaded. Read sharing lets the loader open the file too, but
        // refuses others write or delete access.
        file_.reset(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) win32::throwLastError<zu::Exception>("Unable to open the Flash library file");
        // The full path is given, so this library is not looked for along the DLL search path.
        module_.reset(LoadLibraryW(path_.c_str()));
        if (!module_) win32::throwLastError<zu::Exception>("Unable to load the Flash library");
        HMODULE m = module_.get();
        EntryPoints& e = entries_;
        // One missing function fails the whole constructor, so a finished Library has every
        // pointer set until it is unloaded.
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
        // A constructor that throws gets no destructor call, so unload() would not run. The module
        // goes before the folder because Windows does not delete the file of a loaded library.
        module_.reset();
        entries_ = {};
        file_.reset();
        folder_.reset();
        path_.clear();
        throw;
    }
}

void Library::unload() noexcept {
    if (!module_ && path_.empty()) return;
    zu::logger::info("Static FINBOX destructor");
    entries_ = {};
    module_.reset();
    file_.reset();
    std::string path = win32::narrow(path_);
    zu::logger::info("Deleting finbox dll: " + path);
    if (DeleteFileW(path_.c_str()))
        zu::logger::info("Successfully deleted finbox dll");
    else
        win32::logLastError(zu::logger::INFO, "Error deleting finbox dll");
    folder_.reset();
    path_.clear();
    zu::logger::info("Static FINBOX destructor Complete");
}

// After unload() this throws instead of handing out null pointers.
const EntryPoints& Library::entryPoints() const {
    if (!isLoaded()) throw zu::Exception("The Flash library is not loaded");
    return entries_;
}

bool Library::isFlashVersionAtLeast(int major, int minor) const {
    const EntryPoints& e = entryPoints();
    if (!e.FPCIsFlashInstalled()) return false;
    DWORD version = e.GetInstalledFlashVersion();
    // The major number is the top byte and the minor the next one: 0x0B020000 gives 11 and 2. The
    // lower 16 bits are ignored.
    int installedMajor = static_cast<int>((version >> 24) & 0xFF);
    int installedMinor = static_cast<int>((version >> 16) & 0xFF);
    zu::logger::info("Flash Version: {}.{}", installedMajor, installedMinor);
    return installedMajor >= major && installedMinor >= minor;
}

}  // namespace finboxdynamic
