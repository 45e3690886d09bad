/*
 * Opens a program file, checks its Authenticode signature and its signer through that same handle,
 * and only then yields an object that can start it. VerifiedProgram::open calls verifySignature,
 * which lets WinVerifyTrust judge the file, reads the signer's chain out of the provider's state,
 * condenses it into a SignerIdentity and asks the publisher to accept it. A refused file ends in
 * SignatureException, so open returns no object for it. The two start methods differ only in how
 * they write the command line and meet in launch, which names the checked path as the application.
 */
#include "zu/net/verifiedprogram.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdint>
#include <span>

#include "base/digits.h"
#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/process/commandline.h"

namespace zu::net {
namespace {

std::string hex(unsigned long value) { return zu::hexCode(static_cast<std::uint32_t>(value)); }

// Ends the provider's state on every way out of the check.
struct TrustState {
    // Kept beside data because the closing call in the destructor must pass the same action and
    // the same structure, whose hWVTStateData tells the provider which state to free.
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    bool open = false;
    ~TrustState() {
        if (!open) return;
        data.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    }
};

// A hash (SHA-256 or SHA-1) of the certificate's encoding as upper-case hex: its thumbprint.
std::string thumbprintOf(const CERT_CONTEXT& certificate, const wchar_t* hashAlgorithm) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, hashAlgorithm, nullptr, 0) != 0)
        throw SignatureException("Cannot compute a certificate thumbprint");
    // Declared only after the provider opened, so there is something to close. The hash goes
    // before its provider, and it stays null until BCryptCreateHash fills it, so a failure in
    // between closes the provider alone.
    struct Close {
        BCRYPT_ALG_HANDLE algorithm;
        BCRYPT_HASH_HANDLE hash = nullptr;
        ~Close() {
            if (hash) BCryptDestroyHash(hash);
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    } close{algorithm};
    // Sized for SHA-256, the longer of the two hashes used here. SHA-1 fills only 20 bytes, so the
    // length the provider reports decides how much is read back.
    UCHAR digest[32];
    DWORD length = 0, got = 0;
    // The tests run left to right and stop at the first failure: the reported length is known to
    // fit the buffer before BCryptFinishHash writes that many bytes into it.
    if (BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length, &got, 0) !=
            0 ||
        length > sizeof digest || BCryptCreateHash(algorithm, &close.hash, nullptr, 0, nullptr, 0, 0) != 0 ||
        BCryptHashData(close.hash, certificate.pbCertEncoded, certificate.cbCertEncoded, 0) != 0 ||
        BCryptFinishHash(close.hash, digest, length, 0) != 0)
        throw SignatureException("Cannot compute a certificate thumbprint");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // High half first: byte 0xA7 gives 0xA7 >> 4 = 10, "A", then 0xA7 & 15 = 7, "7". SHA-256 thus
    // becomes 64 characters and SHA-1 becomes 40, without separators.
    for (UCHAR byte : std::span<const UCHAR>(digest, length)) {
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

// The subject's O= (empty when it has none).
std::string organizationOf(const CERT_CONTEXT& certificate) {
    wchar_t name[256] = {};
    // The type argument is a plain void pointer in the API, though the OID text is only read;
    // hence the cast.
    CertGetNameStringW(&certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_ORGANIZATION_NAME), name, 256);
    return win32::narrow(name);
}

// The signing certificate (the chain's first element) and the one that issued it (the second; a
// self-signed certificate is its own issuer).
SignerIdentity identityOf(const CERT_SIMPLE_CHAIN& chain) {
    // Needs at least one element with a certificate; verifySignature tests that before it calls.
    const CERT_CONTEXT& certificate = *chain.rgpElement[0]->pCertContext;
    // Element 1 is read only when the chain has more than one. With a single element, issuerSha256
    // and issuerSha1 simply repeat sha256 and sha1.
    const CERT_CONTEXT& issuer =
        chain.cElement > 1 && chain.rgpElement[1]->pCertContext ? *chain.rgpElement[1]->pCertContext : certificate;
    SignerIdentity identity;
    identity.sha256 = thumbprintOf(certificate, BCRYPT_SHA256_ALGORITHM);
    identity.sha1 = thumbprintOf(certificate, BCRYPT_SHA1_ALGORITHM);
    identity.name = subjectOf(certificate);
    identity.organization = organizationOf(certificate);
    identity.issuerName = subjectOf(issuer);
    identity.issuerSha256 = thumbprintOf(issuer, BCRYPT_SHA256_ALGORITHM);
    identity.issuerSha1 = thumbprintOf(issuer, BCRYPT_SHA1_ALGORITHM);
    return identity;
}

}  // namespace

