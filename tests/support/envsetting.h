#pragma once
// Sets a process environment variable for the life of the object and puts the old value back.
//   test::EnvSetting waits("VELVIN_DOWNLOAD_FIRST_WAIT_MS", "10");
#include <windows.h>

#include <optional>
#include <string>

namespace test {

class EnvSetting {
public:
    EnvSetting(std::wstring name, const std::wstring& value) : name_(std::move(name)) {
        wchar_t buffer[4096];
        DWORD n = GetEnvironmentVariableW(name_.c_str(), buffer, 4096);
        if (n > 0 && n < 4096) old_ = std::wstring(buffer, n);
        SetEnvironmentVariableW(name_.c_str(), value.c_str());
    }
    ~EnvSetting() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

}  // namespace test
