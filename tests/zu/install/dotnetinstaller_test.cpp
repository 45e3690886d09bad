/*
 * Checks how installed .NET Framework versions are detected in the registry, how download progress
 * is worded, and how the redistributable is fetched, verified and started. The detection tests
 * write real keys under HKEY_LOCAL_MACHINE, so they need the rights for that and must not run in
 * parallel with one another. The run tests steer the installer and the program it starts through
 * environment variables of this process, set before the install and removed afterwards. The
 * started program leaves its arguments in a record file, which is the evidence of whether it ran.
 */
#include "zu/install/dotnetinstaller.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/sync.h"
#include "support/httpserver.h"
#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/registrykey.h"
#include "win32/wide.h"

namespace {

using test::fileLines;
using test::readFile;
using test::tempPath;
using test::windowsPath;

using zu::install::DotNetInstaller;
using Lines = std::vector<std::string>;

constexpr const char* kNdp = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
constexpr const char* kPolicy = "SOFTWARE\\Microsoft\\.NETFramework\\policy\\v1.0";
constexpr const char* kRedistributable = "/download/5/6/7/567758A3-759E-473E-BF8F-52154438565A/dotnetfx.exe";

// Removes a key with everything below it, in the 32-bit view the program reads.
void deleteTree(const std::string& path) {
    std::wstring wide = win32::widen(path);
    win32::UniqueKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide.c_str(), 0, win32::RegistryKey::viewAccess(KEY_ALL_ACCESS), key.put()) !=
        ERROR_SUCCESS)
        return;
    // With a null subkey this empties the key but leaves the key itself, and RegDeleteKeyExW
    // refuses a key that still has subkeys. So the tree is emptied first, the handle closed, and
    // the key deleted last.
    RegDeleteTreeW(key.get(), nullptr);
    key.reset();
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, wide.c_str(), win32::RegistryKey::viewAccess(0), 0);
}

// Registry keys of the framework's setup, written and removed by the test (32-bit view).
class FrameworkKeys {
public:
    // Clearing at both ends lets a test start with no framework registered, whatever the machine
    // has, and leaves nothing for the next one.
    FrameworkKeys() { clear(); }
    ~FrameworkKeys() { clear(); }
    void setInt(const std::string& key, const std::string& name, int32_t value) {
        win32::RegistryKey::LocalMachine().createSubKey(key)->setValue(name, value);
    }
    void setText(const std::string& key, const std::string& name, const std::string& text) {
        auto k = win32::RegistryKey::LocalMachine().createSubKey(key);
        std::wstring value = win32::widen(text);
        // The size of REG_SZ data is in bytes and includes the terminating null: "1" is two wide
        // characters, so 4 bytes.
        RegSetValueExW(k->handle(), win32::widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

private:
    static void clear() {
        for (const char* key : {kNdp, kPolicy})
            deleteTree(key);
    }
};

TEST(DotNetInstaller, EachVersionIsProvedByItsOwnKeyAndValue) {
    FrameworkKeys keys;
    const Lines versions{"1.0", "1.1", "2.0", "3.0", "3.5"};
    for (const std::string& v : versions)
        EXPECT_FALSE(DotNetInstaller::isInstalled(v)) << v;

    keys.setInt(std::string(kNdp) + "\\v2.0.50727", "Install", 1);
    EXPECT_TRUE(DotNetInstaller::isInstalled("2.0"));
    // A later framework does not count for an earlier one, nor the other way round.
    EXPECT_FALSE(DotNetInstaller::isInstalled("1.1"));
    EXPECT_FALSE(DotNetInstaller::isInstalled("3.0"));

    keys.setInt(std::string(kNdp) + "\\v1.1.4322", "Install", 1);
    keys.setInt(std::string(kNdp) + "\\v3.0\\Setup", "InstallSuccess", 1);
    // The value exists but holds 2, so its presence alone does not prove 3.5.
    keys.setInt(std::string(kNdp) + "\\v3.5", "Install", 2);
    EXPECT_TRUE(DotNetInstaller::isInstalled("1.1"));
    EXPECT_TRUE(DotNetInstaller::isInstalled("3.0"));
    EXPECT_FALSE(DotNetInstaller::isInstalled("3.5"));

    // Replaces the number 1 that proved 2.0 above with the text "1": the type of the value counts,
    // not just its content.
    keys.setText(std::string(kNdp) + "\\v2.0.50727", "Install", "1");
    EXPECT_FALSE(DotNetInstaller::isInstalled("2.0"));
}

TEST(DotNetInstaller, VersionOneIsProvedByItsPolicyText) {
    FrameworkKeys keys;
    keys.setText(kPolicy, "3705", "3321-3705");
    EXPECT_TRUE(DotNetInstaller::isInstalled("1.0"));
    keys.setText(kPolicy, "3705", "3321-3706");
    EXPECT_FALSE(DotNetInstaller::isInstalled("1.0"));
    keys.setInt(kPolicy, "3705", 1);
    EXPECT_FALSE(DotNetInstaller::isInstalled("1.0"));
}

TEST(DotNetInstaller, UnknownVersionIsAnInvalidBuildNumber) {
    // Nothing is trimmed or completed: "2" and "2.0 " are refused although "2.0" is known, and the
    // message repeats the text as given.
    for (const char* version : {"4.0", "2", "2.0 ", ""}) {
        try {
            DotNetInstaller::isInstalled(version);
            FAIL() << version;
        } catch (const zu::IllegalArgumentException& e) {
            EXPECT_EQ(e.message(), std::string("Invalid build number: ") + version);
        }
    }
}

TEST(DotNetInstaller, ProgressTextIsTheTruncatedPercentage) {
    EXPECT_EQ(DotNetInstaller::progressText(1048576, 4194304), "Downloading .NET Framework: 25% complete");
    // 999 * 100 / 1000 is 99.9 and is cut to 99, so rounding cannot announce 100% before the last
    // byte.
    EXPECT_EQ(DotNetInstaller::progressText(999, 1000), "Downloading .NET Framework: 99% complete");
    EXPECT_EQ(DotNetInstaller::progressText(1000, 1000), "Downloading .NET Framework: 100% complete");
    // 2147483647 * 100 does not fit in 32 bits, so the calculation has to be wider than that.
    EXPECT_EQ(DotNetInstaller::progressText(2147483647, 2147483647), "Downloading .NET Framework: 100% complete");
    // No size known: no percentage to compute.
    EXPECT_EQ(DotNetInstaller::progressText(4096, -1), "Downloading .NET Framework: 4096 bytes received");
    // A size of zero takes the same branch as an unknown one, which also avoids a division by
    // zero.
    EXPECT_EQ(DotNetInstaller::progressText(4096, 0), "Downloading .NET Framework: 4096 bytes received");
}

// Serves a stand-in redistributable from a loopback "download server".
class RedistributableTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("VELVIN_DOTNET_SERVER", server.url("").c_str());
        record = tempPath("velvin-dotnetfx-args.txt");
        // A record left by an earlier test would look like a program start.
        DeleteFileA(record.c_str());
        SetEnvironmentVariableA("VELVIN_RECORD_ARGS", record.c_str());
    }
    void TearDown() override {
        // The variables belong to the whole process, so one left set would reach later tests; a
        // null value removes it.
        for (const char* name : {"VELVIN_DOTNET_SERVER", "VELVIN_RECORD_ARGS", "VELVIN_CHILD_SCRIPT"})
            SetEnvironmentVariableA(name, nullptr);
    }
    Lines install() {
        Lines texts;
        zu::Mutex mutex;
        // The lock covers callbacks that come from another thread. The return below reads the list
        // without it and so relies on no callback arriving after install has returned.
        DotNetInstaller::install("2.0", [&](const std::string& text) {
            std::lock_guard lock(mutex);
            texts.push_back(text);
        });
        return texts;
    }

