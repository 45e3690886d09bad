#include "zu/net/verifiedprogram.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdint>

#include "base/digits.h"
#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/process/commandline.h"

namespace zu::net {
namespace {

std::string hex(unsigned long value) { return zu::hexCode(static_cast<std::uint32_t>(value)); }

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

// The SHA-256 of the certificate's encoding as upper-case hex: its thumbprint.
std::string thumbprintOf(const CERT_CONTEXT& certificate) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        throw SignatureException("Cannot compute a certificate thumbprint");
    struct Close {
        BCRYPT_ALG_HANDLE algorithm;
        BCRYPT_HASH_HANDLE hash = nullptr;
        ~Close() {
            if (hash) BCryptDestroyHash(hash);
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    } close{algorithm};
    UCHAR digest[32];
    if (BCryptCreateHash(algorithm, &close.hash, nullptr, 0, nullptr, 0, 0) != 0 ||
        BCryptHashData(close.hash, certificate.pbCertEncoded, certificate.cbCertEncoded, 0) != 0 ||
        BCryptFinishHash(close.hash, digest, sizeof digest, 0) != 0)
        throw SignatureException("Cannot compute a certificate thumbprint");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (UCHAR byte : digest) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

std::string subjectOf(const CERT_CONTEXT& certificate) {
    wchar_t name[256] = {};
    CertGetNameStringW(&certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
    return win32::narrow(name);
}

}  // namespace

void verifySignature(HANDLE file, const std::string& path, const Publisher& publisher) {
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
    // Any certificate of a trusted root would do so far: only the publisher's own passes.
    const CERT_CHAIN_CONTEXT& chain = *signer->pChainContext;
    if (chain.cChain == 0 || chain.rgpChain[0]->cElement == 0 || !chain.rgpChain[0]->rgpElement[0]->pCertContext)
        throw SignatureException("The signature of " + path + " has no certificate chain");
    const CERT_CONTEXT& certificate = *chain.rgpChain[0]->rgpElement[0]->pCertContext;
    const std::string thumbprint = thumbprintOf(certificate);
    const std::string subject = subjectOf(certificate);
    if (!publisher.accepts(thumbprint, subject))
        throw SignatureException("The signer of " + path + " is not the publisher of " + publisher.kind() +
                                 " (signed by \"" + subject + "\", certificate SHA-256 " + thumbprint + ")");
}

VerifiedProgram VerifiedProgram::open(const std::string& path, const Publisher& publisher) {
    // Read sharing only: nobody may write, rename or delete the file while it is checked and started.
    win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<SignatureException>("Cannot open " + path + " for the signature check");
    verifySignature(file.get(), path, publisher);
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
    for (auto& file : files)
        held_.push_back(std::move(file));
}

StartedProcess VerifiedProgram::launch(const std::string& commandLine, const process::LaunchOptions& options) {
    // The application name is the checked file itself, never a search along PATH.
    return process::launch(path_, commandLine, options);
}

}  // namespace zu::net
