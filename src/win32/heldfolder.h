#pragma once
// A folder the elevated program starts something from, judged and then held so that the path keeps leading
// to the folder that was judged: the folder itself must be protected (win32::requireProtectedFolder's
// judgement), and every folder above it, up to the volume's root, must be a real folder (no link, junction
// or mount point that could be re-pointed) that users cannot delete, rename or empty
// (win32::judgeFolderAbove). Each folder on the way stays open without delete sharing while the object
// lives, so none of them can be renamed away and replaced meanwhile.
//
//   win32::HeldFolder shared = win32::HeldFolder::open("C:/Program Files/Common Files/Maker");
//   ... start shared.path() + "\\installer.exe", wait for it ...
#include <string>
#include <vector>

#include "win32/handle.h"

namespace win32 {

class HeldFolder {
public:
    // Raises zu::IOException "The folder <folder> <reason>; nothing in <path> is run" (logged) when
    // the folder or one above it fails, or a folder on the way cannot be opened.
    static HeldFolder open(const std::string& path);

    HeldFolder(HeldFolder&&) noexcept = default;
    HeldFolder& operator=(HeldFolder&&) noexcept = default;

    const std::string& path() const noexcept { return path_; }

private:
    HeldFolder(std::string path, std::vector<UniqueHandle> chain) : path_(std::move(path)), chain_(std::move(chain)) {}

    std::string path_;
    std::vector<UniqueHandle> chain_;  // the root first, the folder itself last
};

}  // namespace win32
