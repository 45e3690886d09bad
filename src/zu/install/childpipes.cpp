#include "zu/install/childpipes.h"

#include <atomic>
#include <string>

#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/install/pipesecurity.h"

namespace zu::install {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;

}  // namespace

PipePair outputPipe() {
    // Pipe names are one namespace for the whole machine: the process id and this process-wide counter
    // keep them apart, whichever installation asks.
    static std::atomic<unsigned long> counter{0};
    // Numbers as narrow text, widened: the wide printf family std::to_wstring needs is not otherwise linked.
    std::wstring name = win32::widen("\\\\.\\pipe\\velvin-child-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(counter.fetch_add(1)) + "-" + std::to_string(GetTickCount64()));
    PipeSecurity security;
    PipePair pair;
    // The first and only instance: a pipe of that name made beforehand by anybody else fails this.
    pair.ours.reset(CreateNamedPipeW(name.c_str(),
                                     PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                     kPipeBuffer, kPipeBuffer, 0, security.attributes()));
    if (!pair.ours) win32::throwLastError("CreateNamedPipe");
    pair.child.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pair.child) win32::throwLastError("Open pipe");
    return pair;
}

PipePair inputPipe() {
    PipeSecurity security;
    PipePair pair;
    if (!CreatePipe(pair.child.put(), pair.ours.put(), security.attributes(), 0)) win32::throwLastError("CreatePipe");
    return pair;
}

}  // namespace zu::install
