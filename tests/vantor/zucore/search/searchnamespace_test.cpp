#include "vantor/zucore/search/searchnamespace.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "external/externalinterfaceserializer.h"
#include "searchserverregistration.h"
#include "support/logcapture.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/registrykey.h"
#include "zu/application/appfiles.h"
#include "zu/application/application.h"
#include "zu/search/internethost.h"

namespace {

using external::Variant;
using vantor::zucore::search::SearchNamespace;

// Logged by the resolver when a function throws; resolve() then answers a value that serializes as
// the null element.
const std::string kCaught = "ERROR: Caught an Exception resolving a vantor call and now returning null\n";

// Calls one function of the namespace as the movie does and answers the reply text; the lines logged
// while the call ran are kept for the test to read.
class SearchCalls : public testing::Test {
protected:
    // A new namespace is built for each call, so anything that persists between two calls lives
    // outside it. The log grows for the whole test, so the count taken before resolving marks
    // where this call's lines start: with two lines already logged, copying begins at index 2.
    std::string call(const std::string& function, const std::vector<Variant>& arguments) {
        SearchNamespace search(application_);
        std::vector<std::string> path{"search", function};
        size_t before = log_.lines().size();
        Variant result = search.resolve(path, arguments);
        std::vector<std::string> all = log_.lines();
        lines_.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // A function without a result serializes to the empty text, which differs from the null
        // element of a failed call.
        return external::serializeValue(result);
    }
    // The parameter type turns an integer literal such as 1 into a long double first, so the
    // Variant holds a number.
    static Variant number(long double n) { return Variant(n); }

    zu::application::ZUApplication application_{"Velvin Desktop Installer"};
    // Members are destroyed in reverse order, so COM is uninitialised on the test thread after the
    // log capture and the files are gone.
    test::ComApartment com_;
    test::AppFiles files_;
    test::LogCapture log_;
    std::vector<std::string> lines_;
};

TEST_F(SearchCalls, RegistersTheSixFunctionsInOrder) {
    SearchNamespace search(application_);
    EXPECT_EQ(search.name(), "search");
    // Ids count from 1 in registration order. The whole map is compared, so an added, removed or
    // moved function fails here.
    EXPECT_EQ(search.memberNames(), (std::map<int32_t, std::string>{{1, "GenSearchUrl"},
                                                                    {2, "GetSearchTextForApp"},
                                                                    {3, "GetSearchBrandForApp"},
                                                                    {4, "IsSearchProtectionEnabled"},
                                                                    {5, "EnableSearchProtection"},
                                                                    {6, "DisableSearchProtection"}}));
}

// Provides one installed application with two providers. The MSN address carries the cohort as sc;
// the Other address has no sc, and requests to it leave the configuration file unchanged.
class GenSearchUrlCalls : public SearchCalls {
protected:
    void SetUp() override {
        files_.writeDesktopConfig(
            "desktopid = {D}\n[appregistry]\n[[viewer]]\ninstalled = 20240101\n[search]\ninitialprovider = MSN\n");
        files_.writeAppFile("viewer", "appdata.cfg",
                            "[search]\ndefault = Other\n[[MSN]]\nurl = results?q=%(q)s&from=%(from)s&sc=%(sc)s\n"
                            "[[Other]]\nurl = other?q=%(q)s&sbs=%(sbs)s&f=%(f)s\n");
    }
    // Passes all six arguments in the order the function reads them: text, from, f, sbs,
    // application, provider. Naming the provider keeps the application's default out of the
    // result.
    std::string gen(const std::string& text, long double sbs, const std::string& provider = "Other",
                    const std::string& from = "ie") {
        return call("GenSearchUrl",
                    {Variant(text), Variant(from), Variant("f1"), number(sbs), Variant("viewer"), Variant(provider)});
    }
};

struct SbsCase {
    long double number;
    std::string sent;
};

// The range is judged after truncation: 2147483647.9 becomes 2147483647 and still fits, while
// 2147483648.0 is one too large and gives -2147483648. Infinities and NaN give that same value.
TEST_F(GenSearchUrlCalls, SbsIsTruncatedTowardZeroAndOutOfRangeIsInt32Min) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const SbsCase cases[] = {
        {2.9L, "2"},
        {-2.9L, "-2"},
        {0.0L, "0"},
        {2147483647.9L, "2147483647"},
        {-2147483648.9L, "-2147483648"},
        {2147483648.0L, "-2147483648"},
        {-2147483649.0L, "-2147483648"},
        {3e10L, "-2147483648"},
        {inf, "-2147483648"},
        {-inf, "-2147483648"},
        {std::numeric_limits<long double>::quiet_NaN(), "-2147483648"},
    };
    // The address is sent inside XML, so an ampersand between parameters is expected as an entity.
    for (const auto& c : cases)
        EXPECT_EQ(gen("cats", c.number), "<string>other?q=cats&amp;sbs=" + c.sent + "&amp;f=f1</string>")
            << static_cast<double>(c.number);
}

