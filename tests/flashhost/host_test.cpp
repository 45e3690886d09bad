// The host library as the program uses it, through its entry points: the stand-in control registered
// under the Flash class plays movie scripts in it, and Wine's own media player control stands in for a
// control nobody here wrote.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "abi/finboxapi.h"
#include "base/nativethread.h"
#include "support/standincontrol.h"
#include "support/testfiles.h"
#include "win32/com.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace {

using namespace finbox;

// Path below HKEY_CLASSES_ROOT. The tests that replace the control rewrite or delete this key.
constexpr wchar_t kFlashClass[] = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
// The signature line the stand-in control expects before its script.
constexpr char kSignature[] = "FWS velvin movie script\n";

// The loaded host library and its entry points. Members are initialised in declaration order, so
// module has to stay first: the initialisers below look their names up in it. SetUp asserts that
// the module loaded before a test body can call through these pointers.
struct Library {
    win32::UniqueModule module{LoadLibraryW(win32::widen(VELVIN_FLASHHOST_DLL).c_str())};
    template <typename F>
    F entry(const char* name) const {
        // The step through void* avoids the compiler's warning about casting between unrelated
        // function types.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
    }
    PFPCIsFlashInstalled isInstalled = entry<PFPCIsFlashInstalled>("FPCIsFlashInstalled");
    PGetInstalledFlashVersion version = entry<PGetInstalledFlashVersion>("GetInstalledFlashVersion");
    PFPC_LoadRegisteredOCX loadOcx = entry<PFPC_LoadRegisteredOCX>("FPC_LoadRegisteredOCX");
    PFPC_CreateWindowA createWindow = entry<PFPC_CreateWindowA>("FPC_CreateWindowA");
    PFPCSetEventListener setListener = entry<PFPCSetEventListener>("FPCSetEventListener");
    PFPC_LoadMovieA loadMovie = entry<PFPC_LoadMovieA>("FPC_LoadMovieA");
    PFPC_PutAllowScriptAccessA allowScripts = entry<PFPC_PutAllowScriptAccessA>("FPC_PutAllowScriptAccessA");
    PFPCSetReturnValueA setReturnValue = entry<PFPCSetReturnValueA>("FPCSetReturnValueA");
    PFPCCallFunctionA callFunction = entry<PFPCCallFunctionA>("FPCCallFunctionA");
};

// What the listener saw.
struct Heard {
    DWORD thread = 0;
    UINT code = 0;
    std::string text;
    std::string args;
};

// Shared between a test and the listener without a lock. That works because the listener runs on
// the window's own thread, the one that pumps in these tests.
struct ListenerState {
    const Library* library = nullptr;
    std::vector<Heard> heard;
    std::string reply;  // set as the FlashCall's return value when not empty
};
// The listener is registered with a parameter of 0, so it finds its state here. SetUp points this
// at the fixture before a window exists, and TearDown clears it after the window is destroyed.
ListenerState* listening = nullptr;

void WINAPI listener(HWND hwnd, LPARAM, NMHDR* header) {
    Heard h{GetCurrentThreadId(), header->code, {}, {}};
    // The code tells which larger structure the header belongs to, so it has to be checked before
    // the cast.
    if (header->code == FPCN_FLASHCALL) {
        h.text = reinterpret_cast<SFPCFlashCallInfoStructA*>(header)->request;
        if (!listening->reply.empty()) listening->library->setReturnValue(hwnd, listening->reply.c_str());
    } else if (header->code == FPCN_FSCOMMAND) {
        auto* info = reinterpret_cast<SFPCFSCommandInfoStructA*>(header);
        h.text = info->command;
        h.args = info->args;
    }
    listening->heard.push_back(h);
}

