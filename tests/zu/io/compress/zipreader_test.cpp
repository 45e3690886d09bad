/*
 * Exercises ZipReader end to end, on archives from disk or on archives buildZip assembles in
 * memory with chosen fields bent. Opening a reader parses the directory, so faults in the
 * archive's structure surface as a ZipException there, while faults in a single member surface
 * when its data is read. The tests therefore go from opening, to checking the entry list, to
 * pulling out the bytes by entry index and comparing them with known content. For broken input
 * they compare the exact exception text, which shows which check refused the archive.
 */
#include "zu/io/compress/zipreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "testpaths.h"
#include "zipbuilder.h"

namespace {

using namespace zu::io::compress;

// Gathers the chunks that extract hands to its callback into one string. If extract throws, the
// exception passes through and the bytes gathered so far are lost, so tests that check partial
// output pass a callback of their own.
std::string contentOf(ZipReader& reader, std::size_t index) {
    std::string out;
    reader.extract(index, [&](std::span<const unsigned char> chunk) { out.append(chunk.begin(), chunk.end()); });
    return out;
}

// Wraps the bytes in a MemorySource so that no file is needed. The constructor parses the
// directory at once, so this call throws for a malformed archive, and tests that expect that call
// it inside their try block.
ZipReader readerOf(const std::string& bytes) { return ZipReader(std::make_unique<MemorySource>(bytes)); }

// Splits on line feeds. A final line feed adds no empty line: "a\nb\n" gives two lines, which lets
// a list file's line count be compared directly with the number of entries.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Archives made by the zip tool from the same tree, stored and deflated.
class RealArchive : public ::testing::TestWithParam<const char*> {};

// Compares by index, not by name, so a reader that returned the right members in another order
// would fail.
TEST_P(RealArchive, EveryMemberMatchesTheTreeInCentralDirectoryOrder) {
    const std::string name = GetParam();
    ZipReader reader = ZipReader::openFile(test::archiveDir() + "/" + name + ".zip");
    std::vector<std::string> expectedOrder = linesOf(test::readFile(test::archiveDir() + "/" + name + ".list"));

    // Has to be fatal: the loop below indexes expectedOrder by the reader's entry count.
    ASSERT_EQ(reader.entries().size(), expectedOrder.size());
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
        const ZipEntry& entry = reader.entries()[i];
        EXPECT_EQ(entry.name, expectedOrder[i]);
        std::string data = contentOf(reader, i);
        // A directory entry carries no bytes, and its name must match a real directory in the
        // tree. Other entries are compared byte for byte with the tree's file.
        if (entry.isDirectory()) {
            EXPECT_TRUE(data.empty()) << entry.name;
            EXPECT_TRUE(std::filesystem::is_directory(test::u8path(test::archiveDir() + "/tree/" + entry.name)));
        } else {
            EXPECT_EQ(data, test::readFile(test::archiveDir() + "/tree/" + entry.name)) << entry.name;
        }
    }
}

// The value picks both the .zip and the .list file, so "stored" reads stored.zip against
// stored.list. Both are checked against the same tree.
INSTANTIATE_TEST_SUITE_P(ZipReader, RealArchive, ::testing::Values("deflated", "stored"));

TEST(ZipReader, RealArchivesUseTheMethodsTheyWereMadeWith) {
    ZipReader deflated = ZipReader::openFile(test::archiveDir() + "/deflated.zip");
    ZipReader stored = ZipReader::openFile(test::archiveDir() + "/stored.zip");
    std::map<std::string, std::uint16_t> methods;
    for (const auto& e : deflated.entries())
        methods[e.name] = e.method;
    // Method 8 is deflate and method 0 is stored. An empty file has nothing to compress, so it is
    // stored even in the deflated archive.
    EXPECT_EQ(methods["docs/readme.txt"], 8);
    EXPECT_EQ(methods["docs/empty.txt"], 0);
    for (const auto& e : stored.entries())
        EXPECT_EQ(e.method, 0) << e.name;
}

