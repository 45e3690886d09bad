/*
 * Checks the win32 file helpers on real files in temporary folders, and compares what they did
 * through std::filesystem or a separate read. Failures come in two forms: writeAll and
 * listFilesBelow answer false and leave the reason in GetLastError, while createFolders throws an
 * IOException that names the folder in the way. Names with non-ASCII letters run through several
 * tests, because the helpers take UTF-8 text and Windows wants wide strings.
 */
#include "win32/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/exception.h"
#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace {

// Sharing is 0, so nobody else can open the file while the handle lives. That is why the tests
// close it at the end of an inner block before they read the file back.
win32::UniqueHandle openForWriting(const std::string& path, DWORD access = GENERIC_WRITE) {
    return win32::UniqueHandle(
        CreateFileW(win32::widen(path).c_str(), access, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(PathExists, FilesAndFoldersExistMissingNamesDoNot) {
    test::TempFolder folder(test::kNonAsciiLabel);
    test::writeFile(folder / "file.txt", "x");
    std::filesystem::create_directories(test::u8path(folder / "sub"));
    // The last case has a file where a folder should be; that too is a plain false, not an error.
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {folder / "file.txt", true},           {folder / "sub", true},
        {test::u8string(folder.path()), true}, {folder / "missing.txt", false},
        {folder / "missing/file.txt", false},  {folder / "file.txt/below", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::pathExists(c.path), c.exists) << c.path;
}

TEST(WriteAll, WritesEveryByteAlsoAcrossManyPieces) {
    test::TempFolder folder;
    const std::string path = folder / "big.bin";
    std::string bytes((3 << 20) + 5, '\0');  // more than three of its pieces, and an odd tail
    // i * 31 alone repeats every 256 bytes. The i / 4093 term shifts the pattern as it goes on:
    // byte 0 is 0 but byte 4096 is 1, so pieces written twice or in the wrong order show up.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
    {
        win32::UniqueHandle file = openForWriting(path);
        ASSERT_TRUE(file);
        EXPECT_TRUE(win32::writeAll(file.get(), bytes));
    }
    EXPECT_EQ(test::readFile(path), bytes);
}

TEST(WriteAll, NothingToWriteSucceedsAndLeavesTheFileEmpty) {
    test::TempFolder folder;
    {
        win32::UniqueHandle file = openForWriting(folder / "empty.bin");
        ASSERT_TRUE(file);
        EXPECT_TRUE(win32::writeAll(file.get(), {}));
    }
    EXPECT_EQ(test::readFile(folder / "empty.bin"), "");
}

TEST(WriteAll, AFailedWriteIsFalseWithTheSystemsReason) {
    test::TempFolder folder;
    // The handle has read access only, so the write is refused although the file itself could be
    // written.
    win32::UniqueHandle file = openForWriting(folder / "readonly.bin", GENERIC_READ);
    ASSERT_TRUE(file);
    // Clears an older code, so the one checked below has to come from this call.
    SetLastError(0);
    EXPECT_FALSE(win32::writeAll(file.get(), "data"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(CreateFolders, MakesEveryMissingFolderAndAcceptsExistingOnes) {
    test::TempFolder folder(test::kNonAsciiLabel);
    // Mixes both separators, a non-ASCII name and a trailing slash in one path.
    const std::string deep = folder / "a/b\\c\xC3\xA9/";
    win32::createFolders(deep);
    EXPECT_TRUE(std::filesystem::is_directory(test::u8path(folder / "a/b/c\xC3\xA9")));
    win32::createFolders(deep);
    win32::createFolders(test::u8string(folder.path()));
    EXPECT_TRUE(std::filesystem::is_directory(test::u8path(folder / "a/b/c\xC3\xA9")));
}

TEST(CreateFolders, AFileInTheWayIsAnIOExceptionNamingTheFolder) {
    test::TempFolder folder;
    test::writeFile(folder / "file", "x");
    const struct {
        std::string path;
        // The part of the path that blocks: for file/below the message names file.
        std::string named;
    } cases[] = {{folder / "file", folder / "file"}, {folder / "file/below", folder / "file"}};
    for (const auto& c : cases) {
        try {
            win32::createFolders(c.path);
            ADD_FAILURE() << c.path;
        } catch (const zu::IOException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create " + c.named + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(ListFilesBelow, FindsFilesInEverySubfolderAndNoFolders) {
    test::TempFolder folder(test::kNonAsciiLabel);
    std::filesystem::create_directories(test::u8path(folder / "sub/deeper"));
    std::filesystem::create_directories(test::u8path(folder / "empty"));
    test::writeFile(folder / "top.exe", "MZ");
    test::writeFile(folder / "sub/n\xC3\xA4me.dll", "x");
    test::writeFile(folder / "sub/deeper/last.txt", "y");
    std::vector<std::wstring> files;
    ASSERT_TRUE(win32::listFilesBelow(win32::widen(test::u8string(folder.path())), files));
    const std::string base = test::u8string(folder.path());
    std::vector<std::string> relative;
    for (const auto& f : files) {
        std::string path = win32::narrow(f);
        ASSERT_EQ(path.rfind(base, 0), 0u) << path;
        // The extra 1 drops the separator after the base folder.
        relative.push_back(path.substr(base.size() + 1));
    }
    // The order of a listing is not part of what is tested, so it is sorted before comparing.
    std::sort(relative.begin(), relative.end());
    EXPECT_EQ(relative, (std::vector<std::string>{"sub\\deeper\\last.txt", "sub\\n\xC3\xA4me.dll", "top.exe"}));
}

TEST(ListFilesBelow, AMissingFolderIsFalseWithTheSystemsReason) {
    test::TempFolder folder;
    std::vector<std::wstring> files;
    SetLastError(0);
    EXPECT_FALSE(win32::listFilesBelow(win32::widen(folder / "missing"), files));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(files.empty());
}

}  // namespace
