// The install workers, driven with local child programs in place of the downloaded installer.
#include "vantor/zucore/install/installthread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "external/externalinterfaceserializer.h"
#include "recordingwindow.h"
#include "support/logcapture.h"
#include "support/testfiles.h"
#include "vantor/zucore/install/installnamespace.h"
#include "win32/wide.h"
#include "zu/application/application.h"

namespace {

using test::fileLines;
using test::readFile;
using test::tempPath;
using test::windowsPath;

using external::Variant;
using vantor::zucore::install::InstallThread;
using vantor::zucore::install::MetaInstallThread;
using vantor::zucore::install::UninstallThread;
using zu::install::BaseInstaller;
using Lines = std::vector<std::string>;
using Calls = std::vector<test::RecordingWindow::Call>;

// The child records its own program path as the first line, so this has to be in Windows form to
// compare equal.
const std::string kWriter = windowsPath(CHILDWRITER_EXE);

// The writer in one of its signing variants (signed, unsigned, tampered, untrusted).
std::string writerVariant(const std::string& variant) {
    return windowsPath(std::string(SIGNED_DIR) + "/childwriter." + variant + ".exe");
}

// Runs real workers on the application's threads. Each worker starts a child program that writes
// its command line to the record file and plays back the output given in an environment variable,
// while the recording window collects the callbacks. A test therefore starts a worker, joins the
// threads, and only then reads the window and the record.
class InstallThreadTest : public ::testing::Test {
protected:
    // The application and its window serve the whole suite, so SetUp has to empty the window's
    // list of calls before each test.
    static void SetUpTestSuite() {
        application = new zu::application::ZUApplication("VORizazuvuz");
        window = std::make_shared<test::RecordingWindow>();
        application->registerPlugin("IApplicationWindow", window);
    }
    void SetUp() override {
        window->clear();
        record = tempPath("velvin-installthread-args.txt");
        // With the old record gone, a missing file after a test shows that no child ran.
        DeleteFileA(record.c_str());
        // Children inherit the environment, which is how they learn where to write.
        SetEnvironmentVariableA("VELVIN_RECORD_ARGS", record.c_str());
        shared = tempPath("velvin-shared-thread");
        // The folder may be left from an earlier test. The copy overwrites, so a signed
        // uninstaller is back in place even after the test that swaps in an unsigned one.
        CreateDirectoryA(shared.c_str(), nullptr);
        // The stand-in uninstaller, validly signed.
        CopyFileA(writerVariant("signed").c_str(), (shared + "\\installer.exe").c_str(), FALSE);
    }
    void TearDown() override {
        // Joining comes first, since a worker still running could start a child that needs these
        // variables and would use the fixture's members.
        application->threads().join();
        SetEnvironmentVariableA("VELVIN_RECORD_ARGS", nullptr);
        // Otherwise the next test's child would play this test's output again.
        SetEnvironmentVariableA("VELVIN_CHILD_SCRIPT", nullptr);
    }

    // Replaces what would reach outside the test: the .NET step does nothing, the installer is the
    // local writer, and the shared folder is the temporary one. The last step captures the
    // fixture, so the worker must finish before the fixture goes away.
    BaseInstaller::Steps steps() {
        BaseInstaller::Steps s;
        s.ensureDotNet = [](const BaseInstaller::Callback&) {};
        s.fetchInstaller = [] { return BaseInstaller::Program{kWriter, nullptr}; };
        s.sharedFolder = [this] { return shared; };
        return s;
    }
    // The steps are set before the thread starts, so the worker does not begin with its own. The
    // returned pointer lets a test ask for the worker's error after the join.
    template <typename Worker>
    std::shared_ptr<Worker> start(std::vector<Variant> arguments, BaseInstaller::Steps s) {
        auto worker = std::make_shared<Worker>(std::move(arguments), *application);
        worker->setSteps(std::move(s));
        worker->start(application->threads());
        return worker;
    }
    template <typename Worker>
    std::shared_ptr<Worker> start(std::vector<Variant> arguments) {
        return start<Worker>(std::move(arguments), steps());
    }

