// TempHttpDownloader: real download into a temporary file, real signature check, real child process.
// Needs the ctest fixture velvin_test_root (the test root trusted in the prefix).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "base/exception.h"
#include "support/envsetting.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "testfiles.h"
#include "win32/files.h"
#include "win32/privatefolder.h"
#include "win32/securefolder.h"
#include "zu/net/monitoredhttpdownloader.h"
#include "zu/net/temphttpdownloader.h"
#include "zu/net/verifiedprogram.h"

using namespace zu::net;
using test::TempFolder;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Path of the built stub program in one signing variant: "signed" gives
// "signed/velvin_stub_program.signed.exe" in the build folder. The fixture serves these files, and
// one test compares the downloaded bytes with the same file.
std::string stub(const std::string& variant) {
    return nettest::buildFile("signed/velvin_stub_program." + variant + ".exe");
}

// Sets the stub program's environment for one test (the child inherits it).
class StubEnvironment {
public:
    // The record path is where the stub leaves its command line and arguments, and the exit code
    // is what run() must hand back as status. Both variables belong to the whole process, so two
    // of these objects must not overlap: the later one overwrites the values and the first one
    // destroyed removes them.
    explicit StubEnvironment(const std::string& record, int exitCode = 0) {
        SetEnvironmentVariableW(L"VELVIN_STUB_RECORD", win32::widen(record).c_str());
        SetEnvironmentVariableW(L"VELVIN_STUB_EXIT", std::to_wstring(exitCode).c_str());
    }
    ~StubEnvironment() {
        // A null value removes the variable instead of setting it empty, so a child started by a
        // later test does not inherit it.
        SetEnvironmentVariableW(L"VELVIN_STUB_RECORD", nullptr);
        SetEnvironmentVariableW(L"VELVIN_STUB_EXIT", nullptr);
    }
};

// Splits at '\n'. A closing newline adds no empty last line, but an empty line in between is kept:
// "a\n\nb\n" gives "a", "", "b". The argument test relies on this, because its first argument is
// the empty string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Without a newline end is npos, and substr cuts the huge count down to what is left, so
        // an unfinished last line is returned too.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Takes both kinds of slash. Without one, find_last_of gives npos, and npos + 1 wraps to 0, so the
// whole string comes back.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The server, folder and record path shared by the tests below. Members are built in order, so dir
// must stay above record, whose path is made from it. The record does not exist until a stub runs,
// which is what lets tests take its absence as proof that nothing started.
struct Fixture : testing::Test {
    // Broken downloads are tried five times: with 10 ms between them.
    test::EnvSetting waits{L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10"};
    test::HttpServer server;
    TempFolder dir;
    std::string record = dir / "record.txt";
    void SetUp() override {
        // Each variant is served as "/<variant>.exe". "/missing" and "/missing.exe" are left out
        // on purpose by the tests that need a 404.
        for (const char* v : {"signed", "unsigned", "tampered", "untrusted", "impostor"})
            server.serveFile(std::string("/") + v + ".exe", stub(v));
    }
};

TEST_F(Fixture, DownloadToTempMakesANewFileWithTheBody) {
    server.serveBytes("/data", "temporary content");
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), nullptr);
    test::LogCapture log;
    std::string first = downloader.downloadToTemp(server.url("/data"));
    // The second call goes through the overload that takes a Uri; both overloads must give the
    // same kind of file under a different name.
    std::string second = downloader.downloadToTemp(Uri::parse(server.url("/data")));
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(fileName(first), std::regex("~t[a-z0-9]{6}\\.tmp")));
    EXPECT_EQ(test::readFile(first), "temporary content");
    EXPECT_EQ(test::readFile(second), "temporary content");
    auto l = log.lines();
    // The first two lines belong to the first download and the last line to the second. Lines in
    // between are not pinned down here.
    EXPECT_EQ(l.front(), "INFO: Create temp file\n");
    EXPECT_EQ(l[1], "INFO: Reading stream\n");
    EXPECT_EQ(l.back(), "INFO: Returning temp file\n");
    // downloadToTemp hands the file over to its caller, so the test has to delete both; run() in
    // contrast removes its own download.
    DeleteFileW(win32::widen(first).c_str());
    DeleteFileW(win32::widen(second).c_str());
}

TEST_F(Fixture, DownloadToTempOfA404GivesAnEmptyFile) {
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), nullptr);
    std::string path = downloader.downloadToTemp(server.url("/missing"));
    // A 404 is no exception at this level: the caller gets the path of an existing file of zero
    // bytes. In run() the same file then fails to start.
    EXPECT_TRUE(win32::pathExists(path));
    EXPECT_EQ(test::readFile(path), "");
    DeleteFileW(win32::widen(path).c_str());
}

