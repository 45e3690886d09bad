#include "zu/config/app.h"

#include <windows.h>
#include <shlobj.h>

#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/config/plainname.h"

namespace zu::config {

namespace {

// CSIDL_COMMON_APPDATA and CSIDL_SYSTEM; the folder is created when missing.
std::string specialFolder(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    // TRUE asks Windows to create the folder; failure is reported as an empty string, not an
    // exception.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE)) return std::string();
    return normalizePath(win32::narrow(buffer));
}

}  // namespace

std::string baseDir() { return joinPath(specialFolder(CSIDL_COMMON_APPDATA), "zev"); }

std::string appDir(const std::string& app) {
    // The name comes from the movie; joined unchecked, "../x" would reach files outside the base folder.
    requirePlainName(app);
    return joinPath(baseDir(), app);
}

std::string systemDir() { return specialFolder(CSIDL_SYSTEM); }

// Inherits the result of systemDir, so an empty system folder leaves only the three names joined.
std::string flashTrustDir() { return joinPath(systemDir(), {"Macromed", "Flash", "FlashPlayerTrust"}); }

std::string GetPythonExe() {
    auto key = win32::RegistryKey::LocalMachine().openSubKey("SOFTWARE\\Python\\PythonCore\\2.5\\InstallPath");
    if (!key) throw zu::RegistryException("The specified registry key does not exist.");
    std::string folder = key->getValue("", "");
    key.reset();
    return joinPath(normalizePath(folder), "pythonw.exe");
}

}  // namespace zu::config
