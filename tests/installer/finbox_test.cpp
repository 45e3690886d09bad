// The host-library loader and the Flash window, with the library the program carries hosting the
// stand-in control.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/exception.h"
#include "base/nativethread.h"
#include "installer/finboxdynamic.h"
#include "installer/finboxwindow.h"
#include "installer/libraryload.h"
#include "support/logcapture.h"
#include "support/standincontrol.h"
#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/privatefolder.h"
#include "win32/securefolder.h"
#include "win32/wide.h"
#include "zu/application/installerapplication.h"

namespace fs = std::filesystem;

namespace {

// Takes the library from the build folder named in the environment, or from the current folder
// when the variable is unset, and returns the raw bytes of the DLL, since the loader takes an
// image and not a path.
std::string libraryImage() {
    const char* bin = std::getenv("VELVIN_BINARY_DIR");
    return test::readFile(fs::path(bin ? bin : ".") / "flashhost" / "flashhost.dll");
}

// Sets the version record of the control, or removes the key when given null. Both paths name the
// 32-bit registry view, so a 64-bit test process changes the same key as a 32-bit one. Deleting an
// absent key is fine, as the result is ignored.
void setControlVersion(const wchar_t* version) {
    const wchar_t* key = L"SOFTWARE\\Macromedia\\FlashPlayerActiveX";
    if (!version) {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
        return;
    }
    // A failed assertion leaves only this helper; the calling test carries on with the old record.
    win32::UniqueKey h;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, h.put(), nullptr),
        ERROR_SUCCESS);
    // The registry wants the size in bytes including the terminator: "9.0" has three characters
    // and is written as 8 bytes.
    RegSetValueExW(h.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
}

// Serves this thread's windows until `done`; returns whether a WM_QUIT came by.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    bool quit = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested between full drains of the queue. Running into the time limit is not
    // reported, so callers check the outcome themselves afterwards.
    while (!done() && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit message is remembered and swallowed rather than ending the loop, because
            // the messages behind it are still needed for the movie to reach its end.
            if (msg.message == WM_QUIT) {
                quit = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return quit;
}

// Opens the file anew on each call, so it can be polled while the movie is still writing. A file
// that does not exist yet gives an empty list.
std::vector<std::string> lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The signature line the stand-in control reads before its script.
constexpr char kMovieSignature[] = "FWS velvin movie script\n";

class Library : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(velvintest::registerStandInControl());
        library.emplace(libraryImage());
    }
    void TearDown() override { library.reset(); }

    std::optional<finboxdynamic::Library> library;
};

