/*
 * Runs real child programs through BaseInstaller and compares what they were given with what the
 * callbacks reported. Environment variables tell the child where to record its arguments and what
 * to write; its output comes back as progress lines, and the end as a completion or an error text.
 * The .NET and fetch steps are replaced by counting lambdas, so the order of steps and early
 * failures show in the counters. A record file that does not exist is the evidence that no program
 * ran.
 */
#include "zu/install/baseinstaller.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/exception.h"
#include "recorder.h"
#include "support/logcapture.h"
#include "support/testfiles.h"
#include "support/unixowner.h"
#include "win32/wide.h"
#include "zu/net/verifiedprogram.h"
#include "zu/thread.h"

namespace {

using test::fileLines;
using test::readFile;
using test::tempPath;
using test::windowsPath;

using external::Variant;
using zu::install::BaseInstaller;
using Lines = std::vector<std::string>;

// Also the expected first line of the record, since the child records its own program path before
// the arguments.
const std::string kWriter = test::windowsPath(CHILDWRITER_EXE);

// The writer in one of its signing variants (signed, unsigned, tampered, untrusted).
std::string writerVariant(const std::string& variant) {
    return windowsPath(std::string(SIGNED_DIR) + "/childwriter." + variant + ".exe");
}

// Environment of the child programs (they inherit ours); cleared after each test.
void setChildEnv(const char* name, const std::string& value) { SetEnvironmentVariableA(name, value.c_str()); }

// The record file, the shared folder and the environment variables have fixed names and are common
// to these tests, so tests running at the same time would disturb each other.
class BaseInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = tempPath("velvin-baseinstaller-args.txt");
        // A record left by an earlier run would look like a program that ran.
        DeleteFileA(record.c_str());
        setChildEnv("VELVIN_RECORD_ARGS", record);
        // A shared folder holding the stand-in uninstaller "installer.exe", validly signed.
        shared = tempPath("velvin-shared");
        CreateDirectoryA(shared.c_str(), nullptr);
        // FALSE lets the copy overwrite, which puts the signed program back after a test that left
        // another variant here.
        CopyFileA(writerVariant("signed").c_str(), (shared + "\\installer.exe").c_str(), FALSE);
    }
    void TearDown() override {
        // Joined first, so that no reporting thread is still at work while the rest is cleaned up.
        threads.join();
        // A null value removes the variable, so the next test's child does not inherit it.
        SetEnvironmentVariableA("VELVIN_RECORD_ARGS", nullptr);
        SetEnvironmentVariableA("VELVIN_CHILD_SCRIPT", nullptr);
        DeleteFileA(record.c_str());
    }

    // The lambdas hold this and read shared when they are called, so a test may change shared
    // after SetUp and the uninstaller is looked for in the new place.
    BaseInstaller::Steps steps() {
        BaseInstaller::Steps s;
        s.ensureDotNet = [this](const BaseInstaller::Callback& progress) {
            ++dotNetCalls;
            progress("Downloading .NET Framework: 100% complete");
        };
        s.fetchInstaller = [this] {
            ++fetchCalls;
            return BaseInstaller::Program{kWriter, nullptr};
        };
        s.sharedFolder = [this] { return shared; };
        return s;
    }
    // Each call makes a new installer that reports to the same recorder, so results add up over
    // several calls in one test.
    BaseInstaller installer() { return BaseInstaller(threads, rec.complete(), rec.progress(), rec.error(), steps()); }

    test::Recorder rec;
    std::string record, shared;
    int dotNetCalls = 0, fetchCalls = 0;
    zu::ThreadGroup threads;  // last: joined before what its threads report to goes
};