TEST_F(Fixture, RunWithoutArgumentsStartsThePathAlone) {
    StubEnvironment env(record);
    test::LogCapture log;
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), nullptr);
    RunResult result = downloader.run(server.url("/signed.exe"), {}, Publisher::maker());
    EXPECT_EQ(result.reason, 0);
    EXPECT_EQ(result.status, 0);
    auto recorded = lines(test::readFile(record));
    ASSERT_EQ(recorded.size(), 2u);  // the command line, then argv[0] only
    EXPECT_TRUE(std::regex_match(fileName(recorded[1]), std::regex("~t[a-z0-9]{6}\\.tmp")));
    // The program path is quoted only when it needs it, which depends on where the protected
    // folder lies, so both forms are accepted.
    EXPECT_TRUE(recorded[0] == recorded[1] || recorded[0] == "\"" + recorded[1] + "\"") << recorded[0];
    EXPECT_TRUE(log.contains("INFO: Reading the file from url to file\n"));
    EXPECT_TRUE(log.contains("INFO: Executing the downloaded file\n"));
    EXPECT_TRUE(log.contains("INFO: Waiting for the executed file to complete\n"));
    // The downloaded program is deleted once it has ended.
    EXPECT_FALSE(win32::pathExists(recorded[1]));
}

TEST_F(Fixture, RunPassesInstallAsOneArgumentAndReturnsTheExitCode) {
    // The exit code 3 differs from the success value 0, so a status that was never filled in
    // cannot pass.
    StubEnvironment env(record, 3);
    TempHttpDownloader downloader(std::make_shared<MonitoredHttpDownloader>(), nullptr);
    RunResult result = downloader.run(server.url("/signed.exe"), {"-install"}, Publisher::maker());
    EXPECT_EQ(result.reason, 0);
    EXPECT_EQ(result.status, 3);
    auto recorded = lines(test::readFile(record));
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[2], "-install");
    std::string program = recorded[1];
    // With a blank in the path the expected line is "C:\a b\~tx.tmp" in quotes followed by
    // -install; without one the path stands bare. The argument itself has no blank and must stay
    // unquoted.
    std::string quoted = program.find(' ') == std::string::npos ? program : "\"" + program + "\"";
    EXPECT_EQ(recorded[0], quoted + " -install");
    DeleteFileW(win32::widen(program).c_str());
}

TEST_F(Fixture, ArgumentsWithBlanksQuotesAndBackslashesArriveUnchanged) {
    StubEnvironment env(record);
    // Each value is an edge case of how Windows splits a command line. The empty string vanishes
    // unless quoted, a backslash before the closing quote must be doubled, and backslashes before
    // an inner quote are doubled with the quote escaped. Backslashes elsewhere, as in the share
    // name, stay single, and the last value checks characters outside ASCII.
    std::vector<std::string> args = {"",         "two words",  "say \"hi\"", "C:\\dir with space\\",
                                     "a\\\\\"b", "\\\\srv\\x", "tab\there",  "ünï"};
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), nullptr);
    downloader.run(server.url("/signed.exe"), args, Publisher::maker());
    auto recorded = lines(test::readFile(record));
    // The command line and argv[0] come first, so argument i is line i + 2. The count holds only
    // while no argument contains a newline, since the record has one line for each.
    ASSERT_EQ(recorded.size(), args.size() + 2);
    for (size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(recorded[i + 2], args[i]) << i;
    DeleteFileW(win32::widen(recorded[1]).c_str());
}

TEST_F(Fixture, AfterDownloadRunsOnceWhenTheFileIsCompleteAndBeforeTheStart) {
    StubEnvironment env(record);
    std::vector<std::string> events;
    std::string tempPath;
    auto downloader = std::make_shared<HttpDownloader>();
    // The callback notes its own call, so the list afterwards shows both that it ran and that it
    // ran once. The stub writes the record file, so no record yet means no program yet.
    TempHttpDownloader temp(downloader, [&] {
        events.push_back("after download");
        EXPECT_FALSE(win32::pathExists(record)) << "the program ran before the callback";
    });
    test::LogCapture log;
    temp.run(server.url("/signed.exe"), {}, Publisher::maker());
    EXPECT_THAT(events, ElementsAre("after download"));
    auto l = log.lines();
    // Index of the first matching line, or l.size() when there is none. A missing "Returning temp
    // file" therefore yields the largest index and fails the comparison.
    auto at = [&](const std::string& line) {
        return std::find(l.begin(), l.end(), "INFO: " + line + "\n") - l.begin();
    };
    EXPECT_LT(at("Returning temp file"), at("Executing the downloaded file"));
    auto recorded = lines(test::readFile(record));
    ASSERT_GE(recorded.size(), 2u);
    // What ran was the downloaded file (its content: AfterDownloadSeesTheCompleteClosedFile); it is gone.
    EXPECT_TRUE(std::regex_match(fileName(recorded[1]), std::regex("~t[a-z0-9]{6}\\.tmp")));
    EXPECT_FALSE(win32::pathExists(recorded[1]));
}

