#pragma once
// The one place that starts processes. A child inherits exactly the standard handles it is given (an
// explicit handle list) and nothing else of ours, whatever other inheritable handles exist. Its TEMP and
// TMP are a folder "TEMP" in a protected run folder and its PATH the system's folders (childenvironment.h);
// every other variable of ours is passed on.
//
//   zu::process::LaunchOptions options;          // CREATE_NO_WINDOW, no handles
//   options.stdOutput = pipeEnd;                 // handed over, and only it
//   zu::process::Launched p = zu::process::launch(path, buildCommandLine(path, {"-x"}), options);
#include <windows.h>

#include <memory>
#include <string>

#include "win32/handle.h"

namespace zu::process {

struct LaunchOptions {
    DWORD creationFlags = CREATE_NO_WINDOW;
    // Set any of the three to hand the child these handles; they are the only handles it inherits.
    HANDLE stdInput = nullptr;
    HANDLE stdOutput = nullptr;
    HANDLE stdError = nullptr;
    std::string workingDirectory;  // empty: the caller's current folder
    int showWindow = -1;           // an SW_ value for the program's first window; -1: its own choice
    // The protected run folder (win32::PrivateFolder) the child's TEMP goes into; empty: a new one of its
    // own (Launched::runFolder).
    std::string runFolder;
};

struct Launched {
    win32::UniqueHandle process;
    win32::UniqueHandle thread;
    DWORD processId = 0;
    // The child's own run folder, when it got one: it goes, once the last copy of this does, when the
    // child has ended (at once, or when it ends).
    std::shared_ptr<void> runFolder;
};

// Starts `commandLine`. `application` is the file to run, never looked up along PATH; empty, Windows
// takes the program from the command line's first word. Raises zu::Win32Exception
// "Cannot start PROGRAM: <system text>" when CreateProcessW fails.
Launched launch(const std::string& application, const std::string& commandLine, const LaunchOptions& options = {});

}  // namespace zu::process
