#include "zu/config/app.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/nativethread.h"
#include "configdump.h"
#include "support/logcapture.h"
#include "support/meeting.h"
#include "support/testfiles.h"
#include "support/unixowner.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/config/configcaches.h"
#include "zu/config/configfilelock.h"
#include "zu/config/configparser.h"

using namespace zu::config;

namespace {

// An unset or empty variable gives an empty string. So does one that does not fit: the call then
// returns the size it needs, which is 1024 or more, and leaves no usable text.
std::string environment(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return n && n < 1024 ? win32::narrow(buffer) : std::string();
}

// Written as UTF-8 bytes, so the encoding of the source file does not matter. A letter that is
// also a hex digit has to be an escape itself (\x63, \x64), since a hex escape takes in all hex
// digits that follow it.
const std::string kUnicodeApp = "\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE2\x9C\x93";

// Writes the configuration files into the real common application-data folder that Wine provides and
// removes them again; every test reads them through caches of its own, made empty.
class AppFiles : public testing::Test {
protected:
    void SetUp() override { removeAll(); }
    void TearDown() override { removeAll(); }

    // Caches made anew: nothing read yet.
    void renewCaches() { caches_.emplace(); }
    ConfigCaches::Tree desktopData() { return caches_->desktopData(); }
    ConfigCaches::Tree desktopConfig() { return caches_->desktopConfig(); }
    ConfigCaches::Tree appData(const std::string& app) { return caches_->appData(app); }
    ConfigCaches::Tree appConfig(const std::string& app) { return caches_->appConfig(app); }
    ConfigCaches::Tree appUserConfig(const std::string& app) { return caches_->appUserConfig(app); }
    void setDesktopConfigValue(const std::vector<std::string>& parts) { caches_->setDesktopConfigValue(parts); }
    Vars appRegistry(const std::string& app) { return caches_->appRegistry(app); }

    // Replaces the file but leaves the caches alone. Tests use this to act as another program: a
    // tree that is already cached does not show the new text until the caches are reset or a value
    // is saved.
    static void put(const std::string& relative, const std::string& text) {
        std::filesystem::path p = test::u8path(joinPath(baseDir(), relative));
        std::filesystem::create_directories(p.parent_path());
        test::writeFile(joinPath(baseDir(), relative), text);
    }

    static void removeAll() {
        // Collects the error instead of throwing.
        std::error_code ignored;
        std::filesystem::remove_all(test::u8path(baseDir()), ignored);
    }

private:
    std::optional<ConfigCaches> caches_{std::in_place};
};

TEST_F(AppFiles, BaseDirIsTheCommonAppDataFolderWithZev) {
    std::string programData = environment(L"ProgramData");
    ASSERT_FALSE(programData.empty());
    // The expected path is built from the environment variable, independently of the code under
    // test, with forward slashes throughout.
    EXPECT_EQ(baseDir(), normalizePath(programData) + "/zev");
    EXPECT_EQ(baseDir().find('\\'), std::string::npos);
    EXPECT_EQ(appDir("viewer"), baseDir() + "/viewer");
    EXPECT_EQ(appDir(kUnicodeApp), baseDir() + "/" + kUnicodeApp);
}

TEST_F(AppFiles, SystemAndTrustFolders) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_EQ(systemDir(), normalizePath(win32::narrow(system)));
    EXPECT_EQ(systemDir().find('\\'), std::string::npos);
    EXPECT_EQ(flashTrustDir(), systemDir() + "/Macromed/Flash/FlashPlayerTrust");
}

TEST_F(AppFiles, DesktopFilesAreReadOnceAndKept) {
    put("config/desktopdata.cfg", "coredir = C:\\Core\n");
    put("config/desktopconfig.cfg", "desktopid = 42\n[search]\ninitialprovider = MSN\n");
    auto data = desktopData();
    auto config = desktopConfig();
    // Backslashes inside a value stay as written; it is file paths that are normalised, not the
    // text of entries.
    EXPECT_EQ(test::dump(*data), "coredir=C:\\Core;");
    EXPECT_EQ(test::dump(*config), "desktopid=42;search{initialprovider=MSN;}");
    EXPECT_EQ(data->getPath(), std::optional<std::string>(baseDir() + "/config/desktopdata.cfg"));

    put("config/desktopdata.cfg", "coredir = changed on disk\n");
    // Compares pointers, not contents: the very same tree must come back although the file now
    // says something else.
    EXPECT_EQ(desktopData(), data);
    EXPECT_EQ(desktopData()->text("coredir"), "C:\\Core");
    EXPECT_EQ(desktopConfig(), config);
}

