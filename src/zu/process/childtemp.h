#pragma once
// The folder a child gets as TEMP and TMP: "TEMP" inside a protected run folder, never the user's %TEMP%
// (what the child unpacks there and runs must be out of standard users' reach).
//
//   ChildTemp temp = ChildTemp::in(runFolder);        // the caller's run folder; goes with it
//   ChildTemp temp = ChildTemp::ofItsOwn();            // a new run folder of the child's
//   ... start the child with temp.path() ...;
//   launched.runFolder = temp.keepFor(processHandle);  // the folder goes with the last copy of this
#include <windows.h>

#include <memory>
#include <string>

#include "win32/privatefolder.h"

namespace zu::process {

class ChildTemp {
public:
    // "<runFolder>\TEMP", made with the protected access list unless it is there already as a real
    // folder (not a link). Raises zu::IOException.
    static ChildTemp in(const std::string& runFolder);
    // "TEMP" in a new run folder (win32::PrivateFolder).
    static ChildTemp ofItsOwn();

    const std::string& path() const noexcept { return path_; }
    // Hands a run folder of its own to the answer (nullptr without one). When the answer's last copy goes,
    // the folder goes with what the child left in it: at once if `process` has ended, else once it ends (if
    // the program ends first, the folder stays in the protected parent).
    std::shared_ptr<void> keepFor(HANDLE process);

private:
    ChildTemp(std::string path, std::unique_ptr<win32::PrivateFolder> own)
        : path_(std::move(path)), own_(std::move(own)) {}
    std::string path_;
    std::unique_ptr<win32::PrivateFolder> own_;
};

}  // namespace zu::process
