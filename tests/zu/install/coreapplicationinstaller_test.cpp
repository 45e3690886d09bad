// CoreApplicationInstaller against a loopback server with the signed stand-in packages made by zip.
// Needs the ctest fixture velvin_test_root (the test root trusted in the prefix).
#include "zu/install/coreapplicationinstaller.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/exception.h"
#include "support/httpserver.h"
#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/privatefolder.h"
#include "win32/wide.h"
#include "zu/io/compress/zipbuilder.h"
#include "zu/io/compress/zipexception.h"

namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::u8path;
using testing::ElementsAre;
using testing::HasSubstr;
using zu::install::CoreApplicationInstaller;

const std::string kDependencies = "/apps/core/4.2/common/dependencies.zip";
const std::string kInstaller = "/apps/core/4.2/common/installer.zip";

std::string fixture(const std::string& relative) { return std::string("Z:") + VELVIN_CORE_FIXTURES "/" + relative; }

// Each test gets its own temporary folder (TMP and TEMP): nothing of an installation may land there. The
// unpacking folder is <new run folder under the protected parent>\ZEV.
class CoreApplicationInstallerTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        sandbox_ = fs::path(temp) / (L"coreinstall-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     win32::widen(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(sandbox_);
        fs::create_directories(sandbox_);
        oldTmp_ = env(L"TMP");
        oldTemp_ = env(L"TEMP");
        SetEnvironmentVariableW(L"TMP", sandbox_.c_str());
        SetEnvironmentVariableW(L"TEMP", sandbox_.c_str());
        server.serveFile(kDependencies, fixture("content" + kDependencies));
        server.serveFile(kInstaller, fixture("content" + kInstaller));
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"TMP", oldTmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", oldTemp_.c_str());
        std::error_code ignored;
        fs::remove_all(sandbox_, ignored);
    }
    static std::wstring env(const wchar_t* name) {
        wchar_t buffer[32768];
        DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
        return std::wstring(buffer, n < 32768 ? n : 0);
    }
    std::string packageList() const { return server.url(kDependencies) + "\r\n" + server.url(kInstaller) + "\r\n"; }
    // The run folders under the protected parent (one per installation, gone with its installer).
    static std::vector<fs::path> runFolders() {
        std::vector<fs::path> out;
        std::error_code ignored;
        for (auto& entry : fs::directory_iterator(win32::widen(win32::privateFolderParent()), ignored))
            out.push_back(entry.path());
        return out;
    }
    static fs::path zevOf(const zu::net::VerifiedProgram& program) {
        return fs::path(win32::widen(program.path())).parent_path();
    }

    test::HttpServer server;
    fs::path sandbox_;
    std::wstring oldTmp_, oldTemp_;
};

TEST_F(CoreApplicationInstallerTest, UnpacksBothPackagesIntoZevAndHandsBackTheCheckedInstaller) {
    const auto before = runFolders();
    zu::net::VerifiedProgram program = CoreApplicationInstaller::install(packageList());
    const fs::path zev = zevOf(program);

    EXPECT_THAT(program.path(), testing::EndsWith("\\ZEV\\Installer.exe"));
    EXPECT_EQ(zev.parent_path().parent_path(), fs::path(win32::widen(win32::privateFolderParent())));
    EXPECT_EQ(runFolders().size(), before.size() + 1);
    std::string staging = fixture("staging/");
    EXPECT_EQ(readFile(zev / "bin" / "zevcore.dll"), readFile(u8path(staging + "dependencies/bin/zevcore.dll")));
    EXPECT_EQ(readFile(zev / L"donn\u00E9es" / L"lisez-moi.txt"),
              "Fichier de donn\xC3\xA9"
              "es\n");
    EXPECT_EQ(readFile(zev / "strings.txt"), "strings for the installer\n");
    // Each downloaded package is also kept under its own name.
    EXPECT_EQ(readFile(zev / "dependencies.zip"), readFile(u8path(fixture("content" + kDependencies))));
    EXPECT_EQ(readFile(zev / "installer.zip"), readFile(u8path(fixture("content" + kInstaller))));
    // Nothing in the user's temporary folder.
    EXPECT_TRUE(fs::is_empty(sandbox_));

    std::vector<std::string> order;
    for (const auto& r : server.requests())
        order.push_back(r.target);
    EXPECT_THAT(order, ElementsAre(kDependencies, kInstaller));
}

TEST_F(CoreApplicationInstallerTest, InstallerCannotBeReplacedBetweenCheckAndStart) {
    zu::net::VerifiedProgram program = CoreApplicationInstaller::install(packageList());
    std::wstring path = win32::widen(program.path());

    win32::UniqueHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileExW(path.c_str(), (sandbox_ / L"moved.exe").c_str(), MOVEFILE_REPLACE_EXISTING));

    // The checked file is what starts; the stand-in records the arguments it was given.
    fs::path record = sandbox_ / L"installer.record";
    SetEnvironmentVariableW(L"VELVIN_INSTALLER_RECORD", record.c_str());
    zu::net::StartedProcess child = program.start({"install", "viewer", "-lang", "en"});
    SetEnvironmentVariableW(L"VELVIN_INSTALLER_RECORD", nullptr);
    ASSERT_EQ(WaitForSingleObject(child.process.get(), 30000), WAIT_OBJECT_0);
    std::string recorded = readFile(record);
    EXPECT_THAT(recorded, HasSubstr("\ninstall\nviewer\n-lang\nen\n"));
}

