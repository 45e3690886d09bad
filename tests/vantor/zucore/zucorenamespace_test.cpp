// The short requests of vantor.zucore, answered within the call, against sample configuration files,
// the real registry and a stand-in bootstrapper.
#include "vantor/zucore/zucorenamespace.h"

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "external/externalinterfaceserializer.h"
#include "support/logcapture.h"
#include "support/testfiles.h"
#include "support/unixowner.h"
#include "vantor/vantornamespace.h"
#include "vantor/zucore/install/installnamespace.h"
#include "win32/handle.h"
#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/application/application.h"
#include "zu/config/app.h"
#include "zu/config/configcaches.h"
#include "zu/thread.h"

namespace {

using test::fileLines;
using test::readFile;
using test::tempPath;
using test::windowsPath;

using external::Variant;
using Lines = std::vector<std::string>;

const std::string kWriter = windowsPath(CHILDWRITER_EXE);

// The writer in one of its signing variants (signed, unsigned, tampered, untrusted).
std::string writerVariant(const std::string& variant) {
    // The variant is spliced in before the extension, so "tampered" gives
    // SIGNED_DIR/childwriter.tampered.exe in its Windows spelling. The tests copy the result over
    // bootstrapper.exe in a core folder.
    return windowsPath(std::string(SIGNED_DIR) + "/childwriter." + variant + ".exe");
}

// Parent folders are created first because an ofstream does not make them. Binary mode keeps "\n"
// as one byte, and trunc replaces what an earlier case wrote. The stream is a temporary, so it is
// flushed and closed before the function returns and the program can read the file at once.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The program's application object, whose configuration caches a test can make anew, as a new run of the
// program would have them.
class RenewableApplication : public zu::application::ZUApplication {
public:
    using ZUApplication::ZUApplication;
    // Dereferences the optional without a check, which holds because caches_ is filled at
    // construction and renewCaches() refills it in the same step.
    zu::config::ConfigCaches& configCaches() override { return *caches_; }
    // emplace destroys the old caches before it builds the new ones, so nothing taken from
    // configCaches() should be kept across this call.
    void renewCaches() { caches_.emplace(); }

private:
    // std::in_place builds the caches together with the application. A plain optional would start
    // empty, and configCaches() would then dereference nothing in tests that create no
    // SampleFiles.
    std::optional<zu::config::ConfigCaches> caches_{std::in_place};
};

// Sample .cfg files where the program reads them, read afresh by `application`; removed afterwards.
class SampleFiles {
public:
    // Clearing first removes leftovers of a run that ended before its destructor, and renewing the
    // caches drops what an earlier SampleFiles made the application read. Both come before the
    // writes, and nothing here reads the configuration in between, so the first read sees the new
    // files. coreDir ends up as the coredir entry, which the bootstrapper tests point at a folder
    // of their own.
    SampleFiles(RenewableApplication& application, const std::string& coreDir) {
        clear();
        application.renewCaches();
        auto base = test::u8path(zu::config::baseDir());
        // Keys before the first bracket belong to the root and [paths] opens a nested object, so
        // the key path "paths", "bin" leads to C:/core/bin, while "edition" is a text entry with
        // nothing below it.
        writeFile(base / "config" / "desktopdata.cfg",
                  "coredir = " + coreDir + "\nedition = home\n[paths]\nbin = C:/core/bin\n");
        // The number of brackets gives the depth: viewer lies in appregistry and skins in viewer,
        // then [[toolbar]] goes back up a level and becomes a sibling of viewer. skins has no
        // entries, which is why it is expected as an empty object. toolbar is registered but gets
        // no files of its own.
        writeFile(base / "config" / "desktopconfig.cfg",
                  "commondir = C:/shared\n[appregistry]\n[[viewer]]\nexe = viewer.exe\n[[[skins]]]\n[[toolbar]]\n");
        auto viewer = test::u8path(zu::config::appDir("viewer")) / "config";
        // The two files carry different versions, 4.2.1 here and 4.2.0 in appconfig.cfg, so an
        // answer shows which of them was read.
        writeFile(viewer / "appdata.cfg", "[autoupdate]\nlatestversion = 4.2.1\n[ads]\nslot = top\n");
        writeFile(viewer / "appconfig.cfg", "version = 4.2.0\nlang = en\n");
    }
    ~SampleFiles() { clear(); }

private:
    // Removes the whole base folder, so files that a test adds below it go too. The error_code
    // overload keeps remove_all from reporting failures by exception, which matters because the
    // destructor calls this as well.
    static void clear() {
        std::error_code ignored;
        std::filesystem::remove_all(test::u8path(zu::config::baseDir()), ignored);
    }
};

// GoogleTest builds a new fixture for each test, so application and its caches are not shared
// between tests. Within one test they last across calls, and SampleFiles is what renews them.
class ZUCoreNamespaceTest : public ::testing::Test {
protected:
    // The reply text the movie would receive for vantor.zucore.<path...>(arguments).
    std::string call(const Lines& path, const std::vector<Variant>& arguments) {
        // The namespace object is made anew per call, so state can pass from one call to the next
        // only through application or outside the process. The path gets "zucore" in front:
        // {"config", "GetAppData"} is resolved as zucore, config, GetAppData. In the serialised
        // text a null answer is "<null/>", while an empty reply is "".
        vantor::zucore::ZUCoreNamespace zucore(application);
        Lines full{"zucore"};
        full.insert(full.end(), path.begin(), path.end());
        return external::serializeValue(zucore.resolve(full, arguments));
    }