TEST_F(AppFiles, FailedReadIsNotCached) {
    EXPECT_THROW(desktopConfig(), zu::IOException);
    // One opening bracket against two closing ones makes the parser fail. This is the second kind
    // of failure after the missing file, and neither may be remembered.
    put("config/desktopconfig.cfg", "[broken]]\n");
    try {
        desktopConfig();
        FAIL() << "no error";
    } catch (const zu::Exception& e) {
        EXPECT_STREQ(e.what(), "Level mismatch!");
    }
    put("config/desktopconfig.cfg", "coredir = C:/x\n");
    // No reset came before this, so the read succeeds only because the failed attempts left
    // nothing in the cache.
    EXPECT_EQ(desktopConfig()->text("coredir"), "C:/x");
}

TEST_F(AppFiles, PerApplicationFilesAreCachedByExactName) {
    put("viewer/config/appdata.cfg", "[autoupdate]\nlatestversion = 1.2\n");
    put("viewer/config/appconfig.cfg", "version = 1.0\n");
    put("viewer/config/appuserconfig.cfg", "lcid = 1033\n");
    auto data = appData("viewer");
    EXPECT_EQ(data->section("autoupdate")->text("latestversion"), "1.2");
    EXPECT_EQ(appData("viewer"), data);
    EXPECT_EQ(appConfig("viewer")->text("version"), "1.0");
    EXPECT_EQ(appUserConfig("viewer")->text("lcid"), "1033");
    // One folder on Windows, but two cache entries: the file is read a second time.
    auto upper = appData("Viewer");
    EXPECT_NE(upper, data);
    EXPECT_EQ(test::dump(*upper), test::dump(*data));
    EXPECT_THROW(appData("absent"), zu::IOException);
    EXPECT_THROW(appConfig("absent"), zu::IOException);
}