// The callback sees the temporary file complete and closed: it finds the one new ~t file and reads it.
TEST_F(Fixture, AfterDownloadSeesTheCompleteClosedFile) {
    // The search goes through subfolders because each run downloads into a folder of its own below
    // this parent.
    const std::string parent = win32::privateFolderParent();
    auto listTemp = [&] {
        std::set<std::string> names;
        // With the error code, a parent that cannot be opened gives an empty range instead of an
        // exception, so the first listing works even before any run has created it.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(win32::widen(parent), ignored))
            if (std::regex_match(win32::narrow(entry.path().filename().wstring()), std::regex("~t[a-z0-9]{6}\\.tmp")))
                names.insert(win32::narrow(entry.path().wstring()));
        return names;
    };
    // Taken before the run so that the callback can tell the new file from files that were already
    // there.
    auto before = listTemp();
    std::string seen;
    TempHttpDownloader temp(std::make_shared<HttpDownloader>(), [&] {
        for (const auto& name : listTemp())
            if (!before.count(name)) {
                // A share mode of 0 makes the open fail while another handle still has the file
                // open for reading or writing, so success shows that the downloader closed it. The
                // handle must be closed again before readFile, or it would block that read in the
                // same way.
                HANDLE exclusive =
                    CreateFileW(win32::widen(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "still open";
                if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
                seen = test::readFile(name);
            }
    });
    StubEnvironment env(record);
    temp.run(server.url("/signed.exe"), {}, Publisher::maker());
    // If the callback never ran or found no new file, seen is still empty and this comparison
    // fails, so no separate check is needed.
    EXPECT_EQ(seen, test::readFile(stub("signed")));
    auto recorded = lines(test::readFile(record));
    ASSERT_GE(recorded.size(), 2u);
    DeleteFileW(win32::widen(recorded[1]).c_str());
}

TEST_F(Fixture, ProgramsWithoutAValidTrustedSignatureNeverStart) {
    for (const char* variant : {"unsigned", "tampered", "untrusted"}) {
        StubEnvironment env(record);
        // The callback comes after the download and before the signature check, so it must have
        // been called even for a program that is then refused.
        bool called = false;
        TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), [&] { called = true; });
        std::string url = server.url(std::string("/") + variant + ".exe");
        try {
            downloader.run(url, {"-install"}, Publisher::maker());
            // Reaching this line means the program was accepted. ADD_FAILURE records that and lets
            // the loop go on to the other variants, where FAIL would leave the test.
            ADD_FAILURE() << variant << " ran";
        } catch (const zu::ZUProcessException& e) {
            EXPECT_EQ(std::string(e.what()), "The downloaded file from " + url + " is not executing properly");
            EXPECT_NE(e.cause(), nullptr);
        }
        EXPECT_TRUE(called) << variant;
        EXPECT_FALSE(win32::pathExists(record)) << variant << " was started";
    }
}

// Each download has its own publisher: a program of another certificate of the same trusted root, or
// the right program checked against another download's publisher, never starts.
TEST_F(Fixture, ProgramsOfAnotherPublisherNeverStart) {
    struct Case {
        const char* variant;
        Publisher publisher;
    };
    for (const Case& c : {Case{"impostor", Publisher::maker()},
                          Case{"signed", Publisher("the Flash Player installer", "Velvin Flash Signer")}}) {
        StubEnvironment env(record);
        TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), nullptr);
        try {
            downloader.run(server.url(std::string("/") + c.variant + ".exe"), {"-install"}, c.publisher);
            ADD_FAILURE() << c.variant << " ran";
        } catch (const zu::ZUProcessException& e) {
            // Both programs carry a signature under the trusted root, so the refusal has to come
            // from the publisher comparison. The text of the cause tells it apart from a failed
            // signature check, which throws the same exception type.
            EXPECT_THAT(zu::messageOf(e.cause()), HasSubstr("is not the publisher of " + c.publisher.kind()));
        }
        EXPECT_FALSE(win32::pathExists(record)) << c.variant << " was started";
    }
}