TEST_F(GenSearchUrlCalls, LogsTheCallAndTheSearchedText) {
    EXPECT_EQ(gen("cats and dogs", 1), "<string>other?q=cats%20and%20dogs&amp;sbs=1&amp;f=f1</string>");
    // Stops the test here if lines are missing, because the indexing below would read past the
    // end.
    ASSERT_GE(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], "INFO: GenSearchUrl\n");
    EXPECT_EQ(lines_[1], "INFO: cats and dogs\n");
}

TEST_F(GenSearchUrlCalls, DirectAddressesThroughTheSystemParserAndResolver) {
    EXPECT_EQ(gen("3.14", 0), "<string>http://3.14</string>");
    EXPECT_EQ(gen("127.0.0.1", 0), "<string>http://127.0.0.1</string>");
    EXPECT_EQ(gen("0x7f.1", 0), "<string>http://0x7f.1</string>");
    // Without a "." even a resolvable name is searched.
    EXPECT_EQ(gen("localhost", 0), "<string>other?q=localhost&amp;sbs=0&amp;f=f1</string>");
    // Shows that the name does resolve, so it was the missing dot that sent it to the provider
    // above.
    EXPECT_TRUE(zu::search::isInternetHost("localhost"));
    // The .invalid top-level domain is reserved, so this name has a dot but does not resolve and
    // is searched.
    EXPECT_FALSE(zu::search::isInternetHost("no-such-host.invalid"));
    EXPECT_EQ(gen("no-such-host.invalid", 0), "<string>other?q=no-such-host.invalid&amp;sbs=0&amp;f=f1</string>");
    EXPECT_EQ(gen("3.14 inch", 0), "<string>other?q=3.14%20inch&amp;sbs=0&amp;f=f1</string>");
}

// The from value becomes the key under searchcohort, here ie = 1, and the same number is sent as
// sc. Comparing the full text also proves that the existing sections survive the save.
TEST_F(GenSearchUrlCalls, MsnCohortIsRecordedInTheDesktopConfigurationFile) {
    EXPECT_EQ(gen("cats and dogs", 0, "MSN"), "<string>results?q=cats%20and%20dogs&amp;from=ie&amp;sc=1</string>");
    EXPECT_EQ(test::AppFiles::read(test::AppFiles::desktopConfigPath()),
              "desktopid = {D}\n[appregistry]\n[[viewer]]\ninstalled = 20240101\n"
              "[search]\ninitialprovider = MSN\n[[MSN]]\n[[[searchcohort]]]\nie = 1\n");
}

