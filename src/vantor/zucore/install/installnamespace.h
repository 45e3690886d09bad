#pragma once
// "vantor.zucore.install": installations and uninstallations (on worker threads that report back
// through the movie's OnProgress / OnComplete / OnError), the core application's bootstrapper for
// uninstalling and update checks, the application list and versions, and .NET detection.
#include <string>
#include <vector>

#include "external/proxy/namespaceresolver.h"

namespace vantor::zucore::install {

class InstallNamespace : public external::NamespaceResolver {
public:
    explicit InstallNamespace(zu::application::IZUApplication& application);
};

using Arguments = std::vector<external::Variant>;
using Application = zu::application::IZUApplication;

// (target) -> nothing: the bootstrapper with "-u".
external::Variant Uninstall(const Arguments& arguments, Application& application);
// (target) -> false: the bootstrapper with "--update --notify".
external::Variant CheckUpdates(const Arguments& arguments, Application& application);
// () -> the address of the toolbar install configuration.
external::Variant GetInstallConfigUrl(const Arguments& arguments, Application& application);
// (component, options) / (components) / (component, options or empty) -> nothing; each starts a worker.
external::Variant DoInstall(const Arguments& arguments, Application& application);
external::Variant DoMetaInstall(const Arguments& arguments, Application& application);
external::Variant DoUninstall(const Arguments& arguments, Application& application);
// () -> the application records.
external::Variant ListApps(const Arguments& arguments, Application& application);
// (application) -> its latest version text.
external::Variant GetVersion(const Arguments& arguments, Application& application);
// (version text) -> bool.
external::Variant IsDotNetInstalled(const Arguments& arguments, Application& application);

// The parameters handed to the bootstrapper: -uninstall"<python>" "<script>" <flag> <target>.
std::string bootstrapperParameters(const std::string& python, const std::string& script, const std::string& flag,
                                   const std::string& target);
// Starts the core application's bootstrapper with the flag and the target; nothing waits for it.
void callBootstrapper(zu::config::ConfigCaches& config, const std::string& flag, const std::string& target);

// The address of the install configuration on the content server.
std::string installConfigUrl();

}  // namespace vantor::zucore::install