// Serves this thread's windows until `done` or the time is up; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    // The steady clock keeps the time limit right even if the system time is changed meanwhile.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is evaluated at least twice: once to leave the loop and once more for the
    // return value. A condition with side effects has to allow for that.
    while (!done() && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // A message ends the wait early. The 10 ms cap is for conditions that change without one,
        // such as a new transcript line or a flag set by a worker thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}

std::string errorInfoText() {
    win32::ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the calling thread's error object and clears it, so this has to run
    // on the thread of the failed call, and a second call finds nothing.
    if (GetErrorInfo(0, info.put()) != S_OK || !info) return {};
    BSTR description = nullptr;
    if (FAILED(info->GetDescription(&description))) return {};
    // Frees the string on return, after the text has been converted.
    win32::UniqueBstr owner(description);
    return win32::fromBstr(description);
}

// Gives a test its own library load, COM apartment and temporary folder. A test describes the
// control's behaviour as a script, plays it, pumps messages, and then checks two records: what the
// listener heard (state.heard) and what the control wrote to the transcript file.
class HostLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        velvintest::registerStandInControl();
        ASSERT_TRUE(lib.module) << VELVIN_FLASHHOST_DLL;
        state.library = &lib;
        listening = &state;
        transcript = test::u8string(folder.path() / "transcript.txt");
    }
    void TearDown() override {
        // Some tests destroy the window themselves, hence the IsWindow check. The window goes
        // before CoUninitialize so that the control is released while COM is still running.
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        listening = nullptr;
        CoUninitialize();
    }

    HWND open() {
        HFPC control = lib.loadOcx();
        EXPECT_NE(control, nullptr);
        hwnd = lib.createWindow(control, kFlashWindowExStyle, "Host test", kFlashWindowStyle, 0, 0, 640, 400, nullptr,
                                nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        // Set before a movie is loaded, so that no event of the movie is missed.
        if (hwnd) lib.setListener(hwnd, &listener, 0);
        return hwnd;
    }

    // Writes the movie (signature and script) and plays it in a shown window.
    void play(const std::string& script) {
        std::string movie = test::u8string(folder.path() / "movie.swf");
        test::writeFile(movie, kSignature + ("transcript " + transcript + "\n") + script);
        ASSERT_TRUE(open());
        ASSERT_EQ(lib.loadMovie(hwnd, 0, movie.c_str()), S_OK) << errorInfoText();
        ASSERT_EQ(lib.allowScripts(hwnd, "always"), S_OK);
        // Showing comes last because the script's steps run once the window is on screen; by then
        // the listener and script access are in place.
        ShowWindow(hwnd, SW_SHOW);
    }

    std::vector<std::string> lines() const { return test::fileLines(transcript); }
    // Reads the file anew and compares whole lines, so a partly written line does not match.
    bool transcriptHas(const std::string& line) const {
        for (const std::string& l : lines())
            if (l == line) return true;
        return false;
    }

    Library lib;
    ListenerState state;
    test::TempFolder folder{"flashhost-test"};
    std::string transcript;
    HWND hwnd = nullptr;
};

TEST_F(HostLibrary, EventsReachTheListenerOnTheWindowsThreadAndItsReplyReachesTheControl) {
    // Must be set before pumping starts, since the listener reads it while the call is being
    // handled.
    state.reply = "<string>answered</string>";
    play(
        "call <invoke name=\"vantor.GetAppName\" returntype=\"xml\"><arguments/></invoke>\n"
        "fscommand quit now please\n");
    // Once the script has ended, both events must have arrived, so the count below can be exact.
    ASSERT_TRUE(pumpUntil([&] { return transcriptHas("end"); }));
    ASSERT_EQ(state.heard.size(), 2u);
    EXPECT_EQ(state.heard[0].code, FPCN_FLASHCALL);
    EXPECT_EQ(state.heard[0].text, "<invoke name=\"vantor.GetAppName\" returntype=\"xml\"><arguments/></invoke>");
    EXPECT_EQ(state.heard[1].code, FPCN_FSCOMMAND);
    // The first blank splits the step: "quit" is the command and "now please" its arguments.
    EXPECT_EQ(state.heard[1].text, "quit");
    EXPECT_EQ(state.heard[1].args, "now please");
    for (const Heard& h : state.heard)
        EXPECT_EQ(h.thread, GetWindowThreadProcessId(hwnd, nullptr));
    EXPECT_TRUE(transcriptHas("reply <string>answered</string>"));
}

