#include "zu/process/childtemp.h"

#include "base/exception.h"
#include "base/logger.h"
#include "base/sync.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/securefolder.h"
#include "win32/wide.h"

namespace zu::process {
namespace {

std::string makeTempIn(const std::string& runFolder) {
    const std::string path = runFolder + "\\TEMP";
    const std::wstring wide = win32::widen(path);
    win32::ProtectedSecurity security(false);
    if (CreateDirectoryW(wide.c_str(), security.attributes())) return path;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Made by an earlier child of the same run; a link put there would lead elsewhere.
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    win32::throwError<zu::IOException>("Cannot create the folder " + path, error);
}

// A child's own run folder, and the child. Once nobody holds the child's answer any more, the folder goes
// at once when the child has ended, else it is handed to the system's thread pool to go when the child
// ends. The callback and the registration may finish in either order; whichever comes second lets the
// wait go and deletes this.
struct PendingRemoval {
    std::unique_ptr<win32::PrivateFolder> folder;
    win32::UniqueHandle process;
    Mutex lock;
    HANDLE wait = nullptr;
    bool ended = false;

    static void CALLBACK onEnded(void* context, BOOLEAN) {
        auto* self = static_cast<PendingRemoval*>(context);
        self->folder.reset();
        HANDLE wait = nullptr;
        {
            std::lock_guard guard(self->lock);
            self->ended = true;
            wait = self->wait;
        }
        if (!wait) return;
        UnregisterWait(wait);  // from its own callback: answers ERROR_IO_PENDING, and lets go
        delete self;
    }

    static void release(PendingRemoval* self) noexcept {
        std::unique_ptr<PendingRemoval> removal(self);
        if (WaitForSingleObject(removal->process.get(), 0) != WAIT_TIMEOUT) return;  // ended: the folder goes now
        HANDLE wait = nullptr;
        if (!RegisterWaitForSingleObject(&wait, removal->process.get(), onEnded, removal.get(), INFINITE,
                                         WT_EXECUTEONLYONCE | WT_EXECUTELONGFUNCTION)) {
            // The child runs on: it keeps its folder, which stays behind in the protected parent.
            win32::logLastError(logger::WARN,
                                "Cannot wait for the end of a child to remove " + removal->folder->path());
            removal->folder.release();
            return;
        }
        PendingRemoval* pending = removal.release();
        bool ended = false;
        {
            std::lock_guard guard(pending->lock);
            pending->wait = wait;
            ended = pending->ended;
        }
        if (!ended) return;
        UnregisterWait(wait);
        delete pending;
    }
};

}  // namespace

ChildTemp ChildTemp::in(const std::string& runFolder) { return ChildTemp(makeTempIn(runFolder), nullptr); }

ChildTemp ChildTemp::ofItsOwn() {
    auto folder = std::make_unique<win32::PrivateFolder>(win32::PrivateFolder::create());
    std::string path = makeTempIn(folder->path());
    return ChildTemp(std::move(path), std::move(folder));
}

std::shared_ptr<void> ChildTemp::keepFor(HANDLE process) {
    if (!own_) return nullptr;
    auto removal = std::make_unique<PendingRemoval>();
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), removal->process.put(), SYNCHRONIZE, FALSE,
                         0))
        win32::throwLastError("Cannot wait for the child's end");
    removal->folder = std::move(own_);
    return std::shared_ptr<PendingRemoval>(removal.release(), PendingRemoval::release);
}

}  // namespace zu::process
