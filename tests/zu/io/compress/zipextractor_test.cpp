/*
 * Unpacks archives into a throwaway sandbox and checks three things after each run: the error
 * text, the type of its cause and what is on disk. Most archives are built in memory with buildZip
 * and saved as archive.zip beside the destination, while the larger ones come from the build's
 * archive folder. The fixture empties the sandbox before and after each test, and tests that loop
 * over cases also clear the destination between them. The disk-full fixture builds on the same
 * sandbox but unpacks onto a small separate disk. Links are removed without following them, so a
 * test's cleanup cannot reach through one.
 */
#include "zu/io/compress/zipextractor.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "base/exception.h"
#include "links.h"
#include "testpaths.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zipbuilder.h"
#include "zu/io/compress/fileerror.h"
#include "zu/io/compress/linkfreefolder.h"
#include "zu/io/compress/membername.h"
#include "zu/io/compress/zipreader.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;
using zu::io::compress::LinkedPathException;
using zu::io::compress::UnpackLimitException;
using zu::io::compress::UnpackLimits;
using zu::io::compress::UnsafeMemberNameException;
using zu::io::compress::ZipException;
using zu::io::compress::ZipExtractor;

// How an extraction ended: the error's text ("" when it succeeded) and the underlying cause.
struct Outcome {
    std::string message;
    std::exception_ptr cause;
    // Success is told by the empty text alone, so an exception with an empty message would count
    // as a success.
    bool failed() const { return !message.empty(); }
    template <typename E>
    bool causeIs() const {
        // Rethrowing is the way to ask an exception_ptr for its type. A class derived from E
        // matches too; without a cause nothing is thrown and the answer is false.
        try {
            if (cause) std::rethrow_exception(cause);
        } catch (const E&) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

// Turns the extraction's exception into values, so a test can look at the disk before or after
// judging the error. An exception of another type is not caught here and fails the calling test.
Outcome extractCatching(const std::string& archive, const std::string& destination, bool rethrow = true) {
    try {
        ZipExtractor(archive).extract(destination, rethrow);
    } catch (const zu::ZUFileException& e) {
        return {e.what(), e.cause()};
    }
    return {};
}

// The same for the overload that takes explicit limits in place of the build's own, so that a test
// can set the cap and the disk reserve.
Outcome extractWithin(const std::string& archive, const std::string& destination, const UnpackLimits& limits) {
    try {
        ZipExtractor(archive).extract(destination, limits);
    } catch (const zu::ZUFileException& e) {
        return {e.what(), e.cause()};
    }
    return {};
}

// A fresh folder in the temporary folder; the destination is a folder inside it, so anything written
// beside the destination shows up as an extra entry of the sandbox.
class ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        // The process id keeps test programs that run at the same time apart, and the test's name
        // does so for tests within one process.
        sandbox_ = fs::path(temp) / (L"zipextract-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     win32::widen(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Process ids are reused, so a folder of this name may remain from an earlier run. It has
        // to go before the folder is made, or old entries would show up in sandboxListing.
        test::removeTreeNoFollow(sandbox_);
        fs::create_directories(sandbox_);
        // Only named here, not made: several tests check that a refused extraction has not created
        // it.
        destination_ = sandbox_ / L"dest";
    }
    void TearDown() override {
        std::error_code ignored;
        // Windows does not delete a file that is marked read-only, and one test leaves such a
        // file, so the attributes are reset before the tree is removed. With the error code, a
        // sandbox that cannot be opened gives an empty loop, not an exception.
        for (auto& entry : fs::recursive_directory_iterator(sandbox_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        test::removeTreeNoFollow(sandbox_);
    }

    std::string dest() const { return test::u8string(destination_); }
    // Each call uses the same path, so error texts can be compared with the fixed name
    // archive.zip. A path returned earlier therefore leads to the archive written last.
    std::string writeArchive(const std::string& bytes) {
        fs::path path = sandbox_ / L"archive.zip";
        test::writeFile(path, bytes);
        return test::u8string(path);
    }
    // Every path below the sandbox, relative, with "/" separators (links are listed, not followed).
    std::set<std::string> sandboxListing() const {
        std::set<std::string> out;
        for (auto& entry : fs::recursive_directory_iterator(sandbox_))
            out.insert(test::u8string(fs::relative(entry.path(), sandbox_)));
        return out;
    }
    // A folder beside the destination that links point into; it must stay as the test made it.
    fs::path outside() {
        // Calling it again is harmless: create_directories accepts a folder that is already there
        // and leaves its content alone.
        fs::path path = sandbox_ / L"outside";
        fs::create_directories(path);
        return path;
    }

    fs::path sandbox_;
    fs::path destination_;
};

TEST_F(ZipExtractorTest, RealArchiveComesOutAsTheTreeItWasMadeFrom) {
    // ZIP64 forms, data descriptors and a stub before the archive come out the same.
    for (const char* archive :
         {"deflated.zip", "stored.zip", "zip64-tree.zip", "streamed.zip", "sfx.zip", "sfx64.zip"}) {
        SCOPED_TRACE(archive);
        // Each archive starts without a destination; files from the one before would hide a member
        // that was not written.
        fs::remove_all(destination_);
        ZipExtractor(test::archiveDir() + "/" + archive).extract(dest(), true);
        fs::path tree = test::u8path(test::archiveDir() + "/tree");
        std::size_t count = 0;
        // Compares in one direction: each entry of the source tree must exist in the destination,
        // files with equal bytes. The count below covers the other direction, because with all of
        // these present an equal number leaves no room for extra entries.
        for (auto& entry : fs::recursive_directory_iterator(tree)) {
            fs::path out = destination_ / fs::relative(entry.path(), tree);
            ++count;
            if (entry.is_directory()) {
                EXPECT_TRUE(fs::is_directory(out)) << test::u8string(out);
            } else {
                EXPECT_EQ(test::readFile(out), test::readFile(entry.path())) << test::u8string(out);
            }
        }
        std::size_t written = 0;
        for (auto& entry : fs::recursive_directory_iterator(destination_))
            (void)entry, ++written;
        EXPECT_EQ(written, count);
    }
    // The destination still holds the output of the last archive in the list. These three entries
    // are named outright because the comparison above would also pass if the source tree itself
    // lacked them: a non-ASCII name, an empty folder and an empty file.
    EXPECT_TRUE(fs::exists(destination_ / L"\u65E5\u672C\u8A9E" / L"\u30D5\u30A1\u30A4\u30EB.txt"));
    EXPECT_TRUE(fs::is_directory(destination_ / "docs" / "empty-folder"));
    EXPECT_EQ(fs::file_size(destination_ / "docs" / "empty.txt"), 0u);
}

// A ZIP bomb made by Python's zipfile: 24 MiB of zeros declared in a few KiB. Above the cap it fails before
// anything is made (not even the destination); within it, it unpacks in full.
TEST_F(ZipExtractorTest, PackageAboveTheUnpackCapLeavesNothingBehind) {
    const std::string bomb = test::archiveDir() + "/bomb.zip";
    // Shows that the declared size is what gets refused: the archive itself stays under 1 MiB, far
    // below each cap used here.
    ASSERT_LT(fs::file_size(test::u8path(bomb)), 1u << 20);
    // Three members of 8 MiB each, 25165824 bytes together.
    constexpr std::uint64_t kDeclared = 3 * (8ULL << 20);
    struct Case {
        std::uint64_t cap;
        bool refused;
    };
    // The cap is inclusive. 16777216 and 25165823 are below the declared 25165824 and refuse the
    // package; a cap of exactly 25165824 lets it through. Each single member would fit all three
    // caps, so the sum must be what is compared.
    for (const Case& c : {Case{16ULL << 20, true}, Case{kDeclared - 1, true}, Case{kDeclared, false}}) {
        SCOPED_TRACE(c.cap);
        fs::remove_all(destination_);
        // The reserve of 0 keeps free disk space out of the refusals as far as possible.
        Outcome outcome = extractWithin(bomb, dest(), UnpackLimits{c.cap, 0});
        if (!c.refused) {
            EXPECT_FALSE(outcome.failed()) << outcome.message;
            EXPECT_EQ(fs::file_size(destination_ / "zeros" / "2.bin"), 8u << 20);
            continue;
        }
        // The text names the archive and the destination but no member, since the check covers the
        // package as a whole before the first member is handled.
        EXPECT_EQ(outcome.message, "Cannot unpack bomb.zip into " + dest() + ": The package unpacks to " +
                                       std::to_string(kDeclared) + " bytes, more than the " + std::to_string(c.cap) +
                                       " bytes a package may unpack to");
        EXPECT_TRUE(outcome.causeIs<UnpackLimitException>());
        EXPECT_FALSE(fs::exists(destination_)) << "something was made";
        // An empty listing is possible because this archive is read from the build's folder and
        // not written into the sandbox.
        EXPECT_EQ(sandboxListing(), std::set<std::string>{}) << "something was left beside the destination";
    }
}

// The build's own cap is the setting's 4 GiB: the bomb passes it, a declared sum past it does not.
TEST(UnpackLimits, TheBuildsCapIsTheSetting) {
    EXPECT_EQ(UnpackLimits::ofBuild().maxBytes, 4ULL << 30);
    std::vector<zu::io::compress::ZipEntry> entries(3);
    // 2 GiB + 2 GiB + 1 gives 4294967297, one byte above the cap and too large for 32 bits, so the
    // sum has to be kept in 64 bits.
    entries[0].uncompressedSize = 2ULL << 30;
    entries[1].uncompressedSize = 2ULL << 30;
    entries[2].uncompressedSize = 1;
    EXPECT_EQ(zu::io::compress::declaredSize(entries), (4ULL << 30) + 1);
    // A plain 64-bit sum would wrap: 4294967296 + (2^64 - 1) becomes 4294967295, which is just
    // under the cap and would pass. The sum must stop at the largest value instead.
    entries[2].uncompressedSize = ~0ULL;  // no wrap-around to a small sum
    EXPECT_EQ(zu::io::compress::declaredSize(entries), ~0ULL);
    try {
        // The entries still carry the huge size set above, so this also shows that the stopped sum
        // is refused by the cap, with the cap's text.
        zu::io::compress::checkUnpackSize(entries, L"C:\\", UnpackLimits::ofBuild());
        ADD_FAILURE() << "passed";
    } catch (const UnpackLimitException& e) {
        EXPECT_THAT(e.what(), HasSubstr("more than the 4294967296 bytes a package may unpack to"));
    }
}

TEST_F(ZipExtractorTest, FolderMemberAndFileBelowIt) {
    ZipExtractor(test::archiveDir() + "/folders.zip").extract(dest(), true);
    EXPECT_TRUE(fs::is_directory(destination_ / "bin"));
    EXPECT_EQ(test::readFile(dest() + "/bin/a.dll"), test::readFile(test::archiveDir() + "/tree/bin/a.dll"));
}

TEST_F(ZipExtractorTest, FileWithoutItsFolderMemberCreatesTheFolder) {
    ZipExtractor(test::archiveDir() + "/nofolders.zip").extract(dest(), true);
    EXPECT_TRUE(fs::is_directory(destination_ / "bin"));
    EXPECT_EQ(fs::file_size(destination_ / "bin" / "a.dll"), 200000u);
}

// The names cover climbing upwards, absolute paths, drives, shares, alternate streams, device
// names, trailing dots or spaces and wildcards, written with both kinds of slash.
TEST_F(ZipExtractorTest, UnsafeMemberEndsTheExtractionAndNothingLandsOutsideTheDestination) {
    const char* unsafe[] = {"../escaped.txt",
                            "sub/../../escaped2.txt",
                            "..\\escaped3.txt",
                            "/abs.txt",
                            "\\abs2.txt",
                            "C:\\Windows\\evil.dll",
                            "C:evil.txt",
                            "\\\\server\\share\\x.txt",
                            "//server/share/y.txt",
                            "good.txt:stream",
                            "CON",
                            "nul.txt",
                            "com1.log",
                            "lpt9",
                            "aux/inner.txt",
                            "trail.",
                            "trail /x.txt",
                            "wild*.txt"};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        fs::remove_all(destination_);
        // The order matters. good.txt comes first so that good.txt:stream has a real file to
        // attach to, and sub/ok.txt comes last so that carrying on after the refusal would leave a
        // visible folder.
        std::string archive = writeArchive(test::buildZip({{.name = "good.txt", .data = "good"},
                                                           {.name = name, .data = "bad"},
                                                           {.name = "sub/ok.txt", .data = "fine", .method = 0}}));
        Outcome outcome = extractCatching(archive, dest());
        // The text quotes the member's name as stored, slashes included. The rule that follows the
        // last colon is left open here, as it differs from name to name.
        EXPECT_THAT(outcome.message, StartsWith(std::string("Cannot unpack ") + name +
                                                " from archive.zip: Unsafe member name " + name + ": "));
        EXPECT_TRUE(outcome.causeIs<UnsafeMemberNameException>());
        // Written up to the unsafe member, nothing from it on, nothing beside the destination.
        EXPECT_EQ(sandboxListing(), (std::set<std::string>{"archive.zip", "dest", "dest/good.txt"}));
        EXPECT_EQ(test::readFile(destination_ / "good.txt"), "good");
        // No alternate stream was written to good.txt either.
        EXPECT_EQ(GetFileAttributesW((destination_ / L"good.txt:stream").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Passing false does not mean that failing members are skipped: both values must throw, keep what
// was written before and write nothing after.
TEST_F(ZipExtractorTest, BothRethrowValuesEndAtTheFirstFailingMember) {
    std::string archive = writeArchive(test::buildZip(
        {{.name = "first.txt", .data = "1"}, {.name = "../up.txt", .data = "x"}, {.name = "third.txt", .data = "3"}}));
    for (bool rethrow : {false, true}) {
        SCOPED_TRACE(rethrow);
        fs::remove_all(destination_);
        EXPECT_THROW(ZipExtractor(archive).extract(dest(), rethrow), zu::ZUFileException);
        EXPECT_TRUE(fs::exists(destination_ / "first.txt"));
        EXPECT_FALSE(fs::exists(destination_ / "third.txt"));
        // Seen from the destination, ../up.txt would land here, directly in the sandbox.
        EXPECT_FALSE(fs::exists(sandbox_ / "up.txt"));
    }
}

// Every member counts: a member that cannot be written exactly as stored fails the whole extraction at that
// member, its partly written file is removed and nothing after it is written.
TEST_F(ZipExtractorTest, MemberThatCannotBeWrittenAsStoredFailsTheExtraction) {
    // A long run of one letter deflates to a small fraction of its size, so the declared and the
    // real sizes can be set apart without a large archive.
    std::string big(300000, 'z');
    // Deflated separately so that one case can store just the first half of the stream as its
    // member data.
    std::string deflated = test::deflateRaw(big);
    // oldFileStays follows from when the error can be known. Method, encryption flag and differing
    // stored sizes are in the headers, so the old file is still untouched. A wrong checksum, a
    // wrong length or a cut stream shows only while data is being unpacked, when the old file has
    // already been given up.
    struct Case {
        const char* title;
        test::ZipMember member;
        const char* reason;  // the text after "Cannot unpack bad.bin from archive.zip: "
        bool oldFileStays;   // refused before anything on disk is changed
    } cases[] = {
        {"CRC-32 mismatch after a large part was written",
         {.name = "bad.bin", .data = big, .crc = 0xDEADBEEF},
         "CRC-32 mismatch in ZIP member bad.bin",
         false},
        {"CRC-32 mismatch, stored",
         {.name = "bad.bin", .data = "stored", .method = 0, .crc = 1},
         "CRC-32 mismatch in ZIP member bad.bin",
         false},
        {"more data than declared",
         {.name = "bad.bin", .data = big, .uncompressedSize = 1000},
         "Data exceeds the declared size in ZIP member bad.bin",
         false},
        {"less data than declared",
         {.name = "bad.bin", .data = big, .uncompressedSize = 300001},
         "Data ends before the declared size in ZIP member bad.bin",
         false},
        {"stored member whose sizes differ",
         {.name = "bad.bin", .data = "short", .method = 0, .uncompressedSize = 6},
         "Stored member with differing sizes in ZIP member bad.bin",
         true},
        {"deflate data cut short",
         {.name = "bad.bin", .data = big, .payload = deflated.substr(0, deflated.size() / 2)},
         "Compressed data is truncated in ZIP member bad.bin",
         false},
        {"unsupported method",
         {.name = "bad.bin", .data = "x", .method = 12, .payload = std::string("BZh9")},
         "Unsupported compression method 12 in ZIP member bad.bin",
         true},
        {"encrypted",
         {.name = "bad.bin", .data = "x", .flags = 1},
         "Encrypted ZIP members are not supported in ZIP member bad.bin",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(destination_);
        fs::create_directories(destination_);
        // An older file under the failing name makes both outcomes visible: it either keeps its
        // text or is gone altogether.
        test::writeFile(destination_ / "bad.bin", "old");
        std::string archive = writeArchive(test::buildZip(
            {{.name = "before.txt", .data = "before"}, c.member, {.name = "after.txt", .data = "after"}}));
        Outcome outcome = extractCatching(archive, dest());
        // Compared in full, unlike the system errors further down, because this text comes from
        // the library and not from the operating system.
        EXPECT_EQ(outcome.message, std::string("Cannot unpack bad.bin from archive.zip: ") + c.reason);
        EXPECT_TRUE(outcome.causeIs<ZipException>());
        EXPECT_EQ(test::readFile(destination_ / "before.txt"), "before");
        EXPECT_FALSE(fs::exists(destination_ / "after.txt"));
        // For an error found during unpacking, neither the old text nor part of the new one may
        // remain. With 300000 bytes of data and 1000 declared, for example, the extraction fails
        // on the excess and bad.bin must be missing afterwards.
        if (c.oldFileStays)
            EXPECT_EQ(test::readFile(destination_ / "bad.bin"), "old");
        else
            EXPECT_FALSE(fs::exists(destination_ / "bad.bin")) << "the partly written file is removed";
    }
}

TEST_F(ZipExtractorTest, ReadOnlyExistingFileFailsTheExtraction) {
    fs::create_directories(destination_);
    test::writeFile(destination_ / "locked.txt", "old");
    // TearDown resets this attribute, otherwise the sandbox could not be removed.
    SetFileAttributesW((destination_ / L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string archive =
        writeArchive(test::buildZip({{.name = "locked.txt", .data = "new"}, {.name = "after.txt", .data = "after"}}));
    Outcome outcome = extractCatching(archive, dest());
    EXPECT_THAT(outcome.message, StartsWith("Cannot unpack locked.txt from archive.zip: "));
    // The start of the message has "locked.txt from", so "locked.txt: " can match only in the
    // reason, which must name the file again. The system's own words after it depend on the
    // language and are not compared.
    EXPECT_THAT(outcome.message, HasSubstr("locked.txt: "));
    EXPECT_TRUE(outcome.causeIs<zu::IOException>());
    EXPECT_EQ(test::readFile(destination_ / "locked.txt"), "old");
    EXPECT_FALSE(fs::exists(destination_ / "after.txt"));
}

TEST_F(ZipExtractorTest, FileInUseFailsTheExtraction) {
    fs::create_directories(destination_);
    test::writeFile(destination_ / "busy.txt", "busy");
    // Share mode 0 keeps others from opening the file for reading, writing or deleting for as long
    // as this handle is open.
    win32::UniqueHandle held(
        CreateFileW((destination_ / L"busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    Outcome outcome = extractCatching(
        writeArchive(test::buildZip({{.name = "busy.txt", .data = "new"}, {.name = "next.txt", .data = "n"}})), dest());
    // Released only after the extraction has run, but before the checks: readFile below could not
    // open the file while the handle excludes others.
    held.reset();
    EXPECT_THAT(outcome.message, StartsWith("Cannot unpack busy.txt from archive.zip: "));
    EXPECT_EQ(test::readFile(destination_ / "busy.txt"), "busy");
    EXPECT_FALSE(fs::exists(destination_ / "next.txt"));
}

TEST_F(ZipExtractorTest, FolderAndFileInEachOthersPlaceFail) {
    // The inner folder makes taken.txt a folder with content, and its survival shows that the
    // extractor did not clear the way by deleting a tree.
    fs::create_directories(destination_ / "taken.txt" / "inner");
    test::writeFile(destination_ / "bin", "a file where a folder goes");
    Outcome folderInTheWay =
        extractCatching(writeArchive(test::buildZip({{.name = "taken.txt", .data = "new"}})), dest());
    EXPECT_THAT(folderInTheWay.message, StartsWith("Cannot unpack taken.txt from archive.zip: "));
    EXPECT_THAT(folderInTheWay.message, HasSubstr("a folder stands where the file goes"));
    EXPECT_TRUE(fs::is_directory(destination_ / "taken.txt" / "inner"));

    // The reverse case: bin would have to be a folder for bin/a.dll, but it is a file and must
    // neither be replaced nor changed.
    Outcome fileInTheWay =
        extractCatching(writeArchive(test::buildZip({{.name = "bin/a.dll", .data = "new"}})), dest());
    EXPECT_THAT(fileInTheWay.message, StartsWith("Cannot unpack bin/a.dll from archive.zip: "));
    EXPECT_EQ(test::readFile(destination_ / "bin"), "a file where a folder goes");
}

TEST_F(ZipExtractorTest, ExistingFilesAreReplacedOrLeftAlone) {
    fs::create_directories(destination_);
    test::writeFile(destination_ / "mine.txt", "keep me");
    // The old text is longer than the new on purpose. Writing over it without cutting would leave
    // "shorth longer old content" and so on.
    test::writeFile(destination_ / "theirs.txt", "a much longer old content that must be cut");
    // mine.txt is not in the archive, so unpacking must not treat the destination as a mirror and
    // remove it.
    ZipExtractor(writeArchive(test::buildZip({{.name = "theirs.txt", .data = "short"}}))).extract(dest(), true);
    EXPECT_EQ(test::readFile(destination_ / "mine.txt"), "keep me");
    EXPECT_EQ(test::readFile(destination_ / "theirs.txt"), "short");
}

TEST_F(ZipExtractorTest, ArchiveThatCannotBeReadRaisesTheReadersErrorBeforeAnythingIsCreated) {
    // Three unreadable archives for each value of rethrow: an empty file, a missing file and one
    // with a damaged ZIP64 end record. In none of them may rethrow = false silence the error.
    for (bool rethrow : {false, true}) {
        EXPECT_THROW(ZipExtractor(writeArchive("")).extract(dest(), rethrow), ZipException);
        EXPECT_THROW(ZipExtractor(test::u8string(sandbox_ / "missing.zip")).extract(dest(), rethrow), ZipException);
        // The signature is one above the builder's default. With zip64 set, the classic end fields
        // hold only their full values, so the directory cannot be found without the ZIP64 record.
        EXPECT_THROW(ZipExtractor(writeArchive(test::buildZip({{.name = "a.txt", .data = "a"}},
                                                              {.zip64 = true, .zip64Signature = 0x06064b51})))
                         .extract(dest(), rethrow),
                     ZipException);
    }
    // Checked once after all six attempts, since nothing in the loop removes the destination and a
    // folder made by one attempt would still be there.
    EXPECT_FALSE(fs::exists(destination_));
}

TEST_F(ZipExtractorTest, ErrorsNameTheArchiveByTheGivenName) {
    std::string archive = writeArchive(test::buildZip({{.name = "a.txt", .data = "a", .crc = 7}}));
    try {
        // The second argument replaces the file's own name in error texts, which suits an archive
        // unpacked from a temporary file.
        ZipExtractor(archive, "installer.zip").extract(dest(), true);
        ADD_FAILURE() << "accepted";
    } catch (const zu::ZUFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot unpack a.txt from installer.zip: CRC-32 mismatch in ZIP member a.txt");
    }
    // Without a given name, the part after the last slash or backslash is used. No archive is
    // created at these two paths, so asking for the name must not depend on opening one.
    EXPECT_EQ(ZipExtractor("C:\\Temp\\~tab12.tmp").archiveName(), "~tab12.tmp");
    EXPECT_EQ(ZipExtractor("C:/Temp/x/p.zip").archiveName(), "p.zip");
}

TEST_F(ZipExtractorTest, NonAsciiArchivePathAndDestination) {
    fs::path archive = sandbox_ / L"\u00E4rchiv \u65E5\u672C.zip";
    // The member name is given as UTF-8 bytes (C3 A9 is é, E2 82 AC is €) and the builder leaves
    // the flags at 0, so the UTF-8 bit is not set. The file must still appear under the matching
    // wide name.
    test::writeFile(archive, test::buildZip({{.name = "\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt", .data = "euro"}}));
    fs::path destination = sandbox_ / L"Zi\u00EBl";
    ZipExtractor(test::u8string(archive)).extract(test::u8string(destination), true);
    EXPECT_EQ(test::readFile(destination / L"\u00E9t\u00E9" / L"\u20AC.txt"), "euro");
}

// Links already in the (reused) destination: nothing is ever written through them.

TEST_F(ZipExtractorTest, DestinationThatIsAFolderLinkIsRefused) {
    fs::path target = outside();
    // Asserted, because without the link the extraction would simply succeed and the checks below
    // would say nothing about links.
    ASSERT_TRUE(test::makeSymlink(target, destination_, true));
    Outcome outcome = extractCatching(writeArchive(test::buildZip({{.name = "a.txt", .data = "a"}})), dest());
    // The destination itself is at fault, so the message has the form for the whole package,
    // without a member name.
    EXPECT_THAT(outcome.message, StartsWith("Cannot unpack archive.zip into " + dest() + ": "));
    EXPECT_THAT(outcome.message, HasSubstr("links are not followed"));
    EXPECT_TRUE(outcome.causeIs<LinkedPathException>());
    EXPECT_TRUE(fs::is_empty(target));
}

// In order: a file below the link, a folder member that is the link itself, a new folder below it,
// a link one level down after a good member, and a link reached by a name in other letter case.
// The last one counts because Windows looks up names without regard to case, so A/B leads to the
// link a/b.
TEST_F(ZipExtractorTest, FolderLinkInsideTheDestinationIsNotFollowed) {
    struct Case {
        const char* link;  // below the destination, pointing at the outside folder
        std::vector<test::ZipMember> members;
        const char* failing;
    } cases[] = {
        {"bin", {{.name = "bin/a.dll", .data = "a"}}, "bin/a.dll"},
        {"bin", {{.name = "bin/", .data = ""}, {.name = "bin/a.dll", .data = "a"}}, "bin/"},
        {"bin", {{.name = "bin/sub/", .data = ""}}, "bin/sub/"},
        {"a/b", {{.name = "a/ok.txt", .data = "ok"}, {.name = "a/b/c.txt", .data = "c"}}, "a/b/c.txt"},
        {"a/b", {{.name = "A/B/deeper/c.txt", .data = "c"}}, "A/B/deeper/c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // The previous round left a link in here, so the tree is removed by the function that does
        // not follow links. The outside folder goes next, so that each round starts with an empty
        // target.
        test::removeTreeNoFollow(destination_);
        test::removeTreeNoFollow(sandbox_ / "outside");
        fs::path target = outside();
        fs::path link = destination_ / test::u8path(c.link);
        // Makes the real folders above the link and not the link's own place: for a/b that is the
        // destination and a, for bin just the destination.
        fs::create_directories(link.parent_path());
        ASSERT_TRUE(test::makeSymlink(target, link, true));
        Outcome outcome = extractCatching(writeArchive(test::buildZip(c.members)), dest());
        EXPECT_THAT(outcome.message, StartsWith(std::string("Cannot unpack ") + c.failing + " from archive.zip: "));
        EXPECT_THAT(outcome.message, HasSubstr("links are not followed"));
        EXPECT_TRUE(outcome.causeIs<LinkedPathException>());
        // Checked apart from the error, since a failure reported after the file was written
        // outside would still give the right message.
        EXPECT_TRUE(fs::is_empty(target)) << "written through the link";
    }
}

TEST_F(ZipExtractorTest, FileLinkIsNeverWrittenThrough) {
    fs::path target = outside() / "target.txt";
    test::writeFile(target, "original");
    fs::create_directories(destination_);
    ASSERT_TRUE(test::makeSymlink(target, destination_ / "config.txt", false));
    Outcome outcome = extractCatching(
        writeArchive(test::buildZip({{.name = "config.txt", .data = "replaced"}, {.name = "after.txt", .data = "a"}})),
        dest());
    // These two checks hold on both platforms, while the result of the extraction differs: the
    // target must keep its text and must still be there under its own name.
    EXPECT_EQ(test::readFile(target), "original");
    EXPECT_EQ(sandboxListing().count("outside/target.txt"), 1u);
    if (test::underWine()) {
        // Wine shows a Unix link to a file as a plain file and would delete its target in its place: it is
        // recognised by where it really leads, and refused.
        EXPECT_THAT(outcome.message, StartsWith("Cannot unpack config.txt from archive.zip: "));
        EXPECT_THAT(outcome.message, HasSubstr("a link to "));
        EXPECT_TRUE(outcome.causeIs<LinkedPathException>());
        EXPECT_FALSE(fs::exists(destination_ / "after.txt"));
    } else {
        // Windows opens the link itself, so it is removed as a link and a new file takes its place.
        EXPECT_FALSE(outcome.failed()) << outcome.message;
        // Both checks are needed: the right content alone could also be read through a link that
        // was left in place.
        EXPECT_FALSE(fs::is_symlink(destination_ / "config.txt"));
        EXPECT_EQ(test::readFile(destination_ / "config.txt"), "replaced");
    }
}

TEST_F(ZipExtractorTest, LinkToAMissingFileDoesNotCreateItsTarget) {
    fs::path target = outside() / "created.txt";
    // makeSymlink reports success only for a link it can see listed, and under Wine that takes an
    // existing target. So the target is made first and deleted once the link stands.
    test::writeFile(target, "");
    fs::create_directories(destination_);
    ASSERT_TRUE(test::makeSymlink(target, destination_ / "new.txt", false));
    ASSERT_TRUE(DeleteFileW(target.c_str()));
    Outcome outcome = extractCatching(writeArchive(test::buildZip({{.name = "new.txt", .data = "new"}})), dest());
    // Looks through the folder's listing and not up the exact name, because under Wine a look-up
    // by name can miss an entry that is there.
    EXPECT_FALSE(test::listed(target)) << "created through the link";
    EXPECT_TRUE(fs::is_empty(target.parent_path()));
    // The failure is required under Wine only; elsewhere the test settles for the target not
    // having been created.
    if (test::underWine()) {
        EXPECT_THAT(outcome.message, StartsWith("Cannot unpack new.txt from archive.zip: "));
    }
}

TEST_F(ZipExtractorTest, HardLinkedFileIsReplacedAndItsOtherNameKeepsItsContent) {
    fs::path original = outside() / "original.txt";
    test::writeFile(original, "original");
    fs::create_directories(destination_);
    ASSERT_TRUE(CreateHardLinkW((destination_ / L"shared.txt").c_str(), original.c_str(), nullptr));
    // Two names for one file is the starting point; without it the drop to one at the end would
    // prove nothing.
    ASSERT_EQ(test::linkCount(original), 2u);
    ZipExtractor(writeArchive(test::buildZip({{.name = "shared.txt", .data = "unpacked"}}))).extract(dest(), true);
    EXPECT_EQ(test::readFile(destination_ / "shared.txt"), "unpacked");
    EXPECT_EQ(test::readFile(original), "original");
    // The count falls from 2 to 1 because the extractor gives up the name shared.txt and makes a
    // new file there. Writing into the existing file would have kept the count at 2 and changed
    // original.txt as well.
    EXPECT_EQ(test::linkCount(original), 1u);
}

TEST(FileErrorText, BothFullDiskCodesReadDiskFullAndOthersTheSystemsText) {
    EXPECT_EQ(zu::io::compress::fileErrorText(ERROR_DISK_FULL), "Disk full");
    EXPECT_EQ(zu::io::compress::fileErrorText(ERROR_HANDLE_DISK_FULL), "Disk full");
    EXPECT_EQ(zu::io::compress::fileErrorText(ERROR_ACCESS_DENIED), win32::errorText(ERROR_ACCESS_DENIED));
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_NE(win32::errorText(ERROR_ACCESS_DENIED), "");
}

// A full disk (a 1 MiB tmpfs mounted by the ctest fixture zip_full_disk, seen by Wine below Z:).
class ZipExtractorDiskFullTest : public ZipExtractorTest {
protected:
    // The base sandbox is needed as well: the archives are written there, so they take no space
    // from the small disk.
    void SetUp() override {
        ZipExtractorTest::SetUp();
        // A folder below the mount and not the mount itself, so that it can be removed and its
        // absence checked.
        full_ = test::u8path(std::string("Z:") + ZU_FULL_DISK_DIR) / L"dest";
        ULARGE_INTEGER available{}, total{}, free{};
        ASSERT_TRUE(GetDiskFreeSpaceExW(full_.parent_path().c_str(), &available, &total, &free))
            << ZU_FULL_DISK_DIR << " is missing: the fixture mount_full_disk.sh must mount a tmpfs there (as root)";
        // If the folder exists but nothing is mounted on it, the call reports the disk beneath.
        // The limit of 2 MiB stops the test there, before its body would try to fill that disk.
        ASSERT_LE(total.QuadPart, 2u << 20) << ZU_FULL_DISK_DIR << " is not the small tmpfs (mount needs root)";
        total_ = total.QuadPart;
        // Remains of an aborted run would take up space and would look like something the
        // extraction had made.
        fs::remove_all(full_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(full_, ignored);
        ZipExtractorTest::TearDown();
    }
    // Asks anew on each call, so the value is true only for the moment: a test must take it before
    // it unpacks.
    std::uint64_t freeBytes() const {
        ULARGE_INTEGER available{}, total{}, free{};
        GetDiskFreeSpaceExW(full_.parent_path().c_str(), &available, &total, &free);
        return available.QuadPart;
    }

    fs::path full_;
    std::uint64_t total_ = 0;
};

// Members whose declared sizes pass the free space less the reserve are refused before anything is made.
TEST_F(ZipExtractorDiskFullTest, DeclaredSizeAboveTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::vector<test::ZipMember> members;
        std::uint64_t reserve;
    };
    // One reading serves all cases, because a refused package must leave the disk as it was.
    const std::uint64_t free = freeBytes();
    // With 1048576 bytes free, the second case declares 524289 + 524288 = 1048577, one byte too
    // many, though each member alone would fit. The third declares 524288 and reserves 524289,
    // which comes to the same 1048577.
    const Case cases[] = {
        {"one member larger than the disk", {{.name = "big.bin", .data = std::string(3 << 20, 'b')}}, 0},
        {"members that fit one by one",
         {{.name = "a.bin", .data = std::string(free / 2 + 1, 'a')},
          {.name = "b.bin", .data = std::string(free / 2, 'b')}},
         0},
        {"a member that fits, but not with the reserve",
         {{.name = "c.bin", .data = std::string(free / 2, 'c')}},
         free / 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = writeArchive(test::buildZip(c.members));
        // The cap of 1 TiB is far above these sizes, so only the free space can cause the refusal.
        Outcome outcome = extractWithin(archive, test::u8string(full_), UnpackLimits{1ULL << 40, c.reserve});
        EXPECT_THAT(outcome.message, StartsWith("Cannot unpack archive.zip into " + test::u8string(full_) +
                                                ": The package unpacks to "));
        EXPECT_THAT(outcome.message,
                    HasSubstr("more than the disk has room for (" + std::to_string(free) + " bytes free"));
        EXPECT_TRUE(outcome.causeIs<UnpackLimitException>());
        EXPECT_FALSE(fs::exists(full_)) << "something was made";
    }
}

// When the disk fills all the same (each small file takes whole pages of the tmpfs), extraction ends at the
// member that does not fit, with the real cause, and its partial file goes.
TEST_F(ZipExtractorDiskFullTest, FailsAtTheFirstMemberThatDoesNotFitWithTheRealCause) {
    std::vector<test::ZipMember> members;
    // With 1048576 bytes free this gives 209 - 1 = 208 members. They declare 1040000 bytes and so
    // pass the check made in advance, but with pages of 4096 bytes they need 208 * 8192 = 1703936,
    // and the disk fills on the way.
    const std::uint64_t count = freeBytes() / 5000 - 1;  // 5000 bytes declared each, two pages taken each
    for (std::uint64_t i = 0; i < count; ++i)
        members.push_back({.name = "f" + std::to_string(i) + ".bin", .data = std::string(5000, 'f')});
    std::string archive = writeArchive(test::buildZip(members));
    Outcome outcome = extractWithin(archive, test::u8string(full_), UnpackLimits{1ULL << 40, 0});
    // The number of the failing member is left open, since it depends on how the disk hands out
    // its space.
    EXPECT_THAT(outcome.message, StartsWith("Cannot unpack f"));
    EXPECT_THAT(outcome.message, HasSubstr(".bin: Disk full"));
    EXPECT_TRUE(outcome.causeIs<zu::IOException>());
    // Rules out the check made in advance: this failure has to come from a real write.
    EXPECT_FALSE(outcome.causeIs<UnpackLimitException>());
    EXPECT_EQ(fs::file_size(full_ / "f0.bin"), 5000u);
    // The last member has the index count - 1; its absence shows that the extraction ended instead
    // of trying the remaining files.
    EXPECT_FALSE(fs::exists(full_ / ("f" + std::to_string(count - 1) + ".bin")));
    // A file cut off by the full disk would be shorter than 5000 bytes, so equal sizes throughout
    // mean that the failing member's file was removed and the complete ones before it were kept.
    for (auto& entry : fs::directory_iterator(full_))
        EXPECT_EQ(fs::file_size(entry.path()), 5000u) << "a partly written file was left: " << entry.path();
}

}  // namespace
