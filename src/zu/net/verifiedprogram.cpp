#include "zu/net/verifiedprogram.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/process/commandline.h"

namespace zu::net {
namespace {

std::string hex(unsigned long value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", value);
    return buffer;
}

// Ends the provider's state on every way out of the check.
struct TrustState {
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    bool open = false;
    ~TrustState() {
        if (!open) return;
        data.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    }
};

}  // namespace

void verifySignature(HANDLE file, const std::string& path) {
    std::wstring widePath = win32::widen(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = widePath.c_str();
    fileInfo.hFile = file;

    TrustState state;
    state.data.cbStruct = sizeof state.data;
    state.data.dwUIChoice = WTD_UI_NONE;
    state.data.fdwRevocationChecks = WTD_REVOKE_NONE;
    state.data.dwUnionChoice = WTD_CHOICE_FILE;
    state.data.pFile = &fileInfo;
    state.data.dwStateAction = WTD_STATEACTION_VERIFY;
    LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &state.action, &state.data);
    state.open = true;
    if (status != ERROR_SUCCESS) {
        std::string text = win32::errorText(static_cast<unsigned long>(status));
        throw SignatureException("The signature of " + path + " is not valid (" +
                                 hex(static_cast<unsigned long>(status)) + (text.empty() ? "" : ": " + text) + ")");
    }
    // The signer's chain must end in a trusted root without any chain error.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state.data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || !signer->pChainContext)
        throw SignatureException("The signature of " + path + " has no certificate chain");
    DWORD chainErrors = signer->pChainContext->TrustStatus.dwErrorStatus;
    if (chainErrors != CERT_TRUST_NO_ERROR)
        throw SignatureException("The signer of " + path + " is not trusted (certificate chain status " +
                                 hex(chainErrors) + ")");
}

VerifiedProgram VerifiedProgram::open(const std::string& path) {
    // Read sharing only: nobody may write, rename or delete the file while it is checked and started.
    win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<SignatureException>("Cannot open " + path + " for the signature check");
    verifySignature(file.get(), path);
    return VerifiedProgram(path, std::move(file));
}

StartedProcess VerifiedProgram::start(const std::vector<std::string>& arguments,
                                     const process::LaunchOptions& options) {
    return launch(process::buildCommandLine(path_, arguments), options);
}

StartedProcess VerifiedProgram::startWithParameters(const std::string& parameters,
                                                   const process::LaunchOptions& options) {
    return launch(process::quoteProgram(path_) + (parameters.empty() ? "" : " " + parameters), options);
}

void VerifiedProgram::holdAlso(std::vector<win32::UniqueHandle> files) {
    for (auto& file : files) held_.push_back(std::move(file));
}

StartedProcess VerifiedProgram::launch(const std::string& commandLine, const process::LaunchOptions& options) {
    // The application name is the checked file itself, never a search along PATH. The locks go once
    // the start is over, whichever way it went.
    struct Release {
        VerifiedProgram& program;
        ~Release() {
            program.file_.reset();
            program.held_.clear();
        }
    } release{*this};
    return process::launch(path_, commandLine, options);
}

}  // namespace zu::net