TEST_F(CoreApplicationInstallerTest, DefaultPackageListUsesTheContentServer) {
    SetEnvironmentVariableW(L"VELVIN_CONTENT_SERVER", win32::widen(server.url("")).c_str());
    EXPECT_EQ(CoreApplicationInstaller::packageList(), packageList());
    zu::net::VerifiedProgram program = CoreApplicationInstaller::install();
    SetEnvironmentVariableW(L"VELVIN_CONTENT_SERVER", nullptr);
    EXPECT_TRUE(fs::exists(zevOf(program) / "bin" / "zevcore.dll"));
    EXPECT_EQ(server.requestCount(kInstaller), 1u);
}

// Every installation starts from a new folder: nothing an earlier run left, or anybody planted where the
// unpacking folder used to be, is beside the installer; the folder goes with the installer.
TEST_F(CoreApplicationInstallerTest, EveryInstallUnpacksIntoANewFolderThatGoesWithTheInstaller) {
    fs::create_directories(sandbox_ / L"ZEV");
    test::writeFile(sandbox_ / L"ZEV" / L"Installer.exe.config", "planted");
    fs::path firstZev;
    {
        auto first = CoreApplicationInstaller::install(packageList());
        firstZev = zevOf(first);
        test::writeFile(firstZev / L"Installer.exe.config", "left by the first run");
    }
    EXPECT_FALSE(fs::exists(firstZev.parent_path()));
    // The second round is served another (valid) dependencies.zip.
    server.serveFile(kDependencies, fixture("variants/installer-missing.zip"));
    auto second = CoreApplicationInstaller::install(packageList());
    const fs::path zev = zevOf(second);
    EXPECT_NE(zev, firstZev);
    EXPECT_EQ(readFile(zev / "dependencies.zip"), readFile(u8path(fixture("variants/installer-missing.zip"))));
    EXPECT_FALSE(fs::exists(zev / L"Installer.exe.config"));
    EXPECT_FALSE(fs::exists(zev / "bin" / "zevcore.dll"));
    EXPECT_EQ(readFile(sandbox_ / L"ZEV" / L"Installer.exe.config"), "planted");
}

struct FailureCase {
    const char* title;
    std::string installerPackage;  // what the server answers for installer.zip ("" = 404)
    const char* message;           // part of the error text
};