// An application's files name what the elevated installer acts on: one that users could plant or edit is
// not read, with a log line naming it, as for the machine-wide files.
TEST_F(AppFiles, AnApplicationFileUsersCanChangeIsNotRead) {
    const struct {
        const char* file;
        std::vector<std::string> unixCommand;
        const char* reason;
        std::function<std::shared_ptr<const Config>(const std::string&)> read;
    } cases[] = {
        {"appdata.cfg", {"chmod", "666"}, "can be changed by users", [&](auto& app) { return appData(app); }},
        {"appconfig.cfg",
         {"chown", "nobody"},
         "is not owned by SYSTEM or the Administrators",
         [&](auto& app) { return appConfig(app); }},
        {"appuserconfig.cfg",
         {"chmod", "666"},
         "can be changed by users",
         [&](auto& app) { return appUserConfig(app); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = joinPath(appDir("viewer"), {"config", c.file});
        put(std::string("viewer/config/") + c.file, "version = 6.6.6\n");
        ASSERT_TRUE(test::unixChange(c.unixCommand, path));
        test::LogCapture log;
        const std::string expected = "The file " + path + " " + c.reason + "; it is not used";
        try {
            c.read("viewer");
            ADD_FAILURE() << "a planted file was read";
        } catch (const zu::IOException& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_TRUE(log.contains("WARN: " + expected + "\n"));
        removeAll();
        renewCaches();
    }
}

TEST_F(AppFiles, NonAsciiApplicationFolder) {
    put(kUnicodeApp + "/config/appdata.cfg", "[search]\ndefault = caf\xC3\xA9\n");
    auto data = appData(kUnicodeApp);
    EXPECT_EQ(data->section("search")->text("default"), "caf\xC3\xA9");
    EXPECT_EQ(data->getPath(), std::optional<std::string>(appDir(kUnicodeApp) + "/config/appdata.cfg"));

    // The cached tree is shared and const, so the change is made on a copy. The copy keeps the
    // path of the original, which is how save() knows where to write.
    auto changed = copyTree(*data);
    // The last two elements are the key and its value, the ones before them nested sections. Those
    // that do not exist yet, here MSN and searchcohort, are created on the way.
    setByPath(*changed, {"search", "MSN", "searchcohort", "origin", "7"});
    changed->save();
    // Parses the file directly, because appData would return the cached tree without the change.
    auto back = ConfigParser::shared().parseFile(*data->getPath());
    EXPECT_EQ(test::dump(*back), "search{default=caf\xC3\xA9;MSN{searchcohort{origin=7;}}}");
}

TEST_F(AppFiles, ApplicationNamesMustBePlain) {
    put("config/appdata.cfg", "[autoupdate]\nlatestversion = 6.6.6\n");  // what "." would reach
    // Each of these would fail to name one folder directly below the base folder: parent and
    // current folder, nothing at all, a path with either separator, or a name with a colon. All
    // four functions must refuse them before any file is looked for, hence the argument exception
    // and not an I/O error.
    for (const std::string name : {"..", ".", "", "..\\outside", "a/b", "C:", "viewer:x"}) {
        EXPECT_THROW(appDir(name), zu::IllegalArgumentException) << name;
        EXPECT_THROW(appData(name), zu::IllegalArgumentException) << name;
        EXPECT_THROW(appConfig(name), zu::IllegalArgumentException) << name;
        EXPECT_THROW(appUserConfig(name), zu::IllegalArgumentException) << name;
    }
    // Spaces, hyphens and dots within a name are allowed.
    EXPECT_EQ(appDir("Viewer 2.0-beta"), baseDir() + "/Viewer 2.0-beta");
}

// The writer program as a Windows path (Wine maps / to Z:).
std::string configWriterProgram() {
    // The macro must be a string literal holding an absolute Unix path, since it is joined to "Z:"
    // at compile time: /build/writer becomes Z:\build\writer.
    std::string path = "Z:" CONFIGWRITER_EXE;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string desktopConfigFile() { return joinPath(baseDir(), {"config", "desktopconfig.cfg"}); }

TEST_F(AppFiles, SetDesktopConfigValueKeepsWhatOthersSavedAndCachesTheMergedTree) {
    put("config/desktopconfig.cfg", "desktopid = 42\n[search]\ninitialprovider = MSN\n");
    // Fills the cache, so that the next write to disk leaves this process with an outdated tree.
    auto before = desktopConfig();
    // Another process saves a value after this one read the file.
    put("config/desktopconfig.cfg", "desktopid = 42\n[search]\ninitialprovider = MSN\n[other]\nkey = theirs\n");
    setDesktopConfigValue({"search", "MSN", "searchcohort", "ie", "1"});
    // The new subsections appear inside [search], with one more bracket per level, and [other]
    // survives although the cached tree never had it. Saving the cached tree alone would have lost
    // it.
    const std::string merged =
        "desktopid = 42\n[search]\ninitialprovider = MSN\n[[MSN]]\n[[[searchcohort]]]\nie = 1\n"
        "[other]\nkey = theirs\n";
    EXPECT_EQ(test::readFile(desktopConfigFile()), merged);
    auto after = desktopConfig();
    // A new object takes the place of the old one in the cache; changing the old one in place
    // would alter it for whoever holds it.
    EXPECT_NE(after, before);
    EXPECT_EQ(test::dump(*after),
              "desktopid=42;search{initialprovider=MSN;MSN{searchcohort{ie=1;}}}other{key=theirs;}");
    EXPECT_EQ(after->getPath(), std::optional<std::string>(desktopConfigFile()));
    // Whoever still holds the tree read earlier keeps reading it as it was.
    EXPECT_EQ(test::dump(*before), "desktopid=42;search{initialprovider=MSN;}");
}

TEST_F(AppFiles, ValueThatCannotBeSavedStaysInTheCachedTreeAndTheCauseIsKept) {
    const std::string text = "desktopid = 42\n";
    put("config/desktopconfig.cfg", text);
    auto tree = desktopConfig();
    {
        // Another program holds the file open without sharing.
        win32::UniqueHandle holder(CreateFileW(win32::widen(desktopConfigFile()).c_str(), GENERIC_READ | GENERIC_WRITE,
                                               0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        try {
            setDesktopConfigValue({"search", "MSN", "searchcohort", "ie", "2"});
            FAIL() << "no error";
        } catch (const zu::ZUFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to read " + desktopConfigFile());
            // The message names the file, while the system's reason travels separately as cause
            // text and error code.
            EXPECT_EQ(e.causeMessage(), win32::errorText(ERROR_SHARING_VIOLATION));
            EXPECT_FALSE(e.causeMessage().empty());
            EXPECT_EQ(win32::errorCode(e), ERROR_SHARING_VIOLATION);
        }
    }
    // The exception reports the failed save, yet this process goes on with the new value: 2 is in
    // the cached tree, while the file and the tree taken earlier lack it.
    auto cached = desktopConfig();
    EXPECT_NE(cached, tree);
    EXPECT_EQ(cached->section("search")->section("MSN")->section("searchcohort")->text("ie"), "2");
    EXPECT_EQ(test::dump(*tree), "desktopid=42;");
    EXPECT_EQ(test::readFile(desktopConfigFile()), text);
}

TEST_F(AppFiles, FileBrokenByAnotherWriterIsLeftAsItIs) {
    put("config/desktopconfig.cfg", "desktopid = 42\n");
    auto tree = desktopConfig();
    // Breaks the file after a good tree was cached, so the merge fails while re-reading.
    put("config/desktopconfig.cfg", "[broken]]\n");
    try {
        setDesktopConfigValue({"search", "MSN", "searchcohort", "ie", "1"});
        FAIL() << "no error";
    } catch (const zu::ZUFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to read " + desktopConfigFile());
        EXPECT_EQ(e.causeMessage(), "Level mismatch!");
    }
    // Writing the cached tree over the damaged text would destroy what the other program left
    // there, so the file must be unchanged.
    EXPECT_EQ(test::readFile(desktopConfigFile()), "[broken]]\n");
    // As with a locked file, the value is still kept in memory for this process.
    EXPECT_EQ(desktopConfig()->section("search")->section("MSN")->section("searchcohort")->text("ie"), "1");
    EXPECT_EQ(test::dump(*tree), "desktopid=42;");
}

TEST_F(AppFiles, TheLockWaitsForItsHolderAndGivesUpAfterItsPatience) {
    put("config/desktopconfig.cfg", "desktopid = 42\n");
    const std::string path = desktopConfigFile();
    {
        // The lock cannot be taken twice, even by the same thread: the second attempt gives up
        // after 100 ms with the sharing violation as its cause.
        ConfigFileLock held(path);
        try {
            ConfigFileLock second(path, std::chrono::milliseconds(100));
            FAIL() << "taken twice";
        } catch (const zu::ZUFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to lock " + path);
            EXPECT_EQ(e.causeMessage(), win32::errorText(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(win32::errorCode(e), ERROR_SHARING_VIOLATION);
        }
    }
    // A holder on another thread: the second taker waits until it lets go.
    std::atomic<bool> released{false};
    // Both threads meet here once the holder has the lock; otherwise this thread might take it
    // first and the test would prove nothing.
    test::Meeting taken(2);
    zu::NativeThread holder([&] {
        ConfigFileLock lock(path);
        taken.arriveAndWait();
        Sleep(300);
        // Set before the lock is released at the end of the lambda. Whoever gets the lock
        // afterwards must therefore see true, and seeing false would mean that both held it at
        // once.
        released = true;
    });
    taken.arriveAndWait();
    {
        // The patience of 30 seconds is far above the 300 ms of holding, so a slow machine does
        // not turn the wait into a failure.
        ConfigFileLock lock(path, std::chrono::seconds(30));
        EXPECT_TRUE(released);
    }
    holder.join();
}

// Other copies of the program: separate processes with caches of their own, each setting its own keys
// from a tree read before any of them wrote.
TEST_F(AppFiles, WritersInSeveralProcessesKeepEachOthersValues) {
    put("config/desktopconfig.cfg", "desktopid = 42\n");
    auto mine = desktopConfig();
    // The process id in the object names keeps two test runs at the same time from signalling each
    // other's children.
    const std::string stamp = std::to_string(GetCurrentProcessId());
    const std::string readyName = "Local\\velvin-configwriter-ready-" + stamp;
    const std::string goName = "Local\\velvin-configwriter-go-" + stamp;
    // Counts the children that are ready, starting from none; 16 is merely an upper limit above
    // the three used.
    win32::UniqueHandle ready(CreateSemaphoreW(nullptr, 0, 16, win32::widen(readyName).c_str()));
    // A manual-reset event stays set, so a single SetEvent lets all children go. An auto-reset
    // event would release just one.
    win32::UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, win32::widen(goName).c_str()));
    ASSERT_TRUE(ready && go);

    constexpr int kCount = 20;
    const std::string prefixes[] = {"a", "b", "c"};
    std::vector<win32::UniqueHandle> children;
    for (const std::string& prefix : prefixes) {
        // The program path is quoted in case it contains spaces. The string must be writable
        // because CreateProcessW may change its command line buffer.
        std::wstring command = win32::widen("\"" + configWriterProgram() + "\" " + prefix + " " +
                                            std::to_string(kCount) + " " + readyName + " " + goName);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &process));
        win32::UniqueHandle thread(process.hThread);
        children.emplace_back(process.hProcess);
    }
    // One wait per child takes one count each, so the start signal is given after all three have
    // reported.
    for (size_t i = 0; i < children.size(); ++i)
        ASSERT_EQ(WaitForSingleObject(ready.get(), 60000), WAIT_OBJECT_0);
    SetEvent(go.get());
    for (auto& child : children) {
        ASSERT_EQ(WaitForSingleObject(child.get(), 120000), WAIT_OBJECT_0);
        // Starts as a failure, so that an exit code that could not be fetched is not taken for
        // success.
        DWORD code = 1;
        GetExitCodeProcess(child.get(), &code);
        EXPECT_EQ(code, 0u);
    }

    // This process writes last, from its own tree read before all of them.
    setDesktopConfigValue({"writers", "main", "1"});
    // Parsed from the file's text, past the cache, so that the disk and this process's tree are
    // checked separately below.
    std::shared_ptr<const Config> fromFile = ConfigParser::shared().parse(test::readFile(desktopConfigFile()));
    for (const auto& tree : {fromFile, desktopConfig()}) {
        EXPECT_EQ(tree->text("desktopid"), "42");
        auto writers = tree->section("writers");
        // Three prefixes with 20 keys each and "main" make 61. A writer that saved its own old
        // tree would have dropped keys of the others.
        EXPECT_EQ(writers->keys().size(), std::size(prefixes) * kCount + 1);
        for (const std::string& prefix : prefixes)
            for (int i = 0; i < kCount; ++i)
                EXPECT_EQ(writers->text(prefix + std::to_string(i)), std::to_string(i)) << prefix << i;
        EXPECT_EQ(writers->text("main"), "1");
    }
    EXPECT_NE(desktopConfig(), mine);
}

TEST_F(AppFiles, ThreadsMeetingAtFirstUseShareOneTree) {
    put("race/config/appconfig.cfg", "version = 3\n");
    put("config/desktopdata.cfg", "coredir = C:/r\n");
    constexpr int kThreads = 8;
    for (int round = 0; round < 5; ++round) {
        renewCaches();
        test::Meeting start(kThreads);
        std::vector<std::shared_ptr<const Config>> apps(kThreads), desktops(kThreads);
        std::vector<zu::NativeThread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arriveAndWait();
                apps[i] = appConfig("race");
                desktops[i] = desktopData();
            });
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_NE(apps[i], nullptr);
            EXPECT_EQ(apps[i], apps[0]) << "round " << round;
            EXPECT_EQ(desktops[i], desktops[0]) << "round " << round;
        }
    }
}

// Readers walk the desktop configuration while another thread of the process saves value after value.
// Every tree a reader gets is whole (the values 0..n-1 in order) and stays as it was while it holds it.
TEST_F(AppFiles, ReadersGetWholeTreesThatStayAsTheyWereWhileAnotherThreadSaves) {
    put("config/desktopconfig.cfg", "desktopid = 42\n[writers]\n");
    constexpr int kSaves = 60;
    constexpr int kReaders = 4;
    std::atomic<int> saved{0};
    std::atomic<bool> done{false};
    std::vector<std::string> failures(kReaders);
    // One place per reader and one for the writer, so that no save happens before the readers are
    // running.
    test::Meeting start(kReaders + 1);

    // The values below "writers" as one text; empty when they are not 0..n-1 in order.
    auto check = [](const Config& tree) -> std::string {
        std::optional<std::string> writers = test::writersPicture(tree);
        return writers ? *writers + tree.text("desktopid") : std::string();
    };

    std::vector<zu::NativeThread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            start.arriveAndWait();
            // Length of the text last seen. Values are only added, so a shorter text means that
            // the cache went back to an older tree.
            size_t seen = 0;
            while (!done && failures[r].empty()) {
                auto tree = desktopConfig();
                const std::string first = check(*tree);
                // Read after the tree was taken, so the wait below ends with a save that finished
                // later than that. The wait also watches done, because the counter stops moving
                // after the last save.
                const int savedThen = saved;
                if (first.empty()) failures[r] = "a tree with a hole: " + test::dump(*tree);
                if (first.size() < seen) failures[r] = "a tree older than one read before";
                seen = first.size();
                // Held across at least one more save, the tree must read the same.
                while (!done && saved == savedThen)
                    Sleep(0);
                if (check(*tree) != first) failures[r] = "the tree changed under its reader";
            }
        });

    zu::NativeThread writer([&] {
        start.arriveAndWait();
        for (int i = 0; i < kSaves; ++i) {
            setDesktopConfigValue({"writers", "k" + std::to_string(i), std::to_string(i)});
            // Counted after the new tree is in place, which is what the waiting readers rely on.
            ++saved;
        }
        done = true;
    });
    writer.join();
    for (auto& reader : readers)
        reader.join();
    // The readers only note what went wrong; it is reported here, after the joins, with one slot
    // per reader.
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_EQ(desktopConfig()->section("writers")->keys().size(), static_cast<size_t>(kSaves));
    auto fromFile = ConfigParser::shared().parse(test::readFile(desktopConfigFile()));
    // After the last save, the file and the cached tree must agree in full.
    EXPECT_EQ(test::dump(*fromFile), test::dump(*desktopConfig()));
}

