#include "zu/install/dotnetinstaller.h"

#include <map>
#include <memory>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "win32/registrykey.h"
#include "zu/install/servers.h"
#include "zu/net/monitoredhttpdownloader.h"
#include "zu/net/temphttpdownloader.h"

namespace zu::install {
namespace {

struct Detection {
    const char* key;
    const char* value;
    bool text;  // "1.0" proves itself with a text value, the others with the integer 1
};

}  // namespace

bool DotNetInstaller::isInstalled(const std::string& version) {
    const std::map<std::string, Detection> table{
        {"1.0", {"SOFTWARE\\Microsoft\\.NETFramework\\policy\\v1.0", "3705", true}},
        {"1.1", {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322", "Install", false}},
        {"2.0", {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727", "Install", false}},
        {"3.0", {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.0\\Setup", "InstallSuccess", false}},
        {"3.5", {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5", "Install", false}},
    };
    auto found = table.find(version);
    if (found == table.end()) throw IllegalArgumentException("Invalid build number: " + version);
    const Detection& d = found->second;

    // A missing key means not installed. A key alone proves nothing: an Install value of 0 still
    // answers false.
    std::unique_ptr<win32::RegistryKey> key = win32::RegistryKey::LocalMachine().openSubKey(d.key);
    if (!key) return false;
    if (d.text) return key->getValue(d.value, std::string()) == "3321-3705";
    return key->getValue(d.value, int32_t{0}) == 1;
}

std::string DotNetInstaller::progressText(long long read, long long total) {
    if (total <= 0) return "Downloading .NET Framework: " + std::to_string(read) + " bytes received";
    // The cast cuts off the fraction, so 999 of 1000 bytes shows 99%, not 100%. The test above
    // also keeps a zero total out of the division.
    auto percent = static_cast<long long>(100.0 * static_cast<double>(read) / static_cast<double>(total));
    return "Downloading .NET Framework: " + std::to_string(percent) + "% complete";
}

void DotNetInstaller::install(const std::string& version, const Progress& progress) {
    const std::map<std::string, std::string> downloads{
        {"2.0", "/download/5/6/7/567758A3-759E-473E-BF8F-52154438565A/dotnetfx.exe"},
    };
    auto found = downloads.find(version);
    if (found == downloads.end()) throw IllegalArgumentException("Invalid build number: " + version);

    auto downloader = std::make_shared<net::MonitoredHttpDownloader>([&progress](int32_t read, int32_t total) {
        // Called inside the download's read: a failed report must not break the transfer.
        try {
            progress(progressText(read, total));
        } catch (...) {
            logger::logFailure(logger::WARN, "A progress report failed", std::current_exception());
        }
    });
    net::TempHttpDownloader temp(downloader, [&progress] { progress("Executing .NET Installer. Please wait..."); });
    net::RunResult result =
        temp.run(dotNetServer() + found->second, {"/q:a", "/c:install /l /q"}, net::Publisher::dotNetInstaller());
    if (result.reason != net::RunResult::ended)
        throw ProcessException("Unable to successfully install .NET 2.0.", result.waitError());
}

}  // namespace zu::install
