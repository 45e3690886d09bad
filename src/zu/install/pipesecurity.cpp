/*
 * Copies the process user's SID out of its token, builds a two-entry access list from that and the
 * SYSTEM SID, and attaches the list to a security descriptor. The descriptor and the attributes
 * hold plain pointers into this object's members, so the object must outlive every use of
 * attributes().
 */
#include "zu/install/pipesecurity.h"

#include "win32/errortext.h"
#include "win32/handle.h"

namespace zu::install {

PipeSecurity::PipeSecurity() {
    win32::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) win32::throwLastError("OpenProcessToken");
    DWORD size = 0;
    // Expected to fail: with no buffer it only reports the size needed, and a real failure shows
    // in the second call.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        win32::throwLastError("GetTokenInformation");
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    // The SID lies inside the local buffer, so its bytes are copied out before that goes.
    user_.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));

    DWORD systemSize = sizeof system_;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system_, &systemSize))
        win32::throwLastError("CreateWellKnownSid");

    // The ACE structure already counts the SID's first DWORD, so that is taken off before the full
    // SID lengths are added.
    const DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
    acl_.resize(sizeof(ACL) + 2 * aceBase + GetLengthSid(user_.data()) + GetLengthSid(system_));
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user_.data()) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, system_))
        win32::throwLastError("Cannot build the access list");
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        win32::throwLastError("Cannot build the security descriptor");
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

}  // namespace zu::install