TEST_F(AppFiles, AppRegistryTakesTopLevelCoredir) {
    put("config/desktopconfig.cfg",
        "coredir = C:\\Core\n[appregistry]\n[[viewer]]\nexe = viewer.exe\ncoredir = D:\\Own\ninstalled = 2\n"
        "[[other]]\n[[[nested]]]\n");
    // The section has a coredir of its own, D:\Own, but the top-level C:\Core wins. The other
    // entries are taken over as text, so substitution yields C:\Core\viewer.exe.
    Vars vars = appRegistry("viewer");
    EXPECT_EQ(vars, (Vars{{"coredir", "C:\\Core"}, {"exe", "viewer.exe"}, {"installed", "2"}}));
    EXPECT_EQ(substitute("%(coredir)s\\%(exe)s", vars, false), "C:\\Core\\viewer.exe");
    EXPECT_THROW(appRegistry("missing"), KeyNotFoundException);
    EXPECT_THROW(appRegistry("other"), zu::Exception);  // an entry that is not text
}

TEST_F(AppFiles, AppRegistryNeedsCoredirAndSection) {
    put("config/desktopconfig.cfg", "[appregistry]\n[[viewer]]\nexe = v.exe\n");
    EXPECT_THROW(appRegistry("viewer"), KeyNotFoundException);
    renewCaches();
    put("config/desktopconfig.cfg", "coredir = C:/c\n");
    EXPECT_THROW(appRegistry("viewer"), KeyNotFoundException);
}

