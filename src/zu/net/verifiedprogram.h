#pragma once
// Runs a program file only after its Authenticode signature checks out, and makes sure the file that
// was checked is the file that starts: it stays open without write or delete sharing from before the
// check until CreateProcessW has returned.
//
//   auto program = zu::net::VerifiedProgram::open(path);   // throws SignatureException
//   zu::net::StartOptions options;                          // CREATE_NO_WINDOW, no inheritance
//   zu::net::StartedProcess p = program.start({"install", "--x"}, options);
//   WaitForSingleObject(p.process.get(), INFINITE);
//
// The check: WinVerifyTrust (generic verify action, no UI, no revocation) must succeed AND the
// signer's certificate chain must end in a trusted root with no chain error (WinVerifyTrust alone
// does not enforce that on every platform).
#include <windows.h>

#include <string>
#include <vector>

#include "win32/handle.h"
#include "zu/exception.h"

namespace zu::net {

// A missing, broken or untrusted signature, or a file that cannot be opened for the check.
class SignatureException : public zu::Exception {
public:
    using zu::Exception::Exception;
};

// Checks the signature of an open file (`path` is used for messages and by the trust provider).
void verifySignature(HANDLE file, const std::string& path);

struct StartOptions {
    DWORD creationFlags = CREATE_NO_WINDOW;
    // Set any of the three to hand the child these handles (they must be inheritable);
    // inheritHandles is then turned on.
    HANDLE stdInput = nullptr;
    HANDLE stdOutput = nullptr;
    HANDLE stdError = nullptr;
    bool inheritHandles = false;
    std::string workingDirectory;  // empty: the caller's current folder
};

struct StartedProcess {
    win32::UniqueHandle process;
    win32::UniqueHandle thread;
    DWORD processId = 0;
};

class VerifiedProgram {
public:
    // Opens `path` (read access, read sharing only) and verifies it; throws SignatureException.
    static VerifiedProgram open(const std::string& path);

    // Starts the verified file with `arguments` (quoted as the Windows rules need; the command line
    // begins with the path). Raises zu::Win32Exception when CreateProcessW fails. The lock on the
    // file is released once the process exists (the loader holds the image from then on).
    StartedProcess start(const std::vector<std::string>& arguments, const StartOptions& options = {});

    const std::string& path() const noexcept { return path_; }

private:
    VerifiedProgram(std::string path, win32::UniqueHandle file)
        : path_(std::move(path)), file_(std::move(file)) {}
    std::string path_;
    win32::UniqueHandle file_;
};

}  // namespace zu::net
