/*
 * Sends XML requests through the vantor namespace tree and compares the XML replies and the log
 * lines. A request is parsed, resolved in a tree built for it alone and serialized again, so only
 * the application carries state from one request to the next. The Firefox cases set up real
 * registry keys and a temporary folder, which outlive a test and must be cleared around each one.
 * The window test registers plug-ins step by step on one application and depends on that order.
 */
#include "vantor/vantornamespace.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "external/externalinterfaceserializer.h"
#include "support/logcapture.h"
#include "vantor/browser/browser.h"
#include "win32/handle.h"
#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/application/installerapplication.h"

namespace {

using external::Variant;

// What the Flash window does with one request: decode, resolve through a fresh tree, encode.
std::string answer(zu::application::IZUApplication& application, const std::string& request) {
    // Anything that must last between two requests, such as a registered window, has to live in
    // the application, because the tree is gone when this returns.
    external::ExternalInterfaceCall call = external::parseCall(request);
    vantor::VantorNamespace root(application);
    Variant reply = root.resolve(external::NamespaceResolver::splitName(call.getName()), call.getArguments());
    return external::serializeValue(reply);
}

// The arguments are put in as finished XML, so a caller passes whole elements. Without them the
// arguments element is still there, only empty.
std::string request(const std::string& name, const std::string& arguments = "") {
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

// Logged when a call fails inside the tree. The exception does not reach the caller, who sees only
// the null element.
const std::string kCaught = "ERROR: Caught an Exception resolving a vantor call and now returning null\n";

TEST(VantorNamespace, MembersInRegistrationOrder) {
    installer::InstallerApplication app;
    vantor::VantorNamespace root(app);
    EXPECT_EQ(root.name(), "vantor");
    std::vector<std::string> names;
    // Only the names are compared, so the ids paired with them may change without failing this
    // test.
    for (const auto& [dispid, name] : root.memberNames())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"browser", "zucore", "window", "init", "GetAppName"}));
}

TEST(VantorNamespace, GetAppNameAndInit) {
    installer::InstallerApplication app;
    // Both functions must accept surplus arguments of any kind and ignore them. The last row has
    // no arguments element at all and must be answered like an empty one.
    struct Case {
        std::string request;
        std::string reply;
    } cases[] = {
        {request("vantor.GetAppName"), "<string>VORizazuvuz</string>"},
        {request("vantor.GetAppName", "<string>ignored</string><number>1</number>"), "<string>VORizazuvuz</string>"},
        {request("vantor.init"), "<number>0</number>"},
        {request("vantor.init", "<string>a</string><array/><object/><null/>"), "<number>0</number>"},
        {R"(<invoke name="vantor.init" returntype="xml"/>)", "<number>0</number>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // A new capture for each row keeps earlier lines out, so the exact comparison below shows
        // that a request logs one line, its own reply.
        test::LogCapture log;
        EXPECT_EQ(answer(app, c.request), c.reply);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO: " + c.reply + "\n"});
    }
}

// Firefox's keys live in the machine's registry, in the view the 32-bit program sees.
class FirefoxKeys : public testing::Test {
public:
    // Clearing before the test as well covers keys left by a run that was cut short, which would
    // upset the test that expects no key.
    void SetUp() override { remove(); }
    void TearDown() override {
        remove();
        std::error_code ignored;
        // The error code form does not throw when the folder cannot be removed. In a test that
        // made no folder the path is empty and nothing is deleted.
        std::filesystem::remove_all(folder_, ignored);
    }

    // The parent key is opened first because RegDeleteTreeW takes no registry view of its own: the
    // view comes from the handle. A missing Mozilla key means there is nothing to remove.
    static void remove() {
        win32::UniqueKey mozilla;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Mozilla", 0, win32::RegistryKey::viewAccess(KEY_ALL_ACCESS),
                          mozilla.put()) == ERROR_SUCCESS)
            RegDeleteTreeW(mozilla.get(), L"Mozilla Firefox");
    }
    static void setText(win32::RegistryKey& key, const std::string& name, const std::string& value,
                        DWORD type = REG_SZ) {
        std::wstring wide = win32::widen(value);
        // The size is in bytes and includes the terminating null: "3.0 (en-US)" has 11 characters,
        // so 11 * 2 + 2 = 24.
        ASSERT_EQ(RegSetValueExW(key.handle(), win32::widen(name).c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(wide.c_str()), static_cast<DWORD>(wide.size() * 2 + 2)),
                  ERROR_SUCCESS);
    }
    // With a null version the key exists but has no CurrentVersion value.
    std::unique_ptr<win32::RegistryKey> firefox(const char* version) {
        auto key = win32::RegistryKey::LocalMachine().createSubKey("SOFTWARE\\Mozilla\\Mozilla Firefox");
        if (version) setText(*key, "CurrentVersion", version);
        return key;
    }
    std::unique_ptr<win32::RegistryKey> main(const char* version) {
        return win32::RegistryKey::LocalMachine().createSubKey(std::string("SOFTWARE\\Mozilla\\Mozilla Firefox\\") +
                                                               version + "\\Main");
    }
    std::string makeFolder() {
        // The row with the expandable path spells this folder name out again, so both must change
        // together.
        folder_ = std::filesystem::temp_directory_path() / "velvin firefox test";
        std::filesystem::create_directories(folder_);
        return folder_.string();
    }
    std::string makeFile() {
        std::string path = makeFolder() + "\\firefox.exe";
        // The stream is a temporary and closes at the end of the statement, so a caller can delete
        // the file straight away. Its content does not matter.
        std::ofstream(path) << "stand-in";
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(FirefoxKeys, NoKeyMeansNotInstalled) { EXPECT_FALSE(vantor::browser::isFirefoxInstalled()); }

// The rows follow the lookup one step at a time: CurrentVersion, the Main subkey of that version,
// its PathToExe value, and last whether that path exists.
TEST_F(FirefoxKeys, Cases) {
    struct Case {
        const char* label;
        bool installed;
        std::function<void(FirefoxKeys&)> setUp;
    } cases[] = {
        {"key without CurrentVersion", false, [](FirefoxKeys& t) { t.firefox(nullptr); }},
        {"CurrentVersion without its Main subkey", false,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             win32::RegistryKey::LocalMachine().createSubKey("SOFTWARE\\Mozilla\\Mozilla Firefox\\3.5.7 (en-US)");
         }},
        {"Main of another version", false,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             // This Main is complete and names an existing file, but CurrentVersion points to
             // 3.5.7, so it must not count.
             setText(*t.main("3.0 (en-US)"), "PathToExe", t.makeFile());
         }},
        {"Main without PathToExe", false,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             t.main("3.5.7 (en-US)");
         }},
        {"PathToExe naming a deleted file", false,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             std::string file = t.makeFile();
             setText(*t.main("3.5.7 (en-US)"), "PathToExe", file);
             // The file is made and then removed, so the value is well formed and only the target
             // is missing.
             std::filesystem::remove(file);
         }},
        {"PathToExe naming a file", true,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             setText(*t.main("3.5.7 (en-US)"), "PathToExe", t.makeFile());
         }},
        {"PathToExe naming a folder", true,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             // Existence is the whole test: a folder passes as well as a file.
             setText(*t.main("3.5.7 (en-US)"), "PathToExe", t.makeFolder());
         }},
        {"expandable PathToExe", true,
         [](FirefoxKeys& t) {
             t.firefox("3.5.7 (en-US)");
             t.makeFile();
             // The value is stored with %TEMP% in it, so the file is found only if the reader
             // expands the variable first.
             setText(*t.main("3.5.7 (en-US)"), "PathToExe", "%TEMP%\\velvin firefox test\\firefox.exe", REG_EXPAND_SZ);
         }},
    };
    installer::InstallerApplication app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole table, so each row has to clear the keys of the one before
        // it.
        remove();
        c.setUp(*this);
        EXPECT_EQ(vantor::browser::isFirefoxInstalled(), c.installed);
        test::LogCapture log;
        // The same answer must come through the namespace tree, with the extra argument ignored.
        EXPECT_EQ(answer(app, request("vantor.browser.IsFirefoxInstalled", "<string>extra</string>")),
                  c.installed ? "<true/>" : "<false/>");
    }
}

