#include "win32/securefolder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/exception.h"
#include "support/logcapture.h"
#include "support/sddltext.h"
#include "support/testfiles.h"
#include "support/unixowner.h"
#include "support/userdata.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace {

// A well-known SID in a buffer of its own. get() points into the object, so the Sid must outlive a
// pointer kept as an owner; list entries hold a copy of the SID instead.
struct Sid {
    BYTE bytes[SECURITY_MAX_SID_SIZE];
    explicit Sid(WELL_KNOWN_SID_TYPE type) {
        DWORD size = sizeof bytes;
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(CreateWellKnownSid(type, nullptr, bytes, &size));
    }
    PSID get() { return bytes; }
};

// An access list of (SID, mask, flags) entries.
struct Acl {
    // An ACL has to start on a DWORD boundary, which a plain byte array does not promise. Header
    // and entries lie together in this buffer without pointers, so copying the struct gives a
    // complete, independent list.
    alignas(DWORD) BYTE bytes[512];
    Acl() { EXPECT_TRUE(InitializeAcl(get(), sizeof bytes, ACL_REVISION)); }
    // Returns the list itself so that entries can be chained inside a table row. An entry that no
    // longer fits makes the add call fail, and the EXPECT reports it.
    Acl& allow(PSID sid, DWORD mask, DWORD flags = 0) {
        EXPECT_TRUE(AddAccessAllowedAceEx(get(), ACL_REVISION, flags, mask, sid));
        return *this;
    }
    Acl& deny(PSID sid, DWORD mask) {
        EXPECT_TRUE(AddAccessDeniedAceEx(get(), ACL_REVISION, 0, mask, sid));
        return *this;
    }
    PACL get() { return reinterpret_cast<PACL>(bytes); }
};

// Full sharing keeps this handle from blocking other opens, and the backup flag lets it open
// folders as well as files. A caller that wants to change the list must ask for WRITE_DAC too.
win32::UniqueHandle openObject(const std::string& path, DWORD access = READ_CONTROL) {
    return win32::UniqueHandle(CreateFileW(win32::widen(path).c_str(), access,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Gives everyone every right, as a folder left open to all users would have.
void openToEveryone(const std::string& path) {
    Sid everyone(WinWorldSid);
    Acl list;
    list.allow(everyone.get(), FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    auto object = openObject(path, READ_CONTROL | WRITE_DAC);
    ASSERT_TRUE(object);
    // Only the list is replaced and the owner stays, so the object is then judged UsersCanWrite
    // and not ForeignOwner.
    ASSERT_EQ(
        SetSecurityInfo(object.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, list.get(), nullptr),
        static_cast<DWORD>(ERROR_SUCCESS));
}

win32::Protection protectionAt(const std::string& path) {
    auto object = openObject(path);
    EXPECT_TRUE(object) << path;
    return win32::protectionOf(object.get());
}

// Takes the descriptor apart with the Windows API. The entries are compared by position, so their
// order counts as well as their content.
TEST(ProtectedSecurity, ListNamesSystemAndAdministratorsFullUsersReadExecuteNothingInherited) {
    win32::ProtectedSecurity security;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(security.descriptor(), &control, &revision));
    // This flag stops entries of the parent folder from being inherited into the list.
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    PSID owner = nullptr;
    BOOL defaulted = TRUE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(security.descriptor(), &owner, &defaulted));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));

    const struct {
        WELL_KNOWN_SID_TYPE sid;
        DWORD mask;
    } expected[] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                    {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                    {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
    ACL_SIZE_INFORMATION size{};
    ASSERT_TRUE(GetAclInformation(security.acl(), &size, sizeof size, AclSizeInformation));
    ASSERT_EQ(size.AceCount, 3u);
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(security.acl(), i, &entry));
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        // Both inherit flags without INHERIT_ONLY_ACE: the entry applies to the folder itself and
        // passes to the files and folders made in it.
        EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(ace->Mask, expected[i].mask) << i;
        EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, expected[i].sid)) << i;
    }
    // The list the code hands out must pass the code's own judgement; otherwise a folder just
    // protected would be found wanting at the next check.
    EXPECT_EQ(win32::judgeSecurity(owner, security.acl()), win32::Protection::Protected);

    win32::ProtectedSecurity withoutOwner(false);
    // Starts from a non-null dummy, so the null seen afterwards must have been written by the call
    // and is not left over from initialisation.
    owner = reinterpret_cast<PSID>(1);
    ASSERT_TRUE(GetSecurityDescriptorOwner(withoutOwner.descriptor(), &owner, &defaulted));
    EXPECT_EQ(owner, nullptr);
}

