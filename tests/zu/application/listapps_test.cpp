#include "zu/application/listapps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appfiles.h"
#include "base/exception.h"

namespace {

using zu::application::getLatestVersion;
using zu::application::listApps;

struct Expected {
    std::string name;
    std::string version;
    bool upgrade;
    std::vector<std::string> components;
};

// Compares by position, so order matters. The size is asserted first, which leaves this function
// before an index could run past the shorter list.
void expectRecords(const external::Variant::AppRecords& records, const std::vector<Expected>& expected) {
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& p = records[i]->properties();
        // Exactly four properties: an extra one fails here, and a missing one would also make at()
        // throw below.
        EXPECT_EQ(p.size(), 4u);
        EXPECT_EQ(p.at("name").asText(), expected[i].name);
        EXPECT_EQ(p.at("version").asText(), expected[i].version) << expected[i].name;
        EXPECT_EQ(p.at("upgrade").asBool(), expected[i].upgrade) << expected[i].name;
        EXPECT_EQ(p.at("components").asTextList(), expected[i].components) << expected[i].name;
    }
}

TEST(ListApps, OneRecordPerApplicationInRegistryOrder) {
    test::AppFiles files;
    files.writeDesktopConfig(
        "coredir = C:/core\n[appregistry]\n"
        "[[fresh]]\ninstalled = 1\n"
        "[[same]]\nexe = s.exe\n[[[plugin]]]\n[[[skin]]]\nx = 1\n"
        "[[older]]\n[[[tools]]]\n"
        "[[textual]]\n"
        "[[unknown]]\nversion = ignored\n");
    // No data file, no version: "1000" against "0".
    files.writeAppFile("same", "appdata.cfg", "[autoupdate]\nlatestversion = 4.2.1\n");
    files.writeAppFile("same", "appconfig.cfg", "version = 4.2.1.0\n");
    files.writeAppFile("older", "appdata.cfg", "[autoupdate]\nlatestversion = 4.2.1\n");
    files.writeAppFile("older", "appconfig.cfg", "version = 4.2.0\n");
    // "1000" is older than 4.2 as text.
    files.writeAppFile("textual", "appconfig.cfg", "version = 4.2\n");
    // An entry of the wrong kind reads as missing.
    files.writeAppFile("unknown", "appdata.cfg", "[autoupdate]\n[[latestversion]]\n");
    files.writeAppFile("unknown", "appconfig.cfg", "[version]\n");
    expectRecords(listApps(files.caches()), {
                                                {"fresh", "1000", true, {}},
                                                {"same", "4.2.1", false, {"plugin", "skin"}},
                                                {"older", "4.2.1", true, {"tools"}},
                                                {"textual", "1000", false, {}},
                                                {"unknown", "1000", true, {}},
                                            });
}

TEST(ListApps, EmptyRegistryGivesAnEmptyList) {
    test::AppFiles files;
    files.writeDesktopConfig("[appregistry]\n");
    EXPECT_TRUE(listApps(files.caches()).empty());
}

TEST(ListApps, MissingRegistryOrAScalarEntryFailsTheWholeCall) {
    const char* configs[] = {"coredir = x\n", "[appregistry]\nbad = value\n[[good]]\n", "appregistry = 1\n"};
    for (const char* config : configs) {
        test::AppFiles files;
        files.writeDesktopConfig(config);
        EXPECT_THROW(listApps(files.caches()), zu::Exception) << config;
    }
    // A scalar directly in the registry, after a good entry.
    test::AppFiles files;
    files.writeDesktopConfig("[appregistry]\n[[good]]\n");
    files.caches().desktopConfig()->section("appregistry")->assign("bad", std::string("x"));
    EXPECT_THROW(listApps(files.caches()), zu::Exception);
}

TEST(ListApps, WithoutDesktopConfigurationTheCallFails) {
    test::AppFiles files;
    EXPECT_THROW(listApps(files.caches()), zu::Exception);
}

TEST(GetLatestVersion, ReadsAutoupdateLatestversionAndHasNoDefault) {
    test::AppFiles files;
    files.writeAppFile("viewer", "appdata.cfg", "[autoupdate]\nlatestversion = 5.0.1\n");
    files.writeAppFile("nosection", "appdata.cfg", "latestversion = 1\n");
    files.writeAppFile("noentry", "appdata.cfg", "[autoupdate]\nother = 1\n");
    EXPECT_EQ(getLatestVersion(files.caches(), "viewer"), "5.0.1");
    EXPECT_THROW(getLatestVersion(files.caches(), "nosection"), zu::Exception);
    EXPECT_THROW(getLatestVersion(files.caches(), "noentry"), zu::Exception);
    EXPECT_THROW(getLatestVersion(files.caches(), "nofile"), zu::Exception);
}

}  // namespace