TEST(FinboxDynamic, WritesLoadsUnloadsAndDeletesWithItsLogLines) {
    test::LogCapture log;
    finboxdynamic::Library library(libraryImage());
    ASSERT_TRUE(library.isLoaded());
    // Kept as copies, because the checks after the unload still need the paths.
    fs::path path = library.path();
    fs::path folder = path.parent_path();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(folder.filename().string().starts_with("ZEV-"));
    EXPECT_EQ(win32::narrow(folder.parent_path().wstring()), win32::privateFolderParent());
    // While loaded, the file can be neither changed nor renamed away.
    EXPECT_EQ(CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileW(path.wstring().c_str(), (path.wstring() + L".moved").c_str()));
    EXPECT_NE(library.entryPoints().FPCCallFunctionA, nullptr);

    // The folder and the file: owned by the Administrators or SYSTEM, nobody else may write.
    for (const fs::path& object : {folder, path}) {
        // READ_CONTROL is enough to query the owner and the access list. The backup flag is what
        // lets CreateFileW open a folder; without it only the file could be examined.
        win32::UniqueHandle h(CreateFileW(object.wstring().c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(h) << object;
        EXPECT_EQ(win32::protectionOf(h.get()), win32::Protection::Protected) << object;
    }

    // Unloading has to free the module before the file can be deleted, and the folder can go only
    // once it is empty. The exact list of log lines below fixes that order.
    library.unload();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(folder));
    std::vector<std::string> expected = {
        "INFO: FINBOX static this\n",
        "INFO: Static FINBOX destructor\n",
        "INFO: Deleting finbox dll: " + win32::narrow(path.wstring()) + "\n",
        "INFO: Successfully deleted finbox dll\n",
        "INFO: Static FINBOX destructor Complete\n",
    };
    EXPECT_EQ(log.lines(), expected);
    library.unload();  // harmless twice, and so is the destructor after it
    EXPECT_EQ(log.lines().size(), expected.size());
}

TEST(FinboxDynamic, AnImageThatIsNoLibraryFailsAndLeavesNothing) {
    test::LogCapture log;
    // An exception from the constructor means the destructor never runs, so the constructor itself
    // has to clean up and the destructor's log lines must be absent.
    EXPECT_THROW(finboxdynamic::Library("not a library"), zu::Exception);
    // Nothing was loaded, so nothing is unloaded either.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO: FINBOX static this\n"});
}

TEST(LibraryLoad, LoadsOnItsOwnThreadAndHandsTheLibraryOver) {
    // Atomic because the loading thread writes it and the test thread reads it.
    std::atomic<DWORD> loadThread{0};
    installer::LibraryLoad load([&] {
        loadThread = GetCurrentThreadId();
        return libraryImage();
    });
    // Waits for the load to finish and moves ownership to the caller, which is why the second call
    // further down has nothing left to give and throws.
    std::unique_ptr<finboxdynamic::Library> library = load.take();
    ASSERT_TRUE(library && library->isLoaded());
    EXPECT_NE(loadThread.load(), GetCurrentThreadId());
    EXPECT_NE(GetFileAttributesW(library->path().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_THROW(load.take(), zu::Exception) << "handed over once";
}

// A failure on the loading thread cannot propagate out of it, so it is stored and raised again in
// the thread that calls take. Construction succeeds even for a load that is bound to fail.
TEST(LibraryLoad, TheLoadsErrorIsRaisedByTake) {
    // This test program carries no library in its resources: the program's own source of the image fails.
    installer::LibraryLoad missing;
    try {
        missing.take();
        ADD_FAILURE() << "no error";
    } catch (const zu::Exception& e) {
        EXPECT_STREQ(e.what(), "The Flash library is missing from the program");
    }
    installer::LibraryLoad damaged([] { return std::string("not a library"); });
    EXPECT_THROW(damaged.take(), zu::Exception);
}

TEST(LibraryLoad, TheWaitingThreadAnswersCallsSentToItsWindows) {
    // The load goes on only once a call sent to this thread's window was answered: a wait that answered
    // nothing would hold both up until the sender gave up.
    HWND window = CreateWindowExW(0, L"STATIC", L"waiting", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // A manual-reset event stays set, so it does not matter whether the sender answers before or
    // after the load starts to wait.
    win32::UniqueHandle answered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> gotText{false};
    zu::NativeThread sender([&] {
        wchar_t text[16] = {};
        DWORD_PTR result = 0;
        // A message sent from another thread is handled only while the window's own thread serves
        // sent messages. The limit of 5 seconds is shorter than the load's 10, so a wait that does
        // not serve them ends here first with gotText false.
        gotText =
            SendMessageTimeoutW(window, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &result) &&
            std::wstring(text) == L"waiting";
        // Set whether or not the text arrived, so that a failed send releases the load early and
        // the test fails on gotText instead of stalling.
        SetEvent(answered.get());
    });
    installer::LibraryLoad load([&] {
        WaitForSingleObject(answered.get(), 10000);
        return libraryImage();
    });
    EXPECT_TRUE(load.take());
    sender.join();
    EXPECT_TRUE(gotText);
    DestroyWindow(window);
}

// The record is read with dots or commas as separators, and only the first two numbers count. For
// 11.0 against 10.1 the major passes but the minor 0 is below 1, so the answer is no.
TEST_F(Library, FlashVersionFromTheControlsRecord) {
    struct Case {
        const wchar_t* installed;
        int major, minor;
        bool expected;
        const char* logged;
    } cases[] = {
        {L"10.1.53.64", 10, 0, true, "INFO: Flash Version: 10.1\n"},
        {L"10,0,45,2", 10, 0, true, "INFO: Flash Version: 10.0\n"},
        {L"9.0.124.0", 10, 0, false, "INFO: Flash Version: 9.0\n"},
        // Major and minor are compared each on their own, as the bootstrap always has.
        {L"11.0.1.152", 10, 1, false, "INFO: Flash Version: 11.0\n"},
        // Not installed: the class is not registered, whatever the record says.
        {nullptr, 10, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        setControlVersion(c.installed);
        // The last row takes the control's registration away, so it has to stay last: a row after
        // it would find no control whatever its version.
        if (!c.installed) velvintest::unregisterStandInControl();
        test::LogCapture log;
        EXPECT_EQ(library->isFlashVersionAtLeast(c.major, c.minor), c.expected);
        if (c.logged) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
    // Puts the registration back for later use of the control; the version record stays deleted.
    velvintest::registerStandInControl();
}

// Adds a movie window on top of the loaded library. A test writes a script with open, serves
// messages until the transcript shows what it waits for, and then compares the transcript with the
// expected lines.
class FlashWindow : public Library {
protected:
    void SetUp() override {
        // The control lives in the window thread's apartment, as the program's start-up sets it up.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        Library::SetUp();
        // The process id in the name keeps test programs running at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("finbox-test-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir);
        transcript = dir / "transcript.txt";
        // A transcript left by an earlier test would already contain "end" and let the first wait
        // return before the new movie has run.
        fs::remove(transcript);
    }
    void TearDown() override {
        // The window goes first because it uses the library that the base class unloads below. It
        // is destroyed explicitly, so this does not depend on whether another owner still holds
        // the shared pointer.
        if (window) window->destroyWindow();
        window.reset();
        MSG msg;
        // Empties the queue, including a pending WM_QUIT, which the next test on this thread would
        // otherwise take for its own.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Library::TearDown();
        CoUninitialize();
        fs::remove_all(dir);
    }
    void open(const std::string& script) {
        fs::path movie = dir / "movie.swf";
        std::ofstream(movie) << kMovieSignature << "transcript " << transcript.string() << "\n" << script;
        window = std::make_shared<installer::FinboxWindow>(*library, movie.string(), "Velvin Desktop Installer", 520,
                                                           420, "IDI_ICON1");
        application.registerPlugin("IApplicationWindow", window);
    }
    // Compares whole lines, so "closeitem grayed" is not found inside a longer line. It reads the
    // entire file at each poll.
    bool transcriptHas(const std::string& line) {
        for (const auto& l : lines(transcript))
            if (l == line) return true;
        return false;
    }

    fs::path dir, transcript;
    installer::InstallerApplication application;
    std::shared_ptr<installer::FinboxWindow> window;
};

// A movie the control refuses is an error with the control's reason, and leaves no window behind.
TEST_F(FlashWindow, AMovieTheControlRefusesRaisesWithItsReason) {
    struct Case {
        const char* name;
        bool present;
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown step", true, "FWS velvin movie script\npause 10\njump 3\n", "movie line 3: unknown step: jump"},
        {"no file", false, "", "The movie file could not be opened: "},
        {"not a compiled movie", true, "pause 10\n", "Not a compiled movie (no FWS, CWS or ZWS signature): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path movie = dir / "refused.swf";
        // The cases share one file name; without this the "no file" case would find the movie of
        // the case before it.
        fs::remove(movie);
        if (c.present) std::ofstream(movie) << c.script;
        test::LogCapture log;
        try {
            installer::FinboxWindow refused(*library, movie.string(), "Velvin Desktop Installer", 520, 420,
                                            "IDI_ICON1");
            ADD_FAILURE() << "the movie was accepted";
        } catch (const zu::ZUException& e) {
            // The outer message names the file, while the control's own reason travels in the
            // cause.
            EXPECT_EQ(e.message(), "The installer movie could not be loaded from " + movie.string());
            EXPECT_NE(e.causeMessage().find(c.reason), std::string::npos) << e.causeMessage();
        }
        bool logged = false;
        // The text has to stand at position 6, right behind "INFO: ", and the same line has to
        // carry the control's reason.
        for (const auto& line : log.lines())
            logged = logged ||
                     (line.find("The movie could not be loaded: ") == 6 && line.find(c.reason) != std::string::npos);
        EXPECT_TRUE(logged);
        // Searches by title alone, so a half-built window left by the failed constructor would be
        // found whatever its class.
        EXPECT_EQ(FindWindowA(nullptr, "Velvin Desktop Installer"), nullptr);
    }
}

TEST_F(FlashWindow, PlacedCentredAndAnswersCallsOnItsThread) {
    test::LogCapture log;
    open(
        "call <invoke name=\"vantor.GetAppName\" returntype=\"xml\"><arguments></arguments></invoke>\n"
        "call <invoke name=\"vantor.init\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>\n"
        "call <invoke name=\"vantor.missing\" returntype=\"xml\"/>\n"
        "call <invoke name=\"vantor.init\"><arguments><bogus/></arguments></invoke>\n"
        "call not xml at all <\n");
    HWND h = window->getHandle();
    RECT r{};
    GetWindowRect(h, &r);
    RECT d{};
    GetWindowRect(GetDesktopWindow(), &d);
    // The expected place is half of what the desktop leaves over: on 1920 by 1080 that is (1920 -
    // 520) / 2 = 700 from the left and (1080 - 420) / 2 = 330 from the top.
    EXPECT_EQ(r.left, (d.right - 520) / 2);
    EXPECT_EQ(r.top, (d.bottom - 420) / 2);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 420);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)) & (WS_EX_APPWINDOW | WS_EX_LAYERED),
              static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_LAYERED));
    EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_SYSMENU);
    // The movie's steps and the answers to its calls run on this thread, so nothing happens until
    // messages are served here.
    pumpUntil([&] { return transcriptHas("end"); });
    std::vector<std::string> expected = {
        "call <invoke name=\"vantor.GetAppName\" returntype=\"xml\"><arguments></arguments></invoke>",
        "reply <string>VORizazuvuz</string>",
        "call <invoke name=\"vantor.init\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>",
        "reply <number>0</number>",
        "call <invoke name=\"vantor.missing\" returntype=\"xml\"/>",
        "reply <null/>",
        "call <invoke name=\"vantor.init\"><arguments><bogus/></arguments></invoke>",
        "reply <null/>",
        "call not xml at all <",
        "reply <null/>",
        "end",
    };
    EXPECT_EQ(lines(transcript), expected);
    EXPECT_TRUE(log.contains("INFO: Got a Flash Call\n"));
    EXPECT_TRUE(log.contains("INFO: About to setup WinProc\n"));
    // All three of the last requests are answered with null, but only two cannot be decoded: the
    // one with the unknown argument element and the one that is not XML. A well-formed call to a
    // missing function does not count.
    int undecodable = 0;
    for (const auto& l : log.lines())
        undecodable += l.starts_with("INFO: Unable to answer the Flash Call: ");
    EXPECT_EQ(undecodable, 2) << "one line per undecodable request";
}

TEST_F(FlashWindow, CallbacksFromAnyThreadReachTheMovieAndReopenClose) {
    test::LogCapture log;
    open(
        "answer OnProgress <string>seen</string>\n"
        "call <invoke name=\"vantor.zucore.install.DoMetaInstallX\" returntype=\"xml\"/>\n"
        "closeitem\n"
        "call <invoke name=\"vantor.zucore.install.DoMetaInstall\" returntype=\"xml\"/>\n"
        "closeitem\n"
        "wait OnProgress 10000\n"
        "wait OnComplete 10000\n"
        "closeitem\n"
        "wait OnComplete 10000\n"
        "closeitem\n");
    // The worker starts only after the movie has recorded the disabled close item. DoMetaInstallX
    // before it must leave the item enabled, which shows that the guard matches the whole function
    // name.
    pumpUntil([&] { return transcriptHas("closeitem grayed"); });
    EXPECT_FALSE(window->isCloseMenuEnabled());

    // Written by the worker and read here only after the join, so they need no lock.
    external::Variant progress, completeNoArgs, completeInstalled;
    zu::NativeThread worker([&] {
        // The angle brackets in the text test the escaping: the movie must receive &lt;done&gt;
        // inside the string element.
        progress = window->doCallback("OnProgress", {external::Variant(std::string("50% <done>"))});
        completeNoArgs = window->doCallback("OnComplete", {});
        // Leaves the movie time to record its close item between the two OnComplete calls, the
        // first of which may not enable it again; only the one that carries "Installed" does.
        Sleep(300);
        completeInstalled = window->doCallback("OnComplete", {external::Variant(std::string("Installed"))});
    });
    // Serving has to come before the join: the worker's calls wait for the movie's reply, which
    // this thread delivers, so joining first would leave both waiting.
    pumpUntil([&] { return transcriptHas("end"); });
    worker.join();
    EXPECT_EQ(progress.asText(), "<string>seen</string>");
    EXPECT_EQ(completeNoArgs.asText(), "<null/>");
    // DoMetaInstall itself, without its arguments, reports an error to the movie and answers as it
    // will; only the guard is at issue here.
    std::vector<std::string> seen;
    for (const auto& l : lines(transcript))
        if (!l.starts_with("callback <invoke name=\"OnError\"")) seen.push_back(l);
    // Guards the index below when the transcript is shorter than expected.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_TRUE(seen[4].starts_with("reply"));
    seen[4] = "reply <null/>";
    std::vector<std::string> expected = {
        "call <invoke name=\"vantor.zucore.install.DoMetaInstallX\" returntype=\"xml\"/>",
        "reply <null/>",
        "closeitem enabled",
        "call <invoke name=\"vantor.zucore.install.DoMetaInstall\" returntype=\"xml\"/>",
        "reply <null/>",
        "closeitem grayed",
        "callback <invoke name=\"OnProgress\" returntype=\"xml\"><arguments><string>50% &lt;done&gt;</string>"
        "</arguments></invoke>",
        "waited OnProgress",
        "callback <invoke name=\"OnComplete\" returntype=\"xml\"/>",
        "waited OnComplete",
        "closeitem grayed",
        "callback <invoke name=\"OnComplete\" returntype=\"xml\"><arguments><string>Installed</string></arguments>"
        "</invoke>",
        "waited OnComplete",
        "closeitem enabled",
        "end",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(window->isCloseMenuEnabled());
    EXPECT_TRUE(log.contains("INFO: Disabling the close menu\n"));
    EXPECT_TRUE(log.contains("INFO: Enabling the close menu\n"));
    EXPECT_TRUE(log.contains("INFO: In DoCallback for FINBOX code\n"));
}

std::string progressCall(int i) {
    return "callback <invoke name=\"OnProgress\" returntype=\"xml\"><arguments><string>line " + std::to_string(i) +
           "</string></arguments></invoke>";
}

TEST_F(FlashWindow, ProgressFromAWorkerIsHandedOverAndArrivesOnceInOrderBeforeALaterCall) {
    test::LogCapture log;
    // Stays below the 4096 calls that may wait at once, so the worker can hand over all of them
    // while no messages are served. A count above that limit would block it before the event is
    // set.
    const int count = 3000;
    open(
        "answer OnComplete <string>done</string>\n"
        "calls OnProgress " +
        std::to_string(count) +
        " 30000\n"
        "wait OnComplete 30000\n");
    // The movie records calls once its first step has opened the transcript; on a busy machine the
    // worker would otherwise hand lines over before that.
    pumpUntil([&] { return fs::exists(transcript); });
    ASSERT_TRUE(fs::exists(transcript));
    // Tells the test that every line has been handed over, well before the worker itself ends,
    // since it then goes on to wait for a reply.
    win32::UniqueHandle posted(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    external::Variant reply;
    zu::NativeThread worker([&] {
        for (int i = 1; i <= count; ++i)
            window->postCallback("OnProgress", {external::Variant("line " + std::to_string(i))});
        SetEvent(posted.get());
        // Waits for the movie's reply, behind every line handed over before it.
        reply = window->doCallback("OnComplete", {external::Variant(std::string("Installed"))});
    });
    // Nobody serves the window meanwhile: handing a line over does not wait for the window's thread.
    EXPECT_EQ(WaitForSingleObject(posted.get(), 20000), WAIT_OBJECT_0);
    // The limit is longer than the movie's own 30 seconds per wait, so a missing call shows up as
    // a difference in the transcript rather than as a cut-off pump.
    pumpUntil([&] { return transcriptHas("end"); }, 60000);
    worker.join();
    EXPECT_EQ(reply.asText(), "<string>done</string>");
    std::vector<std::string> expected, callbacks;
    for (int i = 1; i <= count; ++i)
        expected.push_back(progressCall(i));
    expected.push_back(
        "callback <invoke name=\"OnComplete\" returntype=\"xml\"><arguments><string>Installed</string>"
        "</arguments></invoke>");
    for (const auto& l : lines(transcript))
        if (l.starts_with("callback ")) callbacks.push_back(l);
    // Comparing the full lists catches a lost, doubled or reordered call at once, and also
    // OnComplete overtaking a progress line.
    EXPECT_EQ(callbacks, expected);
    EXPECT_TRUE(transcriptHas("calls OnProgress " + std::to_string(count)));
    EXPECT_TRUE(transcriptHas("waited OnComplete"));
    // The two log lines of every call are kept.
    int entered = 0, requests = 0;
    for (const auto& l : log.lines()) {
        entered += l == "INFO: In DoCallback for FINBOX code\n";
        requests += l.starts_with("INFO: <invoke name=\"OnProgress\"");
    }
    // One more than the progress lines, because the final OnComplete passes through the same
    // logging.
    EXPECT_EQ(entered, count + 1);
    EXPECT_EQ(requests, count);
}

TEST_F(FlashWindow, AFullHandOverHoldsTheWorkerBackUntilTheWindowGoes) {
    // The long pause keeps the movie from reaching its end.
    open("pause 60000\n");
    std::atomic<int> handedOver{0};
    std::atomic<bool> finished{false};
    zu::NativeThread worker([&] {
        // More than may wait for the window's thread at once (4096).
        for (int i = 1; i <= 6000; ++i) {
            window->postCallback("OnProgress", {external::Variant("line " + std::to_string(i))});
            // Counts only calls that have returned, so a value that stays at 4096 means the next
            // call is being held inside postCallback.
            ++handedOver;
        }
        external::Variant late = window->doCallback("OnComplete", {});
        EXPECT_TRUE(late.isEmpty()) << "a call after the window went answers the empty value";
        finished = true;
    });
    // Polls with Sleep and never looks at the message queue, because serving it would drain the
    // waiting calls and the limit would not be reached.
    for (int waited = 0; handedOver < 4096 && waited < 20000; waited += 10)
        Sleep(10);
    // Gives a worker that is not held back the time to run past the limit and be noticed.
    Sleep(300);
    EXPECT_EQ(handedOver.load(), 4096) << "the worker waits while the window's thread is busy";
    EXPECT_FALSE(finished.load());
    // The window goes: what waits is dropped, the worker is let go, later calls return at once.
    window->destroyWindow();
    // Ends only if destroying the window released the held call. The remaining ones then return
    // without waiting, which brings the counter to 6000.
    worker.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(handedOver.load(), 6000);
    for (const auto& l : lines(transcript))
        EXPECT_FALSE(l.starts_with("callback")) << l;
}

TEST_F(FlashWindow, CloseIsRefusedWhileGuardedAndQuitsOtherwise) {
    open("");
    HWND h = window->getHandle();
    window->setCloseMenuEnabled(false);
    {
        test::LogCapture log;
        // The window belongs to this thread, so SendMessageW runs its procedure directly and the
        // effect can be checked on the next line without serving messages.
        SendMessageW(h, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(h));
        EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO: Alt+F4 used during install ... ignoring\n"});
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    window->setCloseMenuEnabled(true);
    test::LogCapture log;
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(log.contains("INFO: Alt+F4 used ... application exiting\n"));
    MSG msg;
    // Filters for WM_QUIT alone and removes it. The guarded close above must not have queued one,
    // and this one carries exit code 0.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(IsWindow(h)) << "the close goes on to the control, which destroys the window";
}

// Two spellings quit, all lower and all upper case; a mixed one or another word does nothing. The
// argument behind the command must not spoil the match.
TEST_F(FlashWindow, QuitCommandsAreCaseExact) {
    struct Case {
        const char* command;
        bool quits;
    } cases[] = {{"quit", true}, {"QUIT", true}, {"Quit", false}, {"exit", false}};
    for (const auto& c : cases) {
        // The rounds share one transcript, so an "end" from the round before would stop the next
        // wait at once.
        fs::remove(transcript);
        open(std::string("fscommand ") + c.command + " ignored-argument\n");
        bool quit = pumpUntil([&] { return transcriptHas("end"); });
        // The quit message may come after the transcript's last line, so the queue is served for
        // another 200 ms. The call stands left of the || so that it runs even when quit is already
        // true.
        quit = pumpUntil([] { return false; }, 200) || quit;
        EXPECT_EQ(quit, c.quits) << c.command;
        window->destroyWindow();
    }
}

TEST_F(FlashWindow, TakesTheSuggestedRectangleWhenTheDpiChanges) {
    open("window\n");
    HWND h = window->getHandle();
    pumpUntil([&] { return transcriptHas("end"); });
    // Moved to a 150 % monitor, then back to a 100 % one: Windows suggests the scaled rectangle each time.
    const RECT steps[] = {{60, 40, 60 + 780, 40 + 630}, {252, 174, 252 + 520, 174 + 420}};
    const unsigned dpis[] = {144, 96};
    for (int i = 0; i < 2; ++i) {
        // A copy, since the message passes a pointer to a writable rectangle and the comparison
        // below needs the untouched original.
        RECT suggested = steps[i];
        SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpis[i], dpis[i]), reinterpret_cast<LPARAM>(&suggested));
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_TRUE(EqualRect(&r, &steps[i]))
            << dpis[i] << " DPI: " << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    }
    EXPECT_TRUE(IsWindowVisible(h)) << "the control goes on after the message";
}

TEST_F(FlashWindow, DragFollowsTheLeftButtonOnly) {
    open("");
    HWND h = window->getHandle();
    RECT start{};
    GetWindowRect(h, &start);
    window->startMove();
    EXPECT_TRUE(window->isMoving());
    POINT cursor{};
    GetCursorPos(&cursor);
    // A move to client point (cx + 15, cy + 25) with only the left button held moves the window by that much.
    int cx = cursor.x - start.left, cy = cursor.y - start.top;
    // Calls the handler directly, so the real cursor stays where it is and the distance comes only
    // from the coordinates passed in.
    window->onMouseMove(cx + 15, cy + 25, MK_LBUTTON);
    RECT moved{};
    GetWindowRect(h, &moved);
    EXPECT_EQ(moved.left, start.left + 15);
    EXPECT_EQ(moved.top, start.top + 25);
    // Shift held as well ends the drag; later moves do nothing.
    window->onMouseMove(cx + 40, cy + 40, MK_LBUTTON | MK_SHIFT);
    EXPECT_FALSE(window->isMoving());
    window->onMouseMove(cx + 80, cy + 80, MK_LBUTTON);
    RECT after{};
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, moved.left);
    EXPECT_EQ(after.top, moved.top);
    // Releasing the button and an explicit stop each end a drag as well, and a new one can be
    // started after either.
    window->startMove();
    window->onLeftButtonUp();
    EXPECT_FALSE(window->isMoving());
    window->startMove();
    window->stopMove();
    EXPECT_FALSE(window->isMoving());
}

}  // namespace