TEST_F(BaseInstallerTest, InstallRunsTheInstallerWithTheArgumentsAndRelaysItsOutput) {
    test::LogCapture log;
    // The bars separate the child's arguments, and the escapes reach it as text that it turns into
    // line breaks. "10%\r\ndone\r\n" gives "10%", "done" and the empty rest after the last break,
    // which with the .NET line makes four progress lines.
    setChildEnv("VELVIN_CHILD_SCRIPT", "--out|10%\\r\\ndone\\r\\n");
    Variant::Map options{{"required", Variant::List{"a", "b"}},
                         {"lang", "en"},
                         {"components", Variant::Map{{"screensaver", Variant::Map{{"mode", "full"}}}}}};
    installer().installComponent("viewer", options);

    // Plain options come first as a dash, the name and the value; the "required" values follow
    // without a name, and the component with its own options comes last.
    EXPECT_EQ(fileLines(record),
              (Lines{kWriter, "install", "viewer", "-lang", "en", "a", "b", "screensaver", "-mode", "full"}));
    EXPECT_TRUE(log.contains("INFO: " + kWriter + " install viewer -lang en a b screensaver -mode full\n"));
    EXPECT_EQ(rec.progressLines(4), (Lines{"Downloading .NET Framework: 100% complete", "10%", "done", ""}));
    EXPECT_EQ(rec.completes(), (Lines{"Installed"}));
    EXPECT_TRUE(rec.errors().empty());
    EXPECT_EQ(dotNetCalls, 1);
    EXPECT_EQ(fetchCalls, 1);
}

TEST_F(BaseInstallerTest, ValuesWithBlanksOrQuotesStayOneArgument) {
    Variant::Map options{{"dir", "C:\\Program Files\\Velvin"}, {"title", "say \"hi\""}, {"empty", ""}};
    installer().installComponent("viewer", options);
    // The options follow the order of their names, so "empty" precedes "title" although it was
    // given later. An empty value still takes up one argument.
    EXPECT_EQ(fileLines(record), (Lines{kWriter, "install", "viewer", "-dir", "C:\\Program Files\\Velvin", "-empty", "",
                                        "-title", "say \"hi\""}));
}

TEST_F(BaseInstallerTest, InstallComponentsJoinsTheComponentsWithAColon) {
    test::LogCapture log;
    Variant::Map components{{"viewer", Variant::Map{}}, {"toolbar", Variant::Map{{"lang", "en"}}}};
    installer().installComponents(components);
    // Components also go by name, toolbar before viewer. The colon is an argument of its own and
    // stands only between components.
    EXPECT_EQ(fileLines(record), (Lines{kWriter, "install", "toolbar", "-lang", "en", ":", "viewer"}));
    EXPECT_TRUE(log.contains("INFO: " + kWriter + " install toolbar -lang en : viewer\n"));
    EXPECT_EQ(rec.completes(), (Lines{"Installed"}));
}

TEST_F(BaseInstallerTest, EmptyComponentsMapRunsTheInstallerWithInstallAlone) {
    installer().installComponents(Variant::Map{});
    // No component means no name and no colon.
    EXPECT_EQ(fileLines(record), (Lines{kWriter, "install"}));
}

// The error text alone decides the outcome: exit code 3 with nothing on standard error still
// counts as installed. Text made only of blanks and line breaks counts as none. Otherwise the
// lines are joined with "\r\n", whichever break the child wrote, and the final break is dropped.
TEST_F(BaseInstallerTest, StandardErrorTextIsTheFailureReport) {
    struct Case {
        std::string script;
        Lines errors;
        Lines completes;
    } cases[] = {
        {"--err|first\\r\\nsecond\\r\\n", {"first\r\nsecond"}, {}},
        {"--err|first\\nsecond\\n", {"first\r\nsecond"}, {}},
        {"--err|  \\n\\t\\r\\n\\n", {}, {"Installed"}},
        {"--out|fine\\n|--exit|3", {}, {"Installed"}},
    };
    for (const Case& c : cases) {
        test::Recorder r;
        // Must be set before the start, because a child gets its copy of the environment when it
        // is created.
        setChildEnv("VELVIN_CHILD_SCRIPT", c.script);
        BaseInstaller(threads, r.complete(), r.progress(), r.error(), steps()).installComponent("viewer", {});
        EXPECT_EQ(r.errors(), c.errors) << c.script;
        EXPECT_EQ(r.completes(), c.completes) << c.script;
        // The threads report to r, which is destroyed at the end of this round, so they have to
        // finish first.
        threads.join();
    }
}

TEST_F(BaseInstallerTest, NoLineIsLostWhenTheChildWritesFastAndLong) {
    setChildEnv("VELVIN_CHILD_SCRIPT", "--err-bytes|0|--lines|100000");
    installer().installComponent("viewer", {});
    // One .NET line, 100000 lines from the child and the empty rest after the last break make
    // 100002.
    Lines lines = rec.progressLines(100002);
    ASSERT_EQ(lines.size(), 100002u);
    for (size_t i = 0; i < 100000; ++i)
        ASSERT_EQ(lines[i + 1], "line " + std::to_string(i));
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(rec.completes(), (Lines{"Installed"}));
}

