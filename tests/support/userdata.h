#pragma once
// What a user keeps somewhere, recorded so a test can tell afterwards that it was not moved, changed or
// given another owner or access list: a file's bytes, or a folder's names and their bytes, and the
// security descriptor as text (under Wine, the Unix owner and mode read back that way).
//
//   test::UserData before("C:/users/me/folder");
//   ... something that must not touch it ...
//   EXPECT_EQ(test::UserData("C:/users/me/folder"), before);
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace test {

// The owner, group and access list of what is at `path` (a link there is followed); empty when unreadable.
inline std::string securityText(const std::string& path) {
    win32::UniqueHandle object(CreateFileW(win32::widen(path).c_str(), READ_CONTROL,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!object) return {};
    PSECURITY_DESCRIPTOR raw = nullptr;
    constexpr SECURITY_INFORMATION kWhat =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetSecurityInfo(object.get(), SE_FILE_OBJECT, kWhat, nullptr, nullptr, nullptr, nullptr, &raw) != ERROR_SUCCESS)
        return {};
    win32::UniqueLocal descriptor(raw);
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(raw, SDDL_REVISION_1, kWhat, &text, nullptr)) return {};
    win32::UniqueLocal textMemory(text);
    return win32::narrow(text);
}

struct UserData {
    std::string security;
    std::map<std::string, std::string> content;  // "" for a file itself, else each name below the folder

    UserData() = default;
    explicit UserData(const std::string& path) : security(securityText(path)) {
        const std::filesystem::path where = u8path(path);
        std::error_code error;
        if (std::filesystem::is_directory(where, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(where, error))
                content[u8string(entry.path().lexically_relative(where))] =
                    entry.is_directory() ? "<folder>" : readFile(entry.path());
        } else if (std::filesystem::exists(where, error)) {
            content[""] = readFile(where);
        }
    }
    bool operator==(const UserData& other) const { return security == other.security && content == other.content; }
};

inline std::ostream& operator<<(std::ostream& out, const UserData& data) {
    out << data.security << " {";
    for (const auto& [name, bytes] : data.content)
        out << " " << name << "=" << bytes;
    return out << " }";
}

}  // namespace test