// The program is downloaded into a new folder of its own under the protected parent, with the protected
// access list, starts there as its working folder, stays held while it runs, and the folder goes after.
TEST_F(Fixture, RunsInANewProtectedFolderAndHoldsTheProgramUntilItEnds) {
    StubEnvironment env(record);
    // A second output of the stub, with its working folder on the first line and the state of its
    // program file on the second. StubEnvironment does not handle this variable, so the test sets
    // and removes it itself.
    const std::string probe = dir / "probe.txt";
    SetEnvironmentVariableW(L"VELVIN_STUB_PROBE", win32::widen(probe).c_str());
    std::vector<std::string> folders;
    std::vector<win32::Protection> protections;
    // The folder exists only during the run, so its path and access list have to be read from
    // inside the callback. Every entry of the parent is collected, so a folder left over from
    // another run would also raise the count above two.
    auto afterDownload = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(win32::widen(win32::privateFolderParent()))) {
            const std::string path = win32::narrow(entry.path().wstring());
            // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. READ_CONTROL is
            // enough to read the access list, and full sharing avoids a clash with handles that
            // the downloader holds on the folder.
            win32::UniqueHandle folder(CreateFileW(entry.path().wstring().c_str(), READ_CONTROL,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            folders.push_back(path);
            protections.push_back(win32::protectionOf(folder.get()));
        }
    };
    for (int run = 0; run < 2; ++run) {
        TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), afterDownload);
        downloader.run(server.url("/signed.exe"), {}, Publisher::maker());
    }
    SetEnvironmentVariableW(L"VELVIN_STUB_PROBE", nullptr);
    // One folder per run, each new, named ZEV-<random>, protected, gone afterwards.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_NE(folders[0], folders[1]);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        EXPECT_TRUE(std::regex_match(fileName(folders[i]), std::regex("ZEV-[a-z0-9]{10}"))) << folders[i];
        EXPECT_EQ(protections[i], win32::Protection::Protected) << folders[i];
        EXPECT_FALSE(win32::pathExists(folders[i])) << folders[i];
    }
    auto recorded = lines(test::readFile(record));
    ASSERT_GE(recorded.size(), 2u);
    // Record and probe are compared with the second run's folder, folders[1]. The added backslash
    // keeps a folder whose name merely begins the same from matching.
    EXPECT_EQ(recorded[1].substr(0, folders[1].size() + 1), folders[1] + "\\");
    auto seen = lines(test::readFile(probe));
    ASSERT_EQ(seen.size(), 2u);
    // The working folder may be reported with or without a closing backslash; either is the same
    // folder.
    EXPECT_TRUE(seen[0] == folders[1] || seen[0] == folders[1] + "\\") << seen[0];
    EXPECT_EQ(seen[1], "image held");
}

TEST_F(Fixture, NotFoundIsAProcessErrorNotADownloadError) {
    // The 404 leaves an empty file, and the failure appears only when that file is to be started,
    // hence the process exception.
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(), nullptr);
    EXPECT_THROW(downloader.run(server.url("/missing.exe"), {}, Publisher::maker()), zu::ZUProcessException);
}

TEST_F(Fixture, FailedDownloadIsADownloadError) {
    std::uint16_t port;
    {
        // This server exists only to obtain a port number. Once it is destroyed at the end of the
        // block nothing listens there, and connections to the port fail.
        test::HttpServer gone;
        port = gone.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x.exe";
    bool called = false;
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(2.0f), [&] { called = true; });
    try {
        downloader.run(url, {}, Publisher::maker());
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(std::string(e.what()), "The file failed to download from " + url);
        // The count in the cause shows that a failed connection is tried again like other passing
        // faults, up to five attempts.
        EXPECT_EQ(zu::messageOf(e.cause()), "Getting an input stream for " + url + " failed after 5 attempts");
    }
    EXPECT_FALSE(called);
}