// Each row pairs an owner with a list. The owner must be right whatever the list says: users as
// owner give ForeignOwner even though the list names SYSTEM alone. With a proper owner, one
// allowing entry that lets others add, delete or change the list is enough for UsersCanWrite.
TEST(JudgeSecurity, OnlySystemOrAdministratorsOwnAndOnlyTheyMayChange) {
    Sid system(WinLocalSystemSid), admins(WinBuiltinAdministratorsSid), users(WinBuiltinUsersSid),
        everyone(WinWorldSid), anonymous(WinAnonymousSid), creatorOwner(WinCreatorOwnerSid);
    const DWORD readExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    // INHERIT_ONLY_ACE means that the entry does not apply to the folder itself, only to what is
    // created in it. That is why GENERIC_ALL for the creator owner still counts as Protected.
    const DWORD inheritOnly = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE;
    const struct {
        const char* name;
        PSID owner;
        Acl list;
        // Asks for a null list in place of the row's own. To Windows a missing list grants
        // everyone full access, whereas an empty one grants nothing, so the two must not be
        // confused.
        bool nullList;
        win32::Protection expected;
    } cases[] = {
        {"admins, read for users", admins.get(),
         Acl()
             .allow(system.get(), FILE_ALL_ACCESS)
             .allow(admins.get(), FILE_ALL_ACCESS)
             .allow(users.get(), readExecute),
         false, win32::Protection::Protected},
        {"system owner", system.get(), Acl().allow(system.get(), FILE_ALL_ACCESS), false, win32::Protection::Protected},
        {"owned by users", users.get(), Acl().allow(system.get(), FILE_ALL_ACCESS), false,
         win32::Protection::ForeignOwner},
        {"owned by anonymous", anonymous.get(), Acl(), false, win32::Protection::ForeignOwner},
        {"users may add files", admins.get(), Acl().allow(users.get(), FILE_ADD_FILE), false,
         win32::Protection::UsersCanWrite},
        {"users may add folders", admins.get(), Acl().allow(users.get(), FILE_ADD_SUBDIRECTORY), false,
         win32::Protection::UsersCanWrite},
        {"everyone may delete", admins.get(), Acl().allow(everyone.get(), DELETE), false,
         win32::Protection::UsersCanWrite},
        {"users may change the list", admins.get(), Acl().allow(users.get(), WRITE_DAC), false,
         win32::Protection::UsersCanWrite},
        {"everyone generic all", system.get(), Acl().allow(everyone.get(), GENERIC_ALL), false,
         win32::Protection::UsersCanWrite},
        {"no list at all", admins.get(), Acl(), true, win32::Protection::UsersCanWrite},
        {"creator owner, inherit only", admins.get(),
         Acl().allow(admins.get(), FILE_ALL_ACCESS).allow(creatorOwner.get(), GENERIC_ALL, inheritOnly), false,
         win32::Protection::Protected},
        {"a denial grants nothing", admins.get(), Acl().deny(users.get(), FILE_ALL_ACCESS), false,
         win32::Protection::Protected},
    };
    // Copies each row on purpose: the table is const, but Acl::get() is not a const method.
    for (auto c : cases)
        EXPECT_EQ(win32::judgeSecurity(c.owner, c.nullList ? nullptr : c.list.get()), c.expected) << c.name;
}

// NT SERVICE\TrustedInstaller, and a service SID that differs from it in the last part only.
#define TRUSTED_INSTALLER "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
// Macros and not constants, so that the compiler can join them with the neighbouring string
// literals in the table below.
#define OTHER_SERVICE "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465"

