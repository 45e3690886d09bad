#include "zu/search/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.h"
#include "searchfiles.h"
#include "support/logcapture.h"

namespace {

using zu::search::ParamMap;
using zu::search::Search;

// Each %(name)s stands for the parameter of that name; sc carries the cohort.
const char kMsnTemplate[] = "results?q=%(q)s&from=%(from)s&sc=%(sc)s";

// A machine with one application "viewer" whose data file offers the provider "MSN" and "Other".
class SearchRequest : public testing::Test {
protected:
    // The two templates differ on purpose: only Other sends csp, the provider's name, and both
    // refer to sc, so a missing cohort shows as an empty value. Tests that need another machine
    // overwrite these files before their first request.
    void SetUp() override {
        files_.writeDesktopConfig(
            "desktopid = {DESKTOP-1}\n"
            "[appregistry]\n[[viewer]]\ninstalled = 20240101\n"
            "[search]\ninitialprovider = MSN\n");
        files_.writeAppFile("viewer", "appdata.cfg",
                            std::string("[search]\ndefault = Other\n[[MSN]]\nurl = ") + kMsnTemplate +
                                "\n[[Other]]\nurl = other?q=%(q)s&csp=%(csp)s&sc=%(sc)s\n");
    }

    // Makes a new Search for every request, so anything a later request remembers comes from
    // files_ and not from the Search object. The order of the parameters differs from
    // genSearchUrl, which takes f and sbs before the application and provider; here they come last
    // to have defaults.
    std::string url(const std::string& text, const std::string& from, const std::string& app,
                    const std::string& provider, const std::string& f = "f0", const std::string& sbs = "0") {
        // Stands in for the resolver: it notes each host it is asked about and knows just two, so
        // no test depends on a network.
        Search search(files_, [this](const std::string& host) {
            hostsChecked_.push_back(host);
            return host == "www.example.com" || host == "3.14";
        });
        return search.genSearchUrl(text, from, f, sbs, app, provider);
    }

