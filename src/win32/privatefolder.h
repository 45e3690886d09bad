#pragma once
// A fresh folder of one run for what the elevated program downloads, unpacks and starts, in a parent that
// standard users cannot change (C:\ProgramData\zev\temp, made protected first). The folder is created new
// under a random name with the protected access list, so nothing anybody left beforehand can be in it,
// and it stays open without delete sharing while in use: it cannot be renamed away or replaced. It goes,
// with what it holds, when the object does.
//
//   win32::PrivateFolder folder = win32::PrivateFolder::create();   // ...\zev\temp\ZEV-k3j9x0qa
//   CreateFileW(widen(folder.path() + "\\setup.exe").c_str(), ..., CREATE_NEW, ...);
#include <windows.h>

#include <string>
#include <utility>

#include "win32/handle.h"

namespace win32 {

class PrivateFolder {
public:
    // Raises zu::IOException when the parent cannot be made protected or no new folder can be created.
    static PrivateFolder create();
    // The same under another parent (tests): the parent must exist and is not changed.
    static PrivateFolder createIn(const std::string& parent);

    PrivateFolder(PrivateFolder&& other) noexcept
        : path_(std::exchange(other.path_, std::string())), held_(std::move(other.held_)) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& path() const noexcept { return path_; }
    HANDLE handle() const noexcept { return held_.get(); }

private:
    PrivateFolder(std::string path, UniqueHandle held) : path_(std::move(path)), held_(std::move(held)) {}
    std::string path_;
    UniqueHandle held_;
};

// The protected parent of the run folders: "<common application data>\zev\temp".
std::string privateFolderParent();

}  // namespace win32
