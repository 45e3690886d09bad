#include "zu/install/childprocess.h"

#include <atomic>
#include <mutex>

#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/exception.h"
#include "zu/install/commandline.h"

namespace zu::install {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;

[[noreturn]] void throwLastError(const std::string& what) {
    throw Win32Exception(what + ": " + win32::errorText(GetLastError()));
}

struct PipePair {
    win32::UniqueHandle ours;    // overlapped, read by us
    win32::UniqueHandle child;   // synchronous, written by the child
};

// An anonymous pipe cannot be read with overlapped I/O, which `PipeReader::stop` relies on; a named
// pipe with a unique name and one instance serves instead.
PipePair outputPipe() {
    static std::atomic<unsigned long> counter{0};
    std::wstring name = L"\\\\.\\pipe\\velvin-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
    PipePair pair;
    pair.ours.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                                       FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kPipeBuffer,
                                     kPipeBuffer, 0, nullptr));
    if (!pair.ours) throwLastError("CreateNamedPipe");
    pair.child.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pair.child) throwLastError("Open pipe");
    return pair;
}

// Children started here inherit only their own pipe ends (the handle list). The lock also keeps
// two children started at once from seeing each other's ends where the handle list is ignored.
std::mutex& spawnLock() {
    static std::mutex m;
    return m;
}

struct AttributeList {
    std::vector<char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data()); }
    ~AttributeList() {
        if (!storage.empty()) DeleteProcThreadAttributeList(get());
    }
};

}  // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw IllegalArgumentException("No program to start");
    const std::string& program = arguments.front();
    try {
        std::wstring commandLine = win32::widen(buildCommandLine(arguments));

        PipePair out = outputPipe();
        PipePair err = outputPipe();
        win32::UniqueHandle stdinRead, stdinWrite;
        if (!CreatePipe(stdinRead.put(), stdinWrite.put(), nullptr, 0)) throwLastError("CreatePipe");
        stdinWrite.reset();  // never written: the child reads the end of input at once

        HANDLE inherited[] = {stdinRead.get(), out.child.get(), err.child.get()};

        AttributeList attributes;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.storage.resize(size);
        if (!InitializeProcThreadAttributeList(attributes.get(), 1, 0, &size)) {
            attributes.storage.clear();
            throwLastError("InitializeProcThreadAttributeList");
        }
        if (!UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                       sizeof(inherited), nullptr, nullptr))
            throwLastError("UpdateProcThreadAttribute");

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof(startup);
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = stdinRead.get();
        startup.StartupInfo.hStdOutput = out.child.get();
        startup.StartupInfo.hStdError = err.child.get();
        startup.lpAttributeList = attributes.get();

        PROCESS_INFORMATION info{};
        {
            std::lock_guard lock(spawnLock());
            for (HANDLE h : inherited) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            BOOL ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                     &startup.StartupInfo, &info);
            DWORD error = GetLastError();
            // Our copies of the child's ends go at once, so the streams end when the child ends.
            stdinRead.reset();
            out.child.reset();
            err.child.reset();
            if (!ok) {
                SetLastError(error);
                throwLastError("CreateProcess");
            }
        }
        win32::UniqueHandle thread(info.hThread);

        ChildProcess child;
        child.process.reset(info.hProcess);
        child.processId = info.dwProcessId;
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
