#include "win32/securefolder.h"

#include <aclapi.h>

#include <iterator>
#include <optional>
#include <string>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/entryfacts.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/privilege.h"
#include "win32/wide.h"

namespace win32 {
namespace {

constexpr DWORD kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
// Rights that let a holder change what the program reads or runs: write, append (a folder: add files and
// folders), delete, delete children, change the access list or the owner.
constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
// Rights on a folder above one that is judged whole which let a holder swap what lies below: delete or
// rename it, delete or rename its entries, or give itself those rights. Adding files or folders there
// changes nothing that is already below.
constexpr DWORD kReplaceRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;

void wellKnownSid(WELL_KNOWN_SID_TYPE type, BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(type, nullptr, sid, &size)) throwLastError("Cannot make a well-known SID");
}

struct TokenInfo {
    BYTE buffer[SECURITY_MAX_SID_SIZE + 64];
    bool read(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
        DWORD size = 0;
        return GetTokenInformation(token, kind, buffer, sizeof buffer, &size) != 0;
    }
};

// This process's user counts as a trusted owner only where the process itself gives new objects that
// owner: an elevated token owns its objects as Administrators, so an object of the user's own SID was made
// by the user's standard half, which is exactly what must not be trusted.
bool isOwnUserTrusted(PSID sid) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TokenInfo owner, user;
    if (!owner.read(token.get(), TokenOwner) || !user.read(token.get(), TokenUser)) return false;
    PSID defaultOwner = reinterpret_cast<TOKEN_OWNER*>(owner.buffer)->Owner;
    if (IsWellKnownSid(defaultOwner, WinBuiltinAdministratorsSid)) return false;
    return EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.buffer)->User.Sid) != 0;
}

// The Windows Modules Installer service (NT SERVICE\TrustedInstaller) owns and fully controls the system's
// own folders (Program Files, Windows); only the system's servicing runs as it, so it is as trusted as SYSTEM.
bool isTrustedInstaller(PSID sid) {
    static constexpr DWORD kRids[] = {
        SECURITY_SERVICE_ID_BASE_RID, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u};
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    alignas(DWORD) BYTE bytes[SECURITY_MAX_SID_SIZE];
    PSID installer = bytes;
    if (!InitializeSid(installer, &nt, static_cast<BYTE>(std::size(kRids)))) return false;
    for (DWORD i = 0; i < std::size(kRids); ++i)
        *GetSidSubAuthority(installer, i) = kRids[i];
    return EqualSid(sid, installer) != 0;
}

bool isTrustedSid(PSID sid) {
    return IsValidSid(sid) &&
           (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
            isTrustedInstaller(sid) || isOwnUserTrusted(sid));
}

// Judged as itself: a link (which Wine may show only on the path, opening what it leads to) is no folder of ours.
bool isFolderNotLink(const std::wstring& path, HANDLE object) {
    const EntryFacts facts = entryFacts(path, object);
    return facts.folder && !facts.link;
}

bool isFileNotLink(const std::wstring& path, HANDLE object) {
    const EntryFacts facts = entryFacts(path, object);
    return !facts.folder && !facts.link;
}

UniqueHandle openExactly(const std::wstring& path, DWORD access) {
    return UniqueHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
}

// With the right to read the attributes, which telling a folder from a link needs.
UniqueHandle openForSecurity(const std::wstring& path, DWORD access) {
    return openExactly(path, access | FILE_READ_ATTRIBUTES);
}

// Creates the folder with the protected list; an owner that this process may not name is left out.
bool createProtected(const std::wstring& path) {
    {
        ProtectedSecurity security;
        if (CreateDirectoryW(path.c_str(), security.attributes())) return true;
        if (GetLastError() != ERROR_INVALID_OWNER) return false;
    }
    ProtectedSecurity security(false);
    return CreateDirectoryW(path.c_str(), security.attributes()) != 0;
}

