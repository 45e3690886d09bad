// The pipes to and from a child, read back with GetSecurityInfo: their access lists name exactly the
// user we run as and SYSTEM (nothing inherited, nothing for Everyone or other users), so no other user's
// process can read an installer's output or feed it lines; and they still carry the child's bytes.
#include "zu/install/childpipes.h"

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "win32/handle.h"

namespace {

using zu::install::PipePair;

// GetSecurityInfo allocates the descriptor, and the caller must release it with LocalFree.
struct FreeLocal {
    void operator()(void* p) const { LocalFree(p); }
};

std::vector<BYTE> tokenUser() {
    win32::UniqueHandle token;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()));
    DWORD size = 0;
    // Called without a buffer only to learn the size; this call is expected to fail.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    EXPECT_TRUE(GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size));
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    // The SID lies inside buffer, which ends with this function, so its bytes are copied out.
    return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
}

std::vector<BYTE> wellKnown(WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    // Goes in as the room available and comes back as the SID's real length, to which the vector
    // is then cut.
    DWORD size = static_cast<DWORD>(sid.size());
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
    sid.resize(size);
    return sid;
}

// Who the handle's object lets in: "user", "system" or "other", one per allowing entry, in order.
std::vector<std::string> grantees(HANDLE object, bool& isProtected) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // dacl points into this descriptor, so the descriptor has to live until the entries have been
    // read.
    std::unique_ptr<void, FreeLocal> owned(descriptor);
    std::vector<std::string> out;
    // A null list grants access to everybody, whereas an empty one grants it to nobody.
    // isProtected keeps the caller's value here.
    if (!dacl) {
        out.push_back("no list: everybody");
        return out;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // The protected flag means that no entries are inherited from a parent.
    isProtected = control & SE_DACL_PROTECTED;
    std::vector<BYTE> user = tokenUser(), system = wellKnown(WinLocalSystemSid);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        GetAce(dacl, i, reinterpret_cast<void**>(&header));
        // Other entry types need not have the layout that the cast below relies on. They are
        // reported by number, so an unexpected entry makes the comparison fail.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            out.push_back("an entry of type " + std::to_string(header->AceType));
            continue;
        }
        // SidStart is the first part of a SID stored in place, so its address is the SID's
        // address.
        PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
        out.push_back(EqualSid(sid, user.data()) ? "user" : EqualSid(sid, system.data()) ? "system" : "other");
    }
    return out;
}

TEST(ChildPipes, OnlyOurUserAndSystemMayOpenEitherEnd) {
    struct Case {
        const char* name;
        PipePair (*make)();
    };
    for (const Case& c : {Case{"output", zu::install::outputPipe}, Case{"input", zu::install::inputPipe}}) {
        PipePair pipe = c.make();
        for (HANDLE end : {pipe.ours.get(), pipe.child.get()}) {
            bool isProtected = false;
            // The comparison is exact: a missing, additional or reordered entry fails it.
            EXPECT_EQ(grantees(end, isProtected), (std::vector<std::string>{"user", "system"})) << c.name;
            EXPECT_TRUE(isProtected) << c.name << ": the list takes nothing from above";
        }
    }
}

TEST(ChildPipes, TheyCarryTheBytes) {
    PipePair in = zu::install::inputPipe();
    DWORD n = 0;
    // Nobody is reading yet on this single thread, so the two bytes have to fit into the pipe's
    // buffer.
    ASSERT_TRUE(WriteFile(in.ours.get(), "in", 2, &n, nullptr));
    char buffer[8] = {};
    ASSERT_TRUE(ReadFile(in.child.get(), buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "in");

    PipePair out = zu::install::outputPipe();
    ASSERT_TRUE(WriteFile(out.child.get(), "out", 3, &n, nullptr));
    // Our end of the output pipe is read with an OVERLAPPED, so the read may finish at once or
    // stay pending. GetOverlappedResult covers both: with TRUE it waits if needed and then gives
    // the byte count.
    OVERLAPPED overlapped{};
    win32::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.get();
    if (!ReadFile(out.ours.get(), buffer, sizeof buffer, nullptr, &overlapped)) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    }
    ASSERT_TRUE(GetOverlappedResult(out.ours.get(), &overlapped, &n, TRUE));
    EXPECT_EQ(std::string(buffer, n), "out");
}

}  // namespace
