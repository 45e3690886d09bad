#pragma once
// An access list for objects only this program and the system may open: the user the process runs as and
// SYSTEM, full access each, nothing else and nothing inherited. For the pipes an installer writes its
// output into: no other user's process may read or feed it.
//
//   zu::install::PipeSecurity security;
//   CreateNamedPipeW(name, ..., security.attributes());   // not inheritable: the launcher hands ends over
#include <windows.h>

#include <vector>

namespace zu::install {

class PipeSecurity {
public:
    // Raises zu::Win32Exception when the process token or the list cannot be read or built.
    PipeSecurity();
    PipeSecurity(const PipeSecurity&) = delete;
    PipeSecurity& operator=(const PipeSecurity&) = delete;

    SECURITY_ATTRIBUTES* attributes() noexcept { return &attributes_; }
    PSID user() noexcept { return user_.data(); }
    PSID system() noexcept { return system_; }

private:
    std::vector<BYTE> user_;
    BYTE system_[SECURITY_MAX_SID_SIZE];
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace zu::install
