#pragma once
// The Flash control library, carried in the program's resources: written out at start-up, loaded,
// its entry points resolved by name; unloaded and deleted at exit.
//
// The image goes into a new run folder (win32::PrivateFolder: protected, under a parent standard users
// cannot change) and stays open without write sharing until it is unloaded, so that no unelevated
// process can swap the file an elevated program loads (a file in the user's %TEMP% would let it).
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "abi/finboxapi.h"
#include "win32/handle.h"
#include "win32/privatefolder.h"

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

// The image carried packed in this executable's resources, unpacked. Raises zu::Exception when it is
// missing or damaged.
std::string embeddedImage();

// The loaded library: written out and loaded when made, unloaded and deleted when it goes. The program
// object owns the one it uses and hands it to whoever calls the library.
class Library {
public:
    // Writes `image` out and loads it. Raises zu::Exception when it cannot be written, loaded, or lacks
    // an entry point. Logs "FINBOX static this".
    explicit Library(std::string_view image);
    ~Library() { unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Unloads and deletes the file, with its log lines; harmless when nothing is loaded.
    void unload() noexcept;

    bool isLoaded() const noexcept { return static_cast<bool>(module_); }
    const EntryPoints& entryPoints() const;
    // Where the library was written (empty once unloaded).
    const std::wstring& path() const noexcept { return path_; }

    // False when no control is installed; otherwise logs "Flash Version: M.m" and compares major and
    // minor each on its own, as the bootstrap has always done.
    bool isFlashVersionAtLeast(int major, int minor) const;

private:
    // Members go in reverse order: the module first, then the lock on its file, then the folder with
    // what is left in it.
    std::optional<win32::PrivateFolder> folder_;
    std::wstring path_;
    win32::UniqueHandle file_;  // read sharing only: the loaded file cannot be changed or swapped
    win32::UniqueModule module_;
    EntryPoints entries_;
};

}  // namespace finboxdynamic
