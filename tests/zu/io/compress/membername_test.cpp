#include "zu/io/compress/membername.h"
#include "zu/io/compress/zipnames.h"

#include <gtest/gtest.h>

namespace {

using zu::io::compress::checkMemberName;
using zu::io::compress::isReservedDeviceName;
using zu::io::compress::UnsafeMemberNameException;

struct Accepted {
    const char* name;
    const char* joined;  // segments joined with "/"
    bool folder;
};

TEST(MemberName, OrdinaryRelativeNamesAreAccepted) {
    const Accepted cases[] = {
        {"Installer.exe", "Installer.exe", false},
        {"bin/", "bin", true},
        {"bin/a.dll", "bin/a.dll", false},
        {"bin\\a.dll", "bin/a.dll", false},
        {"./bin//a.dll", "bin/a.dll", false},
        {"a/./b/", "a/b", true},
        {"日本語/ファイル.txt", "日本語/ファイル.txt", false},
        {"..hidden", "..hidden", false},
        {"a..b/c...d", "a..b/c...d", false},
        {".config", ".config", false},
        {" leading space", " leading space", false},
        {"console.txt", "console.txt", false},
        {"COM10", "COM10", false},
        {"LPT0.txt", "LPT0.txt", false},
        {"nul-device.txt", "nul-device.txt", false},
        {"CONFIG.SYS", "CONFIG.SYS", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = checkMemberName(c.name);
        EXPECT_EQ(path.join('/'), c.joined);
        EXPECT_EQ(path.folder, c.folder);
    }
}

struct Refused {
    std::string name;
    const char* rule;
};

TEST(MemberName, NamesThatLeaveTheFolderOrNameADeviceAreRefused) {
    const Refused cases[] = {
        {"", "empty"},
        {"/", "an absolute path or a share"},
        {"./", "no file name"},
        {"/etc/passwd", "an absolute path or a share"},
        {"\\Windows\\win.ini", "an absolute path or a share"},
        {"\\\\server\\share\\x", "an absolute path or a share"},
        {"//server/share/x", "an absolute path or a share"},
        {"\\\\?\\C:\\x", "an absolute path or a share"},
        {"C:\\Windows\\x.dll", "a drive or an alternate data stream"},
        {"C:x.dll", "a drive or an alternate data stream"},
        {"c:", "a drive or an alternate data stream"},
        {"a.txt:evil", "a drive or an alternate data stream"},
        {"a.txt::$DATA", "a drive or an alternate data stream"},
        {"..", "a segment leads upwards"},
        {"../x", "a segment leads upwards"},
        {"a/../../x", "a segment leads upwards"},
        {"a/../b", "a segment leads upwards"},
        {"..\\x", "a segment leads upwards"},
        {"a\\..\\..\\x", "a segment leads upwards"},
        {"CON", "a reserved device name"},
        {"con.txt", "a reserved device name"},
        {"dir/NUL", "a reserved device name"},
        {"Nul.tar.gz", "a reserved device name"},
        {"AUX/", "a reserved device name"},
        {"prn.log", "a reserved device name"},
        {"COM1", "a reserved device name"},
        {"com9.dat", "a reserved device name"},
        {"LPT1", "a reserved device name"},
        {"lpt5.txt", "a reserved device name"},
        {"COM\xC2\xB9", "a reserved device name"},
        {"CONIN$", "a reserved device name"},
        {"conout$.txt", "a reserved device name"},
        {"NUL .txt", "a reserved device name"},
        {"trailing.", "a segment ends with a dot or a space"},
        {"trailing ", "a segment ends with a dot or a space"},
        {"dir./file", "a segment ends with a dot or a space"},
        {"dir /file", "a segment ends with a dot or a space"},
        {"...", "a segment ends with a dot or a space"},
        {"a*b", "a character Windows does not allow in file names"},
        {"what?", "a character Windows does not allow in file names"},
        {"a<b>", "a character Windows does not allow in file names"},
        {"pipe|name", "a character Windows does not allow in file names"},
        {"quo\"te", "a character Windows does not allow in file names"},
        {std::string("nul\0byte", 8), "control character"},
        {"tab\there", "control character"},
        {"line\nbreak", "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            checkMemberName(c.name);
            ADD_FAILURE() << "accepted";
        } catch (const UnsafeMemberNameException& e) {
            EXPECT_EQ(e.message(), "Unsafe member name " + c.name + ": " + c.rule);
        }
    }
}

TEST(MemberName, DeviceNamesAreRecognisedInAnyCaseWithOrWithoutExtension) {
    for (const char* name : {"con", "CON", "cOn.TxT", "aux.x.y", "COM3", "LpT9.bin", "nul  .txt"})
        EXPECT_TRUE(isReservedDeviceName(name)) << name;
    for (const char* name : {"cons", "com", "lpt", "COM0", "LPT10", "xnul", "au x", ""})
        EXPECT_FALSE(isReservedDeviceName(name)) << name;
}

// A view that ends inside a multi-byte sequence is invalid, even where the memory after it would complete
// the sequence: nothing past the view is read.
TEST(ZipNames, Utf8IsJudgedWithinTheViewOnly) {
    const std::string memory = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // ab, é, €, 😀
    struct Case {
        std::size_t length;
        bool valid;
    };
    for (const Case& c : {Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false}, Case{6, false}, Case{7, true},
                          Case{8, false}, Case{10, false}, Case{11, true}}) {
        EXPECT_EQ(zu::io::compress::isValidUtf8(std::string_view(memory.data(), c.length)), c.valid) << c.length;
    }
}

// Every edge of the encoding, each also with ASCII around it so that the position of a sequence in the
// text does not matter: the first and last code point of each length, the overlong form just below each
// length's first, both ends of the surrogates, the end of Unicode, sequences cut short at each length (at
// the end and before a byte that does not continue them) and continuation bytes that start nothing.
TEST(ZipNames, Utf8EveryEdgeOfTheEncoding) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"\x7F", true},                       // U+007F, the last single byte
        {"\xC2\x80", true},                   // U+0080, the first of two bytes
        {"\xDF\xBF", true},                   // U+07FF
        {"\xC1\xBF", false},                  // U+007F in two bytes
        {"\xC0\x80", false},                  // U+0000 in two bytes
        {"\xE0\xA0\x80", true},               // U+0800, the first of three bytes
        {"\xEF\xBF\xBF", true},               // U+FFFF
        {"\xE0\x9F\xBF", false},              // U+07FF in three bytes
        {"\xE0\x80\x80", false},              // U+0000 in three bytes
        {"\xED\x9F\xBF", true},               // U+D7FF, just below the surrogates
        {"\xED\xA0\x80", false},              // U+D800, the first surrogate
        {"\xED\xAF\xBF", false},              // U+DBFF
        {"\xED\xB0\x80", false},              // U+DC00
        {"\xED\xBF\xBF", false},              // U+DFFF, the last surrogate
        {"\xEE\x80\x80", true},               // U+E000, just above them
        {"\xF0\x90\x80\x80", true},           // U+10000, the first of four bytes
        {"\xF0\x8F\xBF\xBF", false},          // U+FFFF in four bytes
        {"\xF0\x80\x80\x80", false},          // U+0000 in four bytes
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF, the last code point
        {"\xF4\x90\x80\x80", false},          // U+110000
        {"\xF7\xBF\xBF\xBF", false},          // U+1FFFFF
        {"\xF8\x88\x80\x80\x80", false},      // five bytes
        {"\xFC\x84\x80\x80\x80\x80", false},  // six bytes
        {"\xF9\x80\x80\x80", false},          // no lead byte past F7
        {"\xFC\x84\x80\x80", false},
        {"\xFF\x80\x80\x80", false},
        {"\xFE", false},
        {"\xFF", false},
        {"\xC2", false},          // cut after the first of two
        {"\xE0\xA0", false},      // cut after two of three
        {"\xE1", false},          // cut after one of three
        {"\xF0\x90\x80", false},  // cut after three of four
        {"\xF0\x90", false},
        {"\xF1", false},
        {"\xC2\x41", false},  // not continued
        {"\xC2\xC2\x80", false},
        {"\xE0\xA0\x41", false},
        {"\xE1\x41\x80", false},
        {"\xF0\x90\x80\x41", false},
        {"\xF0\x90\x41\x80", false},
        {"\xF1\x41\x80\x80", false},
        {"\xF0\x90\x80\xC0", false},
        {"\x80", false},  // continuation bytes alone
        {"\xBF", false},
        {"\xC3\xA9\x80", false},  // one too many
        {"\xE2\x82\xAC\xBF", false},
        {"\xF0\x9F\x98\x80\x80", false},
    };
    for (const Case& c : cases) {
        for (const char* around : {"", "a"}) {
            const std::string text = around + std::string(c.bytes) + around;
            EXPECT_EQ(zu::io::compress::isValidUtf8(text), c.valid) << testing::PrintToString(text);
        }
        // Twice in a row: the first sequence's length decides where the second begins.
        const std::string twice = std::string(c.bytes) + c.bytes;
        EXPECT_EQ(zu::io::compress::isValidUtf8(twice), c.valid) << testing::PrintToString(twice);
    }
}

}  // namespace