TEST_F(HostLibrary, NonAsciiTextCrossesBothWays) {
    // Two-, three- and four-byte UTF-8 sequences, the last needing a surrogate pair in UTF-16. The
    // letters c and d are written as \x63 and \x64 because a hex escape would otherwise swallow
    // them as further digits.
    const std::string text = "\xC3\xBCn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80";
    state.reply = "<string>" + text + "</string>";
    // The long pause keeps the script from reaching its end while the test calls into it.
    play("answer OnProgress <string>" + text + "</string>\ncall <string>" + text + "</string>\npause 100000\n");
    ASSERT_TRUE(pumpUntil([&] { return !state.heard.empty(); }));
    EXPECT_EQ(state.heard[0].text, "<string>" + text + "</string>");
    ASSERT_TRUE(pumpUntil([&] { return transcriptHas("reply <string>" + text + "</string>"); }));

    const std::string request =
        "<invoke name=\"OnProgress\"><arguments><string>" + text + "</string></arguments></invoke>";
    char buffer[kCallBufferSize] = {};
    // On entry the length is the room for text without the terminator. On return it counts the
    // bytes written with the terminator: an 18-byte reply such as <string>x</string> gives 19.
    DWORD length = kCallBufferSize - 1;
    lib.callFunction(hwnd, request.c_str(), buffer, &length);
    EXPECT_EQ(std::string(buffer), "<string>" + text + "</string>");
    EXPECT_EQ(length, std::string(buffer).size() + 1);
    EXPECT_TRUE(transcriptHas("callback " + request));
}

TEST_F(HostLibrary, CallFunctionFromAWorkerThreadRunsOnTheWindowsThread) {
    play("answer OnComplete <string>done</string>\nnote answering\nwait OnComplete 20000\npause 100000\n");
    // The movie answers once its window is on screen.
    ASSERT_TRUE(pumpUntil([&] { return transcriptHas("note answering"); }));
    // Only this flag is read while the worker runs. The plain variables below are read after join,
    // which makes the worker's writes visible.
    std::atomic<bool> finished{false};
    std::string reply;
    DWORD replyLength = 0;
    HRESULT result = E_FAIL;
    zu::NativeThread worker([&] {
        char buffer[kCallBufferSize] = {};
        DWORD length = kCallBufferSize - 1;
        result = lib.callFunction(hwnd, "<invoke name=\"OnComplete\"><arguments/></invoke>", buffer, &length);
        reply = buffer;
        replyLength = length;
        finished = true;
    });
    // The call is carried out on this thread, so it has to keep pumping; joining straight away
    // would leave both threads waiting for each other.
    bool ended = pumpUntil([&] { return finished.load() && transcriptHas("waited OnComplete"); });
    // Joined before the assertion, because a failed ASSERT returns at once and would destroy
    // locals the worker still uses.
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(reply, "<string>done</string>");
    EXPECT_EQ(replyLength, reply.size() + 1);
}

TEST_F(HostLibrary, ALongReplyIsCutOnACharacterBoundaryAndTerminated) {
    struct Case {
        std::string reply;
        size_t kept;
    };
    const std::string e2 = "\xC3\xA9", e3 = "\xE2\x82\xAC", e4 = "\xF0\x9F\x98\x80";
    // The buffer takes 1023 bytes of text and a terminator. With 1021 letters and a three-byte
    // character the reply is 1024 bytes long; a cut at 1023 would split the character, so the text
    // ends at 1021 and the reported length is 1022.
    const Case cases[] = {
        {std::string(1023, 'a'), 1023},             // fills the buffer exactly
        {std::string(1024, 'a'), 1023},             // one too many
        {std::string(1022, 'a') + e2, 1022},        // a two-byte character across the end
        {std::string(1021, 'a') + e2, 1023},        // a two-byte character that just fits
        {std::string(1021, 'a') + e3, 1021},        // three bytes across the end
        {std::string(1020, 'a') + e4 + "b", 1020},  // four bytes across the end
        {std::string(1019, 'a') + e4 + "b", 1023},  // four bytes that just fit
    };
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "answer f" + std::to_string(i) + " " + cases[i].reply + "\n";
    play(script + "pause 100000\n");
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The eight extra bytes are a guard zone that must still hold '#' afterwards. The fill
        // also keeps the first byte from being 'a' until a reply has arrived.
        std::string buffer(kCallBufferSize + 8, '#');
        DWORD length = kCallBufferSize - 1;
        std::string request = "<invoke name=\"f" + std::to_string(i) + "\"><arguments/></invoke>";
        // The answer steps run once the window is shown.
        ASSERT_TRUE(pumpUntil([&] {
            // The call overwrites the length and the condition runs repeatedly, so the capacity
            // has to be restored before each attempt.
            length = kCallBufferSize - 1;
            lib.callFunction(hwnd, request.c_str(), buffer.data(), &length);
            return buffer[0] == 'a';
        })) << i;
        EXPECT_EQ(length, cases[i].kept + 1) << i;
        EXPECT_EQ(std::string(buffer.c_str()), cases[i].reply.substr(0, cases[i].kept)) << i;
        // The string comparison above stops at the first zero byte; this pins that the terminator
        // directly follows the kept text.
        EXPECT_EQ(buffer[cases[i].kept], '\0') << i;
        EXPECT_EQ(buffer[kCallBufferSize], '#') << "nothing written past the buffer, case " << i;
    }
}

