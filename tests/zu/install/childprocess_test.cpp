/*
 * Starts a real child program and checks what crosses the process boundary: arguments, standard
 * streams, handles and the exit code. Output and errors have a reader each, which delivers lines
 * until the stream ends, and wait then returns the exit code. A blocked read can also be ended
 * from another thread with stop.
 */
#include "zu/install/childprocess.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/nativethread.h"
#include "support/testfiles.h"
#include "win32/wide.h"

namespace {

using test::fileLines;
using test::readFile;
using test::tempPath;
using test::windowsPath;

using zu::install::ChildProcess;
using Lines = std::vector<std::string>;

const std::string kWriter = test::windowsPath(CHILDWRITER_EXE);

// Returns when the stream ends. The text after the last line break counts as a line, so "bad\n"
// gives "bad" and "", while "after stdin" without a break gives one line.
Lines readAll(zu::install::PipeReader& reader) {
    Lines lines;
    reader.readLines([&lines](const std::string& line) { lines.push_back(line); });
    return lines;
}

std::string tempFile(const std::string& name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring w(dir);
    // GetTempPathW returns a path ending in a backslash, so the name follows directly.
    return std::string(w.begin(), w.end()) + name;
}

TEST(ChildProcess, ArgumentsArriveUnchanged) {
    const std::string record = tempFile("velvin-childprocess-args.txt");
    // "--record" and its path are part of the list under test: the child obeys them and records
    // them too.
    const Lines arguments{
        "--record",         record,       "two words", "", "say \"hi\"", "C:\\dir with space\\", "back\\\\slashes",
        "/c:install /l /q", "tab\tinside"};
    std::vector<std::string> command{kWriter};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child = ChildProcess::start(command);
    EXPECT_EQ(child.wait(), 0u);
    Lines seen = fileLines(record);
    ASSERT_EQ(seen.size(), command.size());
    // Starts at 1 because entry 0 is the program itself.
    for (size_t i = 1; i < command.size(); ++i)
        EXPECT_EQ(seen[i], command[i]);
    DeleteFileA(record.c_str());
}

TEST(ChildProcess, OutputAndErrorArriveOnTheirOwnPipes) {
    ChildProcess child = ChildProcess::start({kWriter, "--out", "one\\r\\ntwo\\n", "--err", "bad\\n", "--exit", "7"});
    EXPECT_EQ(readAll(*child.output), (Lines{"one", "two", ""}));
    EXPECT_EQ(readAll(*child.errors), (Lines{"bad", ""}));
    EXPECT_EQ(child.wait(), 7u);
}

// The child reads its standard input before it writes, so an input left open would keep it
// waiting.
TEST(ChildProcess, StandardInputIsClosedSoAReaderDoesNotHang) {
    ChildProcess child = ChildProcess::start({kWriter, "--stdin", "--out", "after stdin"});
    EXPECT_EQ(readAll(*child.output), (Lines{"after stdin"}));
    EXPECT_EQ(child.wait(), 0u);
}

TEST(ChildProcess, NoConsoleWindow) {
    ChildProcess child = ChildProcess::start({kWriter, "--window"});
    EXPECT_EQ(readAll(*child.output), (Lines{"no window", ""}));
}

TEST(ChildProcess, OnlyThePipeEndsAreInherited) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Inheritable and signaled from the start. Only its handle value is passed to the child, and
    // the event must still be signaled after the probe.
    win32::UniqueHandle event(CreateEventW(&inheritable, TRUE, TRUE, nullptr));
    ASSERT_TRUE(event);
    std::string value = std::to_string(reinterpret_cast<uintptr_t>(event.get()));
    ChildProcess child = ChildProcess::start({kWriter, "--probe", value});
    EXPECT_EQ(readAll(*child.output), (Lines{"probed", ""}));
    child.wait();
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0) << "the child reached the parent's event";
}

TEST(ChildProcess, MissingProgramIsAProcessError) {
    try {
        ChildProcess::start({"C:\\no\\such\\program.exe", "install"});
        FAIL() << "started";
    } catch (const zu::ZUProcessException& e) {
        EXPECT_EQ(e.message(), "Unable to start the program C:\\no\\such\\program.exe");
        // The cause text comes from the system, so only its presence is checked.
        EXPECT_NE(e.causeMessage(), "");
    }
}

TEST(ChildProcess, ManyLinesAreAllRelayedInOrder) {
    ChildProcess child = ChildProcess::start({kWriter, "--lines", "20000"});
    Lines lines = readAll(*child.output);
    ASSERT_EQ(lines.size(), 20001u);
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(lines[i], "line " + std::to_string(i));
    EXPECT_EQ(lines.back(), "");
}

// The child sleeps for 20 seconds after its first line, so a read that ends within 5 seconds was
// woken by stop and not by the child's end.
TEST(ChildProcess, StopWakesABlockedReaderWithoutWaitingForTheChild) {
    ChildProcess child = ChildProcess::start({kWriter, "--out", "first\\n", "--sleep", "20000"});
    char buffer[64];
    auto n = child.output->read(buffer, sizeof buffer);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(std::string(buffer, *n), "first\n");
    zu::NativeThread stopper([&child] {
        Sleep(100);
        child.output->stop();
    });
    DWORD started = GetTickCount();
    EXPECT_THROW(child.output->read(buffer, sizeof buffer), zu::IOException);
    // The unsigned difference stays right even if the tick count wraps to zero in between.
    EXPECT_LT(GetTickCount() - started, 5000u);
    stopper.join();
    // Ends the child, which would otherwise sleep on after the test.
    TerminateProcess(child.process.get(), 0);
}

}  // namespace