    test::HttpServer server;
    std::string record;
};

TEST_F(RedistributableTest, RunsSilentlyWithTheTwoArgumentsAndReportsProgress) {
    test::HttpServer::Response response;
    response.body = readFile(test::windowsPath(SIGNED_WRITER_EXE));
    server.serve(kRedistributable, response);
    SetEnvironmentVariableA("VELVIN_CHILD_SCRIPT", "--exit|3010");

    Lines texts = install();
    Lines args = fileLines(record);
    // Stops the test here if the count is wrong, since the entries are indexed next. The last
    // argument contains blanks and must still arrive as one piece.
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], "/q:a");
    EXPECT_EQ(args[2], "/c:install /l /q");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Downloading .NET Framework: 100% complete");
    EXPECT_EQ(texts.back(), "Executing .NET Installer. Please wait...");
    // Leaves out the last text, the one about executing, so no download progress may follow it.
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        EXPECT_EQ(texts[i].rfind("Downloading .NET Framework: ", 0), 0u) << texts[i];
}

TEST_F(RedistributableTest, AnyExitCodeIsSuccess) {
    server.serveBytes(kRedistributable, readFile(test::windowsPath(SIGNED_WRITER_EXE)));
    SetEnvironmentVariableA("VELVIN_CHILD_SCRIPT", "--exit|1");
    EXPECT_NO_THROW(install());
    // The record proves that the program really ran, so the missing exception is not due to a
    // skipped start.
    EXPECT_EQ(fileLines(record).size(), 3u);
}

TEST_F(RedistributableTest, WithoutContentLengthTheProgressCountsBytes) {
    test::HttpServer::Response response;
    response.body = readFile(test::windowsPath(SIGNED_WRITER_EXE));
    response.contentLength = false;
    server.serve(kRedistributable, response);
    Lines texts = install();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2],
              "Downloading .NET Framework: " + std::to_string(response.body.size()) + " bytes received");
}

TEST_F(RedistributableTest, AnUnsignedProgramIsNeverStarted) {
    server.serveBytes(kRedistributable, readFile(test::windowsPath(UNSIGNED_WRITER_EXE)));
    EXPECT_THROW(install(), zu::ZUProcessException);
    // The exception alone would not show this, as the program could have run before the failure
    // was noticed.
    EXPECT_TRUE(fileLines(record).empty());
}

TEST_F(RedistributableTest, AMissingDownloadIsAnErrorOfTheRun) {
    // No file was registered with the server, so the download itself has to fail.
    EXPECT_THROW(install(), zu::ZUException);
    EXPECT_TRUE(fileLines(record).empty());
}

}  // namespace
