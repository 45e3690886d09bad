#include "zu/application/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appfiles.h"
#include "support/logcapture.h"
#include "zu/application/installerapplication.h"
#include "zu/config/configparser.h"
#include "zu/content/contentinterfaces.h"

namespace {

using zu::application::IApplicationWindow;
using zu::application::IPlugin;
using zu::application::IZUApplication;
using zu::application::ZUApplication;

// A plug-in that records the application it was given.
class RecordingPlugin : public IPlugin {
public:
    // Keeps a raw pointer that owns nothing. The counter lets a test tell one notification from
    // several, which the pointer alone would not show.
    void setApplication(IZUApplication* application) override {
        application_ = application;
        ++calls_;
    }
    IZUApplication* application_ = nullptr;
    int calls_ = 0;
};

// Builds a line as the log capture returns it: "loadPlugins" becomes "INFO: loadPlugins" plus a
// newline. Rejection messages are expected at this level too.
std::string line(const std::string& message) { return "INFO: " + message + "\n"; }

// The program's application objects share its table.
TEST(ZUApplication, PluginTableIsSharedAndCaseSensitive) {
    zu::application::PluginTable table;
    zu::config::ConfigCaches caches;
    zu::ThreadGroup threads;
    ZUApplication first("first", table, threads, caches);
    ZUApplication second("second", table, threads, caches);
    ZUApplication other("other");
    EXPECT_EQ(first.getPlugin("ITableTest"), nullptr);

    auto plugin = std::make_shared<RecordingPlugin>();
    first.registerPlugin("ITableTest", plugin);
    EXPECT_EQ(first.getPlugin("ITableTest"), plugin);
    EXPECT_EQ(second.getPlugin("ITableTest"), plugin);  // one table for the program's application objects
    EXPECT_EQ(other.getPlugin("ITableTest"), nullptr);  // an application of its own has its own
    EXPECT_EQ(first.getPlugin("itabletest"), nullptr);
    EXPECT_EQ(plugin->application_, &first);
    EXPECT_EQ(plugin->calls_, 1);
}

// The program's application objects read the configuration files through its one set of caches: what
// one read is what the other gets, while an application of its own reads the file for itself.
TEST(ZUApplication, ConfigurationCachesAreThoseItWasGiven) {
    test::AppFiles files;
    files.writeDesktopConfig("desktopid = first\n");
    zu::application::PluginTable table;
    zu::config::ConfigCaches caches;
    zu::ThreadGroup threads;
    ZUApplication first("first", table, threads, caches);
    ZUApplication second("second", table, threads, caches);
    EXPECT_EQ(&first.configCaches(), &caches);
    EXPECT_EQ(first.configCaches().desktopConfig()->text("desktopid"), "first");

    files.writeDesktopConfig("desktopid = changed\n");
    EXPECT_EQ(second.configCaches().desktopConfig()->text("desktopid"), "first");
    ZUApplication other("other");
    EXPECT_EQ(other.configCaches().desktopConfig()->text("desktopid"), "changed");
}

TEST(ZUApplication, ReRegistrationReplacesAndNotifiesTheNewPlugin) {
    ZUApplication app("app");
    auto old = std::make_shared<RecordingPlugin>();
    auto replacement = std::make_shared<RecordingPlugin>();
    app.registerPlugin("IReplaceTest", old);
    app.registerPlugin("IReplaceTest", replacement);
    EXPECT_EQ(app.getPlugin("IReplaceTest"), replacement);
    // The count stays at 1: the replaced plug-in gets no further call when another takes its name.
    EXPECT_EQ(old->calls_, 1);
    EXPECT_EQ(replacement->calls_, 1);
    EXPECT_EQ(replacement->application_, &app);
}

// The plug-in can already see itself through the application when it is notified.
TEST(ZUApplication, StoresBeforeNotifying) {
    struct SelfCheck : IPlugin {
        // Looks itself up from inside the notification. If the application notified first and
        // stored afterwards, this lookup would find nothing.
        void setApplication(IZUApplication* application) override { found = application->getPlugin("ISelfCheck"); }
        std::shared_ptr<IPlugin> found;
    };
    ZUApplication app("app");
    auto plugin = std::make_shared<SelfCheck>();
    app.registerPlugin("ISelfCheck", plugin);
    EXPECT_EQ(plugin->found, plugin);
    // The plug-in holds a shared pointer to itself by now; without this reset the cycle would keep
    // it alive for good.
    plugin->found.reset();
}

TEST(ZUApplication, InstallerApplicationName) {
    installer::InstallerApplication app;
    EXPECT_EQ(app.getName(), "VORizazuvuz");
    // Asks again through the interface, to show that the name comes from a virtual override and
    // not from a method that merely hides the base one.
    const IZUApplication& asInterface = app;
    EXPECT_EQ(asInterface.getName(), "VORizazuvuz");
}

TEST(ZUApplication, LoadPluginsWithoutPlugins) {
    test::LogCapture log;
    ZUApplication app("VORizazuvuz");
    // Neither the top-level entry nor the other section is called "plugins", so loading ends early
    // and without an exception. The "Finished loadPlugins" line is not written on this path.
    app.loadPlugins(*zu::config::ConfigParser().parse("name = x\n[other]\nk = v\n"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{line("loadPlugins"), line("No plugins to load!")}));
}

TEST(ZUApplication, LoadPluginsContentContext) {
    test::AppFiles files;
    files.writeDesktopConfig("coredir = C:\\Core\\bin\\..\n[appregistry]\n[[VORizazuvuz]]\nlib = lib\\x.dll\n");
    test::LogCapture log;
    ZUApplication app("VORizazuvuz");
    // The variables expand to C:\Core\bin\..\.\lib\x.dll, which normalises to C:/Core/lib/x.dll.
    // The colon after the drive letter must not be taken for the separator before the function
    // name, and the third field, "extra", does not appear in the log.
    app.loadPlugins(*zu::config::ConfigParser().parse(
        "[plugins]\nIZUContentContext = %(coredir)s\\.\\%(lib)s:createContext:extra\n"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               line("loadPlugins"),
                               line("Loading interface: IZUContentContext from library: C:/Core/lib/x.dll factory "
                                    "function: createContext"),
                               line("Finished loadPlugins"),
                           }));
}