// Takes a folder that lets nobody in over with the administrators' right to take ownership, and gives
// SYSTEM and the Administrators (only) full control of it alone, nothing inherited or passed on to what
// it holds, so it can be moved aside. Answers the folder opened for its security.
UniqueHandle takeOwnership(const std::string& path, const std::wstring& wide) {
    std::optional<EnabledPrivilege> privilege;
    try {
        privilege.emplace(SE_TAKE_OWNERSHIP_NAME);
    } catch (const zu::Win32Exception& e) {
        // A standard user's run has no such right and no other folder to fall back on.
        const std::string message = "The folder " + path +
                                    " has an access list that lets nobody in; only a run as administrator can "
                                    "take it over (" +
                                    e.what() + ")";
        zu::logger::log(zu::logger::ERROR_, message);
        throw zu::IOException(message);
    }
    {
        // Only the entry itself is taken over, never what a link there leads to.
        UniqueHandle entry = openExactly(wide, FILE_READ_ATTRIBUTES);
        if (!entry || !entryFacts(wide, entry.get()).itself) {
            const std::string message = "The folder " + path + " is a link that lets nobody in; it is not taken over";
            zu::logger::log(zu::logger::ERROR_, message);
            throw zu::IOException(message);
        }
    }
    UniqueHandle owned = openExactly(wide, WRITE_OWNER);
    if (!owned) throwLastError<zu::IOException>("Cannot take ownership of " + path);
    BYTE system[SECURITY_MAX_SID_SIZE], administrators[SECURITY_MAX_SID_SIZE];
    wellKnownSid(WinLocalSystemSid, system);
    wellKnownSid(WinBuiltinAdministratorsSid, administrators);
    DWORD error = SetSecurityInfo(owned.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, administrators, nullptr,
                                  nullptr, nullptr);
    if (error != ERROR_SUCCESS) throwError<zu::IOException>("Cannot take ownership of " + path, error);
    owned.reset();
    // Now the owner, the Administrators may change the list.
    UniqueHandle listed = openExactly(wide, WRITE_DAC);
    if (!listed) throwLastError<zu::IOException>("Cannot open " + path + " after taking ownership");
    alignas(DWORD) BYTE list[128];
    PACL acl = reinterpret_cast<PACL>(list);
    if (!InitializeAcl(acl, sizeof list, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, administrators))
        throwLastError<zu::IOException>("Cannot build an access list for " + path);
    error =
        SetSecurityInfo(listed.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, acl, nullptr);
    if (error != ERROR_SUCCESS) throwError<zu::IOException>("Cannot give " + path + " an access list", error);
    listed.reset();
    zu::logger::log(zu::logger::WARN, "The folder " + path + " let nobody in; the Administrators own it now");
    return openForSecurity(wide, READ_CONTROL);
}

// Puts a new protected folder in the place of a link to a file, through a handle to the new folder: the
// link's name goes, what it leads to stays as it is. False with GetLastError set when that fails.
bool replaceWithNewFolder(const std::string& path, const std::wstring& wide) {
    const std::wstring fresh = widen(path + ".new-" + std::to_string(GetTickCount64()));
    if (!createProtected(fresh)) return false;
    UniqueHandle made = openExactly(fresh, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES);
    if (!made) return false;
    if (entryFacts(fresh, made.get()).itself && renameEntry(made.get(), wide, true)) return true;
    const DWORD error = GetLastError();
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(made.get(), FileDispositionInfo, &remove, sizeof remove);
    SetLastError(error ? error : ERROR_CANT_ACCESS_FILE);
    return false;
}

// Moves what stands at `path` aside to "<path>.untrusted-<n>" through a handle that is that very entry: a
// rename by name, or through a handle to what a link leads to, would move the link's target, and Wine opens
// a Unix symbolic link's target whatever the flags say. Where only the target can be opened, a link to a
// file gives its place to a new folder and a link to a folder stays: either way the target is not touched.
// Raises zu::IOException (logged) when nothing could be moved.
void moveAside(const std::string& path, const std::wstring& wide, const std::string& reason) {
    const std::string aside = path + ".untrusted-" + std::to_string(GetTickCount64());
    const std::string what = "The folder " + path + " " + reason + " and cannot be moved aside";
    UniqueHandle entry = openExactly(wide, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES);
    DWORD error = 0;
    if (!entry) {
        error = GetLastError();
    } else if (const EntryFacts facts = entryFacts(wide, entry.get()); facts.itself) {
        if (renameEntry(entry.get(), widen(aside), false)) {
            zu::logger::log(zu::logger::WARN,
                            "The folder " + path + " " + reason + "; moved to " + aside + " and made anew");
            return;
        }
        error = GetLastError();
    } else if (facts.elsewhere && !facts.folder) {
        entry.reset();
        if (replaceWithNewFolder(path, wide)) {
            zu::logger::log(zu::logger::WARN, "The folder " + path + " " + reason +
                                                  "; the link was replaced by a new folder, what it leads to is "
                                                  "left as it is");
            return;
        }
        error = GetLastError();
    } else {
        // No Windows call failed: the entry itself could not be reached.
        const std::string text = facts.elsewhere
                                     ? "the system moves only what the link leads to, which is left as it is"
                                     : "its place in the folder above cannot be told";
        zu::logger::log(zu::logger::ERROR_, what + ": " + text);
        throw zu::IOException(what + ": " + text);
    }
    logError(zu::logger::ERROR_, what, error);
    throwError<zu::IOException>(what, error);
}

}  // namespace

ProtectedSecurity::ProtectedSecurity(bool withOwner) {
    wellKnownSid(WinLocalSystemSid, system_);
    wellKnownSid(WinBuiltinAdministratorsSid, administrators_);
    wellKnownSid(WinBuiltinUsersSid, users_);
    PACL list = acl();
    if (!InitializeAcl(list, sizeof acl_, ACL_REVISION) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, kInherit, FILE_ALL_ACCESS, system_) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, kInherit, FILE_ALL_ACCESS, administrators_) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, kInherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, users_) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
        (withOwner && !SetSecurityDescriptorOwner(&descriptor_, administrators_, FALSE)))
        throwLastError("Cannot build the protected access list");
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

