#include "zu/install/childprocess.h"

#include <atomic>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/process/commandline.h"
#include "zu/process/launcher.h"

namespace zu::install {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;

struct PipePair {
    win32::UniqueHandle ours;   // overlapped, read by us
    win32::UniqueHandle child;  // synchronous, written by the child
};

// An anonymous pipe cannot be read with overlapped I/O, which `PipeReader::stop` relies on; a named
// pipe with a unique name and one instance serves instead.
PipePair outputPipe() {
    static std::atomic<unsigned long> counter{0};
    // Numbers as narrow text, widened: the wide printf family std::to_wstring needs is not otherwise linked.
    std::wstring name = win32::widen("\\\\.\\pipe\\velvin-child-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(counter.fetch_add(1)) + "-" + std::to_string(GetTickCount64()));
    PipePair pair;
    pair.ours.reset(
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kPipeBuffer, kPipeBuffer, 0, nullptr));
    if (!pair.ours) win32::throwLastError("CreateNamedPipe");
    pair.child.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pair.child) win32::throwLastError("Open pipe");
    return pair;
}

}  // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    if (arguments.empty()) throw IllegalArgumentException("No program to start");
    const std::string& program = arguments.front();
    try {
        std::string commandLine =
            process::buildCommandLine(program, std::vector<std::string>(arguments.begin() + 1, arguments.end()));

        PipePair out = outputPipe();
        PipePair err = outputPipe();
        win32::UniqueHandle stdinRead, stdinWrite;
        if (!CreatePipe(stdinRead.put(), stdinWrite.put(), nullptr, 0)) win32::throwLastError("CreatePipe");
        stdinWrite.reset();  // never written: the child reads the end of input at once

        process::LaunchOptions options;
        options.stdInput = stdinRead.get();
        options.stdOutput = out.child.get();
        options.stdError = err.child.get();
        options.workingDirectory = workingDirectory;
        // The program file itself, never a search of the folders Windows would try for a bare name.
        process::Launched launched = process::launch(program, commandLine, options);
        // Our copies of the child's ends go at once, so the streams end when the child ends.
        stdinRead.reset();
        out.child.reset();
        err.child.reset();

        ChildProcess child;
        child.process = std::move(launched.process);
        child.processId = launched.processId;
        child.output = std::make_shared<PipeReader>(std::move(out.ours));
        child.errors = std::make_shared<PipeReader>(std::move(err.ours));
        return child;
    } catch (const Exception&) {
        throw ZUProcessException(std::current_exception(), "Unable to start the program " + program);
    }
}

unsigned long ChildProcess::wait() const {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

}  // namespace zu::install
