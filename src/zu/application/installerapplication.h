#pragma once
// The installer's application object; its name is what the movie gets from "GetAppName".
#include <string>
#include <utility>

#include "zu/application/application.h"

namespace installer {

inline constexpr const char* kApplicationName = "VORizazuvuz";

class InstallerApplication : public zu::application::ZUApplication {
public:
    explicit InstallerApplication(std::string name = kApplicationName) : ZUApplication(std::move(name)) {}
    InstallerApplication(std::string name, zu::application::PluginTable& plugins, zu::ThreadGroup& threads,
                         zu::config::ConfigCaches& caches)
        : ZUApplication(std::move(name), plugins, threads, caches) {}
};

}  // namespace installer
