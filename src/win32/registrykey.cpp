#include "win32/registrykey.h"

#include <vector>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace win32 {
namespace {

constexpr REGSAM kRead = 0x20019;       // KEY_READ
constexpr REGSAM kReadWrite = 0x2001F;  // KEY_READ | KEY_WRITE

// Indexed by the low bits of the predefined handles, so the order must follow their values.
const char* const kRootNames[] = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

bool usable(HKEY h) {
    auto v = reinterpret_cast<uintptr_t>(h);
    return v != 0 && v != 0xFFFFFFFFu;
}

std::string childName(const std::string& parent, const std::string& sub) { return parent + "\\" + sub; }

}  // namespace

// A 64-bit process would otherwise get the 64-bit view, where HKEY_LOCAL_MACHINE\Software holds
// different keys. A 32-bit process gets the 32-bit view without asking.
REGSAM RegistryKey::viewAccess(REGSAM access) noexcept {
#ifdef _WIN64
    return access | KEY_WOW64_32KEY;
#else
    return access;
#endif
}

RegistryKey::RegistryKey(HKEY handle, std::string name, bool systemKey, bool writable)
    : handle_(handle), name_(std::move(name)), systemKey_(systemKey), writable_(writable) {}

RegistryKey::~RegistryKey() {
    if (systemKey_) handle_.release();  // the predefined roots are never closed
}

RegistryKey RegistryKey::root(HKEY handle) {
    auto index = static_cast<size_t>(reinterpret_cast<uintptr_t>(handle) & 0x0FFFFFFF);
    return RegistryKey(handle, kRootNames[index], true, true);
}

RegistryKey RegistryKey::ClassesRoot() { return root(HKEY_CLASSES_ROOT); }
RegistryKey RegistryKey::CurrentUser() { return root(HKEY_CURRENT_USER); }
RegistryKey RegistryKey::LocalMachine() { return root(HKEY_LOCAL_MACHINE); }
RegistryKey RegistryKey::Users() { return root(HKEY_USERS); }
RegistryKey RegistryKey::PerformanceData() { return root(HKEY_PERFORMANCE_DATA); }
RegistryKey RegistryKey::CurrentConfig() { return root(HKEY_CURRENT_CONFIG); }
RegistryKey RegistryKey::DynData() { return root(HKEY_DYN_DATA); }

// Does nothing on a predefined root, which is shared by the whole process. A second call on
// another key is harmless, since reset leaves an empty handle.
void RegistryKey::close() noexcept {
    if (!systemKey_) handle_.reset();
}

std::unique_ptr<RegistryKey> RegistryKey::openSubKey(const std::string& subKey, bool writable) {
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExW(handle_.get(), widen(subKey).c_str(), 0, viewAccess(writable ? kReadWrite : kRead), &h);
    // Denied access raises, while a missing key or another error gives null. openOrCreateSubKey
    // relies on this: it goes on to create after a null, but not after a denial.
    if (rc == ERROR_ACCESS_DENIED) throwRegistryError(rc, childName(name_, subKey));
    if (rc != ERROR_SUCCESS || !usable(h)) return nullptr;
    return std::unique_ptr<RegistryKey>(new RegistryKey(h, childName(name_, subKey), false, writable));
}

std::unique_ptr<RegistryKey> RegistryKey::createSubKey(const std::string& subKey) {
    HKEY h = nullptr;
    DWORD disposition = 0;
    // Opens the key if it exists and otherwise creates it, with missing keys above it. The
    // disposition that tells the two apart is not used.
    LONG rc = RegCreateKeyExW(handle_.get(), widen(subKey).c_str(), 0, nullptr, 0, viewAccess(kReadWrite), nullptr, &h,
                              &disposition);
    if (rc != ERROR_SUCCESS) throwRegistryError(rc, childName(name_, subKey));
    if (!usable(h)) return nullptr;
    // An empty name opens this same key under a new handle, so the name gets no trailing
    // backslash.
    std::string name = subKey.empty() ? name_ : childName(name_, subKey);
    return std::unique_ptr<RegistryKey>(new RegistryKey(h, std::move(name), false, true));
}

