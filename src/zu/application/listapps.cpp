#include "zu/application/listapps.h"

#include <memory>

#include "base/exception.h"
#include "zu/config/configcaches.h"
#include "zu/version.h"

namespace zu::application {

namespace {

using zu::config::Config;

// A version nobody recorded, or a file that cannot be read, is "unknown": the list still shows the
// application. Anything else (no memory) is not the list's to hide.
std::string latestVersionOr(zu::config::ConfigCaches& config, const std::string& app, const std::string& fallback) {
    try {
        return getLatestVersion(config, app);
    } catch (const zu::Exception&) {
        return fallback;
    }
}

std::string installedVersionOr(zu::config::ConfigCaches& config, const std::string& app, const std::string& fallback) {
    try {
        return config.appConfig(app)->text("version");
    } catch (const zu::Exception&) {
        return fallback;
    }
}

external::Variant::TextList componentsOf(const Config& entry) {
    external::Variant::TextList components;
    // Only entries that are sections count: a text entry "title" beside a section "gui" yields
    // just "gui".
    for (const std::string& key : entry.keys())
        if (std::dynamic_pointer_cast<Config>(entry.find(key))) components.push_back(key);
    return components;
}

}  // namespace

std::string getLatestVersion(zu::config::ConfigCaches& config, const std::string& app) {
    return config.appData(app)->section("autoupdate")->text("latestversion");
}

external::Variant::AppRecords listApps(zu::config::ConfigCaches& config) {
    std::shared_ptr<Config> registry = config.desktopConfig()->section("appregistry");
    external::Variant::AppRecords records;
    for (const std::string& name : registry->keys()) {
        std::shared_ptr<Config> entry = registry->section(name);
        zu::Version latest(latestVersionOr(config, name, "1000"));
        std::string installed = installedVersionOr(config, name, "0");
        ListAppsVariant::Properties properties{
            {"name", external::Variant(name)},
            {"version", external::Variant(latest.text())},
            {"upgrade", external::Variant(latest.compare(installed) > 0)},
            {"components", external::Variant(componentsOf(*entry))},
        };
        records.push_back(std::make_shared<ListAppsVariant>(std::move(properties)));
    }
    return records;
}

}  // namespace zu::application