    RenewableApplication application{"VORizazuvuz"};
};

TEST_F(ZUCoreNamespaceTest, ConfigFunctionsAnswerTheNodeAtTheKeyPath) {
    SampleFiles files(application, "C:/core");
    struct Case {
        std::string function;
        std::vector<Variant> arguments;
        std::string reply;
    } cases[] = {
        {"GetDesktopData",
         {},
         "<object><property id=\"coredir\"><string>C:/core</string></property>"
         "<property id=\"edition\"><string>home</string></property><property id=\"paths\">"
         "<object><property id=\"bin\"><string>C:/core/bin</string></property></object>"
         "</property></object>"},
        {"GetDesktopData", {"paths", "bin"}, "<string>C:/core/bin</string>"},
        {"GetDesktopConfig",
         {"appregistry", "viewer"},
         "<object><property id=\"exe\"><string>viewer.exe</string></property><property id=\"skins\"><object/>"
         "</property></object>"},
        {"GetAppData",
         {"viewer"},
         "<object><property id=\"autoupdate\"><object><property id=\"latestversion\">"
         "<string>4.2.1</string></property></object></property><property id=\"ads\">"
         "<object><property id=\"slot\"><string>top</string></property></object>"
         "</property></object>"},
        {"GetAppData", {"viewer", "ads", "slot"}, "<string>top</string>"},
        {"GetAppConfig", {"viewer", "lang"}, "<string>en</string>"},
        // A missing key, a lookup below a text entry, a key that is not text, no application name.
        {"GetDesktopData", {"missing"}, "<null/>"},
        {"GetDesktopData", {"edition", "x"}, "<null/>"},
        {"GetDesktopConfig", {1.0L}, "<null/>"},
        {"GetAppConfig", {}, "<null/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call({"config", c.function}, c.arguments), c.reply) << c.function;
}

TEST_F(ZUCoreNamespaceTest, VersionsAndTheApplicationList) {
    SampleFiles files(application, "C:/core");
    // GetVersion answers latestversion from appdata.cfg, hence 4.2.1 and not the 4.2.0 of
    // appconfig.cfg. toolbar stands in the registry section but has no such file, so its version
    // is null although ListApps names it.
    EXPECT_EQ(call({"install", "GetVersion"}, {"viewer"}), "<string>4.2.1</string>");
    EXPECT_EQ(call({"install", "GetVersion"}, {"toolbar"}), "<null/>");
    std::string list = call({"install", "ListApps"}, {});
    // rfind with position 0 can match only at the start of the text, so this is a prefix test that
    // does not search the rest.
    EXPECT_EQ(list.rfind("<array><property id=\"0\"><object>", 0), 0u) << list;
    EXPECT_NE(list.find("<string>viewer</string>"), std::string::npos);
    EXPECT_NE(list.find("<string>toolbar</string>"), std::string::npos);
}

// An application name is one folder below the base folder: a name that would climb out of it reads
// nothing there and the call answers the empty value, as any failed call does.
TEST_F(ZUCoreNamespaceTest, ApplicationNamesThatAreNotPlainReadNothing) {
    SampleFiles files(application, "C:/core");
    // Files where "..\\..\\velvin-outside" would lead from the base folder.
    const std::string outside = zu::config::normalizePath(zu::config::baseDir() + "/../../velvin-outside");
    // The files really exist at the place the climbing names lead to. If such a name were
    // followed, the reply would hold 6.6.6, so a null reply cannot be put down to a missing file.
    writeFile(test::u8path(outside) / "config" / "appdata.cfg", "[autoupdate]\nlatestversion = 6.6.6\n");
    writeFile(test::u8path(outside) / "config" / "appconfig.cfg", "version = 6.6.6\n");
    // The names cover both slash directions, a full path, the bare parent and the empty name. Each
    // row needs a text as its first argument, because the failure message reads arguments[0].
    struct Case {
        Lines function;
        std::vector<Variant> arguments;
    } cases[] = {
        {{"config", "GetAppData"}, {"..\\..\\velvin-outside"}},
        {{"config", "GetAppData"}, {"../../velvin-outside", "autoupdate"}},
        {{"config", "GetAppConfig"}, {"..\\..\\velvin-outside", "version"}},
        {{"config", "GetAppConfig"}, {outside}},
        {{"config", "GetAppData"}, {".."}},
        {{"config", "GetAppData"}, {""}},
        {{"install", "GetVersion"}, {"..\\..\\velvin-outside"}},
        {{"install", "GetVersion"}, {outside}},
    };
    for (const Case& c : cases) {
        // A capture per case ties the logged error to this call; one shared by the loop would be
        // satisfied by the first case.
        test::LogCapture log;
        EXPECT_EQ(call(c.function, c.arguments), "<null/>") << c.arguments[0].asText();
        EXPECT_TRUE(log.contains("ERROR: Caught an Exception resolving a vantor call and now returning null\n"));
    }
    std::error_code ignored;
    // This folder lies outside the base folder, so the destructor of SampleFiles does not reach it
    // and the test removes it itself.
    std::filesystem::remove_all(test::u8path(outside), ignored);

    // Ordinary names with dots, dashes and spaces are read as before.
    auto app = test::u8path(zu::config::appDir("Viewer 2.0-beta")) / "config";
    // Again the two files differ in version, so GetVersion must answer 2.0.1 and GetAppConfig
    // 2.0.0. This name is not in the sample application registry, and its version is still read.
    writeFile(app / "appdata.cfg", "[autoupdate]\nlatestversion = 2.0.1\n");
    writeFile(app / "appconfig.cfg", "version = 2.0.0\n");
    EXPECT_EQ(call({"install", "GetVersion"}, {"Viewer 2.0-beta"}), "<string>2.0.1</string>");
    EXPECT_EQ(call({"config", "GetAppConfig"}, {"Viewer 2.0-beta", "version"}), "<string>2.0.0</string>");
}

TEST_F(ZUCoreNamespaceTest, InstallConfigUrlIsOnTheContentServer) {
    std::string url = vantor::zucore::install::installConfigUrl();
    EXPECT_EQ(url.rfind("http://", 0), 0u);
    // 47 is the length of the expected ending, so the number and the text have to change together.
    // For a URL shorter than that the subtraction wraps round and substr throws instead of
    // comparing.
    EXPECT_EQ(url.substr(url.size() - 47), "/apps/installer/rizazudud/install_rizazudud.xml");
    EXPECT_EQ(call({"install", "GetInstallConfigUrl"}, {}), "<string>" + url + "</string>");
}

// Removing the key on both sides gives the test a known start, with no framework registered, and
// leaves none behind. A key that was there before is not put back.
class DotNetKey {
public:
    static constexpr const char* path = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727";
    DotNetKey() { remove(); }
    ~DotNetKey() { remove(); }
    void setInstall(int32_t value) {
        win32::RegistryKey::LocalMachine().createSubKey(path)->setValue("Install", value);
    }

private:
    static void remove() {
        // The result is ignored because the key is normally absent when the constructor runs.
        // RegDeleteKeyExW deletes only a key without subkeys, so nothing may be created below this
        // path.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, win32::widen(path).c_str(), win32::RegistryKey::viewAccess(0), 0);
    }
};

// The first two calls differ only in the registry value written between them, so the answer has to
// be read anew each time. The last three show that null means the question was not understood: the
// number 2.0 instead of the text, a version that is not handled, and no argument.
TEST_F(ZUCoreNamespaceTest, IsDotNetInstalledReadsTheRegistryAndWantsText) {
    DotNetKey key;
    EXPECT_EQ(call({"install", "IsDotNetInstalled"}, {"2.0"}), "<false/>");
    key.setInstall(1);
    EXPECT_EQ(call({"install", "IsDotNetInstalled"}, {"2.0"}), "<true/>");
    EXPECT_EQ(call({"install", "IsDotNetInstalled"}, {2.0L}), "<null/>");
    EXPECT_EQ(call({"install", "IsDotNetInstalled"}, {"4.0"}), "<null/>");
    EXPECT_EQ(call({"install", "IsDotNetInstalled"}, {}), "<null/>");
}

TEST_F(ZUCoreNamespaceTest, WorkerFunctionsAnswerAnEmptyReplyAtOnce) {
    // Pins down what the next checks rely on: "nothing" serialises to no text at all, which
    // differs from the "<null/>" of a failed call.
    EXPECT_EQ(external::serializeValue(external::Variant::nothing()), "");
    // Without a window registered as plug-in these workers end on their own; the reply does not wait.
    EXPECT_EQ(call({"install", "DoInstall"}, {"viewer"}), "");
    EXPECT_EQ(call({"install", "DoMetaInstall"}, {}), "");
    EXPECT_EQ(call({"install", "DoUninstall"}, {}), "");
    // The replies came back without waiting for the workers, so they are waited for here, before
    // the fixture destroys the application they were started from.
    application.threads().join();
}

TEST_F(ZUCoreNamespaceTest, TheRootReachesZucoreBetweenBrowserAndWindow) {
    vantor::VantorNamespace root(application);
    Lines names;
    for (const auto& [dispid, name] : root.memberNames())
        names.push_back(name);
    // ASSERT rather than EXPECT, because the next line forms names.begin() + 3, which is invalid
    // for a shorter list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Lines(names.begin(), names.begin() + 3), (Lines{"browser", "zucore", "window"}));

    // Follows the route of a real request, from the XML text through the dotted name to resolve()
    // on the root, whereas the fixture's call() enters directly at zucore.
    external::ExternalInterfaceCall request =
        external::parseCall("<invoke name=\"vantor.zucore.install.GetInstallConfigUrl\" returntype=\"xml\"/>");
    vantor::VantorNamespace fresh(application);
    EXPECT_EQ(external::serializeValue(
                  fresh.resolve(external::NamespaceResolver::splitName(request.getName()), request.getArguments())),
              "<string>" + vantor::zucore::install::installConfigUrl() + "</string>");
}

TEST(BootstrapperParameters, PythonJoinedToTheFlagAndTheTargetOneArgument) {
    using vantor::zucore::install::bootstrapperParameters;
    // There is no space between -uninstall and the opening quote, so Windows command-line
    // splitting yields one argument, -uninstallC:/Python25/pythonw.exe. The options are inserted
    // unquoted and split into two arguments.
    EXPECT_EQ(bootstrapperParameters("C:/Python25/pythonw.exe", "C:/core/pyzucore/installer.py", "--update --notify",
                                     "viewer"),
              "-uninstall\"C:/Python25/pythonw.exe\" \"C:/core/pyzucore/installer.py\" --update --notify viewer");
    // A target with a space is quoted, so "viewer -x" arrives as one argument and its -x is not
    // taken for an option of the script. The plain "viewer" above stays without quotes.
    EXPECT_EQ(bootstrapperParameters("p", "s", "-u", "viewer -x"), "-uninstall\"p\" \"s\" -u \"viewer -x\"");
}

class PythonKey {
public:
    static constexpr const char* path = "SOFTWARE\\Python\\PythonCore\\2.5\\InstallPath";
    explicit PythonKey(const std::string& folder) {
        auto key = win32::RegistryKey::LocalMachine().createSubKey(path);
        std::wstring value = win32::widen(folder);
        // The null name writes the key's default value. The size is in bytes and includes the
        // terminating zero: a folder of 12 characters gives (12 + 1) * 2 = 26 with the two-byte
        // wchar_t of Windows.
        RegSetValueExW(key->handle(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    // Takes the registration away again, since a later test expects to find no interpreter.
    ~PythonKey() {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, win32::widen(path).c_str(), win32::RegistryKey::viewAccess(0), 0);
    }
};

// A registered interpreter in a folder of its own below a folder of its own (both the user's, as the
// test's temporary folder is): pythonw.exe and the Lib folder it starts from.
class StagedPython {
public:
    // Members are initialised in declaration order, which this list needs: folder is built from
    // above, and key registers folder with a trailing backslash. The registration therefore exists
    // shortly before the files do. For the label "started" the interpreter's folder is
    // velvin-python-started\Python25 below the temporary folder.
    explicit StagedPython(const std::string& label)
        : above(tempPath("velvin-python-" + label)), folder(above + "\\Python25"), key(folder + "\\") {
        std::filesystem::remove_all(test::u8path(above));
        std::filesystem::create_directories(test::u8path(folder) / "Lib");
        // Two bytes are enough, because the tests check only that the path is handed on or refused
        // and the interpreter itself is not run.
        writeFile(test::u8path(folder) / "pythonw.exe", "MZ");
        writeFile(test::u8path(folder) / "Lib" / "site.py", "");
    }
    // The folder is removed here, and the registry key follows when the member key is destroyed
    // after this body.
    ~StagedPython() {
        std::error_code ignored;
        std::filesystem::remove_all(test::u8path(above), ignored);
    }
    std::string exe() const { return zu::config::normalizePath(folder) + "/pythonw.exe"; }

    const std::string above, folder;

private:
    PythonKey key;
};

// Waits for a file that a program started without a handle writes.
Lines waitForLines(const std::string& path) {
    // Polls every 50 ms for up to 200 rounds, about ten seconds. Once there is a line it waits
    // another 200 ms and reads again, so a file caught half written is returned complete. On a
    // timeout the result is empty, which the callers' size checks report.
    for (int i = 0; i < 200; ++i) {
        Lines lines = fileLines(path);
        if (!lines.empty()) {
            Sleep(200);
            return fileLines(path);
        }
        Sleep(50);
    }
    return {};
}

TEST_F(ZUCoreNamespaceTest, UninstallAndCheckUpdatesStartTheBootstrapperInTheCoreFolder) {
    // A core folder with the stand-in bootstrapper and the installer script's compiled form only.
    const std::string core = tempPath("velvin core");
    std::filesystem::create_directories(test::u8path(core) / "pyzucore");
    CopyFileA(writerVariant("signed").c_str(), (core + "\\bootstrapper.exe").c_str(), FALSE);
    // With only the compiled script present, the command line has to name installer.pyc; the tests
    // that place installer.py cover the other form.
    writeFile(test::u8path(core) / "pyzucore" / "installer.pyc", "");
    SampleFiles files(application, core);
    StagedPython python("started");
    const std::string normalCore = zu::config::normalizePath(core);
    const std::string record = tempPath("velvin-bootstrapper-args.txt");
    const std::string cwd = tempPath("velvin-bootstrapper-cwd.txt");
    // The started program inherits this process's environment, and the two variables tell it where
    // to record its arguments and its working folder.
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", record.c_str());
    SetEnvironmentVariableA("VELVIN_RECORD_CWD", cwd.c_str());

    struct Case {
        std::string function;
        std::string reply;
        Lines flag;
    } cases[] = {{"CheckUpdates", "<false/>", {"--update", "--notify"}}, {"Uninstall", "", {"-u"}}};
    for (const Case& c : cases) {
        // Without the deletes waitForLines() would return at once with the lines of the previous
        // case.
        DeleteFileA(record.c_str());
        DeleteFileA(cwd.c_str());
        test::LogCapture log;
        EXPECT_EQ(call({"install", c.function}, {"viewer"}), c.reply);
        // Builds the argument list as the program should see it: CheckUpdates gives six entries
        // (program, joined interpreter, script, --update, --notify, viewer) and Uninstall five.
        // The core folder's name contains a space, so a missing quote would raise the count. The
        // loop below starts at 1, so the program's own path is counted but its spelling is not
        // compared.
        Lines expected{normalCore + "/bootstrapper.exe", "-uninstall" + python.exe(),
                       normalCore + "/pyzucore/installer.pyc"};
        expected.insert(expected.end(), c.flag.begin(), c.flag.end());
        expected.push_back("viewer");
        Lines seen = waitForLines(record);
        ASSERT_EQ(seen.size(), expected.size()) << c.function;
        for (size_t i = 1; i < expected.size(); ++i)
            EXPECT_EQ(seen[i], expected[i]) << c.function;
        Lines folder = waitForLines(cwd);
        ASSERT_EQ(folder.size(), 1u);
        EXPECT_EQ(zu::config::normalizePath(folder[0]), normalCore);
        EXPECT_TRUE(log.contains("INFO: BuildCall\n"));
        EXPECT_TRUE(log.contains("INFO: Calling GetPythonExe\n"));
        EXPECT_TRUE(log.contains("INFO: GetPythonFile\n"));
        EXPECT_TRUE(log.contains("INFO: " + normalCore + "/bootstrapper.exe\n"));
    }
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", nullptr);
    SetEnvironmentVariableA("VELVIN_RECORD_CWD", nullptr);
}

// A refused bootstrapper: Uninstall answers the empty value, CheckUpdates false as it always does.
std::string refusedAnswer(const std::string& function) { return function == "CheckUpdates" ? "<false/>" : "<null/>"; }

TEST_F(ZUCoreNamespaceTest, AnUnsignedBootstrapperIsNotStartedAndTheCallsAnswerAsAlways) {
    const std::string core = tempPath("velvin core unsigned");
    std::filesystem::create_directories(test::u8path(core) / "pyzucore");
    writeFile(test::u8path(core) / "pyzucore" / "installer.pyc", "");
    SampleFiles files(application, core);
    StagedPython python("unsigned");
    const std::string normalCore = zu::config::normalizePath(core);
    const std::string record = tempPath("velvin-bootstrapper-unsigned-args.txt");
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", record.c_str());
    for (const char* variant : {"unsigned", "tampered", "untrusted"}) {
        // FALSE lets the copy replace the previous variant. The copy is asserted because a
        // bootstrapper that is simply missing would also leave no record file.
        ASSERT_TRUE(CopyFileA(writerVariant(variant).c_str(), (core + "\\bootstrapper.exe").c_str(), FALSE));
        for (const char* function : {"Uninstall", "CheckUpdates"}) {
            SCOPED_TRACE(std::string(variant) + " " + function);
            DeleteFileA(record.c_str());
            test::LogCapture log;
            EXPECT_EQ(call({"install", function}, {"viewer"}), refusedAnswer(function));
            // That nothing was started can only be seen by giving a program time to write its
            // record; the file must still not exist afterwards.
            Sleep(300);
            EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "the bootstrapper ran";
            // Either of two wordings is accepted, since the reason may differ between the
            // variants; what counts is that the line names the full path of the bootstrapper.
            bool named = false;
            for (const std::string& line : log.lines())
                named = named || line.find(normalCore + "/bootstrapper.exe is not") != std::string::npos ||
                        line.find(normalCore + "/bootstrapper.exe has no") != std::string::npos;
            EXPECT_TRUE(named) << "the error names the bootstrapper";
        }
    }
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", nullptr);
}

// Gives everyone every right, as a folder or file left open to all users would have.
void openToEveryone(const std::string& path) {
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    // The ASSERT macros need a function returning void, and a failure leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
    // An ACL must be aligned to a DWORD, which a plain byte array does not promise. 256 bytes are
    // ample: the header takes 8 and the single entry for the 12-byte Everyone SID takes 20.
    alignas(DWORD) BYTE list[256];
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(list), sizeof list, ACL_REVISION));
    // The entry carries no inheritance flags, so it applies to the object itself and each case
    // opens just the one folder or file it names.
    ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(list), ACL_REVISION, FILE_ALL_ACCESS, everyone));
    // Changing the access list needs WRITE_DAC, and CreateFileW opens a folder only with
    // FILE_FLAG_BACKUP_SEMANTICS, so the same call serves folders and files.
    win32::UniqueHandle object(CreateFileW(win32::widen(path).c_str(), READ_CONTROL | WRITE_DAC,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(object) << path;
    ASSERT_EQ(SetSecurityInfo(object.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              reinterpret_cast<PACL>(list), nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// The script the bootstrapper is handed runs as surely as a program: a signed bootstrapper is not started
// when its folder, the script's folder or the script itself can be changed by users (planted .py first).
TEST_F(ZUCoreNamespaceTest, BootstrapperIsNotStartedWithAScriptUsersCanChange) {
    // One interpreter that nobody opened up serves all the cases, so the refusals come from the
    // core folder's side.
    StagedPython python("script");
    const std::string record = tempPath("velvin-bootstrapper-open-args.txt");
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", record.c_str());
    struct Case {
        const char* opened;  // relative to the core folder; "" is the folder itself
        const char* kind;    // how the log names it
        const char* ending;
    } cases[] = {{"", "The folder ", " can be changed by users; nothing in it is run"},
                 {"pyzucore", "The folder ", " can be changed by users; nothing in it is run"},
                 {"pyzucore/installer.py", "The file ", " can be changed by users; it is not used"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        // Each case gets a numbered folder of its own, because the rights opened in one case would
        // otherwise still be in force in the next.
        const std::string core = tempPath("velvin core open " + std::to_string(++n));
        std::filesystem::remove_all(test::u8path(core));
        std::filesystem::create_directories(test::u8path(core) / "pyzucore");
        ASSERT_TRUE(CopyFileA(writerVariant("signed").c_str(), (core + "\\bootstrapper.exe").c_str(), FALSE));
        writeFile(test::u8path(core) / "pyzucore" / "installer.py", "planted");
        // Made inside the loop so that coredir names this case's folder and the caches are
        // renewed; otherwise the program would go on using the first folder.
        SampleFiles files(application, core);
        const std::string normalCore = zu::config::normalizePath(core);
        // *c.opened is the zero terminator for "", which selects the core folder itself. Otherwise
        // the relative part is joined on, and the result must be spelled as in the log, since the
        // expected line is built from it.
        const std::string opened = *c.opened ? zu::config::joinPath(normalCore, c.opened) : normalCore;
        openToEveryone(opened);
        DeleteFileA(record.c_str());
        test::LogCapture log;
        EXPECT_EQ(call({"install", "Uninstall"}, {"viewer"}), "<null/>");
        Sleep(300);
        EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "the bootstrapper ran";
        EXPECT_TRUE(log.contains("WARN: " + std::string(c.kind) + opened + c.ending + "\n"))
            << "the log names what users can change";
    }
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", nullptr);
}

// The interpreter runs with the administrator's rights too: one whose folder, start-up modules or program
// users could change (an interpreter at the drive's root inherits that) is not handed over, and the calls
// answer as for any refusal.
TEST_F(ZUCoreNamespaceTest, BootstrapperIsNotStartedWithAnInterpreterUsersCanChange) {
    const std::string core = tempPath("velvin core for python");
    std::filesystem::remove_all(test::u8path(core));
    std::filesystem::create_directories(test::u8path(core) / "pyzucore");
    ASSERT_TRUE(CopyFileA(writerVariant("signed").c_str(), (core + "\\bootstrapper.exe").c_str(), FALSE));
    writeFile(test::u8path(core) / "pyzucore" / "installer.py", "");
    SampleFiles files(application, core);
    const std::string record = tempPath("velvin-bootstrapper-python-args.txt");
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", record.c_str());
    // The modes 777 and 666 let every user write. A change of owner matters as much without any
    // write bit for others, because an owner can grant himself rights, and the owner of the folder
    // above can replace the interpreter's folder.
    struct Case {
        const char* changed;  // relative to the interpreter's folder; ".." the folder above it
        std::vector<std::string> unixCommand;
    } cases[] = {{"", {"chmod", "777"}},
                 {"Lib", {"chmod", "777"}},
                 {"pythonw.exe", {"chmod", "666"}},
                 {"..", {"chown", "nobody"}},
                 {"", {"chown", "nobody"}}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.changed) + " " + c.unixCommand[0]);
        // A new interpreter for each case, so only one thing about it is changed at a time. It
        // also registers its own folder, which the expected log line has to name.
        StagedPython python("changed-" + std::to_string(++n));
        const std::string changed = std::string(c.changed) == ".." ? python.above
                                    : *c.changed                   ? python.folder + "\\" + c.changed
                                                                   : python.folder;
        ASSERT_TRUE(test::unixChange(c.unixCommand, changed));
        for (const char* function : {"Uninstall", "CheckUpdates"}) {
            DeleteFileA(record.c_str());
            test::LogCapture log;
            EXPECT_EQ(call({"install", function}, {"viewer"}), refusedAnswer(function)) << function;
            Sleep(300);
            EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "the bootstrapper ran";
            const std::string named =
                "ERROR: The Python interpreter in " + zu::config::normalizePath(python.folder) + " is not used (";
            bool logged = false;
            // The line must start with the interpreter's folder and contain "elevated or not"
            // somewhere; the rest of the reason is left open because it varies with what was
            // changed.
            for (const std::string& line : log.lines())
                logged = logged || (line.rfind(named, 0) == 0 && line.find("elevated or not") != std::string::npos);
            EXPECT_TRUE(logged) << "the log names the interpreter's folder";
        }
        // Hands the tree back to the owner of the temporary folder before StagedPython is
        // destroyed. Its destructor ignores errors, so a tree it may not delete would stay behind
        // unnoticed.
        ASSERT_TRUE(test::unixChange({"chown", "-R", "--reference=" + test::unixPathOf(tempPath(""))}, python.above));
    }
    SetEnvironmentVariableA("VELVIN_RECORD_ARGS", nullptr);
}

// No StagedPython is made here, so the test depends on the earlier ones having removed their
// registry key. CheckUpdates answers false for this failure as for a normal start, which leaves
// the log as the one place that tells them apart; Uninstall shows it by null instead of the empty
// reply.
TEST_F(ZUCoreNamespaceTest, BootstrapperCallWithoutPythonAnswersAsAlwaysAndSaysWhy) {
    SampleFiles files(application, "C:/core");
    test::LogCapture log;
    EXPECT_EQ(call({"install", "CheckUpdates"}, {"viewer"}), "<false/>");
    bool logged = false;
    for (const std::string& line : log.lines())
        logged = logged || line.rfind("ERROR: CheckUpdates answers false: ", 0) == 0;
    EXPECT_TRUE(logged) << "why it was not started";
    EXPECT_EQ(call({"install", "Uninstall"}, {"viewer"}), "<null/>");
}

}  // namespace
