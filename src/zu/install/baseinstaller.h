#pragma once
// Drives the core application's installer program and the shared uninstaller for one request of
// the movie: builds the arguments, runs the program without a window, relays each line of its
// standard output as progress, and reports completion, or the standard-error text as the failure.
// It reports only through the three callbacks; errors of its steps are raised to the caller.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "value/variant.h"
#include "zu/threadgroup.h"

namespace zu::config {
class ConfigCaches;
}

namespace zu::install {

class BaseInstaller {
public:
    using Callback = std::function<void(const std::string&)>;
    using Options = external::Variant::Map;

    // The checked installer program. `hold` keeps whatever guards the checked file (an open handle
    // that denies writers) alive until the program has started.
    struct Program {
        std::string path;
        std::shared_ptr<void> hold;
    };

    // The steps that reach outside the machine's process table: the framework check/install, the
    // fetch of the core installer and the shared folder of the desktop configuration. The defaults
    // are the real ones, reading the desktop configuration from `config` (which must outlive them); tests
    // replace them to drive the installer with local programs.
    struct Steps {
        std::function<void(const Callback& progress)> ensureDotNet;
        std::function<Program()> fetchInstaller;
        std::function<std::string()> sharedFolder;
    };
    static Steps defaultSteps(zu::config::ConfigCaches& config);

    // The output relays run in `threads`, which must outlive them.
    BaseInstaller(zu::ThreadGroup& threads, Callback onComplete, Callback onProgress, Callback onError, Steps steps);
    virtual ~BaseInstaller() = default;

    virtual void installComponent(const std::string& name, const Options& options);
    virtual void installComponents(const Options& components);
    // `options` may be null: then only the component name follows "uninstall". The name and the
    // "components" names must be plain, as for buildArguments; the shared uninstaller runs only from a
    // protected folder reached through no link (win32/heldfolder.h; zu::IOException otherwise) and when it
    // passes the signature check (zu::net::SignatureException otherwise). Nothing is started otherwise.
    virtual void uninstall(const std::string& name, const Options* options);

    // The arguments of one component, each a separate word of the command line: the name, the
    // "required" texts and "-key value" pairs, then each "components" entry with its options.
    // Every value must be text (TypeMismatchException otherwise); the name and each "components" name
    // must be plain (zu/config/plainname.h; IllegalArgumentException otherwise).
    static std::vector<std::string> buildArguments(const std::string& name, const Options& options);

protected:
    Callback onComplete;
    Callback onProgress;
    Callback onError;

private:
    void runInstallation(const std::vector<std::string>& arguments);

    Steps steps_;
    zu::ThreadGroup& threads_;
};

// The arguments joined with single spaces, as the command text is logged.
std::string joinWords(const std::vector<std::string>& words);

}  // namespace zu::install
