#pragma once
// One privilege of this process's token enabled for as long as the object lives, then left as it was.
//
//   win32::EnabledPrivilege takeOwnership(SE_TAKE_OWNERSHIP_NAME);  // zu::Win32Exception if not held
#include <windows.h>

#include "win32/handle.h"

namespace win32 {

class EnabledPrivilege {
public:
    // Raises zu::Win32Exception (ERROR_NOT_ALL_ASSIGNED when the token does not hold it: an unelevated
    // run) when the privilege cannot be enabled.
    explicit EnabledPrivilege(const wchar_t* name);
    ~EnabledPrivilege();
    EnabledPrivilege(const EnabledPrivilege&) = delete;
    EnabledPrivilege& operator=(const EnabledPrivilege&) = delete;

private:
    UniqueHandle token_;
    TOKEN_PRIVILEGES previous_{};
};

}  // namespace win32