// Whole security descriptors as Windows gives them to its own folders, built from their text form.
TEST(JudgeSecurity, TrustedInstallerOwnsAndMayChangeOtherServicesMayNot) {
    const struct {
        const char* name;
        // In SDDL, O: is the owner and D: the access list, with entries of type, flags, rights and
        // SID. In the first row the GA entry for CO is harmless to the verdict because its flags
        // include IO, inherit only. In the last row the right 0x2 for BU is FILE_ADD_FILE, which
        // alone turns the result into UsersCanWrite.
        const char* descriptor;
        win32::Protection expected;
    } cases[] = {
        {"Program Files as installed",
         "O:" TRUSTED_INSTALLER "G:" TRUSTED_INSTALLER "D:PAI(A;;FA;;;" TRUSTED_INSTALLER
         ")(A;CIIO;GA;;;" TRUSTED_INSTALLER
         ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
         "(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;S-1-15-2-1)(A;OICIIO;GXGR;;;S-1-15-2-1)",
         win32::Protection::Protected},
        {"owned by it, full control for it alone", "O:" TRUSTED_INSTALLER "D:P(A;;FA;;;" TRUSTED_INSTALLER ")",
         win32::Protection::Protected},
        {"owned by administrators, it may change", "O:BAD:P(A;;FA;;;" TRUSTED_INSTALLER ")(A;;FA;;;BA)",
         win32::Protection::Protected},
        {"owned by another service", "O:" OTHER_SERVICE "D:P(A;;FA;;;BA)", win32::Protection::ForeignOwner},
        {"another service may change", "O:" TRUSTED_INSTALLER "D:P(A;;FA;;;" OTHER_SERVICE ")",
         win32::Protection::UsersCanWrite},
        {"owned by it, users may add files", "O:" TRUSTED_INSTALLER "D:P(A;;FA;;;" TRUSTED_INSTALLER ")(A;;0x2;;;BU)",
         win32::Protection::UsersCanWrite},
    };
    for (const auto& c : cases) {
        test::ParsedDescriptor descriptor = test::parseSddl(c.descriptor);
        ASSERT_TRUE(descriptor.valid) << c.name;
        // Without this check a descriptor that lost its list would be judged as a null list, and
        // the rows expecting UsersCanWrite would pass for the wrong reason.
        ASSERT_TRUE(descriptor.hasDacl) << c.name;
        EXPECT_EQ(win32::judgeSecurity(descriptor.owner, descriptor.dacl), c.expected) << c.name;
    }
}

TEST(EnsureProtectedFolder, CreatesAFolderWhoseListReadsBackProtected) {
    test::TempFolder parent;
    const std::string folder = parent / "zev";
    win32::ensureProtectedFolder(folder);
    ASSERT_TRUE(std::filesystem::is_directory(test::u8path(folder)));
    EXPECT_EQ(protectionAt(folder), win32::Protection::Protected);

    // The owner and list as the system reports them: no one but trusted SIDs may change it.
    auto object = openObject(folder);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_EQ(GetSecurityInfo(object.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &raw),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The owner and dacl pointers lead into this one allocation, so it is held until the end of
    // the test and freed once.
    win32::UniqueLocal descriptor(raw);
    ASSERT_NE(dacl, nullptr);
    Sid everyone(WinWorldSid), users(WinBuiltinUsersSid);
    ACL_SIZE_INFORMATION size{};
    ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &entry));
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (EqualSid(&ace->SidStart, everyone.get()) || EqualSid(&ace->SidStart, users.get())) {
            // Users may appear in the list with read access, but none of the bits for writing,
            // appending, deleting or changing the list may be set.
            EXPECT_EQ(ace->Mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC), 0u) << i;
        }
    }
    // A second call leaves a protected folder as it is.
    test::writeFile(parent / "zev/kept.txt", "x");
    win32::ensureProtectedFolder(folder);
    EXPECT_EQ(test::readFile(parent / "zev/kept.txt"), "x");
}