    static inline zu::application::ZUApplication* application = nullptr;
    static inline std::shared_ptr<test::RecordingWindow> window;
    std::string record, shared;
};

TEST_F(InstallThreadTest, InstallReportsEachOutputLineThenInstalled) {
    test::LogCapture log;
    // The script holds backslash sequences as plain text, and the child turns them into line
    // breaks.
    SetEnvironmentVariableA("VELVIN_CHILD_SCRIPT", "--out|Fetching\\r\\nInstalling viewer\\r\\n");
    auto worker = start<InstallThread>({"viewer", Variant::Map{{"lang", "en"}}});
    application->threads().join();
    // A map entry becomes two arguments, the key with a dash in front and then the value: lang and
    // en give -lang en.
    EXPECT_EQ(fileLines(record), (Lines{kWriter, "install", "viewer", "-lang", "en"}));
    // The output ends with a line break, and the empty text after it is reported as a third line.
    EXPECT_EQ(window->texts("OnProgress"), (Lines{"Fetching", "Installing viewer", ""}));
    EXPECT_EQ(window->texts("OnComplete"), (Lines{"Installed"}));
    EXPECT_TRUE(window->texts("OnError").empty());
    EXPECT_FALSE(worker->error());
    EXPECT_TRUE(log.contains("INFO: Got an OnComplete\n"));
    EXPECT_TRUE(log.contains("INFO: About to do Callback\n"));
    EXPECT_TRUE(log.contains("INFO: Callback Complete\n"));
}

TEST_F(InstallThreadTest, StandardErrorBecomesOnErrorWithTheTrimmedText) {
    SetEnvironmentVariableA("VELVIN_CHILD_SCRIPT", "--err|\\r\\nDisk full\\r\\nGiving up\\r\\n\\r\\n");
    start<InstallThread>({"viewer", Variant::Map{}});
    application->threads().join();
    // One call carries the whole text. Line breaks at both ends are trimmed, the one between the
    // two lines stays.
    EXPECT_EQ(window->texts("OnError"), (Lines{"Disk full\r\nGiving up"}));
    EXPECT_TRUE(window->texts("OnComplete").empty());
}

TEST_F(InstallThreadTest, MetaInstallInstallsEveryComponentInOneRun) {
    start<MetaInstallThread>({Variant::Map{{"viewer", Variant::Map{}}, {"toolbar", Variant::Map{{"lang", "en"}}}}});
    application->threads().join();
    // A lone colon separates the components. They follow the order of the map's keys, so toolbar
    // comes before viewer although it was written second.
    EXPECT_EQ(fileLines(record), (Lines{kWriter, "install", "toolbar", "-lang", "en", ":", "viewer"}));
    EXPECT_EQ(window->texts("OnComplete"), (Lines{"Installed"}));
}

TEST_F(InstallThreadTest, UninstallWithOptionsAndWithTheEmptyValue) {
    const std::string program = shared + "\\installer.exe";
    start<UninstallThread>({"viewer", Variant::Map{{"silent", "yes"}}});
    application->threads().join();
    // Uninstalling runs installer.exe from the shared folder, not the program that the fetch step
    // supplies.
    EXPECT_EQ(fileLines(record), (Lines{program, "uninstall", "viewer", "-silent", "yes"}));
    EXPECT_EQ(window->texts("OnComplete"), (Lines{"Uninstalled"}));

    // Without this the first "Uninstalled" would still be in the list and the last check would see
    // two.
    window->clear();
    // The empty value stands in for a map and means no options.
    start<UninstallThread>({"viewer", Variant()});
    application->threads().join();
    EXPECT_EQ(fileLines(record), (Lines{program, "uninstall", "viewer"}));
    EXPECT_EQ(window->texts("OnComplete"), (Lines{"Uninstalled"}));
}

TEST_F(InstallThreadTest, AnUnsignedUninstallerIsNotStartedAndOnErrorNamesIt) {
    const std::string program = shared + "\\installer.exe";
    // An assertion, because if the copy failed the signed program would still be there and would
    // run.
    ASSERT_TRUE(CopyFileA(writerVariant("unsigned").c_str(), program.c_str(), FALSE));
    start<UninstallThread>({"viewer", Variant()});
    application->threads().join();
    Lines errors = window->texts("OnError");
    ASSERT_EQ(errors.size(), 1u);
    // Only the path is looked for, so the wording of the refusal is free to change.
    EXPECT_NE(errors[0].find(program), std::string::npos) << errors[0];
    EXPECT_TRUE(window->texts("OnComplete").empty());
    EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "the uninstaller ran";
}

TEST_F(InstallThreadTest, AnErrorThatEndsTheWorkerReachesTheMovieAndTheLog) {
    struct Case {
        std::vector<Variant> arguments;
        std::function<void(const BaseInstaller::Callback&)> dotNet;
        std::string message;
    } cases[] = {
        {{"viewer"}, nullptr, "Missing argument 2"},
        {{"viewer", 3.0L}, nullptr, "Cannot read a real as map"},
        {{"viewer", Variant::Map{}},
         [](const BaseInstaller::Callback&) {
             throw zu::ZUDownloadException(nullptr, "The file failed to download from http://127.0.0.1:1/x.exe");
         },
         "The file failed to download from http://127.0.0.1:1/x.exe"},
        {{"viewer", Variant::Map{}},
         [](const BaseInstaller::Callback&) { throw zu::ProcessException("Unable to successfully install .NET 2.0."); },
         "Unable to successfully install .NET 2.0."},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        window->clear();
        BaseInstaller::Steps s = steps();
        if (c.dotNet) s.ensureDotNet = c.dotNet;
        auto worker = start<InstallThread>(c.arguments, s);
        application->threads().join();
        Lines errors = window->texts("OnError");
        ASSERT_EQ(errors.size(), 1u) << c.message;
        if (c.dotNet) {
            EXPECT_EQ(errors[0], c.message);
        } else {
            EXPECT_FALSE(errors[0].empty());
        }
        EXPECT_TRUE(log.contains("ERROR: Installation failed: " + errors[0] + "\n"));
        // Told once: the worker's own report stands for the thread's end.
        EXPECT_FALSE(log.contains("ERROR: A thread ended with an error: " + errors[0] + "\n"));
        EXPECT_TRUE(window->texts("OnComplete").empty());
        EXPECT_TRUE(worker->error());
    }
}

TEST_F(InstallThreadTest, AProgramThatCannotStartIsReported) {
    BaseInstaller::Steps s = steps();
    // The path is well formed but names nothing, so the failure comes from starting the process,
    // after the earlier steps have succeeded.
    s.fetchInstaller = [] { return BaseInstaller::Program{"C:\\no\\such\\Installer.exe", nullptr}; };
    start<InstallThread>({"viewer", Variant::Map{}}, s);
    application->threads().join();
    EXPECT_EQ(window->texts("OnError"), (Lines{"Unable to start the program C:\\no\\such\\Installer.exe"}));
}

// Names that would lead the installer out of the application's folders: the worker reports the refusal
// and starts no program. The movie reaches the workers through the namespace functions, as here.
TEST_F(InstallThreadTest, NamesThatAreNotPlainAreReportedAndNothingStarts) {
    using vantor::zucore::install::DoInstall;
    using vantor::zucore::install::DoMetaInstall;
    using vantor::zucore::install::DoUninstall;
    using Function =
        external::Variant (*)(const vantor::zucore::install::Arguments&, vantor::zucore::install::Application&);
    const Variant::Map none;
    struct Case {
        // Plain function pointers let one loop drive all three entry points.
        Function function;
        std::vector<Variant> arguments;
        std::string error;
    } cases[] = {
        {&DoInstall, {"..\\..\\outside", none}, "Not a plain name: ..\\..\\outside"},
        {&DoInstall,
         {"viewer", Variant::Map{{"components", Variant::Map{{"../skins", none}}}}},
         "Not a plain name: ../skins"},
        {&DoMetaInstall, {Variant::Map{{"viewer", none}, {"C:toolbar", none}}}, "Not a plain name: C:toolbar"},
        {&DoMetaInstall,
         {Variant::Map{{"viewer", Variant::Map{{"components", Variant::Map{{"..", none}}}}}}},
         "Not a plain name: .."},
        {&DoUninstall, {"", Variant()}, "Not a plain name: "},
        {&DoUninstall,
         {"viewer", Variant::Map{{"components", Variant::Map{{"a\\b", none}}}}},
         "Not a plain name: a\\b"},
    };
    for (const Case& c : cases) {
        window->clear();
        // The call itself answers with the empty reply even for a refused name. The refusal
        // arrives later through OnError, so the threads are joined before the window is read.
        EXPECT_EQ(external::serializeValue(c.function(c.arguments, *application)), "") << c.error;
        application->threads().join();
        EXPECT_EQ(window->texts("OnError"), Lines{c.error});
        EXPECT_TRUE(window->texts("OnComplete").empty()) << c.error;
        EXPECT_TRUE(window->texts("OnProgress").empty()) << c.error;
        // SetUp deleted the record and no row may start a child, so the file must still be
        // missing, which reads as no lines.
        EXPECT_TRUE(fileLines(record).empty()) << c.error;
    }
    // Ordinary names with dots, dashes and spaces still install.
    window->clear();
    // Entries under "components" are names, not options: skin.v2 follows the viewer's name without
    // a dash. A dot inside a name is allowed, unlike the name ".." above.
    start<InstallThread>({"Viewer 2.0-beta", Variant::Map{{"components", Variant::Map{{"skin.v2", none}}}}});
    application->threads().join();
    EXPECT_EQ(fileLines(record), (Lines{kWriter, "install", "Viewer 2.0-beta", "skin.v2"}));
    EXPECT_EQ(window->texts("OnComplete"), (Lines{"Installed"}));
}

}  // namespace
