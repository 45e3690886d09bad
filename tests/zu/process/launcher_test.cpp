// The process launcher with a real child (tests/fixtures/childwriter): only the handed-over standard
// handles are inherited, the caller's handles keep their inherit flags, folder and errors.
#include "zu/process/launcher.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/exception.h"
#include "support/testfiles.h"
#include "win32/handle.h"
#include "zu/process/commandline.h"

namespace {

using zu::process::buildCommandLine;
using zu::process::launch;
using zu::process::LaunchOptions;

// The path of the fixture program comes in as a macro from the build.
const std::string kWriter = test::windowsPath(CHILDWRITER_EXE);

struct Pipe {
    win32::UniqueHandle read, write;
    // Without security attributes neither end can be inherited, so a child gets the write end only
    // through what launch does with the handle it is given.
    Pipe() { CreatePipe(read.put(), write.put(), nullptr, 0); }
};

// Reads until ReadFile fails, which on a pipe happens once the last write handle is closed. The
// caller has to close its own write end first, or this waits forever.
std::string readAll(HANDLE h) {
    std::string out;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    return out;
}

// The flags start at 0, so a handle that cannot be queried counts as not inheritable.
DWORD inheritFlag(HANDLE h) {
    DWORD flags = 0;
    GetHandleInformation(h, &flags);
    return flags & HANDLE_FLAG_INHERIT;
}

// The handle's value as a decimal number. An inherited handle has the same value in the child, so
// the child can try this number directly.
std::string probe(const win32::UniqueHandle& h) { return std::to_string(reinterpret_cast<uintptr_t>(h.get())); }

// The event is inheritable but is not among the handles in the options. A launch that let the
// child inherit every inheritable handle would hand it over too.
TEST(Launcher, OnlyTheHandedOverHandlesAreInherited) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // Manual reset and signaled from the start: a wait does not change it, so the last wait
    // succeeds only as long as nobody has reset it.
    win32::UniqueHandle event(CreateEventW(&inheritable, TRUE, TRUE, nullptr));
    ASSERT_TRUE(event);
    Pipe out;
    LaunchOptions options;
    options.stdOutput = out.write.get();
    options.stdError = out.write.get();  // the same handle twice is listed once
    zu::process::Launched child =
        launch(kWriter, buildCommandLine(kWriter, {"--probe", probe(event), "--err", "e\\n"}), options);
    // The parent's copy of the write end has to go before reading, since the pipe would otherwise
    // never report its end.
    out.write.reset();
    // Read to the end before waiting for the process: a child blocked on a full pipe could not
    // finish.
    EXPECT_EQ(readAll(out.read.get()), "probed\ne\n");
    ASSERT_EQ(WaitForSingleObject(child.process.get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0) << "the child reached the parent's event";
    EXPECT_NE(child.processId, 0u);
}

// Launches with default options, so no standard handle is handed over; the exit code 4 shows that
// the argument arrived.
TEST(Launcher, WithoutHandlesTheProgramRunsWithItsArguments) {
    zu::process::Launched plain = launch(kWriter, buildCommandLine(kWriter, {"--exit", "4"}));
    ASSERT_EQ(WaitForSingleObject(plain.process.get(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(plain.process.get(), &code);
    EXPECT_EQ(code, 4u);
}

// One handle is inheritable and the other is not, and both flags must read the same after the
// launch as before. The "x" still arrives through the pipe that is not inheritable, so the caller
// does not have to prepare its handles.
TEST(Launcher, TheCallersHandlesKeepTheirInheritFlags) {
    Pipe quiet;  // not inheritable
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    win32::UniqueHandle read, write;
    ASSERT_TRUE(CreatePipe(read.put(), write.put(), &inheritable, 0));
    LaunchOptions options;
    options.stdOutput = quiet.write.get();
    options.stdError = write.get();
    zu::process::Launched child = launch(kWriter, buildCommandLine(kWriter, {"--out", "x"}), options);
    EXPECT_EQ(inheritFlag(quiet.write.get()), 0u);
    EXPECT_EQ(inheritFlag(write.get()), static_cast<DWORD>(HANDLE_FLAG_INHERIT));
    // Only this pipe is read to its end, so only its write end needs closing here.
    quiet.write.reset();
    EXPECT_EQ(readAll(quiet.read.get()), "x");
    WaitForSingleObject(child.process.get(), 30000);
}

TEST(Launcher, StartsInTheGivenFolder) {
    const std::string folder = test::tempPath("velvin launcher folder");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string record = test::tempPath("velvin-launcher-cwd.txt");
    // A record left by an earlier run could stand in for one the child failed to write.
    DeleteFileA(record.c_str());
    // The child learns the file's name from the environment it is started with. The variable is
    // cleared right after the launch, because the child then has its own copy and later children
    // must not record.
    SetEnvironmentVariableA("VELVIN_RECORD_CWD", record.c_str());
    LaunchOptions options;
    options.workingDirectory = folder;
    options.creationFlags = 0;
    options.showWindow = SW_SHOWNORMAL;
    zu::process::Launched child = launch(kWriter, buildCommandLine(kWriter, {}), options);
    SetEnvironmentVariableA("VELVIN_RECORD_CWD", nullptr);
    ASSERT_EQ(WaitForSingleObject(child.process.get(), 30000), WAIT_OBJECT_0);
    auto lines = test::fileLines(record);
    ASSERT_EQ(lines.size(), 1u);
    // Folder names are compared without regard to case. Each byte is widened on its own, which is
    // right for ASCII paths only.
    EXPECT_EQ(CompareStringOrdinal(std::wstring(lines[0].begin(), lines[0].end()).c_str(), -1,
                                   std::wstring(folder.begin(), folder.end()).c_str(), -1, TRUE),
              CSTR_EQUAL)
        << lines[0];
    DeleteFileA(record.c_str());
    // Windows does not remove a folder that is a running process's current one, so this comes
    // after the wait for the child.
    RemoveDirectoryA(folder.c_str());
}

TEST(Launcher, AProgramThatCannotStartRaisesNamingIt) {
    // With an empty application the program named in the message can come only from the command
    // line, and the text has to be the same in both cases.
    for (std::string application : {std::string("C:\\no\\such\\program.exe"), std::string()}) {
        try {
            launch(application, "C:\\no\\such\\program.exe install");
            ADD_FAILURE() << "started";
        } catch (const zu::Win32Exception& e) {
            // rfind with position 0 tests for a prefix; what follows the colon is the system's
            // reason and is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot start C:\\no\\such\\program.exe: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