TEST_F(HostLibrary, AMovieTheControlCannotPlayIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no such file
        const char* reason;
    };
    const Case cases[] = {
        {"missing.swf", nullptr, "The movie file could not be opened: "},
        {"empty.swf", "", "Not a compiled movie (no FWS, CWS or ZWS signature): "},
        {"text.swf", "transcript x\nfscommand quit\n", "Not a compiled movie (no FWS, CWS or ZWS signature): "},
        {"short.swf", "FW", "Not a compiled movie (no FWS, CWS or ZWS signature): "},
        {"badscript.swf", "FWS velvin movie script\npause 10\njump 3\n", "movie line 3: unknown step: jump"},
    };
    // One window serves all the cases, so a refused movie must leave it able to take the next
    // load.
    ASSERT_TRUE(open());
    for (const Case& c : cases) {
        std::string path = test::u8string(folder.path() / c.name);
        if (c.content) test::writeFile(path, c.content);
        HRESULT result = lib.loadMovie(hwnd, 0, path.c_str());
        EXPECT_TRUE(FAILED(result)) << c.name;
        // Fetched straight after the failed load, before another call can replace the error
        // object.
        std::string why = errorInfoText();
        // Only the start is compared, because several of the messages go on with text that depends
        // on the run.
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << c.name << ": " << why;
    }
}

TEST_F(HostLibrary, TeardownLeavesNoControlObjectAlive) {
    // Keeps the stand-in loaded so that its count can be read after the library let it go.
    win32::UniqueModule standin(LoadLibraryW(win32::widen(VELVIN_STANDIN_CONTROL).c_str()));
    auto live = reinterpret_cast<LONG(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(standin.get(), "VelvinStandInLiveObjects")));
    ASSERT_NE(live, nullptr);
    play("call <string>x</string>\npause 100000\n");
    ASSERT_TRUE(pumpUntil([&] { return !state.heard.empty(); }));
    // Shows that the counter does count, so that the zero below means something.
    EXPECT_GT(live(), 0);
    DestroyWindow(hwnd);
    // No messages are pumped in between: the control's objects must be gone by the time
    // DestroyWindow returns.
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(lib.callFunction(hwnd, "<invoke/>", nullptr, nullptr), E_INVALIDARG) << "the window is gone";
}

TEST_F(HostLibrary, TheControlFillsTheClientAreaAndFollowsTheWindowsSize) {
    play("pause 100000\n");
    HWND control = GetWindow(hwnd, GW_CHILD);
    ASSERT_NE(control, nullptr);
    // The first size is the one the window was created with; the others shrink and then enlarge
    // it. They include the frame, so the control is compared with the client area and not with
    // these numbers.
    for (SIZE size : {SIZE{640, 400}, SIZE{300, 200}, SIZE{800, 500}}) {
        SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{}, child{};
        GetClientRect(hwnd, &client);
        GetWindowRect(control, &child);
        // GetWindowRect answers in screen coordinates. The rectangle is converted as two points,
        // so that 0,0 means the client area's corner.
        MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&child), 2);
        EXPECT_EQ(child.left, 0);
        EXPECT_EQ(child.top, 0);
        EXPECT_EQ(child.right, client.right);
        EXPECT_EQ(child.bottom, client.bottom);
    }
}