TEST(ZipReader, ReadsNonAsciiNamesAsUtf8) {
    ZipReader reader = ZipReader::openFile(test::archiveDir() + "/deflated.zip");
    std::map<std::string, std::string> byName;
    for (std::size_t i = 0; i < reader.entries().size(); ++i)
        byName[reader.entries()[i].name] = contentOf(reader, i);
    // The literals are split because a \x escape takes in all hex digits that follow it: written
    // as one piece, the "c" after \xAF, the "d" after \xB8 and the "e" after \x9F would become
    // part of the escape.
    EXPECT_EQ(byName.at("\xC3\xBCn\xC3\xAF"
                        "c\xC3\xB8"
                        "d\xC3\xA9.txt"),
              "Gr\xC3\xBC\xC3\x9F"
              "e\n");
    EXPECT_EQ(byName.at("日本語/ファイル.txt"), "こんにちは\n");
    // Directories are entries in their own right, with the trailing slash kept in the name.
    EXPECT_TRUE(byName.count("日本語/"));
}

TEST(ZipReader, ManyMembersComeInTheToolsOrder) {
    ZipReader reader = ZipReader::openFile(test::archiveDir() + "/many.zip");
    std::vector<std::string> expected = linesOf(test::readFile(test::archiveDir() + "/many.list"));
    // Pins the size of the fixture, so that a shortened list and archive that still agree with one
    // another do not pass.
    ASSERT_EQ(expected.size(), 1500u);
    ASSERT_EQ(reader.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Fatal on purpose: one missing or extra entry shifts all later names, and going on would
        // report a failure for nearly every remaining member.
        ASSERT_EQ(reader.entries()[i].name, expected[i]);
        EXPECT_EQ(contentOf(reader, i), test::readFile(test::archiveDir() + "/many/" + expected[i]));
    }
}

// The comment comes after the end record, so the signature inside it lies closer to the end of the
// file than the real one. A match on the signature alone is not enough to accept an end record.
TEST(ZipReader, AnArchiveCommentHoldingTheEndSignatureIsNoObstacle) {
    ZipReader reader = ZipReader::openFile(test::archiveDir() + "/comment.zip");
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(contentOf(reader, 0), "top\n");
}

// The archive holds a single small member, so the ZIP64 form comes from how it was written and not
// from its size.
TEST(ZipReader, Zip64ArchiveOfTheToolIsRead) {
    ZipReader reader = ZipReader::openFile(test::archiveDir() + "/zip64.zip");
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(reader.entries()[0].name, "top.txt");
    EXPECT_EQ(contentOf(reader, 0), "top\n");
}

// Archives in ZIP64 form (zip -fz, Python's force_zip64), streamed with data descriptors (zip to a pipe,
// from stdin) and behind a 4 KiB stub (cat): every member as Python's zipfile reads it.
class ArchiveReadByPython : public ::testing::TestWithParam<const char*> {};