namespace {

Protection judge(PSID owner, PACL dacl, DWORD changeRights) {
    if (!owner || !isTrustedSid(owner)) return Protection::ForeignOwner;
    if (!dacl) return Protection::UsersCanWrite;
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return Protection::Unreadable;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) return Protection::Unreadable;
        auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // applies to what is created inside, not here
        switch (header->AceType) {
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
                auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
                if ((ace->Mask & changeRights) && !isTrustedSid(&ace->SidStart)) return Protection::UsersCanWrite;
                break;
            }
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
                // Not written by anything of ours: whoever it names, a right to change is too much.
                if (static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask & changeRights) return Protection::UsersCanWrite;
                break;
            default: break;  // denials and audits give nobody anything
        }
    }
    return Protection::Protected;
}

Protection protectionWith(HANDLE object, DWORD changeRights) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    UniqueLocal descriptor;
    PSECURITY_DESCRIPTOR raw = nullptr;
    DWORD error = GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, &dacl, nullptr, &raw);
    descriptor.reset(raw);
    if (error != ERROR_SUCCESS) return Protection::Unreadable;
    return judge(owner, dacl, changeRights);
}

}  // namespace

Protection judgeSecurity(PSID owner, PACL dacl) { return judge(owner, dacl, kChangeRights); }
Protection judgeFolderAbove(PSID owner, PACL dacl) { return judge(owner, dacl, kReplaceRights); }
Protection protectionOf(HANDLE object) { return protectionWith(object, kChangeRights); }
Protection protectionOfFolderAbove(HANDLE folder) { return protectionWith(folder, kReplaceRights); }

const char* describe(Protection protection) {
    switch (protection) {
        case Protection::Protected: return "is protected";
        case Protection::ForeignOwner: return "is not owned by SYSTEM or the Administrators";
        case Protection::UsersCanWrite: return "can be changed by users";
        case Protection::Unreadable: return "has an access list that cannot be read";
    }
    return "";
}

void ensureProtectedFolder(const std::string& path) {
    const std::wstring wide = widen(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (createProtected(wide)) return;
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) throwError<zu::IOException>("Cannot create " + path, error);

        UniqueHandle folder = openForSecurity(wide, READ_CONTROL | WRITE_DAC);
        if (!folder) folder = openForSecurity(wide, READ_CONTROL);
        // An access list that lets nobody in (planted by its owner) leaves even the administrators out.
        const bool shutOut = !folder && GetLastError() == ERROR_ACCESS_DENIED;
        if (shutOut) folder = takeOwnership(path, wide);
        if (!folder) throwLastError<zu::IOException>("Cannot open " + path);
        const bool isFolder = isFolderNotLink(wide, folder.get());
        Protection protection = isFolder ? protectionOf(folder.get()) : Protection::ForeignOwner;
        if (protection == Protection::Protected && !shutOut) return;
        const std::string reason = shutOut    ? "had an access list that let nobody in"
                                   : isFolder ? describe(protection)
                                              : "is a link or not a folder";
        if (protection == Protection::UsersCanWrite && !shutOut) {
            // Ours but left open (made by an earlier version with the list of the folder above): close it.
            ProtectedSecurity security;
            if (SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                security.acl(), nullptr) == ERROR_SUCCESS &&
                protectionOf(folder.get()) == Protection::Protected) {
                zu::logger::log(zu::logger::WARN,
                                "The folder " + path + " " + reason + "; it has the protected access list now");
                return;
            }
        }
        folder.reset();
        // Someone else's: nothing in it is used. Moved, not deleted: a removal would follow what it holds.
        moveAside(path, wide, reason);
    }
    throw zu::IOException("Cannot create the protected folder " + path);
}

void requireProtectedFile(const std::string& path) {
    const std::wstring wide = widen(path);
    UniqueHandle file = openForSecurity(wide, READ_CONTROL);
    if (!file) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        throwError<zu::IOException>("Cannot open " + path, error);
    }
    const bool isFile = isFileNotLink(wide, file.get());
    Protection protection = isFile ? protectionOf(file.get()) : Protection::ForeignOwner;
    if (protection == Protection::Protected) return;
    const std::string reason = isFile ? describe(protection) : "is a link or a folder";
    zu::logger::log(zu::logger::WARN, "The file " + path + " " + reason + "; it is not used");
    throw zu::IOException("The file " + path + " " + reason + "; it is not used");
}

void requireProtectedFolder(const std::string& path) {
    const std::wstring wide = widen(path);
    UniqueHandle folder = openForSecurity(wide, READ_CONTROL);
    if (!folder) throwLastError<zu::IOException>("Cannot open " + path);
    const bool isFolder = isFolderNotLink(wide, folder.get());
    Protection protection = isFolder ? protectionOf(folder.get()) : Protection::ForeignOwner;
    if (protection == Protection::Protected) return;
    const std::string reason = isFolder ? describe(protection) : "is a link or not a folder";
    zu::logger::log(zu::logger::WARN, "The folder " + path + " " + reason + "; nothing in it is run");
    throw zu::IOException("The folder " + path + " " + reason + "; nothing in it is run");
}

}  // namespace win32