// A child blocks when it writes to a full pipe. Reading one stream to its end before the other
// would leave both sides waiting, so this passes only if both are drained together.
TEST_F(BaseInstallerTest, MuchOnBothStreamsDoesNotBlockTheChild) {
    setChildEnv("VELVIN_CHILD_SCRIPT", "--lines|30000|--err-bytes|300000|--lines|30000");
    installer().installComponent("viewer", {});
    ASSERT_EQ(rec.errors().size(), 1u);
    // The bytes hold no line break, so they arrive as one text, and being error text they also
    // suppress the completion.
    EXPECT_EQ(rec.errors()[0], std::string(300000, 'e'));
    EXPECT_TRUE(rec.completes().empty());
}

// A number is refused as a plain option, inside a list and inside a component's options. The zero
// counter shows that the arguments are built before the first step is called.
TEST_F(BaseInstallerTest, ANumberOptionFailsBeforeAnythingRuns) {
    Variant::Map cases[] = {
        {{"lang", 2.0L}},
        {{"required", Variant::List{"a", 1.0L}}},
        {{"components", Variant::Map{{"toolbar", Variant::Map{{"lang", 3.0L}}}}}},
    };
    for (const Variant::Map& options : cases)
        EXPECT_THROW(installer().installComponent("viewer", options), external::TypeMismatchException);
    EXPECT_EQ(dotNetCalls, 0);
    EXPECT_EQ(fileLines(record), Lines{});
}

// A failing step reaches the caller as an exception, not through the error callback. The .NET step
// comes before the fetch, so its failure leaves fetchCalls at 0; in the second half the fetch
// succeeds but the program it names cannot be started.
TEST_F(BaseInstallerTest, AFailedStepEndsTheInstallationWithItsErrorAndNoCallback) {
    BaseInstaller::Steps s = steps();
    s.ensureDotNet = [](const BaseInstaller::Callback&) {
        throw zu::ProcessException("Unable to successfully install .NET 2.0.");
    };
    BaseInstaller failing(threads, rec.complete(), rec.progress(), rec.error(), s);
    EXPECT_THROW(failing.installComponent("viewer", {}), zu::ProcessException);
    EXPECT_EQ(fetchCalls, 0);

    s = steps();
    s.fetchInstaller = [] { return BaseInstaller::Program{"C:\\no\\such\\Installer.exe", nullptr}; };
    BaseInstaller missing(threads, rec.complete(), rec.progress(), rec.error(), s);
    EXPECT_THROW(missing.installComponent("viewer", {}), zu::ZUProcessException);
    EXPECT_TRUE(rec.completes().empty());
    EXPECT_TRUE(rec.errors().empty());
}

// Here the component precedes the plain option. The progress holds only the child's own lines,
// with no .NET line in front, and the log has one line for each option before the command.
TEST_F(BaseInstallerTest, UninstallRunsTheSharedUninstallerWithTheOptions) {
    test::LogCapture log;
    setChildEnv("VELVIN_CHILD_SCRIPT", "--out|removing\\r\\n");
    Variant::Map options{{"silent", "yes"}, {"components", Variant::Map{{"toolbar", Variant::Map{{"keep", "no"}}}}}};
    installer().uninstall("viewer", &options);

    const std::string program = shared + "\\installer.exe";
    EXPECT_EQ(fileLines(record), (Lines{program, "uninstall", "viewer", "toolbar", "-keep", "no", "-silent", "yes"}));
    EXPECT_EQ(rec.progressLines(2), (Lines{"removing", ""}));
    EXPECT_EQ(rec.completes(), (Lines{"Uninstalled"}));
    EXPECT_EQ(log.lines(), (Lines{"INFO: About to parse options\n", "INFO: Got Component: toolbar\n",
                                  "INFO: Got Option: silent = yes\n",
                                  "INFO: " + program + " uninstall viewer toolbar -keep no -silent yes\n"}));
}

