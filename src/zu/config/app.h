#pragma once
// The installed application's well-known folders (Windows). Its configuration files are read through a
// ConfigCaches (configcaches.h).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zu/config/config.h"
#include "zu/config/substitute.h"
#include "zu/config/zupath.h"

namespace zu::config {

// The common application-data folder joined with "zev", normalised ("" + "zev" when Windows fails).
std::string baseDir();
// IllegalArgumentException for an application name that is not plain.
std::string appDir(const std::string& app);
// The Windows system folder, normalised; empty when Windows fails.
std::string systemDir();
// systemDir()/Macromed/Flash/FlashPlayerTrust.
std::string flashTrustDir();
// <Python 2.5 InstallPath>/pythonw.exe; RegistryException "The specified registry key does not exist."
// when the key is missing.
std::string GetPythonExe();

}  // namespace zu::config
