#pragma once
// A registry key opened below a parent key. Reads never fail (a missing value gives the caller's
// default); writes and creation raise the system's registry errors. Keys close when destroyed.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "win32/handle.h"

namespace win32 {

enum class RegistryValueKind : int {
    Unknown = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    MultiString = 7,
    QWord = 11,
};

class RegistryKey {
public:
    // The seven predefined roots, made afresh on each call: a predefined handle is never opened or closed,
    // so a root holds nothing that needs keeping and the process keeps none.
    static RegistryKey ClassesRoot();
    static RegistryKey CurrentUser();
    static RegistryKey LocalMachine();
    static RegistryKey Users();
    static RegistryKey PerformanceData();
    static RegistryKey CurrentConfig();
    static RegistryKey DynData();

    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    virtual ~RegistryKey();

    virtual void close() noexcept;
    // Null when the key is missing or cannot be opened; RegistryException only for access denied.
    virtual std::unique_ptr<RegistryKey> openSubKey(const std::string& subKey, bool writable = false);
    // Creates or opens, always writable; raises the registry error mapping on failure.
    virtual std::unique_ptr<RegistryKey> createSubKey(const std::string& subKey);
    virtual std::unique_ptr<RegistryKey> openOrCreateSubKey(const std::string& subKey, bool writable);
    virtual const std::string& name() const noexcept { return name_; }

    bool writable() const noexcept { return writable_; }
    bool systemKey() const noexcept { return systemKey_; }
    HKEY handle() const noexcept { return handle_.get(); }

    std::string getValue(const std::string& valueName, const std::string& defaultValue, bool doNotExpand = false) const;
    std::string getValue(const std::string& valueName, const char* defaultValue, bool doNotExpand = false) const {
        return getValue(valueName, std::string(defaultValue), doNotExpand);
    }
    int32_t getValue(const std::string& valueName, int32_t defaultValue) const;
    void setValue(const std::string& valueName, int32_t value, RegistryValueKind kind = RegistryValueKind::Unknown);

    // Access masks carry the 32-bit view in a 64-bit build, as the 32-bit program sees the registry.
    static REGSAM viewAccess(REGSAM access) noexcept;

private:
    RegistryKey(HKEY handle, std::string name, bool systemKey, bool writable);
    static RegistryKey root(HKEY handle);

    UniqueKey handle_;
    std::string name_;
    bool systemKey_;
    bool writable_;
};

// Raises the registry error for a Windows error code: RegistryException for "not found" and
// "access denied", Win32Exception with the system's text otherwise.
[[noreturn]] void throwRegistryError(long code, const std::string& keyName);

}  // namespace win32