TEST_F(CoreApplicationInstallerTest, InstallerWithoutAValidTrustedSignatureIsRefused) {
    const FailureCase cases[] = {
        {"unsigned", "variants/installer-unsigned.zip", "is not valid"},
        {"tampered", "variants/installer-tampered.zip", "is not valid"},
        {"untrusted signer", "variants/installer-untrusted.zip", "is not trusted"},
        {"no Installer.exe", "variants/installer-missing.zip", "Cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        server.serveFile(kInstaller, fixture(c.installerPackage));
        try {
            CoreApplicationInstaller::install(packageList());
            ADD_FAILURE() << "accepted";
        } catch (const zu::net::SignatureException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
            EXPECT_THAT(e.what(), HasSubstr("\\ZEV\\Installer.exe"));
        }
    }
}

// Every program file that lands beside Installer.exe passes the same check, found by its content:
// a DLL, an EXE and a program image under a data file's name.
TEST_F(CoreApplicationInstallerTest, ProgramFilesBesideTheInstallerWithoutAValidTrustedSignatureAreRefused) {
    const struct {
        const char* package;
        const wchar_t* member;
        const char* message;
    } cases[] = {
        {"variants/dependencies-unsigned-dll.zip", L"bin\\zevhelper.dll", "is not valid"},
        {"variants/dependencies-tampered-exe.zip", L"tools\\helper.exe", "is not valid"},
        {"variants/dependencies-untrusted-exe.zip", L"tools\\helper.exe", "is not trusted"},
        {"variants/dependencies-unsigned-data.zip", L"data\\payload.dat", "is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        const auto before = runFolders();
        server.serveFile(kDependencies, fixture(c.package));
        try {
            CoreApplicationInstaller::install(packageList());
            ADD_FAILURE() << "accepted";
        } catch (const zu::net::SignatureException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
            EXPECT_THAT(e.what(), HasSubstr("\\ZEV\\" + win32::narrow(c.member)));
        }
        // The failed install leaves nothing behind.
        EXPECT_TRUE(fs::is_empty(sandbox_));
        EXPECT_EQ(runFolders(), before);
    }
}

TEST_F(CoreApplicationInstallerTest, SignedProgramFilesBesideTheInstallerAreHeldWithIt) {
    server.serveFile(kDependencies, fixture("variants/dependencies-signed-dll.zip"));
    std::optional<zu::net::VerifiedProgram> held(CoreApplicationInstaller::install(packageList()));
    zu::net::VerifiedProgram& program = *held;
    const fs::path zev = zevOf(program);
    std::wstring helper = (zev / L"bin" / L"zevhelper.dll").wstring();
    // Data files stay free; the program file cannot be changed, replaced or removed before the start.
    win32::UniqueHandle data(
        CreateFileW((zev / "strings.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(data);
    data.reset();
    win32::UniqueHandle writer(CreateFileW(helper.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_FALSE(DeleteFileW(helper.c_str()));
    EXPECT_FALSE(MoveFileExW(helper.c_str(), (sandbox_ / L"moved.dll").c_str(), MOVEFILE_REPLACE_EXISTING));

    fs::path record = sandbox_ / L"installer.record";
    SetEnvironmentVariableW(L"VELVIN_INSTALLER_RECORD", record.c_str());
    zu::net::StartedProcess child = program.start({"install"});
    SetEnvironmentVariableW(L"VELVIN_INSTALLER_RECORD", nullptr);
    ASSERT_EQ(WaitForSingleObject(child.process.get(), 30000), WAIT_OBJECT_0);
    // Still held after the start, while the installer may load it; released with the checked installer.
    EXPECT_FALSE(MoveFileExW(helper.c_str(), (sandbox_ / L"moved.dll").c_str(), MOVEFILE_REPLACE_EXISTING));
    held.reset();
    // Let go with the installer, and the whole run folder goes.
    EXPECT_FALSE(fs::exists(zev.parent_path()));
}

TEST_F(CoreApplicationInstallerTest, PackageThatIsNotFoundEndsTheInstallWithTheReadersError) {
    test::HttpServer::Response missing;
    missing.status = 404;
    server.serve(kDependencies, missing);
    EXPECT_THROW(CoreApplicationInstaller::install(packageList()), zu::io::compress::ZipException);
    EXPECT_EQ(server.requestCount(kInstaller), 0u);
}

TEST_F(CoreApplicationInstallerTest, UnreachableServerIsADownloadError) {
    std::string list;
    {
        test::HttpServer closed;
        list = closed.url(kDependencies) + "\r\n" + closed.url(kInstaller) + "\r\n";
    }
    EXPECT_THROW(CoreApplicationInstaller::install(list), zu::ZUDownloadException);
}

// A package must unpack in full: the first member that cannot be written ends the installation with an
// error naming the member and the package, and nothing after it is written, copied or fetched.
TEST_F(CoreApplicationInstallerTest, HostileMemberEndsTheInstallNamingMemberAndPackage) {
    // hostile.zip: names that climb out, are absolute or name a device, then inside.txt.
    server.serveFile(kDependencies, fixture("variants/hostile.zip"));
    const auto before = runFolders();
    try {
        CoreApplicationInstaller::install(packageList());
        ADD_FAILURE() << "installed";
    } catch (const zu::ZUFileException& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot unpack ../outside.txt from dependencies.zip: "
                     "Unsafe member name ../outside.txt: a segment leads upwards");
    }
    EXPECT_EQ(server.requestCount(kInstaller), 0u);
    // Nothing of the failed install is left, in the run folder or the user's temporary folder.
    EXPECT_TRUE(fs::is_empty(sandbox_));
    EXPECT_EQ(runFolders(), before);
}

TEST_F(CoreApplicationInstallerTest, CorruptInstallerMemberEndsTheInstallAndLeavesNoPartialProgram) {
    test::HttpServer::Response corrupt;
    corrupt.body = test::buildZip({{.name = "strings.txt", .data = "strings"},
                                   {.name = "Installer.exe", .data = std::string(200000, 'M'), .crc = 0x12345678},
                                   {.name = "after.txt", .data = "after"}});
    server.serve(kInstaller, corrupt);
    const auto before = runFolders();
    try {
        CoreApplicationInstaller::install(packageList());
        ADD_FAILURE() << "installed";
    } catch (const zu::ZUFileException& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot unpack Installer.exe from installer.zip: CRC-32 mismatch in ZIP member Installer.exe");
    }
    // No part of the program is left anywhere: the run folder went with the failure.
    EXPECT_EQ(runFolders(), before);
    EXPECT_TRUE(fs::is_empty(sandbox_));
}

TEST(CoreApplicationInstaller, PackageListLinesAreTrimmedAndEmptyOnesSkipped) {
    EXPECT_THAT(
        CoreApplicationInstaller::packageUrls("http://a/x.zip\r\n  http://b/y.zip \r\n\r\n\t http://c/z.zip\t\n"),
        ElementsAre("http://a/x.zip", "http://b/y.zip", "http://c/z.zip"));
    EXPECT_THAT(CoreApplicationInstaller::packageUrls("http://only/one.zip"), ElementsAre("http://only/one.zip"));
    EXPECT_TRUE(CoreApplicationInstaller::packageUrls(" \r\n\r\n").empty());
    EXPECT_THROW(CoreApplicationInstaller::install("\r\n"), zu::IllegalArgumentException);
}

}  // namespace
