/*
 * Enables one named privilege in the process token and keeps the state it replaced, so the
 * destructor can put that back; the whole process has the privilege meanwhile.
 */
#include "win32/privilege.h"

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace win32 {

EnabledPrivilege::EnabledPrivilege(const wchar_t* name) {
    const std::string text = narrow(name);
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token_.put()))
        throwLastError("Cannot open this process's token to enable " + text);
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid))
        throwLastError("Cannot look up the privilege " + text);
    DWORD size = sizeof previous_;
    // Succeeds without enabling anything when the token lacks the privilege: that is ERROR_NOT_ALL_ASSIGNED.
    if (!AdjustTokenPrivileges(token_.get(), FALSE, &wanted, sizeof previous_, &previous_, &size) ||
        GetLastError() != ERROR_SUCCESS) {
        const DWORD error = GetLastError();
        previous_.PrivilegeCount = 0;
        throwError("Cannot enable the privilege " + text, error);
    }
}

EnabledPrivilege::~EnabledPrivilege() {
    // AdjustTokenPrivileges reports only privileges it changed. One that was already enabled
    // leaves the count at 0, so it stays enabled here, as it was before.
    if (previous_.PrivilegeCount) AdjustTokenPrivileges(token_.get(), FALSE, &previous_, 0, nullptr, nullptr);
}

}  // namespace win32