// A window plug-in that records the drag requests it receives.
class TestWindow : public zu::application::IApplicationWindow {
public:
    void setApplication(zu::application::IZUApplication* application) override { application_ = application; }
    zu::application::IZUApplication* getApplication() override { return application_; }
    Variant doCallback(const std::string&, const std::vector<Variant>&) override { return "nothing"; }
    IApplicationWindow* getWindow() override { return this; }
    void startMove() override { calls.push_back("start"); }
    void stopMove() override { calls.push_back("stop"); }

    std::vector<std::string> calls;

private:
    zu::application::IZUApplication* application_ = nullptr;
};

// One test: the plug-in table belongs to the process, so "before" and "after" registration are steps here.
TEST(WindowNamespace, StartAndStopMoveReachTheRegisteredWindow) {
    installer::InstallerApplication app;
    {
        // The block ends this capture before the next requests, so its exact list holds just the
        // error and the null reply.
        test::LogCapture log;
        EXPECT_EQ(answer(app, request("vantor.window.StartMove")), "<null/>");
        EXPECT_EQ(log.lines(), (std::vector<std::string>{kCaught, "INFO: <null/>\n"}));
    }

    // A plug-in under that name that is not a window is an error too.
    struct NotAWindow : zu::application::IPlugin {
        // Implements only the general plug-in interface, so the name is found but the object
        // cannot serve as a window.
        void setApplication(zu::application::IZUApplication*) override {}
    };
    app.registerPlugin("IApplicationWindow", std::make_shared<NotAWindow>());
    EXPECT_EQ(answer(app, request("vantor.window.StopMove")), "<null/>");

    auto window = std::make_shared<TestWindow>();
    // Registering under the same name again puts the window in place of the unsuitable plug-in,
    // and hands it the application, as the next check shows.
    app.registerPlugin("IApplicationWindow", window);
    EXPECT_EQ(window->getApplication(), &app);
    test::LogCapture log;
    // Nothing to report: the empty reply, not the null element of a failed call.
    EXPECT_EQ(answer(app, request("vantor.window.StartMove", "<number>1</number>")), "");
    EXPECT_EQ(answer(app, request("vantor.window.StopMove")), "");
    // One entry for each call since the window was registered, in order: the failed requests above
    // left no trace.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(log.contains(kCaught));
}

}  // namespace
