#include "win32/privatefolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/exception.h"
#include "support/testfiles.h"
#include "support/unixowner.h"
#include "support/userdata.h"
#include "win32/files.h"
#include "win32/securefolder.h"
#include "win32/wide.h"

namespace {

namespace fs = std::filesystem;

win32::Protection protectionAt(const std::string& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed because CreateFileW opens no folder without it;
    // READ_CONTROL is enough to read the owner and list.
    win32::UniqueHandle object(CreateFileW(win32::widen(path).c_str(), READ_CONTROL,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return win32::protectionOf(object.get());
}

// Each run gets a folder nobody had before, with the protected list, under a protected parent.
TEST(PrivateFolder, IsNewProtectedAndUnderTheProtectedParent) {
    win32::PrivateFolder first = win32::PrivateFolder::create();
    win32::PrivateFolder second = win32::PrivateFolder::create();
    const std::string parent = win32::privateFolderParent();
    EXPECT_NE(first.path(), second.path());
    for (const win32::PrivateFolder* folder : {&first, &second}) {
        EXPECT_EQ(folder->path().substr(0, parent.size() + 1), parent + "\\");
        EXPECT_TRUE(std::regex_match(folder->path().substr(parent.size() + 1), std::regex("ZEV-[a-z0-9]{10}")));
        EXPECT_TRUE(fs::is_empty(win32::widen(folder->path())));
        EXPECT_EQ(protectionAt(folder->path()), win32::Protection::Protected);
    }
    EXPECT_EQ(protectionAt(parent), win32::Protection::Protected);
    // Cutting at the last backslash gives the folder above the parent, which must be protected as
    // well.
    EXPECT_EQ(protectionAt(parent.substr(0, parent.find_last_of('\\'))), win32::Protection::Protected);
}

// While held it cannot be renamed away (and another put in its place); afterwards it is gone with what it
// held, and a link inside is removed without touching its target.
TEST(PrivateFolder, IsHeldWhileInUseAndRemovedWithItsContentAfter) {
    test::TempFolder outside;
    const std::string target = outside / "target.txt";
    test::writeFile(target, "keep me");
    std::string path;
    {
        win32::PrivateFolder folder = win32::PrivateFolder::create();
        path = folder.path();
        EXPECT_FALSE(MoveFileW(win32::widen(path).c_str(), win32::widen(path + "-moved").c_str()));
        test::writeFile(path + "\\file.txt", "x");
        win32::createFolders(path + "\\sub\\deeper");
        test::writeFile(path + "\\sub\\deeper\\file.txt", "y");
        std::error_code linked;
        // Creating a link can need a privilege, so the error is taken into a variable and ignored;
        // the rest of the test then runs without the link.
        fs::create_directory_symlink(outside.path(), fs::path(win32::widen(path)) / L"link", linked);
        // Both objects end with this block, and the moved-from one must cope with having nothing
        // left to remove.
        win32::PrivateFolder moved(std::move(folder));
        EXPECT_EQ(moved.path(), path);
        EXPECT_TRUE(win32::pathExists(path + "\\sub\\deeper\\file.txt"));
    }
    EXPECT_FALSE(win32::pathExists(path));
    EXPECT_EQ(test::readFile(target), "keep me");
}

// The run folders' parent, C:\ProgramData\zev\temp, replaced by links to the user's own data (staged on the
// Unix side of Wine's drive): a link to a file gives way to a new protected folder; a link to a folder,
// which Wine can only follow, is refused until it is gone. What they lead to is left as it was.
TEST(PrivateFolder, ALinkInThePlaceOfTheParentNeverReachesWhatItLeadsTo) {
    const std::string parent = win32::privateFolderParent();
    if (test::unixPathOf(parent).empty()) GTEST_SKIP() << "stages Unix links under Wine";
    { win32::PrivateFolder made = win32::PrivateFolder::create(); }
    test::TempFolder user("velvin-user");
    std::filesystem::create_directories(test::u8path(user / "folder"));
    test::writeFile(user / "folder/notes.txt", "the user's notes");
    test::writeFile(user / "file.txt", "the user's file");
    ASSERT_TRUE(test::unixChange({"chmod", "-R", "a+rwX"}, test::u8string(user.path())));
    const test::UserData folderBefore(user / "folder"), fileBefore(user / "file.txt");

    fs::remove_all(win32::widen(parent));
    ASSERT_TRUE(test::unixChange({"ln", "-s"}, std::vector<std::string>{user / "file.txt", parent}));
    {
        win32::PrivateFolder folder = win32::PrivateFolder::create();
        EXPECT_EQ(protectionAt(parent), win32::Protection::Protected);
        EXPECT_EQ(folder.path().substr(0, parent.size() + 1), parent + "\\");
    }
    EXPECT_EQ(test::UserData(user / "file.txt"), fileBefore);

    fs::remove_all(win32::widen(parent));
    ASSERT_TRUE(test::unixChange({"ln", "-s"}, std::vector<std::string>{user / "folder", parent}));
    EXPECT_THROW(win32::PrivateFolder::create(), zu::IOException);
    EXPECT_EQ(test::UserData(user / "folder"), folderBefore);
    ASSERT_TRUE(test::unixChange({"rm"}, parent));
    {
        win32::PrivateFolder folder = win32::PrivateFolder::create();
        EXPECT_EQ(protectionAt(parent), win32::Protection::Protected);
    }
    EXPECT_EQ(test::UserData(user / "folder"), folderBefore);
}

}  // namespace
