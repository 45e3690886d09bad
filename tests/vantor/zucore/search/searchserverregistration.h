#pragma once
// Registers the stand-in search object (tests/fixtures/searchserver) in the Wine prefix for the life
// of the object, and initialises COM on the test thread as the program's main thread does.
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "win32/handle.h"
#include "win32/wide.h"

namespace test {

inline std::string searchServerPath() {
    const char* bin = std::getenv("VELVIN_BINARY_DIR");
    std::string path = std::string("Z:") + (bin ? bin : "") + "/tests/fixtures/searchserver/searchserver.exe";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

inline DWORD runSearchServer(const std::string& argument) {
    std::wstring command = L"\"" + win32::widen(searchServerPath()) + L"\" " + win32::widen(argument);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi))
        throw std::runtime_error("cannot start " + searchServerPath());
    win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), 30000);
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

class SearchServerRegistration {
public:
    SearchServerRegistration() {
        if (DWORD rc = runSearchServer("/regserver"); rc != 0)
            throw std::runtime_error("searchserver /regserver failed with " + std::to_string(rc));
    }
    ~SearchServerRegistration() { runSearchServer("/unregserver"); }
    SearchServerRegistration(const SearchServerRegistration&) = delete;
    SearchServerRegistration& operator=(const SearchServerRegistration&) = delete;
};

class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace test