// Every temporary download goes once used or failed: a run that ended, a refused program, a 404 (an
// empty file that cannot start) and a download that broke off all leave the temporary folder as it was.
class TemporaryFolder : public Fixture {
protected:
    // The record's folder was made when the fixture was constructed, before TMP and TEMP change,
    // so it does not show up in entries(). Both variables are redirected because Windows looks at
    // TMP first and then at TEMP.
    void SetUp() override {
        Fixture::SetUp();
        oldTmp_ = env(L"TMP");
        oldTemp_ = env(L"TEMP");
        sandbox_ = std::make_unique<TempFolder>();
        SetEnvironmentVariableW(L"TMP", sandbox_->path().c_str());
        SetEnvironmentVariableW(L"TEMP", sandbox_->path().c_str());
    }
    // The variables outlive the test, while sandbox_ goes with the fixture, so they must be put
    // back before later tests ask for a temporary folder.
    void TearDown() override {
        SetEnvironmentVariableW(L"TMP", oldTmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", oldTemp_.c_str());
    }
    static std::wstring env(const wchar_t* name) {
        wchar_t buffer[32768];
        DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
        // On success n is the length without the final null. An unset variable gives 0 and a value
        // too long for the buffer gives the needed size; both end as an empty string.
        return std::wstring(buffer, n < 32768 ? n : 0);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox_->path()))
            names.push_back(win32::narrow(entry.path().filename().wstring()));
        return names;
    }
    std::unique_ptr<TempFolder> sandbox_;
    std::wstring oldTmp_, oldTemp_;
};

TEST_F(TemporaryFolder, NoRunLeavesItsDownloadBehind) {
    // The same broken answer is given to every request, so each retry fails too and the run ends
    // in a download exception.
    test::HttpServer::Response broken;
    broken.body = "MZ" + std::string(100000, 'x');
    broken.dropAfter = 1000;  // the connection breaks in the middle of the body
    server.serve("/broken.exe", broken);
    // A run downloads into a folder of its own under the protected parent, never into %TEMP%.
    const std::filesystem::path parent = win32::widen(win32::privateFolderParent());
    // Lists paths relative to the parent. The recursive walk visits a folder before its content,
    // so a single run shows the folder first and "folder\file" second.
    auto runFiles = [&] {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(parent, ignored))
            names.push_back(win32::narrow(entry.path().lexically_relative(parent).wstring()));
        return names;
    };
    std::string sawDuringRun;
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(5.0f), [&] {
        EXPECT_THAT(entries(), testing::IsEmpty());
        std::vector<std::string> files = runFiles();
        // Exactly two entries are expected, the run's folder and its program. Any other number
        // gives an empty string, which fails the pattern check after the run.
        sawDuringRun = files.size() == 2 ? files[1] : "";
    });
    struct Case {
        const char* path;
        int outcome;  // 0 ran, 1 ZUProcessException, 2 ZUDownloadException
    } cases[] = {
        {"/signed.exe", 0}, {"/unsigned.exe", 1}, {"/tampered.exe", 1}, {"/missing.exe", 1}, {"/broken.exe", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StubEnvironment stubEnv(record, 3);
        // Cleared for each case, so that a name seen in the previous run cannot satisfy this one.
        sawDuringRun.clear();
        int outcome = -1;
        try {
            RunResult result = downloader.run(server.url(c.path), {"-install"}, Publisher::maker());
            EXPECT_EQ(result.status, 3);
            outcome = 0;
        } catch (const zu::ZUProcessException&) {
            outcome = 1;
        } catch (const zu::ZUDownloadException&) {
            outcome = 2;
        }
        EXPECT_EQ(outcome, c.outcome);
        // A download that broke off never reaches the callback, so there is no name to check in
        // that case.
        if (c.outcome != 2) {
            EXPECT_TRUE(std::regex_match(sawDuringRun, std::regex("ZEV-[a-z0-9]{10}\\\\~t[a-z0-9]{6}\\.tmp")))
                << sawDuringRun;
        }
        EXPECT_THAT(entries(), testing::IsEmpty());
        EXPECT_THAT(runFiles(), testing::IsEmpty());
        DeleteFileW(win32::widen(record).c_str());
    }
}

TEST_F(TemporaryFolder, DownloadToTempKeepsTheFileForTheCallerButNotAFailedOne) {
    std::string path =
        TempHttpDownloader(std::make_shared<HttpDownloader>(), nullptr).downloadToTemp(server.url("/signed.exe"));
    // Exactly one entry: the download itself and no second temporary file beside it. It must be
    // deleted before the failing download, because the last check expects an empty folder.
    EXPECT_THAT(entries(), ElementsAre(fileName(path)));
    DeleteFileW(win32::widen(path).c_str());

    std::uint16_t port;
    {
        test::HttpServer gone;
        port = gone.port();
    }
    TempHttpDownloader downloader(std::make_shared<HttpDownloader>(2.0f), nullptr);
    EXPECT_THROW(downloader.downloadToTemp("http://127.0.0.1:" + std::to_string(port) + "/x.exe"),
                 zu::ZUDownloadException);
    EXPECT_THAT(entries(), testing::IsEmpty());
}

}  // namespace