// A folder with a proper owner but a loose list is repaired where it stands. It gets the protected
// list and keeps its content, unlike the cases below, where the old object is moved away.
TEST(EnsureProtectedFolder, FolderUsersCanWriteGetsTheProtectedListWithALogLine) {
    test::TempFolder parent;
    const std::string folder = parent / "static";
    std::filesystem::create_directories(test::u8path(folder));
    test::writeFile(parent / "static/kept.txt", "x");
    openToEveryone(folder);
    // Confirms the starting state; if the folder were already protected, the call would have
    // nothing to repair.
    ASSERT_EQ(protectionAt(folder), win32::Protection::UsersCanWrite);

    test::LogCapture log;
    win32::ensureProtectedFolder(folder);
    EXPECT_EQ(protectionAt(folder), win32::Protection::Protected);
    EXPECT_TRUE(log.contains("WARN: The folder " + folder +
                             " can be changed by users; it has the protected access list now\n"));
    EXPECT_EQ(test::readFile(parent / "static/kept.txt"), "x");
}

TEST(EnsureProtectedFolder, AFileInThePlaceOfTheFolderIsMovedAsideAndTheFolderMadeAnew) {
    test::TempFolder parent;
    const std::string folder = parent / "config";
    test::writeFile(folder, "planted");
    test::LogCapture log;
    win32::ensureProtectedFolder(folder);
    EXPECT_TRUE(std::filesystem::is_directory(test::u8path(folder)));
    EXPECT_EQ(protectionAt(folder), win32::Protection::Protected);
    bool movedAside = false;
    // The rest of the new name after "config.untrusted-" is not known here, so the parent is
    // searched. rfind with position 0 matches only at the start of a name, which makes it a prefix
    // test.
    for (const auto& name : parent.names()) {
        if (name.rfind("config.untrusted-", 0) != 0) continue;
        movedAside = true;
        EXPECT_EQ(test::readFile(parent / name), "planted");
        EXPECT_TRUE(log.contains("WARN: The folder " + folder + " is a link or not a folder; moved to " +
                                 (parent / name) + " and made anew\n"));
    }
    // Needed because the checks in the loop do not run at all if no name matches.
    EXPECT_TRUE(movedAside);
}

// A user who creates the data folder first and leaves it an empty access list shuts even the
// administrators out: the folder is taken over, moved aside with what was planted in it, and made anew.
TEST(EnsureProtectedFolder, AFolderThatLetsNobodyInIsTakenOverMovedAsideAndMadeAnew) {
    test::TempFolder parent;
    const std::string folder = parent / "zev";
    std::filesystem::create_directories(test::u8path(parent / "zev/config"));
    test::writeFile(parent / "zev/config/desktopdata.cfg", "coredir=C:/planted");
    ASSERT_TRUE(test::unixChange({"chown", "-R", "nobody"}, folder));
    ASSERT_TRUE(test::unixChange({"chmod", "000"}, folder));

    test::LogCapture log;
    win32::ensureProtectedFolder(folder);
    EXPECT_TRUE(std::filesystem::is_directory(test::u8path(folder)));
    EXPECT_EQ(protectionAt(folder), win32::Protection::Protected);
    // The path is free of the old content because the folder was made anew and nothing was copied
    // back into it.
    EXPECT_FALSE(std::filesystem::exists(test::u8path(parent / "zev/config/desktopdata.cfg")));
    int moved = 0;
    for (const auto& name : parent.names()) {
        if (name.rfind("zev.untrusted-", 0) != 0) continue;
        ++moved;
        // Windows keeps the administrators out of such a folder until they take it over; Wine, which does
        // not check access to files, lets them read its foreign owner at once.
        const std::string tail = "; moved to " + (parent / name) + " and made anew\n";
        // Accepts either course: two lines, for the takeover and for the move, or a single line
        // that gives the foreign owner as the reason. The tail with the new name is required in
        // both.
        EXPECT_TRUE(
            (log.contains("WARN: The folder " + folder + " let nobody in; the Administrators own it now\n") &&
             log.contains("WARN: The folder " + folder + " had an access list that let nobody in" + tail)) ||
            log.contains("WARN: The folder " + folder + " is not owned by SYSTEM or the Administrators" + tail));
        // Left to the administrators: what was planted stays there, unused.
        ASSERT_TRUE(test::unixChange({"chmod", "-R", "u+rwx"}, parent / name));
        EXPECT_EQ(test::readFile(parent / (name + "/config/desktopdata.cfg")), "coredir=C:/planted");
    }
    // Exactly one, so a call that moved the folder aside more than once would fail here.
    EXPECT_EQ(moved, 1);
}