std::unique_ptr<RegistryKey> RegistryKey::openOrCreateSubKey(const std::string& subKey, bool writable) {
    if (auto key = openSubKey(subKey, writable)) return key;
    // A key from this branch is writable even if `writable` is false.
    return createSubKey(subKey);
}

std::string RegistryKey::getValue(const std::string& valueName, const std::string& defaultValue,
                                  bool doNotExpand) const {
    std::wstring wname = widen(valueName);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(handle_.get(), wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return defaultValue;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return defaultValue;

    // The size is in bytes: "abc" with its terminator takes 8, so 4 characters. An empty value
    // leaves no buffer, skips the second read and returns an empty text, not the default.
    std::vector<wchar_t> buffer(size / 2);
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (!buffer.empty() && RegQueryValueExW(handle_.get(), wname.c_str(), nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(buffer.data()), &got) != ERROR_SUCCESS)
        return defaultValue;  // changed or removed between the two reads
    std::wstring text(buffer.data(), buffer.size());
    // Registry strings may be stored with or without a terminator, so the text is cut at the first
    // null if there is one.
    if (auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);

    if (type == REG_EXPAND_SZ && !doNotExpand) {
        // The returned count includes the terminator, so the buffer fits the whole text and assign
        // can stop at the null.
        DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (needed == 0) return {};
        std::vector<wchar_t> expanded(needed);
        ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
        text.assign(expanded.data());
    }
    return narrow(text);
}

int32_t RegistryKey::getValue(const std::string& valueName, int32_t defaultValue) const {
    std::wstring wname = widen(valueName);
    DWORD type = 0, size = 0;
    // Other types, even a number stored as text, give the default. The 32 bits are taken as
    // signed: 0xFFFFFFFF reads as -1.
    if (RegQueryValueExW(handle_.get(), wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return defaultValue;
    int32_t value = 0;
    DWORD got = sizeof(value);
    RegQueryValueExW(handle_.get(), wname.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &got);
    return value;
}

void RegistryKey::setValue(const std::string& valueName, int32_t value, RegistryValueKind kind) {
    // Checked before any registry call, so a key opened for reading fails the same way whatever
    // its access list allows.
    if (!writable_) throw zu::UnauthorizedAccessException("Cannot write to the registry key.");
    if (kind == RegistryValueKind::Unknown) kind = RegistryValueKind::DWord;

    std::wstring wname = widen(valueName);
    LONG rc = ERROR_SUCCESS;
    switch (kind) {
        case RegistryValueKind::DWord:
            rc = RegSetValueExW(handle_.get(), wname.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof(value));
            break;
        case RegistryValueKind::QWord: {
            // Widened with its sign, so -1 is stored as eight 0xFF bytes. Passing the 4-byte value
            // with a size of 8 would read past it.
            int64_t wide = value;
            rc = RegSetValueExW(handle_.get(), wname.c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide),
                                sizeof(wide));
            break;
        }
        case RegistryValueKind::String:
        case RegistryValueKind::ExpandString: {
            std::wstring text = widen(std::to_string(value));  // std::to_wstring would link the wide printf
            // The size counts bytes with the terminator: 42 becomes two characters, 2 * 2 + 2 = 6.
            rc = RegSetValueExW(handle_.get(), wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() * 2 + 2));
            break;
        }
        case RegistryValueKind::Binary:
        case RegistryValueKind::MultiString:
            throw zu::ArgumentException(
                "The type of the value argument did not match the specified RegistryValueKind or the value "
                "could not be properly converted.");
        default: return;
    }
    if (rc != ERROR_SUCCESS) throwRegistryError(rc, "");
}

// Does not return. A missing key and denied access become RegistryException with a message alone;
// other codes become Win32Exception, which keeps the code and puts the key's name on a second
// line. setValue passes an empty name.
void throwRegistryError(long code, const std::string& keyName) {
    if (code == ERROR_FILE_NOT_FOUND) throw zu::RegistryException("The specified registry key does not exist.");
    if (code == ERROR_ACCESS_DENIED)
        throw zu::RegistryException("Access to the registry key '" + keyName + "' is denied.");
    throw zu::Win32Exception(errorText(static_cast<unsigned long>(code)) + "\r\n" + keyName,
                             static_cast<unsigned long>(code));
}

}  // namespace win32