// The Python interpreter is found through the real registry.
class PythonKey : public testing::Test {
protected:
    static constexpr const char* kPath = "SOFTWARE\\Python\\PythonCore\\2.5\\InstallPath";
    void SetUp() override { remove(); }
    void TearDown() override { remove(); }
    static void remove() {
        REGSAM view = win32::RegistryKey::viewAccess(0);
        // The inner key goes first, since this call does not delete a key that still has subkeys.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, win32::widen(kPath).c_str(), view, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Python\\PythonCore\\2.5", view, 0);
    }
    static void install(const std::string& folder) {
        auto key = win32::RegistryKey::LocalMachine().createSubKey(kPath);
        ASSERT_NE(key, nullptr);
        std::wstring value = win32::widen(folder);
        ASSERT_EQ(RegSetValueExW(key->handle(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

TEST_F(PythonKey, MissingKeyIsARegistryError) {
    try {
        // SetUp has removed the key, so the lookup meets a missing key, not an empty value.
        GetPythonExe();
        FAIL() << "no error";
    } catch (const zu::RegistryException& e) {
        EXPECT_STREQ(e.what(), "The specified registry key does not exist.");
    }
}

TEST_F(PythonKey, InstallPathJoinedWithPythonw) {
    install("C:\\Python25\\");
    EXPECT_EQ(GetPythonExe(), "C:/Python25/pythonw.exe");
    // Overwrites the first folder, and the next call must notice, so the result is not kept
    // between calls. The "." and "bin\.." parts cancel out in the path.
    install("D:\\Pyth\xC3\xB6n 2.5\\.\\bin\\..");
    EXPECT_EQ(GetPythonExe(), "D:/Pyth\xC3\xB6n 2.5/pythonw.exe");
}

}  // namespace
