#include "vantor/browser/browser.h"

#include <windows.h>

#include "win32/registrykey.h"
#include "win32/wide.h"

namespace vantor::browser {

bool isFirefoxInstalled() {
    auto firefox = win32::RegistryKey::LocalMachine().openSubKey("SOFTWARE\\Mozilla\\Mozilla Firefox");
    if (!firefox) return false;
    std::string version = firefox->getValue("CurrentVersion", "");
    auto main = firefox->openSubKey(version + "\\Main");
    if (!main) return false;
    std::string pathToExe = main->getValue("PathToExe", "");
    // A file or a folder at that path counts: the installer only asks whether something is there.
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(win32::widen(pathToExe).c_str(), GetFileExInfoStandard, &data) != 0;
}

}  // namespace vantor::browser