TEST_P(ArchiveReadByPython, EveryMemberIsWhatPythonReads) {
    const std::string base = test::archiveDir() + "/" + GetParam();
    ZipReader reader = ZipReader::openFile(base + ".zip");
    std::vector<std::string> names = linesOf(test::readFile(base + ".list"));
    // Without this, an empty list next to an archive read as empty would pass with nothing
    // compared.
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(reader.entries().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(reader.entries()[i].name, names[i]);
        // The expected bytes are filed under the member's index, not its name, so names with
        // slashes or unusual characters need no path handling. The file "0" belongs to the first
        // line of the list.
        std::string expected = test::readFile(base + ".python/" + std::to_string(i));
        // Checks the declared size apart from the data. For streamed archives the local header may
        // lack the size, so the value has to come from the directory.
        EXPECT_EQ(reader.entries()[i].uncompressedSize, expected.size());
        EXPECT_EQ(contentOf(reader, i), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(ZipReader, ArchiveReadByPython,
                         ::testing::Values("zip64", "zip64-tree", "python64", "streamed", "stdin", "sfx", "sfx64"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "zip64-tree" becomes "zip64_tree". Any new value must stay unique
                             // after this replacement.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Well-formed ZIP64 records and fields and leading data, each bent one way: all read as plain archives.
TEST(ZipReader, Zip64FormsAndLeadingDataAreRead) {
    using test::ZipEnd;
    using test::ZipMember;
    // Members are deflated unless method is set to 0, so a and b together cover both ways of
    // reading data in each of the cases below.
    const ZipMember a{.name = "a.txt", .data = "alpha alpha alpha"};
    const ZipMember b{.name = "b.txt", .data = "beta", .method = 0};
    ZipMember a64 = a, b64 = b;
    a64.zip64 = b64.zip64 = true;
    ZipMember aWithSpareField = a;
    // A ZIP64 extra field: id 1, length 8, then eight zero bytes. The length 12 is passed
    // explicitly because the string would otherwise end at the first zero byte. The member's
    // classic sizes are ordinary values, so the zeros in this field must not replace them.
    aWithSpareField.centralExtra = std::string("\x01\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    // Filler without the letters "PK", so no signature can turn up in the leading data.
    const std::string stub(1000, 'z');
    // Each archive holds a.txt and then b.txt with the same content, so one set of checks serves
    // all the cases. A new case has to keep both members and their order.
    struct Case {
        const char* title;
        std::string archive;
    } cases[] = {
        {"ZIP64 field beside classic values", test::buildZip({aWithSpareField, b})},
        {"ZIP64 member fields", test::buildZip({a64, b64})},
        {"ZIP64 end record", test::buildZip({a, b}, ZipEnd{.zip64 = true})},
        {"ZIP64 end record and member fields", test::buildZip({a64, b64}, ZipEnd{.zip64 = true})},
        {"ZIP64 end record with the classic fields filled in",
         test::buildZip({a, b}, ZipEnd{.entries = 2, .zip64 = true})},
        {"leading data", test::buildZip({a, b}, ZipEnd{.leading = stub})},
        {"leading data before a ZIP64 end record", test::buildZip({a, b}, ZipEnd{.zip64 = true, .leading = stub})},
        {"leading data before ZIP64 members", test::buildZip({a64, b64}, ZipEnd{.zip64 = true, .leading = stub})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ZipReader reader = readerOf(c.archive);
        ASSERT_EQ(reader.entries().size(), 2u);
        EXPECT_EQ(reader.entries()[0].name, "a.txt");
        EXPECT_EQ(reader.entries()[1].name, "b.txt");
        EXPECT_EQ(contentOf(reader, 0), "alpha alpha alpha");
        EXPECT_EQ(contentOf(reader, 1), "beta");
    }
    // An archive without members is valid even behind leading data: it opens and has no entries.
    EXPECT_TRUE(readerOf(test::buildZip({}, ZipEnd{.leading = stub})).entries().empty());
}

TEST(ZipReader, MissingFileIsAZipException) {
    // The failure to open the file must reach callers as the same exception type as a malformed
    // archive, so that one handler covers both.
    EXPECT_THROW(ZipReader::openFile(test::archiveDir() + "/no-such.zip"), ZipException);
}

// Reads through open, which lets the caller choose the buffer size, where extract chooses its own
// chunks. The text is 43,890 bytes long, more than deflate's 32 KiB window, and is read once
// deflated and once stored.
TEST(ZipReader, OneByteReadsGiveTheSameDataAsLargeOnes) {
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big += "row " + std::to_string(i) + "\n";
    ZipReader reader =
        readerOf(test::buildZip({{.name = "d.txt", .data = big}, {.name = "s.txt", .data = big, .method = 0}}));
    for (std::size_t i = 0; i < 2; ++i) {
        ZipEntryReader stream = reader.open(i);
        std::string out;
        unsigned char byte;
        while (stream.read(std::span(&byte, 1)) == 1)
            out += static_cast<char>(byte);
        EXPECT_EQ(out, big);
        // Reading on after the end is allowed and returns 0 again.
        EXPECT_EQ(stream.read(std::span(&byte, 1)), 0u);
    }
}

TEST(ZipReader, DeclaredSizeBoundsTheOutputOfABomb) {
    // 50 MB of zeros declared as 1 KB: the reader stops at the declared size and refuses the member,
    // having handed out no more than it declared.
    std::string zeros(50 * 1024 * 1024, '\0');
    ZipReader reader = readerOf(test::buildZip({{.name = "bomb", .data = zeros, .uncompressedSize = 1024}}));
    std::size_t delivered = 0;
    try {
        // Only counts the bytes, so the test itself does not hold on to whatever the member
        // expands to.
        reader.extract(0, [&](std::span<const unsigned char> chunk) { delivered += chunk.size(); });
        FAIL() << "bomb accepted";
    } catch (const ZipException& e) {
        EXPECT_STREQ(e.what(), "Data exceeds the declared size in ZIP member bomb");
    }
    // Demands exactly 1024, not merely at most that: the bytes up to the declared size are
    // delivered before the exception is thrown.
    EXPECT_EQ(delivered, 1024u);
}

// The checksum is known only once all data has passed through, so a caller of extract has to treat
// what it received as unverified until the call returns normally.
TEST(ZipReader, BadCrcIsRaisedAfterTheDataWasDelivered) {
    ZipReader reader = readerOf(test::buildZip({{.name = "a.txt", .data = "payload", .crc = 0x12345678}}));
    std::string out;
    EXPECT_THROW(reader.extract(0, [&](auto chunk) { out.append(chunk.begin(), chunk.end()); }), ZipException);
    EXPECT_EQ(out, "payload");
}

// Hostile or broken archives: where it fails (opening the archive or reading the member) and the message.
struct HostileCase {
    const char* title;
    std::string archive;
    // True if constructing the reader must throw. False if the archive must open and the error
    // must come from reading a member.
    bool failsOnOpen;
    // The complete text of the exception. Errors from reading a member end with "in ZIP member"
    // and its name.
    const char* message;
};

// A case usually sets just the fields it bends. In the last one, a's local header starts at 0 and
// b's at 40. By the directory, a needs 30 bytes of header, 1 of name and 3 of data, 34 in all, so
// the archive opens. The local name is 100 bytes long, though, which moves the data to 130, and
// this shows only when the member is read.
std::vector<HostileCase> hostileCases() {
    using test::buildZip;
    using test::ZipEnd;
    using test::ZipMember;
    const ZipMember a{.name = "a.txt", .data = "alpha alpha alpha"};
    const ZipMember b{.name = "b.txt", .data = "beta"};
    std::string good = buildZip({a, b});
    ZipMember a64 = a;
    a64.zip64 = true;
    // Bends a fresh copy of a64 for each call, so one case cannot affect another.
    auto zip64Member = [&](auto bend) {
        ZipMember m = a64;
        bend(m);
        return m;
    };
    // Offset of the ZIP64 end record, counted back from the end of the file: 22 bytes of end
    // record, 20 of locator and 56 of the ZIP64 record itself. This holds only because the archive
    // has no comment. The cases below move the locator's target by +1 and -6 from here.
    const std::uint64_t zip64RecordAt = buildZip({a}, ZipEnd{.zip64 = true}).size() - 22 - 20 - 56;
    std::string leadingCorrupt = buildZip({a}, ZipEnd{.leading = std::string(1000, 'z')});
    // Spoils the signature of the first directory entry and leaves the end record intact, so the
    // directory is still found and then refused.
    leadingCorrupt[leadingCorrupt.find("PK\x01\x02")] = 'X';
    // Serves twice: as a payload that is no deflate stream, and as varied text after the run of
    // q's in the case whose valid stream is cut to 8 bytes.
    std::string garbage = "this is not deflate data at all, just text";
    // Some ZIP64 values are picked to look right if cut to 32 bits or added carelessly. The size
    // 0x100000011 has the low half 0x11, or 17, the true length of a.txt. The compressed size
    // 0x100000000 would become 0. The offset ~0 - 10 plus 1000 leading bytes wraps to 989, a place
    // inside the file. Sizes and offsets must therefore stay 64 bits wide, and sums must be
    // checked for overflow.
    return {
        {"empty file", "", true, "Not a ZIP archive: too short"},
        {"no end record", std::string(4000, 'x'), true, "Not a ZIP archive: no end of central directory"},
        {"truncated tail", good.substr(0, good.size() - 10), true, "Not a ZIP archive: no end of central directory"},
        {"truncated in the directory", good.substr(0, 60) + good.substr(good.size() - 22), true,
         "ZIP central directory lies outside the archive"},
        {"directory beyond the end", buildZip({a}, ZipEnd{.directoryOffset = 0x7FFFFFF0}), true,
         "ZIP central directory lies outside the archive"},
        {"directory size beyond the end", buildZip({a}, ZipEnd{.directorySize = 0x7FFFFFF0}), true,
         "ZIP central directory lies outside the archive"},
        {"more entries than the directory holds", buildZip({a}, ZipEnd{.entries = 3}), true,
         "ZIP central directory is truncated"},
        {"directory not at its offset", buildZip({a}, ZipEnd{.directoryOffset = 0}), true,
         "ZIP central directory is corrupt"},
        {"local header beyond the directory",
         buildZip({ZipMember{.name = "a", .data = "x", .localOffset = 0x00FFFFFF}}), true,
         "ZIP members overlap or lie outside the archive"},
        {"two members at one offset", buildZip({a, ZipMember{.name = "b", .data = "x", .localOffset = 0}}), true,
         "ZIP members overlap or lie outside the archive"},
        {"compressed size overruns the next member",
         buildZip({ZipMember{.name = "a", .data = "x", .compressedSize = 500}, b}), true,
         "ZIP members overlap or lie outside the archive"},
        // Deflated "x" is 3 bytes: 13 runs 10 bytes into the next local header, less than a header's length.
        {"compressed size runs a little into the next header",
         buildZip({ZipMember{.name = "a", .data = "x", .compressedSize = 13}, b}), true,
         "ZIP members overlap or lie outside the archive"},
        // Without a locator full end-record fields are taken as they stand, and then do not fit.
        {"ZIP64 locator naming a local header", buildZip({a}, ZipEnd{.zip64Locator = true}), true,
         "ZIP central directory is corrupt"},
        {"ZIP64 entry count without a locator", buildZip({a}, ZipEnd{.entries = 0xFFFF}), true,
         "ZIP central directory is truncated"},
        {"ZIP64 directory offset without a locator", buildZip({a}, ZipEnd{.directoryOffset = 0xFFFFFFFF}), true,
         "ZIP central directory lies outside the archive"},
        {"ZIP64 member sizes without their field",
         buildZip({ZipMember{.name = "a", .data = "x", .compressedSize = 0xFFFFFFFF, .uncompressedSize = 0xFFFFFFFF}}),
         true, "ZIP central directory is corrupt"},
        {"ZIP64 locator pointing outside", buildZip({a}, ZipEnd{.zip64 = true, .zip64RecordOffset = 0xFFFFFFFFFFFFull}),
         true, "ZIP central directory lies outside the archive"},
        {"ZIP64 locator pointing past the record",
         buildZip({a}, ZipEnd{.zip64 = true, .zip64RecordOffset = zip64RecordAt + 1}), true,
         "ZIP central directory lies outside the archive"},
        // Found before the locator, the record would say 6 bytes lead the archive; its directory offset says none.
        {"ZIP64 locator pointing before the record",
         buildZip({a}, ZipEnd{.zip64 = true, .zip64RecordOffset = zip64RecordAt - 6}), true,
         "ZIP central directory is corrupt"},
        {"ZIP64 record with a wrong signature", buildZip({a}, ZipEnd{.zip64 = true, .zip64Signature = 0x06064b51}),
         true, "ZIP central directory is corrupt"},
        {"ZIP64 record contradicting the end record", buildZip({a}, ZipEnd{.entries = 2, .zip64 = true}), true,
         "ZIP central directory is corrupt"},
        {"ZIP64 record counting more members than the directory holds",
         buildZip({a}, ZipEnd{.zip64 = true, .zip64Entries = 3}), true, "ZIP central directory is truncated"},
        {"ZIP64 record on another disk", buildZip({a}, ZipEnd{.zip64 = true, .zip64Disk = 1}), true,
         "Multi-part ZIP archives are not supported"},
        {"ZIP64 field too short", buildZip({zip64Member([](ZipMember& m) { m.zip64FieldShortBy = 8; })}), true,
         "ZIP central directory is corrupt"},
        {"ZIP64 sizes overlapping the next member",
         buildZip({zip64Member([](ZipMember& m) { m.zip64CompressedSize = 500; }), b}), true,
         "ZIP members overlap or lie outside the archive"},
        {"ZIP64 compressed size past 4 GiB",
         buildZip({zip64Member([](ZipMember& m) { m.zip64CompressedSize = 0x100000000ull; })}), true,
         "ZIP members overlap or lie outside the archive"},
        {"ZIP64 compressed size at the 64-bit limit",
         buildZip({zip64Member([](ZipMember& m) { m.zip64CompressedSize = ~0ull; })}), true,
         "ZIP members overlap or lie outside the archive"},
        {"ZIP64 offset that wraps with leading data",
         buildZip({zip64Member([](ZipMember& m) { m.zip64LocalOffset = ~0ull - 10; })},
                  ZipEnd{.leading = std::string(1000, 'z')}),
         true, "ZIP members overlap or lie outside the archive"},
        {"leading data before a corrupt directory", leadingCorrupt, true, "ZIP central directory is corrupt"},
        {"ZIP64 size smaller than the data", buildZip({zip64Member([](ZipMember& m) { m.zip64UncompressedSize = 1; })}),
         false, "Data exceeds the declared size in ZIP member a.txt"},
        {"ZIP64 size past 4 GiB",
         buildZip({zip64Member([](ZipMember& m) { m.zip64UncompressedSize = 0x100000011ull; })}), false,
         "Data ends before the declared size in ZIP member a.txt"},
        {"split archive", buildZip({a}, ZipEnd{.disk = 1, .directoryDisk = 1}), true,
         "Multi-part ZIP archives are not supported"},
        {"member on another disk", buildZip({ZipMember{.name = "a", .data = "x", .diskStart = 2}}), true,
         "Multi-part ZIP archives are not supported"},
        {"bad CRC", buildZip({ZipMember{.name = "a", .data = "x", .crc = 1}}), false,
         "CRC-32 mismatch in ZIP member a"},
        {"declared larger than the data", buildZip({ZipMember{.name = "a", .data = "xyz", .uncompressedSize = 10}}),
         false, "Data ends before the declared size in ZIP member a"},
        {"declared smaller than the data", buildZip({ZipMember{.name = "a", .data = "xyz", .uncompressedSize = 1}}),
         false, "Data exceeds the declared size in ZIP member a"},
        {"stored sizes differ", buildZip({ZipMember{.name = "a", .data = "xyz", .method = 0, .uncompressedSize = 2}}),
         false, "Stored member with differing sizes in ZIP member a"},
        {"garbage instead of deflate", buildZip({ZipMember{.name = "a", .data = "x", .payload = garbage}}), false,
         "Corrupt compressed data in ZIP member a"},
        {"deflate stream cut short",
         buildZip({ZipMember{.name = "a",
                             .data = std::string(3000, 'q') + garbage,
                             .payload = test::deflateRaw(std::string(3000, 'q') + garbage).substr(0, 8)}}),
         false, "Compressed data is truncated in ZIP member a"},
        {"unsupported method", buildZip({ZipMember{.name = "a", .data = "x", .method = 12}}), false,
         "Unsupported compression method 12 in ZIP member a"},
        {"encrypted member", buildZip({ZipMember{.name = "a", .data = "x", .flags = 1}}), false,
         "Encrypted ZIP members are not supported in ZIP member a"},
        {"local header signature missing",
         [&] {
             // The first byte of the archive belongs to the local header's signature. The
             // directory stays intact, so the archive opens and the error appears only when the
             // member is read.
             std::string s = buildZip({a});
             s[0] = 'X';
             return s;
         }(),
         false, "Bad local header in ZIP member a.txt"},
        {"local name pushes the data past its place",
         buildZip({ZipMember{.name = "a", .data = "x", .localName = std::string(100, 'n')},
                   ZipMember{.name = "b", .data = "y", .localOffset = 40}}),
         false, "Member data lies outside its place in the archive in ZIP member a"},
    };
}

TEST(ZipReader, HostileArchivesFailCleanly) {
    for (const auto& c : hostileCases()) {
        SCOPED_TRACE(c.title);
        try {
            ZipReader reader = readerOf(c.archive);
            // Reached only if the constructor did not throw. It is not fatal, so the members are
            // still read and a later exception is reported as well.
            EXPECT_FALSE(c.failsOnOpen) << "opened";
            // Reads all members in order, so a case may bend any of them. The first exception ends
            // the loop.
            for (std::size_t i = 0; i < reader.entries().size(); ++i)
                contentOf(reader, i);
            ADD_FAILURE() << "no error";
        } catch (const ZipException& e) {
            // The text is compared, not just the type, since an archive refused by the wrong check
            // would otherwise pass.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Name, extra field and comment of a directory entry must all lie inside the directory: a comment that fits
// to the last byte is read past, one that claims a byte more is refused.
TEST(ZipReader, DirectoryEntryMustFitNameExtraAndCommentInsideTheDirectory) {
    // An extra field with id 0x9999, length 2 and the data "xy", six bytes in all. The explicit
    // length keeps the zero byte in the string. The reader has to step over a field it does not
    // use and still count its length.
    std::string extra("\x99\x99\x02\x00xy", 6);
    // centralCommentLength overrides the length written in the entry, without adding bytes:
    // "hello" with length 6 claims one byte more than is there, and length 1 without a comment
    // does the same from zero.
    struct Case {
        const char* title;
        test::ZipMember member;
        bool accepted;
    } cases[] = {
        {"comment fits exactly", {.name = "a.txt", .data = "a", .centralComment = "hello"}, true},
        {"extra and comment fit exactly",
         {.name = "a.txt", .data = "a", .centralExtra = extra, .centralComment = "hello"},
         true},
        {"comment one byte past the end",
         {.name = "a.txt", .data = "a", .centralComment = "hello", .centralCommentLength = 6},
         false},
        {"extra and comment one byte past the end",
         {.name = "a.txt", .data = "a", .centralExtra = extra, .centralComment = "hello", .centralCommentLength = 6},
         false},
        {"comment alone one byte past the end", {.name = "a.txt", .data = "a", .centralCommentLength = 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The member with the comment is the directory's last entry, so nothing follows to absorb the overrun.
        std::string archive = test::buildZip({{.name = "first.txt", .data = "first"}, c.member});
        if (c.accepted) {
            ZipReader reader = readerOf(archive);
            ASSERT_EQ(reader.entries().size(), 2u);
            EXPECT_EQ(reader.entries()[1].name, "a.txt");
            EXPECT_EQ(contentOf(reader, 1), "a");
        } else {
            try {
                // The reader is discarded at once, because construction alone has to throw.
                readerOf(archive);
                ADD_FAILURE() << "accepted";
            } catch (const ZipException& e) {
                EXPECT_STREQ(e.what(), "ZIP central directory is truncated");
            }
        }
    }
}

// The end record is 22 bytes and may end exactly at the end of the file; the scan must look at that last
// possible place and at no byte beyond it (the host build runs this under AddressSanitizer).
TEST(ZipReader, EndRecordEndingExactlyAtTheEndIsFoundAndOneByteShortIsRefused) {
    struct Case {
        const char* title;
        std::string archive;
    };
    const test::ZipMember a{.name = "a.txt", .data = "alpha"};
    // All of these end on their last meaningful byte, so removing one byte makes each of them
    // invalid.
    const Case complete[] = {
        {"nothing but the end record", test::buildZip({})},
        {"a member and the end record", test::buildZip({a})},
        {"an archive comment to the last byte", test::buildZip({a}, test::ZipEnd{.comment = "note"})},
        {"a one-byte comment", test::buildZip({a}, test::ZipEnd{.comment = "n"})},
    };
    for (const Case& c : complete) {
        SCOPED_TRACE(c.title);
        ZipReader reader = readerOf(c.archive);
        // An archive of 22 bytes is an end record and nothing else, so it has no entries. The
        // others hold one member.
        EXPECT_EQ(reader.entries().size(), c.archive.size() == 22 ? 0u : 1u);
        if (!reader.entries().empty()) {
            EXPECT_EQ(contentOf(reader, 0), "alpha");
        }

        // With the comment "note", the cut leaves three bytes where the end record declares four,
        // so the record no longer fits the file and must not be accepted.
        std::string cut = c.archive.substr(0, c.archive.size() - 1);
        try {
            readerOf(cut);
            ADD_FAILURE() << "a tail one byte short was accepted";
        } catch (const ZipException& e) {
            // The bare record shrinks to 21 bytes and is refused by length alone. The longer
            // archives pass that check and fail because no complete end record is found.
            EXPECT_STREQ(e.what(), cut.size() < 22 ? "Not a ZIP archive: too short"
                                                   : "Not a ZIP archive: no end of central directory");
        }
    }
}

// A wrong checksum and an unknown method concern one member each, so the archive still opens.
// Reading the good member right after a failed one shows that the failure leaves nothing behind in
// the reader that disturbs later reads.
TEST(ZipReader, OtherMembersStayReadableNextToABrokenOne) {
    ZipReader reader = readerOf(test::buildZip({{.name = "bad", .data = "x", .crc = 7},
                                                {.name = "good", .data = "fine"},
                                                {.name = "odd", .data = "y", .method = 99}}));
    EXPECT_THROW(contentOf(reader, 0), ZipException);
    EXPECT_EQ(contentOf(reader, 1), "fine");
    EXPECT_THROW(contentOf(reader, 2), ZipException);
}

TEST(ZipReader, NamesInCodePage437AreConverted) {
    // The byte 0x82 is é in code page 437 and is not valid UTF-8 on its own. The entry's name must
    // come out as UTF-8, where é is the two bytes C3 A9.
    ZipReader reader = readerOf(test::buildZip({{.name = "caf\x82.txt", .data = "x"}}));
    EXPECT_EQ(reader.entries()[0].name, "caf\xC3\xA9.txt");
}

TEST(ZipReader, UnicodePathFieldWinsWhileItMatchesTheName) {
    // Builds a Unicode path extra field: id 0x7075, body length, then the body with version 1, the
    // CRC-32 of the raw name and the UTF-8 name. The body is put together first because its length
    // precedes it. For the first member below that is 1 + 4 + 11 = 16 bytes. A nonzero crcAdjust
    // makes the checksum disagree with the raw name.
    auto unicodeField = [](const std::string& raw, const std::string& utf8, std::uint32_t crcAdjust) {
        std::string body = "\x01";
        test::put32(body, test::crcOf(raw) + crcAdjust);
        body += utf8;
        std::string field;
        test::put16(field, 0x7075);
        test::put16(field, static_cast<std::uint32_t>(body.size()));
        return field + body;
    };
    // The checksum ties the field to the name it was made for. The first one matches, so its UTF-8
    // name is used. The second is off by one, as after a rename by a tool that left the field
    // alone, so "other.txt" is ignored and the raw name is converted from code page 437.
    ZipReader reader = readerOf(test::buildZip({
        {.name = "caf\x82.txt", .data = "x", .centralExtra = unicodeField("caf\x82.txt", "caf\xC3\xA9-u.txt", 0)},
        {.name = "stale\x82.txt", .data = "x", .centralExtra = unicodeField("stale\x82.txt", "other.txt", 1)},
    }));
    EXPECT_EQ(reader.entries()[0].name, "caf\xC3\xA9-u.txt");
    EXPECT_EQ(reader.entries()[1].name, "stale\xC3\xA9.txt");
}

}  // namespace
