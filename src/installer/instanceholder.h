#pragma once
// Who holds the session's instance name when a second copy starts. Only a copy of this very program (the
// same image file) is brought to the front or reported as a copy; any other holder is named as what it is:
// another program, which would otherwise keep the installer from ever starting without a word.
#include <windows.h>

#include <string>

namespace installer {

struct InstanceHolder {
    enum Kind {
        CopyWithWindow,     // `window` is a copy of this program's
        CopyWithoutWindow,  // a copy of this program runs but shows no window (hung, or still starting)
        AnotherProgram,     // `image` holds it, or an object of another kind has the name
    };
    Kind kind = AnotherProgram;
    HWND window = nullptr;
    std::string image;  // the holder's program file when known
};

// `nameIsOurs`: the name is a mutex, as this program makes it (false: an object of another kind has it).
// Waits up to `waitMs` for a copy's window (one that has just started may not show it yet).
InstanceHolder findInstanceHolder(bool nameIsOurs, unsigned waitMs = 2000);

// The full path of the program file of process `processId`; empty when it cannot be read.
std::string processImage(DWORD processId);

}  // namespace installer
