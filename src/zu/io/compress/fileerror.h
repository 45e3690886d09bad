#pragma once
// The file error of extraction: the path, a colon and a space, and the system's text for the error, except
// that a full disk reads "Disk full" whatever the system's wording, so the cause stays plain to a person
// and to the movie that shows it.
#include <string>

namespace zu::io::compress {

// ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL give "Disk full"; any other code the system's text.
std::string fileErrorText(unsigned long error);

// Raises zu::IOException "<path>: <fileErrorText(error)>" carrying the code.
[[noreturn]] void raiseFileError(const std::wstring& path, unsigned long error);

}  // namespace zu::io::compress
