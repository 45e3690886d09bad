#pragma once
// One copy of the program at a time in a user's session. A second copy finds the first through a
// named mutex, brings the first one's window to the front and ends without touching anything: two
// copies would download into, unpack into and run from the same folders at once. Who holds the name is
// checked (instanceholder.h): another program that took it is named so.
#include <windows.h>

#include "win32/handle.h"

namespace installer {

// Shown when the instance mutex is taken but no copy's window can be found.
inline constexpr char kNoWindowMessage[] =
    "Another copy of the installer seems to be running, but it shows no window. Close it (or restart "
    "Windows), then start the installer again.";
// Shown when the instance name is held by a program other than this one.
inline constexpr char kHeldByAnotherMessage[] =
    "The installer cannot start: the name it uses to find its other copies is held by another program. Close "
    "that program (or restart Windows), then start the installer again.";

class SingleInstance {
public:
    // Takes the session's instance mutex; `first()` tells whether this process is the only copy.
    SingleInstance();
    bool first() const noexcept { return first_; }

    // Whether the name is held as this program holds it, a mutex (not: an object of another kind).
    bool nameIsOurs() const noexcept { return static_cast<bool>(mutex_); }

    // Shows a copy's window in front.
    static void bringToFront(HWND window);

private:
    win32::UniqueHandle mutex_;
    bool first_ = true;
};

}  // namespace installer