TEST_F(BaseInstallerTest, UninstallWithoutOptionsPassesTheNameAlone) {
    installer().uninstall("viewer", nullptr);
    EXPECT_EQ(fileLines(record), (Lines{shared + "\\installer.exe", "uninstall", "viewer"}));
    // A child that writes nothing still yields one empty line, the rest after its last break.
    EXPECT_EQ(rec.progressLines(1), (Lines{""}));
    EXPECT_EQ(rec.completes(), (Lines{"Uninstalled"}));
}

// Unlike an installation, an uninstall with text on standard error still completes. The 400000
// bytes must nevertheless be drained, or the child would never get to write "gone".
TEST_F(BaseInstallerTest, UninstallerWritingMuchToStandardErrorDoesNotBlock) {
    setChildEnv("VELVIN_CHILD_SCRIPT", "--err-bytes|400000|--out|gone\\n");
    installer().uninstall("viewer", nullptr);
    EXPECT_EQ(rec.progressLines(2), (Lines{"gone", ""}));
    EXPECT_EQ(rec.completes(), (Lines{"Uninstalled"}));
}

// Each variant replaces the program at the same path, so only its signature state differs. The
// exception has to name that path, and neither callback may be called.
TEST_F(BaseInstallerTest, UninstallerWithoutAValidTrustedSignatureNeverRuns) {
    const std::string program = shared + "\\installer.exe";
    for (const char* variant : {"unsigned", "tampered", "untrusted"}) {
        SCOPED_TRACE(variant);
        ASSERT_TRUE(CopyFileA(writerVariant(variant).c_str(), program.c_str(), FALSE));
        try {
            installer().uninstall("viewer", nullptr);
            ADD_FAILURE() << "ran";
        } catch (const zu::net::SignatureException& e) {
            EXPECT_NE(std::string(e.what()).find(program), std::string::npos) << e.what();
        }
        EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "the uninstaller ran";
    }
    EXPECT_TRUE(rec.completes().empty());
    EXPECT_TRUE(rec.errors().empty());
}

// The uninstaller loads what lies beside it: a signed one still never runs from a folder that users could
// fill, or below one whose entries they could swap.
TEST_F(BaseInstallerTest, UninstallerInAFolderUsersCanChangeNeverRuns) {
    struct Case {
        const char* name;
        const char* changed;  // "" the shared folder, ".." the one above it
        std::vector<std::string> unixCommand;
        const char* reason;
    } cases[] = {
        {"users may write the folder", "", {"chmod", "777"}, "can be changed by users"},
        {"another owner's folder", "", {"chown", "nobody"}, "is not owned by SYSTEM or the Administrators"},
        {"users may empty the folder above", "..", {"chmod", "777"}, "can be changed by users"},
        {"the folder above of another owner",
         "..",
         {"chown", "nobody"},
         "is not owned by SYSTEM or the Administrators"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder above("velvin-shared-above");
        // Redirects the sharedFolder step to a folder inside this round's own temporary folder, so
        // that the folder above it can be changed too.
        shared = windowsPath(above / "shared");
        ASSERT_TRUE(CreateDirectoryA(shared.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA(writerVariant("signed").c_str(), (shared + "\\installer.exe").c_str(), FALSE));
        const std::string changed = *c.changed ? windowsPath(above.file("")) : shared;
        ASSERT_TRUE(test::unixChange(c.unixCommand, changed));
        test::LogCapture log;
        // The path of the upper folder ends in a separator, which the message leaves out. When
        // that folder is at fault, the text names both it and the shared folder; otherwise it says
        // "nothing in it is run".
        const std::string expected = *c.changed ? "The folder " + changed.substr(0, changed.size() - 1) + " " +
                                                      c.reason + "; nothing in " + shared + " is run"
                                                : "The folder " + shared + " " + c.reason + "; nothing in it is run";
        try {
            installer().uninstall("viewer", nullptr);
            ADD_FAILURE() << "ran";
        } catch (const zu::IOException& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_TRUE(log.contains("WARN: " + expected + "\n"));
        EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "the uninstaller ran";
        EXPECT_TRUE(rec.completes().empty());
        // Gives the whole tree the owner of the temporary folder again before the TempFolder goes
        // out of scope.
        ASSERT_TRUE(test::unixChange({"chown", "-R", "--reference=" + test::unixPathOf(tempPath(""))}, above.file("")));
    }
}

}  // namespace