// What users may have left in the place of a folder before it was protected, staged for real on the Unix
// side of Wine's drive: each is judged as itself and goes (moved aside, or its name given to a new folder),
// and what a link leads to, elsewhere, is neither moved nor changed nor given the protected list. Wine opens
// the target of a Unix symbolic link whatever the flags say, and would rename it whether asked by the name
// or through the handle, so a link to a folder there cannot go and is refused; Windows moves the link.
TEST(EnsureProtectedFolder, LinksAndAForeignFolderInThePlaceGoWhatTheyLeadToStaysAsItIs) {
    test::TempFolder probe;
    if (test::unixPathOf(test::u8string(probe.path())).empty()) GTEST_SKIP() << "stages Unix links under Wine";
    enum class Outcome { MovedAside, Replaced, Refused };
    const struct {
        const char* name;
        std::vector<std::string> stage;  // the Unix command, then the user's target and the place
        bool targetIsFolder;
        Outcome expected;
    } cases[] = {
        {"a link to a folder", {"ln", "-s"}, true, Outcome::Refused},
        {"a link to a file", {"ln", "-s"}, false, Outcome::Replaced},
        {"a hard link to a file", {"ln"}, false, Outcome::MovedAside},
        {"a folder of another owner", {}, true, Outcome::MovedAside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder user("velvin-user"), parent;
        const std::string place = parent / "temp";
        std::string target = user / "mine";
        if (c.stage.empty()) {
            // A real folder, given to another user with what it holds.
            target = place;
            std::filesystem::create_directories(test::u8path(place + "/planted"));
            test::writeFile(place + "/planted/setup.exe", "planted");
            ASSERT_TRUE(test::unixChange({"chown", "-R", "nobody"}, place));
        } else {
            if (c.targetIsFolder) {
                std::filesystem::create_directories(test::u8path(target + "/inside"));
                test::writeFile(target + "/inside/notes.txt", "the user's notes");
            } else {
                test::writeFile(target, "the user's file");
            }
            // Open to all, as the data folder once was: the old judgement "gave it the protected list".
            ASSERT_TRUE(test::unixChange({"chmod", "-R", "a+rwX"}, target));
            ASSERT_TRUE(test::unixChange(c.stage, std::vector<std::string>{target, place}));
        }
        const test::UserData before(target);
        ASSERT_FALSE(before.content.empty());

        test::LogCapture log;
        Outcome outcome = Outcome::MovedAside;
        std::string error;
        try {
            win32::ensureProtectedFolder(place);
        } catch (const zu::IOException& e) {
            outcome = Outcome::Refused;
            error = e.what();
        }
        std::vector<std::string> aside;
        for (const auto& name : parent.names())
            if (name.rfind("temp.untrusted-", 0) == 0) aside.push_back(parent / name);
        if (outcome != Outcome::Refused && aside.empty()) outcome = Outcome::Replaced;
        EXPECT_EQ(outcome, c.expected) << error;

        if (c.expected == Outcome::Refused) {
            const std::string message = "The folder " + place +
                                        " is a link or not a folder and cannot be moved aside: the system moves "
                                        "only what the link leads to, which is left as it is";
            EXPECT_EQ(error, message);
            EXPECT_TRUE(log.contains("ERROR: " + message + "\n"));
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(test::UserData(target), before);
            // Only the link itself goes, on the Unix side: a directory listing would follow it.
            EXPECT_TRUE(test::unixChange({"rm"}, place));
            EXPECT_EQ(test::UserData(target), before);
            continue;
        }
        // The place is a new, empty, protected folder, and nothing but the planted entry was moved.
        std::error_code unreadable;
        EXPECT_TRUE(std::filesystem::is_directory(test::u8path(place)));
        EXPECT_TRUE(std::filesystem::is_empty(test::u8path(place), unreadable)) << unreadable.message();
        EXPECT_EQ(protectionAt(place), win32::Protection::Protected);
        if (c.expected == Outcome::MovedAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(log.contains(
                "WARN: The folder " + place +
                (c.stage.empty() ? " is not owned by SYSTEM or the Administrators" : " is a link or not a folder") +
                "; moved to " + aside[0] + " and made anew\n"));
            // Moved as it was: its content, owner and access list come along unchanged.
            EXPECT_EQ(test::UserData(aside[0]), before);
        } else {
            EXPECT_TRUE(log.contains("WARN: The folder " + place +
                                     " is a link or not a folder; the link was replaced by a new folder, what it "
                                     "leads to is left as it is\n"));
        }
        if (!c.stage.empty()) {
            EXPECT_EQ(test::UserData(target), before);
        }
        for (const auto& name : parent.names())
            EXPECT_EQ(name.rfind("temp.new-", 0), std::string::npos) << name;
    }
}

TEST(RequireProtectedFile, RefusesAFileUsersCanWritePassesProtectedAndMissingFiles) {
    test::TempFolder parent;
    const std::string folder = parent / "config";
    win32::ensureProtectedFolder(folder);
    test::writeFile(parent / "config/ours.cfg", "a=1");
    EXPECT_NO_THROW(win32::requireProtectedFile(parent / "config/ours.cfg"));
    // A missing file passes, so callers can check an optional file before they know whether it
    // exists.
    EXPECT_NO_THROW(win32::requireProtectedFile(parent / "config/missing.cfg"));

    test::writeFile(parent / "config/planted.cfg", "coredir=C:/elsewhere");
    // The file lies in a protected folder and only its own list is loosened, so the check has to
    // look at the file and not just at the folder around it.
    openToEveryone(parent / "config/planted.cfg");
    test::LogCapture log;
    try {
        win32::requireProtectedFile(parent / "config/planted.cfg");
        // ADD_FAILURE records the failure and goes on, so the log is still checked below; FAIL
        // would leave the test here.
        ADD_FAILURE() << "a file users can write was accepted";
    } catch (const zu::IOException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The file " + (parent / "config/planted.cfg") + " can be changed by users; it is not used");
    }
    // The log carries the same sentence as the exception, with the "WARN: " prefix and a line end.
    EXPECT_TRUE(log.contains("WARN: The file " + (parent / "config/planted.cfg") +
                             " can be changed by users; it is not used\n"));
}

// A link to a protected file or folder, staged on the Unix side, is refused as a link: what it leads to may
// be re-pointed by whoever made it. The protected originals still pass.
TEST(RequireProtected, ALinkToAProtectedFileOrFolderIsRefused) {
    test::TempFolder parent;
    if (test::unixPathOf(parent.file("")).empty()) GTEST_SKIP() << "stages Unix links under Wine";
    const std::string folder = parent / "config";
    win32::ensureProtectedFolder(folder);
    test::writeFile(folder + "/ours.cfg", "a=1");
    ASSERT_TRUE(test::unixChange({"ln", "-s"}, std::vector<std::string>{folder + "/ours.cfg", folder + "/linked.cfg"}));
    ASSERT_TRUE(test::unixChange({"ln", "-s"}, std::vector<std::string>{folder, parent / "linked"}));
    EXPECT_NO_THROW(win32::requireProtectedFile(folder + "/ours.cfg"));
    EXPECT_NO_THROW(win32::requireProtectedFolder(folder));

    test::LogCapture log;
    const std::string file = folder + "/linked.cfg";
    EXPECT_THROW(
        {
            try {
                win32::requireProtectedFile(file);
            } catch (const zu::IOException& e) {
                EXPECT_EQ(std::string(e.what()), "The file " + file + " is a link or a folder; it is not used");
                throw;
            }
        },
        zu::IOException);
    const std::string linked = parent / "linked";
    EXPECT_THROW(
        {
            try {
                win32::requireProtectedFolder(linked);
            } catch (const zu::IOException& e) {
                EXPECT_EQ(std::string(e.what()),
                          "The folder " + linked + " is a link or not a folder; nothing in it is run");
                throw;
            }
        },
        zu::IOException);
    EXPECT_TRUE(log.contains("WARN: The file " + file + " is a link or a folder; it is not used\n"));
    // Only the links go, on the Unix side: removing them through Wine would remove what they lead to.
    EXPECT_TRUE(test::unixChange({"rm"}, std::vector<std::string>{linked, file}));
}

}  // namespace