TEST(ZUApplication, LoadPluginsRejectsBadDeclarations) {
    test::AppFiles files;
    files.writeDesktopConfig("coredir = C:/Core\n[appregistry]\n[[VORizazuvuz]]\nx = 1\n");
    // Each configuration carries one fault. "nocolon" has no separator and "lib:" has nothing
    // after it, yet both give the same message. A subsection in place of text has a message of its
    // own, and %(missing)s fails because neither the registry section nor coredir supplies that
    // name.
    struct Case {
        const char* config;
        std::vector<std::string> lines;  // after "loadPlugins"
    } cases[] = {
        {"plugins = text\n", {"The plugins entry is not a section"}},
        {"[plugins]\nIZUContentContext = nocolon\n", {"Plugin declaration is not library:factory: IZUContentContext"}},
        {"[plugins]\nIZUContentContext = lib:\n", {"Plugin declaration is not library:factory: IZUContentContext"}},
        {"[plugins]\n[[IZUContentContext]]\nk = v\n", {"Plugin declaration is not text: IZUContentContext"}},
        {"[plugins]\nIZUContentContext = %(missing)s:f\n", {"No such key: missing"}},
        // An unknown interface stops the walk: the later entry is not visited.
        {"[plugins]\nIZUWeb = %(coredir)s/web.dll:make\nIZUContentContext = a:b\n",
         {"Loading interface: IZUWeb from library: C:/Core/web.dll factory function: make",
          "Unknown plugin interface: IZUWeb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // A new capture and a new application for each case keep the lines of one failure out of
        // the next comparison.
        test::LogCapture log;
        ZUApplication app("VORizazuvuz");
        // The reason is logged before the exception leaves loadPlugins, so the log can still be
        // compared after the throw.
        EXPECT_THROW(app.loadPlugins(*zu::config::ConfigParser().parse(c.config)), zu::Exception);
        std::vector<std::string> expected{line("loadPlugins")};
        for (const auto& l : c.lines)
            expected.push_back(line(l));
        EXPECT_EQ(log.lines(), expected);
    }
}

}  // namespace
