#pragma once
// Runs a program file only after its Authenticode signature checks out, and makes sure the file that
// was checked is the file that starts and runs: it stays open without write or delete sharing from before
// the check for as long as the VerifiedProgram lives (keep it until the process has ended).
//
//   auto program = zu::net::VerifiedProgram::open(path, zu::net::Publisher::maker());  // SignatureException
//   zu::process::LaunchOptions options;                     // CREATE_NO_WINDOW, no handles
//   zu::net::StartedProcess p = program.start({"install", "--x"}, options);
//   WaitForSingleObject(p.process.get(), INFINITE);
//
// The check: WinVerifyTrust (generic verify action, no UI, no revocation) must succeed AND the
// signer's certificate chain must end in a trusted root with no chain error (WinVerifyTrust alone
// does not enforce that on every platform), and the signing certificate must be one the publisher names.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "win32/handle.h"
#include "zu/net/publisher.h"
#include "zu/process/launcher.h"

namespace zu::net {

// A missing, broken or untrusted signature, or a file that cannot be opened for the check.
class SignatureException : public zu::Exception {
public:
    using zu::Exception::Exception;
};

// Checks the signature of an open file (`path` is used for messages and by the trust provider); a
// signer that `publisher` does not name fails with "... is not the publisher of <kind> (signed by ...)".
void verifySignature(HANDLE file, const std::string& path, const Publisher& publisher);

using StartedProcess = process::Launched;

class VerifiedProgram {
public:
    // Opens `path` (read access, read sharing only) and verifies it; throws SignatureException.
    static VerifiedProgram open(const std::string& path, const Publisher& publisher);

    // Starts the verified file with `arguments` (quoted as the Windows rules need; the command line
    // begins with the path). Raises zu::Win32Exception when CreateProcessW fails. The lock on the
    // file, and on every file held with it, stays until this object goes: a DLL the child loads late,
    // or the program file itself, cannot be renamed away and replaced while it runs.
    StartedProcess start(const std::vector<std::string>& arguments, const process::LaunchOptions& options = {});
    // The same with a ready parameter text, written after the path as it is.
    StartedProcess startWithParameters(const std::string& parameters, const process::LaunchOptions& options = {});

    // Keeps more checked files (see verifyExecutables) locked with the program.
    void holdAlso(std::vector<win32::UniqueHandle> files);
    // Keeps `owner` (the folder the program is in) until the program's files are let go.
    void keepWith(std::shared_ptr<void> owner) { owner_ = std::move(owner); }

    const std::string& path() const noexcept { return path_; }

private:
    VerifiedProgram(std::string path, win32::UniqueHandle file) : path_(std::move(path)), file_(std::move(file)) {}
    StartedProcess launch(const std::string& commandLine, const process::LaunchOptions& options);

    std::string path_;
    std::shared_ptr<void> owner_;  // goes last, after the files it holds
    win32::UniqueHandle file_;
    std::vector<win32::UniqueHandle> held_;
};

// Every portable executable below `folder` (all subfolders; recognised by the "MZ" at its start,
// whatever its name), except the file `except`, opened as VerifiedProgram::open opens a program and
// checked the same way. The first that fails raises SignatureException naming it.
std::vector<win32::UniqueHandle> verifyExecutables(const std::string& folder, const std::string& except,
                                                   const Publisher& publisher);

}  // namespace zu::net
