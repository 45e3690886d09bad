#pragma once
// One copy of the program at a time in a user's session. A second copy finds the first through a
// named mutex, brings the first one's window to the front and ends without touching anything: two
// copies would download into, unpack into and run from the same folders at once.
#include "win32/handle.h"

namespace installer {

// Shown when the instance mutex is taken but no copy's window can be found.
inline constexpr char kNoWindowMessage[] =
    "Another copy of the installer seems to be running, but it shows no window. Close it (or restart "
    "Windows), then start the installer again.";

class SingleInstance {
public:
    // Takes the session's instance mutex; `first()` tells whether this process is the only copy.
    SingleInstance();
    bool first() const noexcept { return first_; }

    // Shows the first copy's window (the movie window, else the status window) in front; false when
    // it has none yet.
    static bool activateFirst();

private:
    win32::UniqueHandle mutex_;
    bool first_ = true;
};

}  // namespace installer
