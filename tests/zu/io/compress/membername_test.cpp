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

}  // namespace
