#pragma once
// Sets the current user's Internet Options proxy for the life of the object and puts the previous
// settings back afterwards (the Wine prefix is shared by every test of a run). It writes the binary value
// "DefaultConnectionSettings", which WinHttpGetIEProxyConfigForCurrentUser reads on Windows and in Wine.
//   test::UserProxySettings proxy({.proxy = "localhost:8080", .bypass = "<local>"});
#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/handle.h"

namespace test {

class UserProxySettings {
public:
    struct Settings {
        std::string proxy;   // the fixed proxy; empty: none
        std::string bypass;  // its bypass list
        std::string script;  // the auto-configuration script's address; empty: none
        bool autoDetect = false;
    };

    explicit UserProxySettings(const Settings& settings) {
        DWORD type = 0, size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, keyPath, valueName, RRF_RT_REG_BINARY, &type, nullptr, &size) ==
            ERROR_SUCCESS) {
            previous_.emplace(size);
            if (RegGetValueW(HKEY_CURRENT_USER, keyPath, valueName, RRF_RT_REG_BINARY, &type, previous_->data(),
                             &size) != ERROR_SUCCESS)
                throw std::runtime_error("cannot read the user's proxy settings");
            previous_->resize(size);
        }
        write(encode(settings));
    }
    ~UserProxySettings() {
        if (previous_) {
            write(*previous_);
        } else {
            win32::UniqueKey key;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
                RegDeleteValueW(key.get(), valueName);
        }
    }
    UserProxySettings(const UserProxySettings&) = delete;
    UserProxySettings& operator=(const UserProxySettings&) = delete;

    // The layout the Internet Options write: version, change counter, flags, then three counted texts.
    static std::vector<std::uint8_t> encode(const Settings& s) {
        constexpr std::uint32_t direct = 1, fixedProxy = 2, script = 4, detect = 8;
        std::uint32_t flags =
            direct | (s.proxy.empty() ? 0 : fixedProxy) | (s.script.empty() ? 0 : script) | (s.autoDetect ? detect : 0);
        std::vector<std::uint8_t> out;
        auto number = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto text = [&](const std::string& t) {
            number(static_cast<std::uint32_t>(t.size()));
            out.insert(out.end(), t.begin(), t.end());
        };
        number(0x46);
        number(1);
        number(flags);
        text(s.proxy);
        text(s.bypass);
        text(s.script);
        out.resize(out.size() + 32, 0);  // detection state the system keeps after the texts
        return out;
    }

private:
    static constexpr const wchar_t* keyPath =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    static constexpr const wchar_t* valueName = L"DefaultConnectionSettings";

    static void write(const std::vector<std::uint8_t>& bytes) {
        win32::UniqueKey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
                ERROR_SUCCESS ||
            RegSetValueExW(key.get(), valueName, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())) !=
                ERROR_SUCCESS)
            throw std::runtime_error("cannot write the user's proxy settings");
    }

    std::optional<std::vector<std::uint8_t>> previous_;
};

}  // namespace test
