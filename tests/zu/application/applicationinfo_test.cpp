/*
 * Checks an on/off setting that is kept as a registry value under the current user. The fixture
 * deletes the key around each test, so each one starts with the setting absent. Values are planted
 * and read back with plain registry calls, which lets the getter be tried on types the setter does
 * not write, and the setter be checked without relying on the getter.
 */
#include "zu/application/applicationinfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/handle.h"
#include "win32/registrykey.h"

namespace {

using zu::application::ApplicationInfo;

// The flag's key as the program sees it (the 32-bit view in a 64-bit build).
class DefaultSearchFlag : public testing::Test {
protected:
    void SetUp() override { removeKey(); }
    void TearDown() override { removeKey(); }

    static void removeKey() {
        // The view must match the one createKey uses, or a different key would be deleted. The
        // result is ignored because the key is often not there.
        RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\ZEV", win32::RegistryKey::viewAccess(0), 0);
    }
    static win32::UniqueKey createKey() {
        win32::UniqueKey key;
        // Opens the key when it exists and creates it otherwise, so values already stored survive
        // a call.
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZEV", 0, nullptr, 0,
                        win32::RegistryKey::viewAccess(KEY_ALL_ACCESS), nullptr, key.put(), nullptr);
        return key;
    }
    static void store(DWORD type, const void* data, DWORD size) {
        win32::UniqueKey key = createKey();
        ASSERT_TRUE(key);
        RegSetValueExW(key.get(), L"DefaultSearch", 0, type, static_cast<const BYTE*>(data), size);
    }
    // The stored value's type and DWORD, read straight from the registry.
    static std::pair<DWORD, DWORD> stored() {
        // A missing value leaves type and value at 0, which differs from {REG_DWORD, 0}: an absent
        // setting can be told from one stored as off.
        DWORD type = 0, value = 0, size = sizeof(value);
        RegQueryValueExW(createKey().get(), L"DefaultSearch", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        return {type, value};
    }
};

TEST_F(DefaultSearchFlag, MissingKeyOrValueIsOff) {
    EXPECT_FALSE(ApplicationInfo().getDefaultSearch());
    // Now the key exists but holds no value, the second way for the setting to be missing.
    ASSERT_TRUE(createKey());
    EXPECT_FALSE(ApplicationInfo().getDefaultSearch());
}

TEST_F(DefaultSearchFlag, OnlyTheDwordOneIsOn) {
    const DWORD one = 1, two = 2, zero = 0;
    store(REG_DWORD, &one, sizeof one);
    EXPECT_TRUE(ApplicationInfo().getDefaultSearch());
    store(REG_DWORD, &two, sizeof two);
    EXPECT_FALSE(ApplicationInfo().getDefaultSearch());
    store(REG_DWORD, &zero, sizeof zero);
    EXPECT_FALSE(ApplicationInfo().getDefaultSearch());
    // With its terminator, L"1" takes 4 bytes, the size of a DWORD, so the size cannot give it
    // away and the type has to be looked at.
    store(REG_SZ, L"1", 4);
    EXPECT_FALSE(ApplicationInfo().getDefaultSearch());
}

TEST_F(DefaultSearchFlag, SetCreatesTheKeyAndStoresADword) {
    ApplicationInfo().setDefaultSearch(true);
    EXPECT_EQ(stored(), (std::pair<DWORD, DWORD>{REG_DWORD, 1}));
    EXPECT_TRUE(ApplicationInfo().getDefaultSearch());
    ApplicationInfo().setDefaultSearch(false);
    EXPECT_EQ(stored(), (std::pair<DWORD, DWORD>{REG_DWORD, 0}));
    EXPECT_FALSE(ApplicationInfo().getDefaultSearch());
    // A text value is replaced by the DWORD.
    store(REG_SZ, L"1", 4);
    ApplicationInfo().setDefaultSearch(true);
    EXPECT_EQ(stored(), (std::pair<DWORD, DWORD>{REG_DWORD, 1}));
}

}  // namespace
