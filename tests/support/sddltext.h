#pragma once
// A security descriptor written as SDDL text, for tables of owners and access lists to judge.
#include <windows.h>
#include <sddl.h>

#include <string>

#include "win32/handle.h"
#include "win32/wide.h"

namespace test {

struct ParsedDescriptor {
    win32::UniqueLocal memory;  // owns what owner and dacl point into
    PSID owner = nullptr;
    PACL dacl = nullptr;
    bool hasDacl = false;
    bool valid = false;
};

inline ParsedDescriptor parseSddl(const std::string& text) {
    ParsedDescriptor out;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(win32::widen(text).c_str(), SDDL_REVISION_1, &raw,
                                                              nullptr))
        return out;
    out.memory.reset(raw);
    BOOL present = FALSE, defaulted = FALSE;
    out.valid = GetSecurityDescriptorOwner(raw, &out.owner, &defaulted) &&
                GetSecurityDescriptorDacl(raw, &present, &out.dacl, &defaulted);
    out.hasDacl = present;
    return out;
}

}  // namespace test
