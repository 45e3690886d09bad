// A child's environment, read back by the child itself (tests/fixtures/childwriter --env): the parent's
// planted TEMP, TMP and PATH never reach it; it gets "TEMP" in a protected run folder (the caller's, or one
// of its own that goes with the child's answer once the child has ended, or when it ends) and the system's
// folders as PATH; the rest is passed on.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/envsetting.h"
#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/privatefolder.h"
#include "win32/securefolder.h"
#include "win32/wide.h"
#include "zu/process/childenvironment.h"
#include "zu/process/commandline.h"
#include "zu/process/launcher.h"

namespace {

using zu::process::buildCommandLine;
using zu::process::launch;
using zu::process::LaunchOptions;

const std::string kWriter = test::windowsPath(CHILDWRITER_EXE);

std::string readAll(HANDLE h) {
    std::string out;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    return out;
}

std::string valueIn(const std::string& output, const std::string& name) {
    const std::string key = name + "=";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return "<missing>";
    return output.substr(at + key.size(), output.find('\n', at) - at - key.size());
}

bool gone(const std::wstring& folder, int waitMs) {
    for (int waited = 0; GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES; waited += 50) {
        if (waited >= waitMs) return false;
        Sleep(50);
    }
    return true;
}

bool sameText(const std::string& a, const std::string& b) {
    return CompareStringOrdinal(win32::widen(a).c_str(), -1, win32::widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string systemFolder(UINT(WINAPI* read)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH];
    return win32::narrow(std::wstring(buffer, read(buffer, MAX_PATH)));
}

struct Report {
    std::string output;
};

// Starts the child with a planted TEMP, TMP and PATH (a folder users could write) and a variable of the
// caller's own, and answers what the child saw.
Report runChild(LaunchOptions options) {
    test::EnvSetting temp(L"TEMP", L"C:\\users\\Public\\planted");
    test::EnvSetting tmp(L"TMP", L"C:\\users\\Public\\planted");
    test::EnvSetting path(L"PATH", L"C:\\users\\Public\\planted;C:\\windows\\system32");
    test::EnvSetting own(L"VELVIN_CALLERS_OWN", L"kept");
    SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
    win32::UniqueHandle read, write;
    EXPECT_TRUE(CreatePipe(read.put(), write.put(), &plain, 0));
    options.stdOutput = write.get();
    zu::process::Launched child = launch(
        kWriter,
        buildCommandLine(kWriter, {"--env", "TEMP", "--env", "TMP", "--env", "PATH", "--env", "VELVIN_CALLERS_OWN"}),
        options);
    write.reset();
    Report report{readAll(read.get())};
    EXPECT_EQ(WaitForSingleObject(child.process.get(), 30000), WAIT_OBJECT_0);
    return report;
}

TEST(ChildEnvironment, PathIsTheSystemsFoldersOnly) {
    const std::string system = systemFolder(GetSystemDirectoryW);
    EXPECT_EQ(zu::process::systemPath(), system + ";" + systemFolder(GetWindowsDirectoryW) + ";" + system + "\\Wbem");
}

TEST(ChildEnvironment, TheBlockIsSortedByNameWithTheCallersOtherVariables) {
    test::EnvSetting early(L"aaa_velvin_first", L"1");
    test::EnvSetting late(L"zzz_velvin_last", L"2");
    const std::wstring block = zu::process::childEnvironment("C:\\run\\TEMP");
    std::wstring previous;
    int seen = 0;
    for (const wchar_t* entry = block.c_str(); *entry; entry += wcslen(entry) + 1) {
        std::wstring text(entry);
        std::wstring name = text.substr(0, text.find(L'=', 1));
        EXPECT_NE(CompareStringOrdinal(previous.c_str(), -1, name.c_str(), -1, TRUE), CSTR_GREATER_THAN)
            << win32::narrow(previous) << " before " << win32::narrow(name);
        if (text == L"aaa_velvin_first=1" || text == L"zzz_velvin_last=2" || text == L"TEMP=C:\\run\\TEMP" ||
            text == L"TMP=C:\\run\\TEMP")
            ++seen;
        previous = name;
    }
    EXPECT_EQ(seen, 4);
}

// The planted values never reach the child, with or without a run folder of the caller's.
TEST(ChildEnvironment, PlantedTempAndPathDoNotReachTheChild) {
    win32::PrivateFolder run = win32::PrivateFolder::create();
    struct Case {
        const char* name;
        std::string runFolder;
    };
    for (const Case& c : {Case{"the caller's run folder", run.path()}, Case{"a run folder of its own", ""}}) {
        LaunchOptions options;
        options.runFolder = c.runFolder;
        const Report report = runChild(options);
        const std::string temp = valueIn(report.output, "TEMP");
        EXPECT_EQ(valueIn(report.output, "TMP"), temp) << c.name;
        EXPECT_EQ(temp.find("planted"), std::string::npos) << c.name << ": " << temp;
        EXPECT_EQ(valueIn(report.output, "PATH"), zu::process::systemPath()) << c.name;
        EXPECT_EQ(valueIn(report.output, "VELVIN_CALLERS_OWN"), "kept") << c.name;
        if (!c.runFolder.empty()) {
            EXPECT_TRUE(sameText(temp, c.runFolder + "\\TEMP")) << temp;
        } else {
            // Its own run folder under the protected parent; it went with the child's answer.
            EXPECT_TRUE(sameText(temp.substr(0, win32::privateFolderParent().size()), win32::privateFolderParent()))
                << temp;
            EXPECT_TRUE(gone(win32::widen(temp.substr(0, temp.find_last_of('\\'))), 0)) << "left behind: " << temp;
        }
    }
}

// A run folder of the child's own goes with its answer when the child has ended; an answer dropped while
// the child still runs (a program started and left to run) leaves the folder to it until it ends.
TEST(ChildEnvironment, AChildsOwnRunFolderOutlivesItsAnswerUntilItEnds) {
    SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
    win32::UniqueHandle read, write;
    ASSERT_TRUE(CreatePipe(read.put(), write.put(), &plain, 0));
    LaunchOptions options;
    options.stdOutput = write.get();
    zu::process::Launched child =
        launch(kWriter, buildCommandLine(kWriter, {"--env", "TEMP", "--sleep", "1500", "--out", "done\\n"}), options);
    write.reset();
    char buffer[1024];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(read.get(), buffer, sizeof buffer, &got, nullptr));
    const std::string temp = valueIn(std::string(buffer, got), "TEMP");
    const std::wstring folder = win32::widen(temp.substr(0, temp.find_last_of('\\')));
    win32::UniqueHandle process(std::move(child.process));
    child = {};  // dropped while the child sleeps
    EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "removed under the running child";
    EXPECT_EQ(readAll(read.get()), "done\n");
    ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(gone(folder, 5000)) << "left behind: " << temp;
}

// The child's TEMP carries the protected access list: standard users cannot plant in it.
TEST(ChildEnvironment, TheChildsTempIsProtected) {
    win32::PrivateFolder run = win32::PrivateFolder::create();
    LaunchOptions options;
    options.runFolder = run.path();
    runChild(options);
    win32::UniqueHandle folder(CreateFileW(win32::widen(run.path() + "\\TEMP").c_str(), READ_CONTROL,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(folder);
    EXPECT_EQ(win32::protectionOf(folder.get()), win32::Protection::Protected);
}

}  // namespace
