#include "zu/install/baseinstaller.h"

#include "base/logger.h"
#include "win32/heldfolder.h"
#include "zu/config/plainname.h"
#include "zu/install/childprocess.h"
#include "zu/install/linesplitter.h"
#include "zu/install/stdoutinstallthread.h"
#include "zu/net/verifiedprogram.h"
#include "zu/thread.h"

namespace zu::install {
namespace {

// How long the output may go on after the installer has ended (a program it started may hold the pipe).
constexpr DWORD kRelayGraceMs = 5000;

// Empties a stream nobody uses, so a child that writes much there never blocks on a full pipe.
class DrainThread : public zu::Thread {
public:
    explicit DrainThread(std::shared_ptr<PipeReader> stream) : stream_(std::move(stream)) {}

protected:
    void run() override {
        char buffer[4096];
        while (stream_->read(buffer, sizeof buffer)) {
        }
    }

private:
    std::shared_ptr<PipeReader> stream_;
};

// Appends each entry of a "components" option: its name (which must be plain), then its options as
// "-name value" pairs. The uninstaller logs each name as it goes.
void appendComponents(const external::Variant& components, std::vector<std::string>& words, bool logNames) {
    for (const auto& [component, componentOptions] : components.asMap()) {
        zu::config::requirePlainName(component);
        words.push_back(component);
        if (logNames) logger::info("Got Component: " + component);
        for (const auto& [optionName, optionValue] : componentOptions.asMap()) {
            words.push_back("-" + optionName);
            words.push_back(optionValue.asText());
        }
    }
}

}  // namespace

std::string folderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) out.push_back(' ');
        out += words[i];
    }
    return out;
}

BaseInstaller::BaseInstaller(zu::ThreadGroup& threads, Callback onComplete, Callback onProgress, Callback onError,
                             Steps steps)
    : onComplete(std::move(onComplete)),
      onProgress(std::move(onProgress)),
      onError(std::move(onError)),
      steps_(std::move(steps)),
      threads_(threads) {}

std::vector<std::string> BaseInstaller::buildArguments(const std::string& name, const Options& options) {
    // Component names become folders of the installed application; the installer takes them as they are.
    zu::config::requirePlainName(name);
    std::vector<std::string> words{name};
    std::vector<std::string> tail;
    for (const auto& [key, value] : options) {
        if (key == "required") {
            for (const external::Variant& item : value.asList())
                words.push_back(item.asText());
        } else if (key == "components") {
            appendComponents(value, tail, false);
        } else {
            words.push_back("-" + key);
            words.push_back(value.asText());
        }
    }
    words.insert(words.end(), tail.begin(), tail.end());
    return words;
}

void BaseInstaller::installComponent(const std::string& name, const Options& options) {
    runInstallation(buildArguments(name, options));
}

void BaseInstaller::installComponents(const Options& components) {
    std::vector<std::string> arguments;
    for (const auto& [component, componentOptions] : components) {
        if (!arguments.empty()) arguments.push_back(":");
        std::vector<std::string> one = buildArguments(component, componentOptions.asMap());
        arguments.insert(arguments.end(), one.begin(), one.end());
    }
    runInstallation(arguments);
}

void BaseInstaller::runInstallation(const std::vector<std::string>& arguments) {
    steps_.ensureDotNet(onProgress);
    Program program = steps_.fetchInstaller();

    std::vector<std::string> command{program.path, "install"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    logger::info(program.path + " install " + joinWords(arguments));

    // Started in its own folder (what it loads by name is found beside it, not in ours), and held
    // against writers until it has ended.
    ChildProcess child = ChildProcess::start(command, folderOf(program.path));

    auto relay = std::make_shared<StdoutInstallThread>(child.output, onProgress);
    relay->start(threads_);

    std::string errorText;
    child.errors->readLines([&errorText](const std::string& line) {
        errorText += line;
        errorText += "\r\n";
    });
    errorText = trimBlanks(errorText);
    child.wait();
    program.hold.reset();
    // Every progress line goes to the movie before the outcome. The installer has ended, so its output
    // ends too, unless a program it left running still holds the pipe: that one is not waited for long.
    if (!relay->waitRelayed(kRelayGraceMs)) {
        child.output->stop();
        relay->waitRelayed(INFINITE);
    }
    if (!errorText.empty()) {
        onError(errorText);
        return;
    }
    onComplete("Installed");
}

void BaseInstaller::uninstall(const std::string& name, const Options* options) {
    logger::info("About to parse options");
    zu::config::requirePlainName(name);
    std::vector<std::string> words{"uninstall", name};
    if (options) {
        for (const auto& [key, value] : *options) {
            if (key == "components") {
                appendComponents(value, words, true);
            } else {
                const std::string& text = value.asText();
                logger::info("Got Option: " + key + " = " + text);
                words.push_back("-" + key);
                words.push_back(text);
            }
        }
    }
    const std::string sharedFolder = steps_.sharedFolder();
    std::string program = sharedFolder + "\\installer.exe";
    logger::info(program + " " + joinWords(words));

    std::vector<std::string> command{program};
    command.insert(command.end(), words.begin(), words.end());
    // The uninstaller loads what lies beside it: its folder must be one users cannot change, reached
    // through no link, and held so that no folder on the way is swapped until it has ended.
    win32::HeldFolder folder = win32::HeldFolder::open(sharedFolder);
    // Only the maker's signed uninstaller runs; it stays locked against writers from its check until it
    // has ended, and starts in its own folder.
    net::VerifiedProgram checked = net::VerifiedProgram::open(program, net::Publisher::maker());
    ChildProcess child = ChildProcess::start(command, sharedFolder);
    std::make_shared<DrainThread>(child.errors)->start(threads_);
    child.output->readLines(onProgress);
    child.wait();
    onComplete("Uninstalled");
}

}  // namespace zu::install
