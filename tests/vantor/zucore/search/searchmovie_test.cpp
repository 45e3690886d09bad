// The search features as the movie reaches them: ExternalInterface requests decoded by the codec,
// resolved through the whole namespace tree from "vantor", and replies encoded for the movie; real
// configuration files, the real registry and the stand-in search object over COM.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "external/externalinterfaceserializer.h"
#include "searchserverregistration.h"
#include "vantor/vantornamespace.h"
#include "vantor/zucore/zucorenamespace.h"
#include "win32/registrykey.h"
#include "zu/application/appfiles.h"
#include "zu/application/application.h"

namespace {

std::string invoke(const std::string& name, const std::string& arguments) {
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

std::string str(const std::string& text) { return "<string>" + text + "</string>"; }
std::string num(const std::string& n) { return "<number>" + n + "</number>"; }

class SearchMovie : public testing::Test {
protected:
    static void SetUpTestSuite() { registration_ = std::make_unique<test::SearchServerRegistration>(); }
    static void TearDownTestSuite() { registration_.reset(); }
    void SetUp() override {
        removeFlag();
        files_.writeDesktopConfig(
            "desktopid = {DESKTOP}\n"
            "[appregistry]\n[[viewer]]\ninstalled = 20230105\n[[player]]\ninstalled = 20240301\n"
            "[search]\ninitialprovider = MSN\n");
        files_.writeAppFile("viewer", "appdata.cfg",
                            "[search]\ndefault = MSN\n[[MSN]]\nurl = http://msn.test/results?q=%(q)s&form=%(from)s"
                            "&sc=%(sc)s&tbid=%(tbid)s\n");
        files_.writeAppFile("player", "appdata.cfg",
                            "[search]\ndefault = Local\n[[Local]]\nurl = http://local.test/?q=%(q)s&app=%(app)s"
                            "&lcid=%(lcid)s&csp=%(csp)s\n");
        files_.writeAppFile("player", "appuserconfig.cfg", "lcid = fr-fr\n");
    }
    void TearDown() override { removeFlag(); }
    static void removeFlag() {
        RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\ZEV", win32::RegistryKey::viewAccess(0), 0);
    }

    // One script call as the Flash window handles it: decode, a fresh tree, resolve, encode.
    std::string call(const std::string& request) {
        external::ExternalInterfaceCall decoded = external::parseCall(request);
        vantor::VantorNamespace root(application_);
        return external::serializeValue(
            root.resolve(external::NamespaceResolver::splitName(decoded.getName()), decoded.getArguments()));
    }

    static std::unique_ptr<test::SearchServerRegistration> registration_;
    zu::application::ZUApplication application_{"Velvin Desktop Installer"};
    test::ComApartment com_;
    test::AppFiles files_;
};
std::unique_ptr<test::SearchServerRegistration> SearchMovie::registration_;

const char kGen[] = "vantor.zucore.search.GenSearchUrl";

TEST(ZUCoreNamespace, SearchIsRegisteredBeforeConfigAndInstall) {
    zu::application::ZUApplication application("Velvin Desktop Installer");
    vantor::zucore::ZUCoreNamespace zucore(application);
    EXPECT_EQ(zucore.memberNames(), (std::map<int32_t, std::string>{{1, "search"}, {2, "config"}, {3, "install"}}));
}

TEST_F(SearchMovie, GeneratesSearchAddresses) {
    struct Step {
        std::string arguments;
        std::string reply;
    };
    const Step steps[] = {
        // A numeric address is opened directly.
        {str("3.14") + str("ie") + str("") + num("2.9") + str("viewer") + str(""), str("http://3.14")},
        // MSN, first time for "ie": cohort 1 because the initial provider was MSN.
        {str("cats and dogs") + str("ie") + str("") + num("2.9") + str("viewer") + str("MSN"),
         str("http://msn.test/results?q=cats%20and%20dogs&amp;form=ie&amp;sc=1&amp;tbid={DESKTOP}")},
        // The application's default provider (MSN) with the recorded cohort.
        {str("x&amp;y") + str("ie") + str("") + num("-1") + str("viewer") + str(""),
         str("http://msn.test/results?q=x&amp;y&amp;form=ie&amp;sc=1&amp;tbid={DESKTOP}")},
        // No application: the latest installed one ("player") with its default provider.
        {str("dogs") + str("ie") + str("") + num("0") + str("") + str(""),
         str("http://local.test/?q=dogs&amp;app=player&amp;lcid=fr-fr&amp;csp=Local")},
        // A provider given without an application is not used.
        {str("dogs") + str("ie") + str("") + num("0") + str("") + str("MSN"),
         str("http://local.test/?q=dogs&amp;app=player&amp;lcid=fr-fr&amp;csp=Local")},
        // sbs must be a number.
        {str("dogs") + str("ie") + str("") + str("0") + str("") + str(""), "<null/>"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(call(invoke(kGen, s.arguments)), s.reply) << s.arguments;
    EXPECT_EQ(test::AppFiles::read(test::AppFiles::desktopConfigPath()),
              "desktopid = {DESKTOP}\n"
              "[appregistry]\n[[viewer]]\ninstalled = 20230105\n[[player]]\ninstalled = 20240301\n"
              "[search]\ninitialprovider = MSN\n[[MSN]]\n[[[searchcohort]]]\nie = 1\n");
}

TEST_F(SearchMovie, ReadsAndFlipsTheSearchSetting) {
    const std::pair<std::string, std::string> steps[] = {
        {"IsSearchProtectionEnabled", "<false/>"}, {"EnableSearchProtection", ""},
        {"IsSearchProtectionEnabled", "<true/>"},  {"DisableSearchProtection", ""},
        {"IsSearchProtectionEnabled", "<false/>"},
    };
    for (const auto& [function, reply] : steps)
        EXPECT_EQ(call(invoke("vantor.zucore.search." + function, "")), reply) << function;
}

TEST_F(SearchMovie, AsksTheSearchObjectForTextAndBrand) {
    EXPECT_EQ(call(invoke("vantor.zucore.search.GetSearchTextForApp", str("viewer"))),
              str("Search the web with viewer"));
    EXPECT_EQ(call(invoke("vantor.zucore.search.GetSearchBrandForApp", str("viewer"))), str("viewer Search"));
    EXPECT_EQ(call(invoke("vantor.zucore.search.GetSearchBrandForApp", "")), "<null/>");
}

}  // namespace
