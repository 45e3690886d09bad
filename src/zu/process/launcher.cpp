#include "zu/process/launcher.h"

#include <algorithm>
#include <vector>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "base/sync.h"
#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/process/childenvironment.h"
#include "zu/process/childtemp.h"

namespace zu::process {
namespace {

// Listed handles must be inheritable while CreateProcessW runs. The lock keeps two starts at once from
// seeing each other's handles turned inheritable, also where a handle list is ignored. What it guards, the
// inherit flags of the process's one handle table, is process-wide, so the lock is too: a lock per owner
// would let starts of two owners meet.
Mutex& launchLock() {
    static Mutex m;
    return m;
}

// The image-load bits of the mitigation policy (Windows 10; the headers show them only to programs that
// require it).
constexpr DWORD64 kImageLoadNoRemote = 1ULL << 52;
constexpr DWORD64 kImageLoadNoLowLabel = 1ULL << 56;
constexpr DWORD64 kImageLoadPreferSystem32 = 1ULL << 60;

// The child's start-up record: its window, its standard handles (only these are inherited) and the
// image-load policy. The attribute list points into the record, which therefore stays where it is made.
class StartupRecord {
public:
    explicit StartupRecord(const LaunchOptions& options);
    ~StartupRecord() {
        if (!attributes_.empty()) DeleteProcThreadAttributeList(list());
    }
    StartupRecord(const StartupRecord&) = delete;
    StartupRecord& operator=(const StartupRecord&) = delete;

    STARTUPINFOW* info() noexcept { return &startup_.StartupInfo; }
    const std::vector<HANDLE>& handles() const noexcept { return handles_; }

private:
    LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data()); }

    std::vector<HANDLE> handles_;
    std::vector<char> attributes_;
    STARTUPINFOEXW startup_{};
    // Children load system DLLs from System32 before their own folder, and nothing from remote shares or
    // low-integrity files: a DLL planted beside a program, or one it finds along PATH, cannot stand in for
    // a system one.
    DWORD64 policy_ = kImageLoadPreferSystem32 | kImageLoadNoRemote | kImageLoadNoLowLabel;
};

StartupRecord::StartupRecord(const LaunchOptions& options) {
    for (HANDLE h : {options.stdInput, options.stdOutput, options.stdError})
        if (h && h != INVALID_HANDLE_VALUE && std::find(handles_.begin(), handles_.end(), h) == handles_.end())
            handles_.push_back(h);
    startup_.StartupInfo.cb = sizeof startup_;
    if (options.showWindow >= 0) {
        startup_.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
        startup_.StartupInfo.wShowWindow = static_cast<WORD>(options.showWindow);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
    attributes_.resize(size);
    if (!InitializeProcThreadAttributeList(list(), 2, 0, &size)) {
        attributes_.clear();
        win32::throwLastError("InitializeProcThreadAttributeList");
    }
    startup_.lpAttributeList = list();
    if (!handles_.empty()) {
        startup_.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup_.StartupInfo.hStdInput = options.stdInput;
        startup_.StartupInfo.hStdOutput = options.stdOutput;
        startup_.StartupInfo.hStdError = options.stdError;
        if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            win32::throwLastError("UpdateProcThreadAttribute");
    }
    // Windows before 10 knows no such policy: there the child starts without it.
    UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY, &policy_, sizeof policy_, nullptr,
                              nullptr);
}

// Turns the listed handles inheritable for the start and back to what they were afterwards.
class InheritFlags {
public:
    explicit InheritFlags(const std::vector<HANDLE>& handles) {
        for (HANDLE h : handles) {
            DWORD flags = 0;
            GetHandleInformation(h, &flags);
            saved_.push_back({h, flags & HANDLE_FLAG_INHERIT});
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    ~InheritFlags() {
        for (const auto& [h, flag] : saved_)
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, flag);
    }
    InheritFlags(const InheritFlags&) = delete;
    InheritFlags& operator=(const InheritFlags&) = delete;

private:
    std::vector<std::pair<HANDLE, DWORD>> saved_;
};

std::string programName(const std::string& application, const std::string& commandLine) {
    if (!application.empty()) return application;
    if (!commandLine.empty() && commandLine.front() == '"') return commandLine.substr(1, commandLine.find('"', 1) - 1);
    return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

}  // namespace

Launched launch(const std::string& application, const std::string& commandLine, const LaunchOptions& options) {
    StartupRecord startup(options);
    ChildTemp temp = options.runFolder.empty() ? ChildTemp::ofItsOwn() : ChildTemp::in(options.runFolder);
    std::wstring environment = childEnvironment(temp.path());
    const std::wstring applicationWide = win32::widen(application);
    std::wstring line = win32::widen(commandLine);
    const std::wstring directory = win32::widen(options.workingDirectory);
    const DWORD flags = options.creationFlags | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;

    PROCESS_INFORMATION info{};
    BOOL ok = FALSE;
    DWORD error = 0;
    {
        std::lock_guard lock(launchLock());
        InheritFlags inherit(startup.handles());
        ok = CreateProcessW(applicationWide.empty() ? nullptr : applicationWide.c_str(), line.data(), nullptr, nullptr,
                            startup.handles().empty() ? FALSE : TRUE, flags, environment.data(),
                            directory.empty() ? nullptr : directory.c_str(), startup.info(), &info);
        error = GetLastError();
    }
    if (!ok) win32::throwError("Cannot start " + programName(application, commandLine), error);
    Launched launched;
    launched.process.reset(info.hProcess);
    launched.thread.reset(info.hThread);
    launched.processId = info.dwProcessId;
    try {
        launched.runFolder = temp.keepFor(launched.process.get());
    } catch (const Exception&) {
        // The child runs: it keeps its folder, which stays behind in the protected parent.
        logger::logFailure(logger::WARN, "", std::current_exception());
    }
    return launched;
}

}  // namespace zu::process