// Recording the cohort is no reason to lose the user's search: with desktopconfig.cfg held open without
// sharing by another program the address is answered and the failure logged with its cause.
TEST_F(GenSearchUrlCalls, CohortThatCannotBeSavedIsStillSentAndTheCauseLogged) {
    const std::string before = test::AppFiles::read(test::AppFiles::desktopConfigPath());
    EXPECT_EQ(gen("cats", 0), "<string>other?q=cats&amp;sbs=0&amp;f=f1</string>");  // the tree is cached now
    const std::wstring path = test::AppFiles::desktopConfigPath().wstring();
    {
        // Another handle, as another program would hold it: open without sharing.
        win32::UniqueHandle holder(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_EQ(gen("cats and dogs", 0, "MSN"), "<string>results?q=cats%20and%20dogs&amp;from=ie&amp;sc=1</string>");
        ASSERT_EQ(lines_.size(), 3u);
        EXPECT_EQ(lines_[2],
                  "WARN: Could not record the search cohort: Unable to read " + zu::config::baseDir() +
                      "/config/desktopconfig.cfg: " +
                      zu::withErrorNumber(win32::errorText(ERROR_SHARING_VIOLATION), ERROR_SHARING_VIOLATION) + "\n");
    }
    EXPECT_EQ(test::AppFiles::read(test::AppFiles::desktopConfigPath()), before);
    // The cohort stays in the cached tree: later requests send it without deciding or saving again.
    EXPECT_EQ(gen("dogs", 0, "MSN"), "<string>results?q=dogs&amp;from=ie&amp;sc=1</string>");
    EXPECT_EQ(lines_, (std::vector<std::string>{"INFO: GenSearchUrl\n", "INFO: dogs\n"}));
    EXPECT_EQ(test::AppFiles::read(test::AppFiles::desktopConfigPath()), before);
}

// In order: no arguments, no provider, sbs as text, from as a boolean, the searched text as a
// number.
TEST_F(GenSearchUrlCalls, BadArgumentsAnswerTheNullElement) {
    const std::vector<std::vector<Variant>> cases = {
        {},
        {Variant("cats"), Variant("ie"), Variant("f"), number(1), Variant("viewer")},
        {Variant("cats"), Variant("ie"), Variant("f"), Variant("1"), Variant("viewer"), Variant("Other")},
        {Variant("cats"), Variant(true), Variant("f"), number(1), Variant("viewer"), Variant("Other")},
        {number(3), Variant("ie"), Variant("f"), number(1), Variant("viewer"), Variant("Other")},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(call("GenSearchUrl", cases[i]), "<null/>") << i;
        // The searched text is not logged even where it was valid, so the arguments are checked
        // before that line is written.
        EXPECT_EQ(lines_, (std::vector<std::string>{"INFO: GenSearchUrl\n", kCaught})) << i;
    }
}

// A call with too few arguments fails as in every other namespace: "Missing argument N" (counted from 1)
// when called directly, the null element and the resolver's log line when called by the movie.
TEST_F(SearchCalls, MissingArgumentsFailAsInTheOtherNamespaces) {
    struct Case {
        std::string function;
        // Called directly, without the resolver, so the exception itself reaches the test.
        external::ScriptFunction native;
        std::vector<Variant> arguments;
        std::string message;
    };
    const Case cases[] = {
        {"GenSearchUrl", &vantor::zucore::search::GenSearchUrl, {}, "Missing argument 1"},
        {"GenSearchUrl",
         &vantor::zucore::search::GenSearchUrl,
         {Variant("cats"), Variant("ie"), Variant("f"), number(1)},
         "Missing argument 5"},
        {"GenSearchUrl",
         &vantor::zucore::search::GenSearchUrl,
         {Variant("cats"), Variant("ie"), Variant("f"), number(1), Variant("viewer")},
         "Missing argument 6"},
        {"GetSearchTextForApp", &vantor::zucore::search::GetSearchTextForApp, {}, "Missing argument 1"},
        {"GetSearchBrandForApp", &vantor::zucore::search::GetSearchBrandForApp, {}, "Missing argument 1"},
    };
    for (const auto& c : cases) {
        try {
            c.native(c.arguments, application_);
            // Reached when nothing was thrown; it records a failure and lets the remaining cases
            // run.
            ADD_FAILURE() << c.function << " answered without its arguments";
        } catch (const zu::IllegalArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.function;
        }
        // The same arguments through the resolver, which turns the exception into the null element
        // and one log line.
        EXPECT_EQ(call(c.function, c.arguments), "<null/>") << c.function;
        EXPECT_EQ(lines_, (std::vector<std::string>{"INFO: " + c.function + "\n", kCaught})) << c.function;
    }
}

TEST_F(GenSearchUrlCalls, NoInstalledApplicationAnswersTheNullElement) {
    // Nothing was read yet: the application's caches are as new.
    files_.writeDesktopConfig("[appregistry]\n[[viewer]]\ninstalled =\n");
    EXPECT_EQ(
        call("GenSearchUrl", {Variant("cats"), Variant("ie"), Variant("f"), number(1), Variant(""), Variant("MSN")}),
        "<null/>");
}

// Registering starts the server process, so it is done once for the suite. COM initialisation is
// counted per thread, so each test's own apartment nests inside the one the registration holds.
class SearchObjectCalls : public SearchCalls {
protected:
    static void SetUpTestSuite() { registration_ = std::make_unique<test::SearchServerRegistration>(); }
    static void TearDownTestSuite() { registration_.reset(); }
    static std::unique_ptr<test::SearchServerRegistration> registration_;
};
std::unique_ptr<test::SearchServerRegistration> SearchObjectCalls::registration_;

TEST_F(SearchObjectCalls, TextAndBrandComeFromTheSearchObject) {
    EXPECT_EQ(call("GetSearchTextForApp", {Variant("viewer")}), "<string>Search the web with viewer</string>");
    EXPECT_EQ(lines_,
              (std::vector<std::string>{"INFO: GetSearchTextForApp\n", "INFO: HRESULT for GetSearchTextForApp: 0\n"}));
    EXPECT_EQ(call("GetSearchBrandForApp", {Variant("viewer")}), "<string>viewer Search</string>");
    EXPECT_EQ(lines_.back(), "INFO: GetSearchBrandForApp\n");
    // A failing method: its HRESULT is logged and the answer is the empty text.
    EXPECT_EQ(call("GetSearchTextForApp", {Variant("broken")}), "<string/>");
    // The HRESULT 0x80004005 (E_FAIL) printed as a signed 32-bit number.
    EXPECT_EQ(lines_.back(), "INFO: HRESULT for GetSearchTextForApp: -2147467259\n");
    // A missing or non-text argument fails the call.
    EXPECT_EQ(call("GetSearchBrandForApp", {}), "<null/>");
    EXPECT_EQ(call("GetSearchTextForApp", {number(1)}), "<null/>");
}

// Creating the object throws before any method is called, so no HRESULT line appears between the
// two expected ones.
TEST_F(SearchCalls, WithoutTheSearchObjectTheCallsAnswerTheNullElement) {
    EXPECT_EQ(call("GetSearchTextForApp", {Variant("viewer")}), "<null/>");
    EXPECT_EQ(lines_, (std::vector<std::string>{"INFO: GetSearchTextForApp\n", kCaught}));
    EXPECT_EQ(call("GetSearchBrandForApp", {Variant("viewer")}), "<null/>");
}

class SearchProtectionCalls : public SearchCalls {
protected:
    // Removed before the test so that the setting starts as off, and again afterwards so that
    // nothing stays in the user's registry.
    void SetUp() override { removeKey(); }
    void TearDown() override { removeKey(); }
    static void removeKey() {
        // The result is ignored because the key may not exist yet.
        RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\ZEV", win32::RegistryKey::viewAccess(0), 0);
    }
};

// Each call uses a new namespace, so the value read back was stored outside it. Surplus arguments
// are ignored.
TEST_F(SearchProtectionCalls, ReadAndFlipTheDefaultSearchSetting) {
    EXPECT_EQ(call("IsSearchProtectionEnabled", {}), "<false/>");
    EXPECT_EQ(call("EnableSearchProtection", {}), "");
    EXPECT_EQ(call("IsSearchProtectionEnabled", {Variant("extra"), number(2)}), "<true/>");
    EXPECT_EQ(call("DisableSearchProtection", {Variant("ignored")}), "");
    EXPECT_EQ(call("IsSearchProtectionEnabled", {}), "<false/>");
}

}  // namespace
