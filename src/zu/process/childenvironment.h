#pragma once
// The environment a child starts with. It runs with our rights, so nothing of the user's choice may decide
// where it unpacks or which programs a bare name finds: TEMP and TMP are a protected folder of the run,
// PATH is the system's own folders (read from the system, never from the inherited environment). Every
// other variable of ours is passed on.
//
//   std::wstring block = zu::process::childEnvironment(runFolder + "\\TEMP");
//   CreateProcessW(..., CREATE_UNICODE_ENVIRONMENT, block.data(), ...);
#include <string>

namespace zu::process {

// "System32;Windows;System32\Wbem" as the system names them.
std::string systemPath();

// A Unicode environment block (NAME=value entries, each ending in a null, the block in one more), sorted
// by name without regard to case as Windows keeps it, with TEMP and TMP set to `tempFolder` and PATH to
// systemPath().
std::wstring childEnvironment(const std::string& tempFolder);

}  // namespace zu::process