void verifySignature(HANDLE file, const std::string& path, const Publisher& publisher) {
    // fileInfo holds only a pointer to this text, and state.data a pointer to fileInfo. Both are
    // declared before state so that they outlive its destructor, which passes the structure to
    // WinVerifyTrust once more.
    std::wstring widePath = win32::widen(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = widePath.c_str();
    // With the handle given, the check reads the file the caller holds open instead of opening the
    // path anew.
    fileInfo.hFile = file;

    TrustState state;
    state.data.cbStruct = sizeof state.data;
    state.data.dwUIChoice = WTD_UI_NONE;
    state.data.fdwRevocationChecks = WTD_REVOKE_NONE;
    state.data.dwUnionChoice = WTD_CHOICE_FILE;
    state.data.pFile = &fileInfo;
    state.data.dwStateAction = WTD_STATEACTION_VERIFY;
    LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &state.action, &state.data);
    // Set before the status is looked at: a refused file can leave provider state behind too, and
    // the throw below must still close it.
    state.open = true;
    if (status != ERROR_SUCCESS) {
        std::string text = win32::errorText(static_cast<unsigned long>(status));
        throw SignatureException("The signature of " + path + " is not valid (" +
                                 hex(static_cast<unsigned long>(status)) + (text.empty() ? "" : ": " + text) + ")");
    }
    // The signer's chain must end in a trusted root without any chain error.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state.data.hWVTStateData);
    // Index 0 is the first signer, and FALSE asks for the signer itself, not a countersigner. The
    // pointers from here on belong to the provider's state and hold only until state closes it.
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || !signer->pChainContext)
        throw SignatureException("The signature of " + path + " has no certificate chain");
    DWORD chainErrors = signer->pChainContext->TrustStatus.dwErrorStatus;
    if (chainErrors != CERT_TRUST_NO_ERROR)
        throw SignatureException("The signer of " + path + " is not trusted (certificate chain status " +
                                 hex(chainErrors) + ")");
    // Any certificate of a trusted root would do so far: only the publisher's own passes.
    const CERT_CHAIN_CONTEXT& chain = *signer->pChainContext;
    // The order matters: each count is tested before the element it covers is read, so an empty
    // chain ends in the exception and not in a bad access.
    if (chain.cChain == 0 || chain.rgpChain[0]->cElement == 0 || !chain.rgpChain[0]->rgpElement[0]->pCertContext)
        throw SignatureException("The signature of " + path + " has no certificate chain");
    // Copies names and thumbprints into strings, so the identity does not depend on the provider's
    // state.
    const SignerIdentity identity = identityOf(*chain.rgpChain[0]);
    if (!publisher.accepts(identity))
        throw SignatureException("The signer of " + path + " is not the publisher of " + publisher.kind() +
                                 " (signed by \"" + identity.name + "\", organization \"" + identity.organization +
                                 "\", issued by \"" + identity.issuerName + "\", certificate SHA-256 " +
                                 identity.sha256 + ")");
}

// The handle is opened before the check and moves into the result after it, so the lock has no gap
// between checking and starting. If verifySignature throws, the handle goes with this call.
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
    // Empty parameters add no trailing blank. For C:\a b\x.exe and "/S" the line is "C:\a b\x.exe"
    // /S; the caller must have quoted the parameters already.
    return launch(process::quoteProgram(path_) + (parameters.empty() ? "" : " " + parameters), options);
}

// Appends, so repeated calls add to the files already held. The handles are moved in, and this
// object owns them from then on.
void VerifiedProgram::holdAlso(std::vector<win32::UniqueHandle> files) {
    for (auto& file : files)
        held_.push_back(std::move(file));
}

StartedProcess VerifiedProgram::launch(const std::string& commandLine, const process::LaunchOptions& options) {
    // The application name is the checked file itself, never a search along PATH.
    return process::launch(path_, commandLine, options);
}

}  // namespace zu::net
