#include "win32/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace {

win32::UniqueHandle openForWriting(const std::string& path, DWORD access = GENERIC_WRITE) {
    return win32::UniqueHandle(
        CreateFileW(win32::widen(path).c_str(), access, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(PathExists, FilesAndFoldersExistMissingNamesDoNot) {
    test::TempFolder folder(test::kNonAsciiLabel);
    test::writeFile(folder / "file.txt", "x");
    std::filesystem::create_directories(test::u8path(folder / "sub"));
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
    win32::UniqueHandle file = openForWriting(folder / "readonly.bin", GENERIC_READ);
    ASSERT_TRUE(file);
    SetLastError(0);
    EXPECT_FALSE(win32::writeAll(file.get(), "data"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
