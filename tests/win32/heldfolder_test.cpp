#include "win32/heldfolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "support/logcapture.h"
#include "support/sddltext.h"
#include "support/testfiles.h"
#include "support/unixowner.h"
#include "win32/securefolder.h"
#include "win32/wide.h"

namespace {

std::string backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// (Windows also refuses to rename a held folder; Wine keeps no sharing modes on folders, so that is not
// checked here.)
TEST(HeldFolder, AProtectedFolderBelowFoldersNoUserCanSwapIsAccepted) {
    test::TempFolder parent;
    const std::string folder = parent / "a/shared";
    std::filesystem::create_directories(test::u8path(folder));
    EXPECT_EQ(win32::HeldFolder::open(folder).path(), folder);
}

// Everything another user of the machine could do to the way to the folder, and the line that refuses it.
TEST(HeldFolder, RefusesAFolderUsersCanChangeOrSwapAndNamesWhatFails) {
    struct Case {
        const char* name;
        const char* opened;  // the path handed over, relative to the test folder
        std::function<void(const test::TempFolder&)> stage;
        const char* failing;  // relative; "" is the opened folder ("it")
        const char* reason;
    };
    const Case cases[] = {
        {"the folder open to everyone", "a/shared",
         [](const test::TempFolder& t) {
             ASSERT_TRUE(test::unixChange({"chmod", "777"}, t / "a/shared"));
         },
         "", "can be changed by users"},
        {"the folder of another owner", "a/shared",
         [](const test::TempFolder& t) {
             ASSERT_TRUE(test::unixChange({"chown", "nobody"}, t / "a/shared"));
         },
         "", "is not owned by SYSTEM or the Administrators"},
        {"a folder above of another owner", "a/shared",
         [](const test::TempFolder& t) {
             ASSERT_TRUE(test::unixChange({"chown", "nobody"}, t / "a"));
         },
         "a", "is not owned by SYSTEM or the Administrators"},
        {"a folder above users may empty", "a/shared",
         [](const test::TempFolder& t) {
             ASSERT_TRUE(test::unixChange({"chmod", "777"}, t / "a"));
         },
         "a", "can be changed by users"},
        // Links staged on the Unix side: Wine shows them on the path only, and opens what they lead to.
        {"the folder itself a link to a protected folder", "a/linked",
         [](const test::TempFolder& t) {
             ASSERT_TRUE(test::unixChange({"ln", "-s"}, std::vector<std::string>{t / "a/shared", t / "a/linked"}));
         },
         "", "is a link or not a folder"},
        {"a folder above a link to a protected folder", "b/shared",
         [](const test::TempFolder& t) {
             ASSERT_TRUE(test::unixChange({"ln", "-s"}, std::vector<std::string>{t / "a", t / "b"}));
         },
         "b", "is a link or not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder parent;
        std::filesystem::create_directories(test::u8path(parent / "a/shared"));
        c.stage(parent);
        const std::string opened = parent / c.opened;
        const std::string expected = *c.failing ? "The folder " + backslashed(parent / c.failing) + " " + c.reason +
                                                      "; nothing in " + opened + " is run"
                                                : "The folder " + opened + " " + c.reason + "; nothing in it is run";
        test::LogCapture log;
        try {
            win32::HeldFolder::open(opened);
            ADD_FAILURE() << "accepted";
        } catch (const zu::IOException& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_TRUE(log.contains("WARN: " + expected + "\n"));
        // Given back, so the test folder can go; links go on the Unix side, which does not follow them.
        ASSERT_TRUE(test::unixChange({"rm", "-f"}, std::vector<std::string>{parent / "a/linked", parent / "b"}));
        ASSERT_TRUE(
            test::unixChange({"chown", "-R", "--reference=" + test::unixPathOf(parent.file(""))}, parent / "a"));
        ASSERT_TRUE(test::unixChange({"chmod", "-R", "u+rwx"}, parent / "a"));
    }
}

// The folders above as Windows sets them up: users may add folders to C:\ and files and folders to
// C:\ProgramData, which swaps nothing below; a right to delete or rename there would.
TEST(JudgeFolderAbove, AddingIsAllowedDeletingRenamingOrChangingTheListIsNot) {
    const struct {
        const char* name;
        const char* descriptor;
        win32::Protection expected;
    } cases[] = {
        {"C:\\ as installed",
         "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"
         "(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
         win32::Protection::Protected},
        {"C:\\ProgramData as installed",
         "O:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x116;;;BU)",
         win32::Protection::Protected},
        {"users may delete entries", "O:BAD:P(A;;FA;;;BA)(A;;0x40;;;BU)", win32::Protection::UsersCanWrite},
        {"users may delete it", "O:BAD:P(A;;FA;;;BA)(A;;SD;;;BU)", win32::Protection::UsersCanWrite},
        {"users may change its list", "O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)", win32::Protection::UsersCanWrite},
        {"owned by users", "O:BUD:P(A;;FA;;;BA)", win32::Protection::ForeignOwner},
    };
    for (const auto& c : cases) {
        test::ParsedDescriptor descriptor = test::parseSddl(c.descriptor);
        ASSERT_TRUE(descriptor.valid) << c.name;
        EXPECT_EQ(win32::judgeFolderAbove(descriptor.owner, descriptor.dacl), c.expected) << c.name;
        // The folder itself is held to more: nobody else may add anything either.
        if (c.expected == win32::Protection::Protected &&
            std::string(c.name).find("ProgramData") != std::string::npos) {
            EXPECT_EQ(win32::judgeSecurity(descriptor.owner, descriptor.dacl), win32::Protection::UsersCanWrite)
                << c.name;
        }
    }
}

}  // namespace
