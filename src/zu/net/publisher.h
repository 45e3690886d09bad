#pragma once
// Who may sign one kind of program the installer runs. A signature that chains to a trusted root is not
// enough: the signing certificate itself must be one this build names. The lists are build settings
// (cmake/Publishers.cmake), entries separated by ";":
//   - 64 or 40 hex digits (spaces and colons ignored, any case): the SHA-256 or SHA-1 thumbprint of the
//     signing certificate;
//   - NAME[|O=ORGANIZATION][|CA=ISSUER]: the certificate's simple display name (its subject's CN), and when
//     given its subject's organization (O=) and the issuing certificate, by its simple display name or by
//     its SHA-256 or SHA-1 thumbprint; each compared exactly. A name alone is any certificate of that name
//     from any trusted CA, so a release must give the organization and the CA as well.
//
//   zu::net::VerifiedProgram::open(path, zu::net::Publisher::maker());
//   zu::net::Publisher("the test signer", "Velvin Test Signer|O=Velvin Test|CA=Velvin Test Root").accepts(signer);
#include <string>
#include <string_view>
#include <vector>

namespace zu::net {

// What a signing certificate says about itself and who issued it.
struct SignerIdentity {
    std::string sha256;        // the certificate's thumbprints, hex (any case)
    std::string sha1;          //
    std::string name;          // its simple display name (the subject's CN)
    std::string organization;  // the subject's O=, empty when it has none
    std::string issuerName;    // the issuing certificate's simple display name
    std::string issuerSha256;  // the issuing certificate's thumbprints, hex
    std::string issuerSha1;    //
};

class Publisher {
public:
    // `kind` names the programs in messages; `entries` is the ;-separated list. Blank entries are skipped.
    Publisher(std::string kind, std::string_view entries);

    // The maker's programs: Installer.exe, the shared uninstaller, the bootstrapper, the package's DLLs.
    static Publisher maker();
    static Publisher flashInstaller();
    static Publisher dotNetInstaller();

    bool accepts(const SignerIdentity& signer) const;
    const std::string& kind() const noexcept { return kind_; }

private:
    struct NamePin {
        std::string name;
        std::string organization;  // empty: not pinned
        std::string issuer;        // a name, or a thumbprint in upper-case hex; empty: not pinned
        bool issuerIsThumbprint = false;
    };
    std::string kind_;
    std::vector<std::string> thumbprints_;  // 64 or 40 upper-case hex digits
    std::vector<NamePin> names_;
};

}  // namespace zu::net