    test::SearchFiles files_;
    std::vector<std::string> hostsChecked_;
};

// With MSN as the initial provider the cohort for "ie" is 1. It is sent as sc in the same request
// and saved below [search], [[MSN]], [[[searchcohort]]], with the rest of the file kept.
TEST_F(SearchRequest, MsnCohortOfIeIsDecidedOnceAndRecorded) {
    test::LogCapture log;
    EXPECT_EQ(url("cats and dogs", "ie", "viewer", "MSN"), "results?q=cats%20and%20dogs&from=ie&sc=1");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO: cats and dogs\n"});
    EXPECT_EQ(test::SearchFiles::read(files_.desktopConfigPath()),
              "desktopid = {DESKTOP-1}\n"
              "[appregistry]\n[[viewer]]\ninstalled = 20240101\n"
              "[search]\ninitialprovider = MSN\n[[MSN]]\n[[[searchcohort]]]\nie = 1\n");
}

// No [search] section exists at first, so the cohort is 2 and the save has to create the whole
// chain of sections.
TEST_F(SearchRequest, WithoutInitialProviderTheCohortIsTwoAndLaterRequestsReadItBack) {
    files_.writeDesktopConfig("[appregistry]\n[[viewer]]\ninstalled = 1\n");
    EXPECT_EQ(url("cats", "ie", "viewer", "MSN"), "results?q=cats&from=ie&sc=2");
    std::string recorded = test::SearchFiles::read(files_.desktopConfigPath());
    EXPECT_EQ(recorded, "[appregistry]\n[[viewer]]\ninstalled = 1\n[search]\n[[MSN]]\n[[[searchcohort]]]\nie = 2\n");
    // The second request neither decides again nor writes the file.
    test::SearchFiles::write(files_.desktopConfigPath(), recorded + "# untouched\n");
    EXPECT_EQ(url("dogs", "ie", "viewer", "MSN"), "results?q=dogs&from=ie&sc=2");
    EXPECT_EQ(test::SearchFiles::read(files_.desktopConfigPath()), recorded + "# untouched\n");
}

// A recorded cohort is looked up by the exact origin: "toolbar" sends its 7, while "IE" is not
// "ie" and gets neither a lookup hit nor a new decision. An origin without a record sends an empty
// sc, and the file stays as it was.
TEST_F(SearchRequest, RecordedCohortOfAnyOriginIsSentAndOtherOriginsSendNone) {
    files_.writeDesktopConfig(
        "[appregistry]\n[[viewer]]\ninstalled = 1\n[search]\ninitialprovider = MSN\n"
        "[[MSN]]\n[[[searchcohort]]]\ntoolbar = 7\n");
    std::string before = test::SearchFiles::read(files_.desktopConfigPath());
    EXPECT_EQ(url("cats", "toolbar", "viewer", "MSN"), "results?q=cats&from=toolbar&sc=7");
    EXPECT_EQ(url("cats", "desktop", "viewer", "MSN"), "results?q=cats&from=desktop&sc=");
    EXPECT_EQ(url("cats", "IE", "viewer", "MSN"), "results?q=cats&from=IE&sc=");
    EXPECT_EQ(test::SearchFiles::read(files_.desktopConfigPath()), before);
}

// The origin is "ie" here too, so it is the provider that keeps a cohort from being decided. An
// empty provider name gives the same address, with the default's name in csp.
TEST_F(SearchRequest, OtherProvidersSendTheirNameAndNoCohort) {
    EXPECT_EQ(url("cats", "ie", "viewer", "Other"), "other?q=cats&csp=Other&sc=");
    // The application's default provider when none is named.
    EXPECT_EQ(url("cats", "ie", "viewer", ""), "other?q=cats&csp=Other&sc=");
}

struct DirectCase {
    std::string text;
    std::string expected;
    // The hosts the resolver has to be asked about, in order; empty when the text is ruled out
    // before that.
    std::vector<std::string> checked;
};

// A text is opened directly when it has a dot, has no space and resolves as a host. "3.14" shows
// that the resolver has the last word: a number counts as an address if it resolves.
TEST_F(SearchRequest, DirectAddressesAreOpenedAsTheyAre) {
    const DirectCase cases[] = {
        {"www.example.com", "http://www.example.com", {"www.example.com"}},
        {"3.14", "http://3.14", {"3.14"}},
        // Not a host: searched.
        {"no.such.host", "other?q=no.such.host&csp=Other&sc=", {"no.such.host"}},
        // A space or no "." means a search without asking the resolver.
        {"www.example.com is", "other?q=www.example.com%20is&csp=Other&sc=", {}},
        {"localhost", "other?q=localhost&csp=Other&sc=", {}},
    };
    for (const auto& c : cases) {
        // The list belongs to the fixture and grows with each request, so it is emptied to hold
        // this case's hosts alone.
        hostsChecked_.clear();
        test::LogCapture log;
        EXPECT_EQ(url(c.text, "ie", "viewer", "Other"), c.expected) << c.text;
        EXPECT_EQ(hostsChecked_, c.checked) << c.text;
        // A direct address is not logged.
        EXPECT_EQ(log.lines().empty(), c.expected.rfind("http://", 0) == 0) << c.text;
    }
}

// Without an application the one with the highest installed stamp is taken. The player and the
// editor share 20240301, and the one listed first wins. The provider passed in is dropped in
// favour of the player's default, Own.
TEST_F(SearchRequest, ProviderWithoutApplicationIsIgnoredForTheLatestInstalledApplication) {
    files_.writeDesktopConfig(
        "[appregistry]\n[[viewer]]\ninstalled = 20230105\n[[player]]\ninstalled = 20240301\n"
        "[[editor]]\ninstalled = 20240301\n");
    files_.writeAppFile("player", "appdata.cfg", "[search]\ndefault = Own\n[[Own]]\nurl = player:%(app)s/%(csp)s\n");
    EXPECT_EQ(url("cats", "ie", "", "MSN"), "player:player/Own");
    EXPECT_EQ(url("cats", "ie", "", ""), "player:player/Own");
}

// The address mixes two providers: the template is that of Other, but csp still says "Nope", the
// name that was asked for.
TEST_F(SearchRequest, UnknownProviderFallsBackToTheDefaultWithTheFirstProvidersParameters) {
    files_.writeAppFile("viewer", "appdata.cfg", "[search]\ndefault = Other\n[[Other]]\nurl = %(app)s|%(csp)s|%(q)s\n");
    // "Nope" has no template: the default application's default provider is used, the map is not rebuilt.
    EXPECT_EQ(url("cats", "ie", "viewer", "Nope"), "viewer|Nope|cats");
}

// The stamps 1 and 0 make the viewer the latest installed application, so its default template is
// used. The address still names "lonely", and csp is empty because no provider was ever found for
// it.
TEST(SearchProvider, ApplicationWithoutDefaultFallsBackToTheLatestInstalledApplication) {
    test::SearchFiles files;
    files.writeDesktopConfig("[appregistry]\n[[viewer]]\ninstalled = 1\n[[lonely]]\ninstalled = 0\n");
    files.writeAppFile("viewer", "appdata.cfg", "[search]\ndefault = Other\n[[Other]]\nurl = %(app)s|%(csp)s|%(q)s\n");
    files.writeAppFile("lonely", "appdata.cfg", "[other]\n");
    Search search(files, [](const std::string&) { return false; });
    // An unnamed provider for "lonely", whose template lookup fails; its parameters stay.
    EXPECT_EQ(search.genSearchUrl("cats", "ie", "", "0", "lonely", ""), "lonely||cats");
}

// Spaces are written in two ways: the query is percent-encoded to "a%20b" first, which leaves no
// space for the later step that turns those in from and f into plus signs. The desktop id fills
// both tbid and did, and names that no source supplies become empty instead of failing.
TEST_F(SearchRequest, ParametersComeFromTheRequestTheMachineAndTheApplication) {
    files_.writeAppFile("viewer", "appdata.cfg",
                        "[search]\ndefault = Other\n[[Other]]\n"
                        "url = from=%(from)s&f=%(f)s&sbs=%(sbs)s&q=%(q)s&app=%(app)s&tbid=%(tbid)s&did=%(did)s"
                        "&lcid=%(lcid)s&csp=%(csp)s&extra=%(extra)s&mine=%(mine)s\n");
    EXPECT_EQ(url("a b", "my toolbar", "viewer", "Other", "x y", "-2"),
              "from=my+toolbar&f=x+y&sbs=-2&q=a%20b&app=viewer&tbid={DESKTOP-1}&did={DESKTOP-1}"
              "&lcid=en-us&csp=Other&extra=&mine=");
}

// The application's own files are optional: missing, they say nothing (the fixture has neither); present
// but holding a section where a value belongs, the default is taken and the log says why.
TEST_F(SearchRequest, BrokenOptionalFilesAreLoggedAndMissingOnesSayNothing) {
    files_.writeAppFile("viewer", "appdata.cfg", "[search]\ndefault = Other\n[[Other]]\nurl = lcid=%(lcid)s\n");
    files_.writeAppFile("viewer", "appuserconfig.cfg", "[lcid]\n");
    test::LogCapture log;
    EXPECT_EQ(url("cats", "toolbar", "viewer", "Other"), "lcid=en-us");
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "INFO: cats\n");
    EXPECT_EQ(lines[1].rfind("WARN: The default lcid is used for viewer: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("WARN: The search parameters of viewer's user configuration stop here: ", 0), 0u)
        << lines[2];
}

// The application's files are applied after the request's own parameters, so they can replace even
// q and csp, and the user's file comes last: extra ends as "user wins". A replaced q is not
// percent-encoded; its space becomes a plus like any other value's. Entries inside a section are
// not taken, which leaves late empty. Without a desktopid, tbid gets a fixed id.
TEST_F(SearchRequest, ApplicationFilesAddAndReplaceParameters) {
    files_.writeDesktopConfig("[appregistry]\n[[viewer]]\ninstalled = 1\n");
    files_.writeAppFile("viewer", "appdata.cfg",
                        "[search]\ndefault = Other\n[[Other]]\n"
                        "url = q=%(q)s&tbid=%(tbid)s&lcid=%(lcid)s&csp=%(csp)s&extra=%(extra)s&mine=%(mine)s"
                        "&late=%(late)s\n");
    files_.writeAppFile("viewer", "appconfig.cfg",
                        "extra = from app config\nq = replaced text\ncsp = mine\n[section]\nlate = never\n");
    files_.writeAppFile("viewer", "appuserconfig.cfg", "lcid = de-de\nmine = user value\nextra = user wins\n");
    EXPECT_EQ(url("cats", "ie", "viewer", "Other"),
              "q=replaced+text&tbid={EBE0A6CC-DCFE-45EC-B31F-1CA22E9559D0}&lcid=de-de&csp=mine&extra=user+wins"
              "&mine=user+value&late=");
}

// A template is formatted even when it refers to no parameter, so its doubled percent sign becomes
// one. An empty template is no error: the request answers an empty address and logs that.
TEST_F(SearchRequest, TemplatesWithoutReferencesAndEmptyTemplates) {
    files_.writeAppFile("viewer", "appdata.cfg",
                        "[search]\ndefault = Other\n[[Other]]\nurl = http://x/100%%/y\n[[Empty]]\nurl =\n");
    EXPECT_EQ(url("cats", "ie", "viewer", "Other"), "http://x/100%/y");
    // Starts after the first request, so only the lines of the second are captured.
    test::LogCapture log;
    EXPECT_EQ(url("cats", "ie", "viewer", "Empty"), "");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: cats\n", "INFO: sUrl is definitely null\n"}));
}

struct FailureCase {
    std::string name;
    std::string desktopConfig;
    std::string app;
    std::string provider;
    // Compared as a whole, so an empty text means that the exception carries no message.
    std::string message;
};

// An application whose stamp is empty does not count as installed, which gives the same message as
// a registry with no entries. A missing registry or a missing stamp is reported as a missing key
// instead. The broken template ends in x where s is needed, and being the default as well it
// leaves nothing to fall back on.
TEST_F(SearchRequest, RequestsFailWhenNoProviderCanBeFound) {
    const FailureCase cases[] = {
        {"no stamp", "[appregistry]\n[[viewer]]\ninstalled =\n", "", "", "No installed applications detected"},
        {"empty registry", "[appregistry]\n", "", "MSN", "No installed applications detected"},
        {"no registry", "desktopid = x\n", "", "", "No such key: appregistry"},
        {"entry without stamp", "[appregistry]\n[[viewer]]\nexe = v.exe\n", "", "", "No such key: installed"},
        {"bad template", "[appregistry]\n[[viewer]]\ninstalled = 1\n", "viewer", "Broken", ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own files in place of the fixture's, so nothing loaded for one case
        // reaches the next.
        test::SearchFiles files;
        files.writeDesktopConfig(c.desktopConfig);
        files.writeAppFile("viewer", "appdata.cfg", "[search]\ndefault = Broken\n[[Broken]]\nurl = %(q)x\n");
        Search search(files, [](const std::string&) { return false; });
        try {
            search.genSearchUrl("cats", "ie", "", "0", c.app, c.provider);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const zu::Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

TEST_F(SearchRequest, CohortThatCannotBeRecordedIsStillSentAndTheFailureLogged) {
    // "search" is a value here, so no cohort section can be made below it (nor an initial provider read).
    files_.writeDesktopConfig("search = MSN\n[appregistry]\n[[viewer]]\ninstalled = 1\n");
    std::string before = test::SearchFiles::read(files_.desktopConfigPath());
    test::LogCapture log;
    EXPECT_EQ(url("cats", "ie", "viewer", "MSN"), "results?q=cats&from=ie&sc=2");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "INFO: cats\n", "WARN: No search cohort is read for ie: Not a section: search\n",
                               "WARN: No initial search provider is read: Not a section: search\n",
                               "WARN: Could not record the search cohort: Not a section: search\n"}));
    EXPECT_EQ(test::SearchFiles::read(files_.desktopConfigPath()), before);
    // Other origins need no recording.
    EXPECT_EQ(url("cats", "toolbar", "viewer", "MSN"), "results?q=cats&from=toolbar&sc=");
}

// Here the cohort can be set in the loaded configuration and only the write to disk fails. It is
// 1, because the initial provider MSN was read before the folder went away.
TEST_F(SearchRequest, FailedSaveStillAnswersTheAddressAndKeepsTheCohortForLaterRequests) {
    files_.desktopConfig();  // loaded before the folder goes away
    std::filesystem::remove_all(files_.desktopConfigPath().parent_path());
    // A file where the folder was: nothing can be written below it.
    test::SearchFiles::write(files_.desktopConfigPath().parent_path(), "not a folder");
    test::LogCapture log;
    EXPECT_EQ(url("cats", "ie", "viewer", "MSN"), "results?q=cats&from=ie&sc=1");
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string prefix = "WARN: Could not record the search cohort: Failed to write ";
    // The path in the message depends on the machine, so the text before it and the file name
    // after it are checked separately.
    EXPECT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
    // The system's reason follows the path.
    EXPECT_NE(lines[1].find("desktopconfig.cfg: ", prefix.size()), std::string::npos) << lines[1];
    // The cohort stays in the tree: the next request neither decides nor tries to save again.
    EXPECT_EQ(url("cats", "ie", "viewer", "MSN"), "results?q=cats&from=ie&sc=1");
    // Two lines from the first request and one from the second, which logs its text but no further
    // warning.
    EXPECT_EQ(log.lines().size(), 3u);
}

// Each space becomes its own plus sign, so two in a row give two. Names keep their spaces, and a
// plus or an encoded space already in a value is left alone.
TEST(SearchParams, PlusSpacesReplacesEverySpaceOfEveryValueOnly) {
    ParamMap params{{"a b", "x y  z"}, {"q", "%20 +"}, {"e", ""}};
    Search::plusSpaces(params);
    EXPECT_EQ(params, (ParamMap{{"a b", "x+y++z"}, {"q", "%20++"}, {"e", ""}}));
}

// Entries are copied in order until the section is met, and what was copied before the exception
// stays: a is replaced, b is added, d is never reached. Callers that catch the exception are left
// with a partly merged map.
TEST(SearchParams, MergeStopsAtTheFirstEntryThatIsNotText) {
    auto section = zu::config::ConfigParser::shared().parse("a = 1\nb = two words\n[s]\nc = 3\n");
    // Added through the tree because a line after [s] in the text would belong to that section;
    // this puts a plain value behind the section at the top level.
    section->assign("d", std::string("4"));
    ParamMap params{{"a", "old"}, {"z", "kept"}};
    EXPECT_THROW(Search::mergeParams(*section, params), zu::Exception);
    EXPECT_EQ(params, (ParamMap{{"a", "1"}, {"b", "two words"}, {"z", "kept"}}));
}

}  // namespace
