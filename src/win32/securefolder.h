#pragma once
// Folders and files that the elevated program keeps under ProgramData and that standard users must not
// change: SYSTEM and Administrators full control, Users read and execute, nothing inherited from above.
//
//   win32::ensureProtectedFolder("C:/ProgramData/zev");         // made, repaired or replaced; logged
//   win32::requireProtectedFile("C:/ProgramData/zev/config/desktopdata.cfg");  // zu::IOException if not
//   win32::ProtectedSecurity security;                           // for CreateFileW(..., CREATE_NEW)
//   CreateFileW(path, GENERIC_WRITE, 0, security.attributes(), CREATE_NEW, ...);
#include <windows.h>

#include <string>

namespace win32 {

// The protected access list as SECURITY_ATTRIBUTES, built from explicit ACEs with well-known SIDs (no
// SDDL text). Folder ACEs are inherited by what is created inside. Owner: Administrators where the
// process may name that owner (an elevated one), else left to the system.
class ProtectedSecurity {
public:
    explicit ProtectedSecurity(bool withOwner = true);
    ProtectedSecurity(const ProtectedSecurity&) = delete;
    ProtectedSecurity& operator=(const ProtectedSecurity&) = delete;

    SECURITY_ATTRIBUTES* attributes() noexcept { return &attributes_; }
    PSECURITY_DESCRIPTOR descriptor() noexcept { return &descriptor_; }
    PACL acl() noexcept { return reinterpret_cast<PACL>(acl_); }
    PSID administrators() noexcept { return administrators_; }

private:
    BYTE system_[SECURITY_MAX_SID_SIZE];
    BYTE administrators_[SECURITY_MAX_SID_SIZE];
    BYTE users_[SECURITY_MAX_SID_SIZE];
    alignas(DWORD) BYTE acl_[256];
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// What makes an object unfit to be trusted by the elevated program.
enum class Protection { Protected, ForeignOwner, UsersCanWrite, Unreadable };

// Judges an owner and an access list: the owner must be SYSTEM, Administrators or TrustedInstaller (the
// system's servicing, owner of Program Files) (or this process's own user where the process itself creates
// objects owned by its user: then it has no more rights than that user), and no allowing ACE that applies
// to the object may give anyone else a right to write, delete or change its access. A missing (null)
// access list lets everyone write.
Protection judgeSecurity(PSID owner, PACL dacl);
// The same for an open handle (READ_CONTROL).
Protection protectionOf(HANDLE object);
// Judges a folder above one that is itself protected: the owner as above, and no one else may delete or
// rename it or what it holds, or change its access (adding entries is allowed: Windows lets users add
// folders to C:\ and files to C:\ProgramData, which replaces nothing below).
Protection judgeFolderAbove(PSID owner, PACL dacl);
Protection protectionOfFolderAbove(HANDLE folder);
// "is not owned by SYSTEM or the Administrators", ...
const char* describe(Protection protection);

// Makes `path` a protected folder: creates it with the protected access list when missing; gives an
// existing folder of a trusted owner that users can write the protected list (logged); moves a folder of
// another owner, a link or a file in its place aside to "<path>.untrusted-<n>" and creates it anew
// (logged). Raises zu::IOException when none of that works. The parent must exist.
void ensureProtectedFolder(const std::string& path);

// Raises zu::IOException "<path> <reason>; it is not used" when the file exists and is not protected
// (logged). A missing file passes: the caller's own open reports that.
void requireProtectedFile(const std::string& path);

// Raises zu::IOException "The folder <path> <reason>; nothing in it is run" (logged) unless `path` is an
// existing folder, not a link, that users cannot change.
void requireProtectedFolder(const std::string& path);

}  // namespace win32
