#include "zu/io/compress/zipextractor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "testpaths.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zipbuilder.h"
#include "zu/io/compress/membername.h"
#include "zu/io/compress/zipreader.h"

namespace {

namespace fs = std::filesystem;
using zu::io::compress::UnsafeMemberNameException;
using zu::io::compress::ZipException;
using zu::io::compress::ZipExtractor;

// A fresh folder in the temporary folder; the destination is a folder inside it, so anything written
// beside the destination shows up as an extra entry of the sandbox.
class ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        sandbox_ = fs::path(temp) / (L"zipextract-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     win32::widen(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(sandbox_);
        fs::create_directories(sandbox_);
        destination_ = sandbox_ / L"dest";
    }
    void TearDown() override {
        std::error_code ignored;
        for (auto& entry : fs::recursive_directory_iterator(sandbox_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(sandbox_, ignored);
    }

    std::string dest() const { return test::u8string(destination_); }
    std::string writeArchive(const std::string& bytes) {
        fs::path path = sandbox_ / L"archive.zip";
        std::ofstream(path, std::ios::binary) << bytes;
        return test::u8string(path);
    }
    // Every path below the sandbox, relative, with "/" separators.
    std::set<std::string> sandboxListing() const {
        std::set<std::string> out;
        for (auto& entry : fs::recursive_directory_iterator(sandbox_))
            out.insert(test::u8string(fs::relative(entry.path(), sandbox_)));
        return out;
    }

    fs::path sandbox_;
    fs::path destination_;
};

TEST_F(ZipExtractorTest, RealArchiveComesOutAsTheTreeItWasMadeFrom) {
    for (const char* archive : {"deflated.zip", "stored.zip"}) {
        SCOPED_TRACE(archive);
        fs::remove_all(destination_);
        ZipExtractor(test::archiveDir() + "/" + archive).extract(dest(), false);
        fs::path tree = test::u8path(test::archiveDir() + "/tree");
        std::size_t count = 0;
        for (auto& entry : fs::recursive_directory_iterator(tree)) {
            fs::path out = destination_ / fs::relative(entry.path(), tree);
            ++count;
            if (entry.is_directory()) {
                EXPECT_TRUE(fs::is_directory(out)) << test::u8string(out);
            } else {
                EXPECT_EQ(test::readFile(test::u8string(out)), test::readFile(test::u8string(entry.path())))
                    << test::u8string(out);
            }
        }
        std::size_t written = 0;
        for (auto& entry : fs::recursive_directory_iterator(destination_)) (void)entry, ++written;
        EXPECT_EQ(written, count);
    }
    EXPECT_TRUE(fs::exists(destination_ / L"\u65E5\u672C\u8A9E" / L"\u30D5\u30A1\u30A4\u30EB.txt"));
    EXPECT_TRUE(fs::is_directory(destination_ / "docs" / "empty-folder"));
    EXPECT_EQ(fs::file_size(destination_ / "docs" / "empty.txt"), 0u);
}

TEST_F(ZipExtractorTest, FolderMemberAndFileBelowIt) {
    ZipExtractor(test::archiveDir() + "/folders.zip").extract(dest(), false);
    EXPECT_TRUE(fs::is_directory(destination_ / "bin"));
    EXPECT_EQ(test::readFile(dest() + "/bin/a.dll"), test::readFile(test::archiveDir() + "/tree/bin/a.dll"));
}

TEST_F(ZipExtractorTest, FileWithoutItsFolderMemberCreatesTheFolder) {
    ZipExtractor(test::archiveDir() + "/nofolders.zip").extract(dest(), false);
    EXPECT_TRUE(fs::is_directory(destination_ / "bin"));
    EXPECT_EQ(fs::file_size(destination_ / "bin" / "a.dll"), 200000u);
}

TEST_F(ZipExtractorTest, UnsafeMembersAreSkippedAndNothingLandsOutsideTheDestination) {
    std::vector<test::ZipMember> members;
    const char* unsafe[] = {"../escaped.txt", "sub/../../escaped2.txt", "..\\escaped3.txt", "/abs.txt",
                            "\\abs2.txt", "C:\\Windows\\evil.dll", "C:evil.txt", "\\\\server\\share\\x.txt",
                            "//server/share/y.txt", "good.txt:stream", "CON", "nul.txt", "com1.log", "lpt9",
                            "aux/inner.txt", "trail.", "trail /x.txt", "wild*.txt"};
    for (const char* name : unsafe) members.push_back({.name = name, .data = "bad"});
    members.push_back({.name = "good.txt", .data = "good"});
    members.push_back({.name = "sub/", .data = ""});
    members.push_back({.name = "sub/ok.txt", .data = "fine", .method = 0});
    ZipExtractor(writeArchive(test::buildZip(members))).extract(dest(), false);

    EXPECT_EQ(sandboxListing(), (std::set<std::string>{"archive.zip", "dest", "dest/good.txt", "dest/sub",
                                                       "dest/sub/ok.txt"}));
    EXPECT_EQ(test::readFile(dest() + "/good.txt"), "good");
    // No alternate stream was written to good.txt either.
    EXPECT_EQ(GetFileAttributesW((destination_ / L"good.txt:stream").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ZipExtractorTest, RethrowEndsAtTheFirstFailingMember) {
    std::string archive = writeArchive(
        test::buildZip({{.name = "first.txt", .data = "1"}, {.name = "../up.txt", .data = "x"}, {.name = "third.txt", .data = "3"}}));
    EXPECT_THROW(ZipExtractor(archive).extract(dest(), true), UnsafeMemberNameException);
    EXPECT_TRUE(fs::exists(destination_ / "first.txt"));
    EXPECT_FALSE(fs::exists(destination_ / "third.txt"));
    EXPECT_FALSE(fs::exists(sandbox_ / "up.txt"));
}

TEST_F(ZipExtractorTest, ReadOnlyExistingFileIsSkippedAndTheRestIsWritten) {
    fs::create_directories(destination_);
    std::ofstream(destination_ / "locked.txt") << "old";
    SetFileAttributesW((destination_ / L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string archive = writeArchive(test::buildZip({{.name = "locked.txt", .data = "new"}, {.name = "after.txt", .data = "after"}}));
    ZipExtractor(archive).extract(dest(), false);
    EXPECT_EQ(test::readFile(dest() + "/locked.txt"), "old");
    EXPECT_EQ(test::readFile(dest() + "/after.txt"), "after");
    EXPECT_THROW(ZipExtractor(archive).extract(dest(), true), zu::IOException);
}

TEST_F(ZipExtractorTest, FileInUseIsSkipped) {
    fs::create_directories(destination_);
    std::ofstream(destination_ / "busy.txt") << "busy";
    win32::UniqueHandle held(CreateFileW((destination_ / L"busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    ZipExtractor(writeArchive(test::buildZip({{.name = "busy.txt", .data = "new"}, {.name = "next.txt", .data = "n"}})))
        .extract(dest(), false);
    held.reset();
    EXPECT_EQ(test::readFile(dest() + "/busy.txt"), "busy");
    EXPECT_EQ(test::readFile(dest() + "/next.txt"), "n");
}

TEST_F(ZipExtractorTest, CorruptMemberKeepsWhatWasWrittenAndTheNextMemberFollows) {
    std::string big(300000, 'z');
    ZipExtractor(writeArchive(test::buildZip({{.name = "corrupt.bin", .data = big, .crc = 0xDEADBEEF},
                                              {.name = "after.txt", .data = "after"}})))
        .extract(dest(), false);
    EXPECT_EQ(test::readFile(dest() + "/corrupt.bin"), big);
    EXPECT_EQ(test::readFile(dest() + "/after.txt"), "after");
}

TEST_F(ZipExtractorTest, ExistingFilesAreReplacedOrLeftAlone) {
    fs::create_directories(destination_);
    std::ofstream(destination_ / "mine.txt") << "keep me";
    std::ofstream(destination_ / "theirs.txt") << "a much longer old content that must be cut";
    ZipExtractor(writeArchive(test::buildZip({{.name = "theirs.txt", .data = "short"}}))).extract(dest(), false);
    EXPECT_EQ(test::readFile(dest() + "/mine.txt"), "keep me");
    EXPECT_EQ(test::readFile(dest() + "/theirs.txt"), "short");
}

TEST_F(ZipExtractorTest, ArchiveThatCannotBeReadRaisesEvenWithoutRethrow) {
    EXPECT_THROW(ZipExtractor(writeArchive("")).extract(dest(), false), ZipException);
    EXPECT_THROW(ZipExtractor(test::u8string(sandbox_ / "missing.zip")).extract(dest(), false), ZipException);
    EXPECT_THROW(ZipExtractor(test::archiveDir() + "/zip64.zip").extract(dest(), false), ZipException);
    EXPECT_FALSE(fs::exists(destination_));
}

TEST_F(ZipExtractorTest, NonAsciiArchivePathAndDestination) {
    fs::path archive = sandbox_ / L"\u00E4rchiv \u65E5\u672C.zip";
    std::ofstream(archive, std::ios::binary) << test::buildZip({{.name = "\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt", .data = "euro"}});
    fs::path destination = sandbox_ / L"Zi\u00EBl";
    ZipExtractor(test::u8string(archive)).extract(test::u8string(destination), false);
    EXPECT_EQ(test::readFile(test::u8string(destination / L"\u00E9t\u00E9" / L"\u20AC.txt")), "euro");
}

}  // namespace
