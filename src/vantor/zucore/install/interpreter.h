#pragma once
// The installed Python interpreter that the elevated bootstrapper is handed, only where users cannot
// change it: an interpreter installed at the drive's root inherits the users' right to modify from it, and
// its pythonw.exe or start-up modules (Lib\site.py) would then run with the administrator's rights.
#include <string>

namespace vantor::zucore::install {

// pythonw.exe of the registered interpreter (zu::config::GetPythonExe) when its folder and every folder
// above it pass win32::HeldFolder's judgement, its Lib folder is protected and the file itself is too.
// Raises zu::RegistryException when none is registered, and zu::ZUFileException naming the folder
// (logged) when it is not protected; that holds for every run, elevated or not.
std::string trustedPythonExe();

}  // namespace vantor::zucore::install
