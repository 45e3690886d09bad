#pragma once
// Registers the stand-in search object (tests/fixtures/searchserver) in the Wine prefix for the life
// of the object, and initialises COM on the test thread as the program's main thread does.
// While registered, one object is held so the server process stays up between the tests' own
// activations (each of which creates and releases its object): Wine does not take a server that is
// shutting down out of the activation path, so back-to-back activations could reach it.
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
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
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
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // {F1911C41-D26B-4046-A91A-97AC89E8B3C6}
        const CLSID clsid = {0xf1911c41, 0xd26b, 0x4046, {0xa9, 0x1a, 0x97, 0xac, 0x89, 0xe8, 0xb3, 0xc6}};
        HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&keeper_));
        if (FAILED(hr)) throw std::runtime_error("the search object cannot be created: " + std::to_string(hr));
    }
    ~SearchServerRegistration() {
        if (keeper_) keeper_->Release();
        CoUninitialize();
        runSearchServer("/wait");
        runSearchServer("/unregserver");
    }
    SearchServerRegistration(const SearchServerRegistration&) = delete;
    SearchServerRegistration& operator=(const SearchServerRegistration&) = delete;

private:
    IUnknown* keeper_ = nullptr;
};

class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace test
