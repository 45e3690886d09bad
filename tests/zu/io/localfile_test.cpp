/*
 * Runs the local file functions against real files in temporary folders, checking contents
 * afterwards instead of trusting return values alone. Each test makes its own folder, writes known
 * bytes with the support helpers, then opens, reads, replaces or removes through the functions
 * under test. An open file carries one position that reading, sizing and seeking share, so the
 * order of those calls decides what a read returns. Failures show up as a null handle or a
 * non-empty reason.
 */
#include "zu/io/localfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/testfiles.h"

#ifdef _WIN32
#include <windows.h>

#include "base/exception.h"
#include "win32/errortext.h"
#endif

namespace {

TEST(LocalFile, ReadsAFileWithANonAsciiNameWhole) {
    test::TempFolder folder(test::kNonAsciiLabel);
    // The length is explicit because the text holds a NUL. 19 is its 18 bytes plus the closing
    // NUL, so with the 40000 letters 40019 bytes must come back, CR LF unchanged.
    const std::string bytes = std::string("line one\r\n\0binary\xFF", 19) + std::string(40000, 'x');
    test::writeFile(folder / "d\xC3\xA4ta.bin", bytes);
    zu::io::UniqueFile file = zu::io::openFile(folder / "d\xC3\xA4ta.bin", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zu::io::readRest(file.get()), bytes);
}

TEST(LocalFile, SizeAndSeekGiveRandomAccess) {
    test::TempFolder folder;
    test::writeFile(folder / "f", "0123456789");
    zu::io::UniqueFile file = zu::io::openFile(folder / "f", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zu::io::fileSize(file.get()), std::optional<std::uint64_t>(10));
    // Taking the size leaves the position at the end, so nothing is left to read until a seek
    // moves it back.
    EXPECT_EQ(zu::io::readRest(file.get()), std::string());
    ASSERT_TRUE(zu::io::seekFile(file.get(), 7));
    EXPECT_EQ(zu::io::readRest(file.get()), std::string("789"));
    ASSERT_TRUE(zu::io::seekFile(file.get(), 0));
    EXPECT_EQ(zu::io::readRest(file.get()), std::string("0123456789"));
}

TEST(LocalFile, MissingFileDoesNotOpenForReading) {
    test::TempFolder folder;
    EXPECT_EQ(zu::io::openFile(folder / "missing", "rb"), nullptr);
    // Writing may create a file but not the folders above it.
    EXPECT_EQ(zu::io::openFile(folder / "no/such/folder/file", "wb"), nullptr);
}

TEST(LocalFile, PathExistsForFilesAndFoldersOnly) {
    test::TempFolder folder(test::kNonAsciiLabel);
    test::writeFile(folder / "file", "x");
    EXPECT_TRUE(zu::io::pathExists(folder / "file"));
    EXPECT_TRUE(zu::io::pathExists(test::u8string(folder.path())));
    EXPECT_FALSE(zu::io::pathExists(folder / "missing"));
    EXPECT_FALSE(zu::io::pathExists(folder / "missing/below"));
}

TEST(LocalFile, ReplaceFileTakesThePlaceOfAnExistingFile) {
    test::TempFolder folder(test::kNonAsciiLabel);
    test::writeFile(folder / "new", "new text");
    test::writeFile(folder / "old", "old text");
    // An empty string means success; otherwise it is the reason.
    EXPECT_EQ(zu::io::replaceFile(folder / "new", folder / "old"), "");
    EXPECT_EQ(test::readFile(folder / "old"), "new text");
    EXPECT_FALSE(zu::io::pathExists(folder / "new"));
}

TEST(LocalFile, ReplaceFileFromAMissingFileFailsWithAReason) {
    test::TempFolder folder;
    test::writeFile(folder / "old", "old text");
    const std::string reason = zu::io::replaceFile(folder / "missing", folder / "old");
    EXPECT_FALSE(reason.empty());
#ifdef _WIN32
    // The system's number stays with its text.
    EXPECT_EQ(reason, zu::withErrorNumber(win32::errorText(ERROR_FILE_NOT_FOUND), ERROR_FILE_NOT_FOUND));
#endif
    EXPECT_EQ(test::readFile(folder / "old"), "old text");
}

TEST(LocalFile, RemoveFileRemovesAndIgnoresWhatIsGone) {
    test::TempFolder folder;
    test::writeFile(folder / "f", "x");
    zu::io::removeFile(folder / "f");
    EXPECT_FALSE(zu::io::pathExists(folder / "f"));
    // Removing twice must pass quietly, so callers need no existence check first.
    zu::io::removeFile(folder / "f");
    EXPECT_FALSE(zu::io::pathExists(folder / "f"));
}

}  // namespace
