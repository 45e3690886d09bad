#pragma once
// The Flash control library, carried in the program's resources: written out at start-up, loaded,
// its entry points resolved by name; unloaded and deleted at exit.
//
// The image goes into a new run folder (win32::PrivateFolder: protected, under a parent standard users
// cannot change) and stays open without write sharing until it is unloaded, so that no unelevated
// process can swap the file an elevated program loads (a file in the user's %TEMP% would let it).
#include <windows.h>

#include <string>
#include <string_view>

#include "abi/finboxapi.h"

namespace finboxdynamic {

// Name of the RCDATA resource that holds the library's packed image.
inline constexpr wchar_t kLibraryResource[] = L"FLASHHOST";

struct EntryPoints {
    finbox::PFPCIsFlashInstalled FPCIsFlashInstalled = nullptr;
    finbox::PGetInstalledFlashVersion GetInstalledFlashVersion = nullptr;
    finbox::PFPC_LoadRegisteredOCX FPC_LoadRegisteredOCX = nullptr;
    finbox::PFPC_CreateWindowA FPC_CreateWindowA = nullptr;
    finbox::PFPCSetEventListener FPCSetEventListener = nullptr;
    finbox::PFPC_LoadMovieA FPC_LoadMovieA = nullptr;
    finbox::PFPC_PutAllowScriptAccessA FPC_PutAllowScriptAccessA = nullptr;
    finbox::PFPCSetReturnValueA FPCSetReturnValueA = nullptr;
    finbox::PFPCCallFunctionA FPCCallFunctionA = nullptr;
};

// Writes `image` out and loads it. Raises zu::Exception when it cannot be written, loaded, or lacks
// an entry point. Logs "FINBOX static this".
void load(std::string_view image);
// The image carried packed in this executable's resources, unpacked. Raises zu::Exception when it is
// missing or damaged.
std::string embeddedImage();
// Unloads and deletes the file, with its log lines; harmless when nothing is loaded.
void unload() noexcept;

bool isLoaded() noexcept;
const EntryPoints& entryPoints();
// Where the library was written (empty when not loaded).
const std::wstring& libraryPath();

// False when no control is installed; otherwise logs "Flash Version: M.m" and compares major and
// minor each on its own, as the bootstrap has always done.
bool isFlashVersionAtLeast(int major, int minor);

// Scope for module start-up and shut-down.
class LibraryScope {
public:
    explicit LibraryScope(std::string_view image) { load(image); }
    ~LibraryScope() { unload(); }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
};

}  // namespace finboxdynamic