// The Flash class as SetUp registered it (the stand-in), put back at the end of the test.
struct StandInRegisteredAgain {
    // As a destructor this also runs when an ASSERT leaves the test early. The whole key is
    // deleted first, since registering alone might leave values such as TreatAs behind for later
    // tests.
    ~StandInRegisteredAgain() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kFlashClass);
        velvintest::registerStandInControl();
    }
};

// A null or empty name sets the key's default value. Missing keys along the path are created and
// an existing one is opened.
void setText(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    win32::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: with two-byte characters, "abc" takes 8.
    ASSERT_EQ(RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::wstring systemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

TEST_F(HostLibrary, InstalledMeansTheRegisteredClassNamesAnExistingServerFile) {
    StandInRegisteredAgain restore;
    const std::wstring server = std::wstring(kFlashClass) + L"\\InprocServer32";
    EXPECT_TRUE(lib.isInstalled());
    // The high word holds major and minor version: 10.1 is 0x0A01. The low word is not compared.
    EXPECT_EQ(lib.version() >> 16, (10u << 8) | 1u) << "the version record's 10.1";

    // The record lies in the 32-bit view of the registry. Its 10.1 differs from the server file's
    // 10.3, so the number returned shows which source answered.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, velvintest::kFlashVersionKey, KEY_WOW64_32KEY, 0);
    // No record: the server file's own version resource.
    EXPECT_EQ(lib.version() >> 16, (10u << 8) | 3u) << std::hex << lib.version();

    // The class is still registered here, but its server file does not exist.
    setText(server, nullptr, systemFile(L"no-such-control.ocx"));
    EXPECT_FALSE(lib.isInstalled());
    EXPECT_EQ(lib.version(), 0u);
    EXPECT_EQ(lib.loadOcx(), nullptr);

    // Any existing file will do, since this asks only whether the class counts as installed and
    // does not load the control.
    setText(server, nullptr, L"\"" + systemFile(L"kernel32.dll") + L"\"");
    EXPECT_TRUE(lib.isInstalled()) << "quotes around the path";

    RegDeleteTreeW(HKEY_CLASSES_ROOT, kFlashClass);
    EXPECT_FALSE(lib.isInstalled());
    EXPECT_EQ(lib.loadOcx(), nullptr);
}

TEST_F(HostLibrary, WinesMediaPlayerControlIsActivatedInPlaceAndGoesCleanly) {
    StandInRegisteredAgain restore;
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kFlashClass);
    // The media player's class answers for the Flash class.
    setText(std::wstring(kFlashClass) + L"\\InprocServer32", nullptr, systemFile(L"wmp.dll"));
    setText(kFlashClass, L"", L"Wine's media player, as the Flash class");
    // TreatAs makes COM create the named class whenever the Flash class is asked for. The
    // InprocServer32 entry above is still needed for isInstalled, which looks for a server file
    // under the Flash class itself.
    setText(std::wstring(kFlashClass) + L"\\TreatAs", nullptr, L"{6BF52A52-394A-11D3-B153-00C04F79FAA6}");
    ASSERT_TRUE(lib.isInstalled());

    ASSERT_TRUE(open());
    ShowWindow(hwnd, SW_SHOW);
    HWND control = GetWindow(hwnd, GW_CHILD);
    ASSERT_NE(control, nullptr) << "the control's window inside the host window";
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    EXPECT_STREQ(className, L"ATL:WMP");
    EXPECT_TRUE(IsWindowVisible(control));
    RECT client{}, child{};
    GetClientRect(hwnd, &client);
    GetClientRect(control, &child);
    // Client rectangles start at 0,0, so right and bottom are the sizes.
    EXPECT_EQ(child.right, client.right);
    EXPECT_EQ(child.bottom, client.bottom);
    // It has no movie methods: the library says so instead of failing silently or crashing.
    EXPECT_TRUE(FAILED(lib.allowScripts(hwnd, "always")));

    DestroyWindow(hwnd);
    // The control's window must go together with its host. Clearing hwnd then leaves TearDown
    // nothing to destroy.
    EXPECT_FALSE(IsWindow(control));
    hwnd = nullptr;
}

}  // namespace
