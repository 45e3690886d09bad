// One script call as the Flash window handles it: decode the request, build a fresh namespace tree,
// resolve and run the function, encode the reply.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/logger.h"
#include "external/externalinterfaceserializer.h"
#include "external/proxy/namespaceresolver.h"
#include "zu/threadgroup.h"

namespace {

using external::NamespaceResolver;
using external::Variant;

// The smallest application object the resolver and the script functions can be given. It has no
// plugins: lookups return null and registrations are dropped. It owns the thread group that
// threads() hands out by reference, so it must outlive whoever keeps that reference.
class BenchApplication : public zu::application::IZUApplication {
public:
    std::string getName() const override { return "VORizazuvuz"; }
    std::shared_ptr<zu::application::IPlugin> getPlugin(const std::string&) const override { return nullptr; }
    void registerPlugin(const std::string&, std::shared_ptr<zu::application::IPlugin>) override {}
    zu::ThreadGroup& threads() override { return threads_; }

private:
    zu::ThreadGroup threads_;
};

// Answers by its first argument: "zev", which the GetVersion request passes, gives "4.2.1", and
// other text gives "1000". A call without arguments throws from at(0).
Variant version(const std::vector<Variant>& args, zu::application::IZUApplication&) {
    return args.at(0).asText() == "zev" ? "4.2.1" : "1000";
}
Variant nothing(const std::vector<Variant>&, zu::application::IZUApplication&) { return {}; }

// The same shape and size as the program's tree.
class Leaf : public NamespaceResolver {
public:
    Leaf(zu::application::IZUApplication& app, const char* name, std::vector<const char*> functions)
        : NamespaceResolver(app, name) {
        // The name is wrapped in std::string so that == compares the text and not two pointers.
        // GetVersion gets the function that reads its argument; the other names share the empty
        // one, so their cost is the lookup and the call.
        for (const char* f : functions)
            addFunction(f, std::string(f) == "GetVersion" ? &version : &nothing);
    }
};

// Building this object allocates the whole tree and registers every function, although a request
// uses a single path through it. That work is part of the measured call because handle makes a new
// Root each time.
class Root : public NamespaceResolver {
public:
    explicit Root(zu::application::IZUApplication& app) : NamespaceResolver(app, "vantor") {
        addNamespace("browser", std::make_shared<Leaf>(app, "browser", std::vector{"IsFirefoxInstalled"}));
        auto zucore = std::make_shared<NamespaceResolver>(app, "zucore");
        zucore->addNamespace(
            "search", std::make_shared<Leaf>(app, "search",
                                             std::vector{"GenSearchUrl", "GetSearchTextForApp", "GetSearchBrandForApp",
                                                         "IsSearchProtectionEnabled", "EnableSearchProtection",
                                                         "DisableSearchProtection"}));
        zucore->addNamespace("config", std::make_shared<Leaf>(app, "config",
                                                              std::vector{"GetDesktopData", "GetDesktopConfig",
                                                                          "GetAppData", "GetAppConfig"}));
        zucore->addNamespace(
            "install", std::make_shared<Leaf>(
                           app, "install",
                           std::vector{"Uninstall", "CheckUpdates", "GetInstallConfigUrl", "DoInstall", "DoMetaInstall",
                                       "DoUninstall", "ListApps", "GetVersion", "IsDotNetInstalled"}));
        addNamespace("zucore", zucore);
        addNamespace("window", std::make_shared<Leaf>(app, "window", std::vector{"StartMove", "StopMove"}));
        addFunction("init", &nothing);
        addFunction("GetAppName", &nothing);
    }
};

// Swallows log lines, so the benchmarks don't time console or file output.
void quiet(const std::string&) {}

// The whole path of one request, from XML text to reply text. Root lives on the stack, so tearing
// the tree down is timed as well.
std::string handle(zu::application::IZUApplication& app, const std::string& request) {
    external::ExternalInterfaceCall call = external::parseCall(request);
    Root root(app);
    Variant reply = root.resolve(NamespaceResolver::splitName(call.getName()), call.getArguments());
    return external::serializeValue(reply);
}

void BM_ScriptCall(benchmark::State& state, const std::string& request) {
    zu::logger::setSink(&quiet);
    // Created before the loop, so the application and its thread group are not part of the time.
    BenchApplication app;
    for (auto _ : state)
        benchmark::DoNotOptimize(handle(app, request));
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the count by the elapsed time when the result is reported: 50000 iterations
    // in 2 s show as 25000 per second.
    state.counters["calls_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    zu::logger::setSink(nullptr);
}

// A small request: one string argument and a function that looks at it.
const std::string kGetVersion =
    R"(<invoke name="vantor.zucore.install.GetVersion" returntype="xml"><arguments><string>zev</string></arguments></invoke>)";
// A larger request with a nested object that holds a boolean, a string and a number. DoInstall is
// bound to the empty function here, so the extra time over GetVersion is mainly decoding, not
// installing. The raw literals keep the backslashes of the path as they stand.
const std::string kDoInstall =
    R"(<invoke name="vantor.zucore.install.DoInstall" returntype="xml"><arguments><string>zev</string>)"
    R"(<object><property id="silent"><true/></property><property id="dir"><string>C:\Program Files\ZEV</string></property>)"
    R"(<property id="count"><number>3</number></property></object></arguments></invoke>)";

BENCHMARK_CAPTURE(BM_ScriptCall, GetVersion, kGetVersion);
BENCHMARK_CAPTURE(BM_ScriptCall, DoInstall, kDoInstall);

// The encoder alone on a number, which has the most involved text form.
void BM_EncodeNumber(benchmark::State& state) {
    zu::logger::setSink(&quiet);
    for (auto _ : state)
        benchmark::DoNotOptimize(external::serializeValue(Variant(3.14159L)));
    zu::logger::setSink(nullptr);
}
BENCHMARK(BM_EncodeNumber);

}  // namespace

BENCHMARK_MAIN();
