#pragma once
// The default-search flag of the installed application: REG_DWORD "DefaultSearch" under
// HKCU\Software\ZEV, 1 for on. No state of its own; every call goes to the registry.
namespace zu::application {

class ApplicationInfo {
public:
    // False when the key or the value is missing, or the value is not the DWORD 1.
    bool getDefaultSearch() const;
    // Creates the key when missing; raises the registry errors (access denied, ...).
    void setDefaultSearch(bool flag) const;
};

}  // namespace zu::application
