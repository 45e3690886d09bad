#pragma once
// Who may sign one kind of program the installer runs. A signature that chains to a trusted root is not
// enough: the signing certificate itself must be one this build names, by the SHA-256 thumbprint of the
// certificate (64 hex digits; spaces and colons are ignored, any case) or by its subject name (the
// certificate's simple display name, compared exactly). The lists are build settings
// (cmake/Publishers.cmake).
//
//   zu::net::VerifiedProgram::open(path, zu::net::Publisher::maker());
//   zu::net::Publisher("the test signer", "Velvin Test Signer;AB12...").accepts(thumbprint, subject);
#include <string>
#include <string_view>
#include <vector>

namespace zu::net {

class Publisher {
public:
    // `kind` names the programs in messages; `entries` is the ;-separated list. Blank entries are skipped.
    Publisher(std::string kind, std::string_view entries);

    // The maker's programs: Installer.exe, the shared uninstaller, the bootstrapper, the package's DLLs.
    static Publisher maker();
    static Publisher flashInstaller();
    static Publisher dotNetInstaller();

    // `thumbprint`: the certificate's SHA-256 as hex (any case); `subject`: its simple display name.
    bool accepts(std::string_view thumbprint, std::string_view subject) const;
    const std::string& kind() const noexcept { return kind_; }

private:
    std::string kind_;
    std::vector<std::string> thumbprints_;  // 64 upper-case hex digits
    std::vector<std::string> names_;
};

}  // namespace zu::net
