#pragma once
// Starts a program as a child process without a window, its standard streams on pipes of its own.
// Nothing is ever written to its standard input (the child sees the end of input at once); its
// output and error streams are read through PipeReader, each from a thread of the caller's choice,
// so a child that writes much to both can never block on a full pipe while we wait on the other.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "win32/handle.h"
#include "zu/install/pipereader.h"

namespace zu::install {

struct ChildProcess {
    win32::UniqueHandle process;
    unsigned long processId = 0;
    std::shared_ptr<PipeReader> output;
    std::shared_ptr<PipeReader> errors;
    std::shared_ptr<void> runFolder;  // the child's own, for its TEMP (process::Launched::runFolder)

    // `arguments[0]` is the program (the file itself is started, nothing is searched for). Only the
    // child's three pipe ends are inherited. Working folder `workingDirectory` (empty: ours),
    // CREATE_NO_WINDOW. Raises ZUProcessException when the program cannot start.
    static ChildProcess start(const std::vector<std::string>& arguments, const std::string& workingDirectory = {});

    // Waits for the child to end and answers its exit code (tests and tools; the installers don't).
    unsigned long wait() const;
};

}  // namespace zu::install
