/*
 * Checks the registry wrapper from two sides: values are planted with raw API calls and read back
 * through it, or written through it and read back as raw bytes. This way a test doesn't rest on
 * the wrapper's reads and writes agreeing with each other. The fixture derives one key path under
 * the current user's hive from the running test's name, and its helpers all work on that path. A
 * few tests go to the machine hive instead, and two examine how error codes become exceptions.
 */
#include "win32/registrykey.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace {

using win32::RegistryKey;
using win32::RegistryValueKind;

// Each test works below its own fresh key, removed afterwards.
class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name becomes the last part of the path, for example
        // Software\VelvinTest\MissingKeyIsNull, so two tests of this fixture don't share a key.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::string("Software\\VelvinTest\\") + info->name();
        // Clears what an interrupted run may have left. The result is ignored because the key is
        // normally absent here.
        RegDeleteTreeW(HKEY_CURRENT_USER, win32::widen(path_).c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, win32::widen(path_).c_str()); }

    // The first call makes the key and later calls open it again, each returning its own object. A
    // test may therefore plant values through rawSet and then take a fresh key to read them.
    std::unique_ptr<RegistryKey> scratch() { return RegistryKey::CurrentUser().createSubKey(path_); }

    // Raw read through the API, to see what was really stored.
    std::vector<BYTE> raw(const std::string& value, DWORD* type) {
        win32::UniqueKey h;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, win32::widen(path_).c_str(), 0, KEY_READ, h.put()), ERROR_SUCCESS);
        DWORD size = 0;
        // The first query has no buffer and only learns the size, the second fetches that many
        // bytes. Their results aren't checked, so a value that doesn't exist comes back as an
        // empty vector, which the tests of refused writes rely on.
        RegQueryValueExW(h.get(), win32::widen(value).c_str(), nullptr, type, nullptr, &size);
        std::vector<BYTE> data(size);
        RegQueryValueExW(h.get(), win32::widen(value).c_str(), nullptr, type, data.data(), &size);
        return data;
    }
    void rawSet(const std::string& value, DWORD type, const void* data, DWORD size) {
        // Going through scratch() makes sure the key exists before the value is planted, and the
        // local keeps its handle open during the call.
        auto key = scratch();
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_EQ(
            RegSetValueExW(key->handle(), win32::widen(value).c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
    }
    void rawSetText(const std::string& value, DWORD type, const std::wstring& text) {
        // The size is in bytes and includes the terminator: "hello" has 5 characters of 2 bytes
        // each, plus 2, which makes 12.
        rawSet(value, type, text.c_str(), static_cast<DWORD>(text.size() * 2 + 2));
    }

    std::string path_;
};

TEST_F(RegistryKeyTest, RootNamesAndFlags) {
    struct Case {
        RegistryKey key;
        const char* name;
    } cases[] = {
        {RegistryKey::ClassesRoot(), "HKEY_CLASSES_ROOT"},
        {RegistryKey::CurrentUser(), "HKEY_CURRENT_USER"},
        {RegistryKey::LocalMachine(), "HKEY_LOCAL_MACHINE"},
        {RegistryKey::Users(), "HKEY_USERS"},
        {RegistryKey::PerformanceData(), "HKEY_PERFORMANCE_DATA"},
        {RegistryKey::CurrentConfig(), "HKEY_CURRENT_CONFIG"},
        {RegistryKey::DynData(), "HKEY_DYN_DATA"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.key.name(), c.name);
        EXPECT_TRUE(c.key.systemKey());
        EXPECT_TRUE(c.key.writable());
    }
}

TEST_F(RegistryKeyTest, MissingKeyIsNull) {
    EXPECT_EQ(RegistryKey::LocalMachine().openSubKey("SOFTWARE\\Velvin\\Does\\Not\\Exist"), nullptr);
}

TEST_F(RegistryKeyTest, ReadOnlyKeyRefusesWrites) {
    // Creates the key and drops the object at once, because openSubKey gives null for a missing
    // key.
    scratch();
    auto key = RegistryKey::CurrentUser().openSubKey(path_);
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->writable());
    try {
        key->setValue("x", 1);
        FAIL();
    } catch (const zu::UnauthorizedAccessException& e) {
        EXPECT_EQ(e.message(), "Cannot write to the registry key.");
    }
    DWORD type = 0;
    // The refusal must come before anything is stored, so the raw read finds no data.
    EXPECT_TRUE(raw("x", &type).empty());
}

TEST_F(RegistryKeyTest, OpenOrCreateCreatesAMissingWritableKeyWithItsFullName) {
    auto key = RegistryKey::CurrentUser().openOrCreateSubKey(path_ + "\\ZEV", true);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->writable());
    EXPECT_FALSE(key->systemKey());
    EXPECT_EQ(key->name(), "HKEY_CURRENT_USER\\" + path_ + "\\ZEV");
    key->setValue("DefaultSearch", 1);
    // The second open asks for no write access and must find the existing key, with the value
    // written through the first.
    auto again = RegistryKey::CurrentUser().openOrCreateSubKey(path_ + "\\ZEV", false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->writable());
    EXPECT_EQ(again->getValue("DefaultSearch", 0), 1);
}

TEST_F(RegistryKeyTest, TypedReadsFallBackToTheDefault) {
    DWORD seven = 5;
    rawSet("dword", REG_DWORD, &seven, sizeof(seven));
    rawSetText("text", REG_SZ, L"hello");
    auto key = scratch();
    // The default's type selects the type wanted: a stored value of another type counts as absent.
    // The stored 5 and the default 7 differ, so each result shows which one was returned.
    EXPECT_EQ(key->getValue("text", 7), 7);
    EXPECT_EQ(key->getValue("dword", "fallback"), "fallback");
    EXPECT_EQ(key->getValue("dword", 7), 5);
    EXPECT_EQ(key->getValue("text", "fallback"), "hello");
    EXPECT_EQ(key->getValue("missing", 9), 9);
    EXPECT_EQ(key->getValue("missing", "d"), "d");
}

TEST_F(RegistryKeyTest, ExpandStringIsExpandedPlainStringIsNot) {
    rawSetText("expand", REG_EXPAND_SZ, L"%SystemRoot%\\system32");
    rawSetText("plain", REG_SZ, L"%SystemRoot%\\system32");
    rawSetText("default", REG_SZ, L"C:\\Python25\\");
    rawSetText("unicode", REG_SZ, L"C:\\Programme\\Gr\u00fc\u00dfe");
    auto key = scratch();
    wchar_t windows[MAX_PATH];
    GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH);
    EXPECT_EQ(key->getValue("expand", ""), win32::narrow(windows) + "\\system32");
    // The third argument turns expansion off, so even an expandable value comes back as stored.
    EXPECT_EQ(key->getValue("expand", "", true), "%SystemRoot%\\system32");
    EXPECT_EQ(key->getValue("plain", ""), "%SystemRoot%\\system32");
    // Text comes back as UTF-8, two bytes for each of the two non-ASCII letters. The literal is
    // split because the "e" would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(key->getValue("unicode", ""),
              "C:\\Programme\\Gr\xc3\xbc\xc3\x9f"
              "e");
}

TEST_F(RegistryKeyTest, DefaultValueAndTextWithoutTerminator) {
    rawSetText("", REG_SZ, L"C:\\Python25\\");
    // Six bytes are exactly three characters, so the reader must take the length from the size and
    // not look for a terminator.
    rawSet("noterm", REG_SZ, L"abc", 6);
    // A value with zero bytes still exists, so it reads as empty text and not as the default.
    rawSet("empty", REG_SZ, L"", 0);
    auto key = scratch();
    EXPECT_EQ(key->getValue("", "x"), "C:\\Python25\\");
    EXPECT_EQ(key->getValue("noterm", "x"), "abc");
    EXPECT_EQ(key->getValue("empty", "x"), "");
}

TEST_F(RegistryKeyTest, SetValueByKind) {
    auto key = scratch();
    key->setValue("unknown", 1, RegistryValueKind::Unknown);
    // The int is sign-extended to 64 bits, so -1 is stored as eight 0xFF bytes.
    key->setValue("qword", -1, RegistryValueKind::QWord);
    // A number given as ExpandString is expected as plain REG_SZ: its decimal digits in UTF-16
    // with a terminator, six bytes for 42.
    key->setValue("expand", 42, RegistryValueKind::ExpandString);
    key->setValue("string", -3, RegistryValueKind::String);
    key->setValue("other", 5, static_cast<RegistryValueKind>(99));

    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"unknown", REG_DWORD, {1, 0, 0, 0}},
        {"qword", REG_QWORD, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"expand", REG_SZ, {'4', 0, '2', 0, 0, 0}},
        {"string", REG_SZ, {'-', 0, '3', 0, 0, 0}},
        {"other", REG_NONE, {}},
    };
    for (const auto& c : cases) {
        DWORD type = REG_NONE;
        EXPECT_EQ(raw(c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST_F(RegistryKeyTest, UnconvertibleKindsRaiseArgumentExceptionAndWriteNothing) {
    auto key = scratch();
    for (auto kind : {RegistryValueKind::Binary, RegistryValueKind::MultiString}) {
        try {
            key->setValue("bad", 1, kind);
            FAIL();
        } catch (const zu::ArgumentException& e) {
            EXPECT_EQ(e.message(),
                      "The type of the value argument did not match the specified RegistryValueKind or the "
                      "value could not be properly converted.");
        }
        DWORD type = 0;
        EXPECT_TRUE(raw("bad", &type).empty());
    }
}

TEST_F(RegistryKeyTest, CreateWithEmptyNameGivesASecondHandleToTheSameKey) {
    auto key = scratch();
    auto same = key->createSubKey("");
    ASSERT_NE(same, nullptr);
    // The names must be equal, so an empty sub key name adds no trailing backslash.
    EXPECT_EQ(same->name(), key->name());
    EXPECT_NE(same->handle(), key->handle());
    same->setValue("v", 3);
    EXPECT_EQ(key->getValue("v", 0), 3);
}

TEST_F(RegistryKeyTest, ClosingARootKeepsItUsableAndClosingTwiceIsHarmless) {
    RegistryKey::LocalMachine().close();
    // The predefined root can still be opened from after one object for it was closed.
    EXPECT_NE(RegistryKey::LocalMachine().openSubKey("SOFTWARE"), nullptr);
    auto key = scratch();
    key->close();
    key->close();
    EXPECT_EQ(key->handle(), nullptr);
}

TEST_F(RegistryKeyTest, ErrorMapping) {
    try {
        win32::throwRegistryError(ERROR_FILE_NOT_FOUND, "HKEY_CURRENT_USER\\A");
    } catch (const zu::RegistryException& e) {
        EXPECT_EQ(e.message(), "The specified registry key does not exist.");
    }
    try {
        win32::throwRegistryError(ERROR_ACCESS_DENIED, "HKEY_CURRENT_USER\\A");
    } catch (const zu::RegistryException& e) {
        EXPECT_EQ(e.message(), "Access to the registry key 'HKEY_CURRENT_USER\\A' is denied.");
    }
    try {
        win32::throwRegistryError(ERROR_INVALID_HANDLE, "HKEY_CURRENT_USER\\A");
        FAIL();
    } catch (const zu::Win32Exception& e) {
        std::string m = e.message();
        ASSERT_GT(m.size(), 4u);
        EXPECT_EQ(m.substr(m.size() - std::strlen("\r\nHKEY_CURRENT_USER\\A")), "\r\nHKEY_CURRENT_USER\\A");
        // 21 is the length of the line break plus the key name (2 + 19), so only the system's text
        // is searched. "nvalid" matches whether or not the word starts with a capital.
        EXPECT_NE(m.substr(0, m.size() - 21).find("nvalid"), std::string::npos) << m;
    }
}

TEST_F(RegistryKeyTest, CreateFailureRaisesTheMappedError) {
    auto key = scratch();
    // Copied before the close, to build the expected ending: the message must name the child that
    // couldn't be created, not the parent.
    std::string name = key->name();
    key->close();  // an invalid handle: neither "not found" nor "access denied"
    try {
        key->createSubKey("child");
        FAIL();
    } catch (const zu::Win32Exception& e) {
        std::string suffix = "\r\n" + name + "\\child";
        ASSERT_GT(e.message().size(), suffix.size());
        EXPECT_EQ(e.message().substr(e.message().size() - suffix.size()), suffix);
        EXPECT_EQ(e.message().substr(0, e.message().size() - suffix.size()), win32::errorText(ERROR_INVALID_HANDLE));
    }
}

#ifdef _WIN64
TEST_F(RegistryKeyTest, LocalMachineUsesThe32BitView) {
    const wchar_t* path = L"SOFTWARE\\VelvinViewTest";
    // Removes a leftover from an earlier run; a missing key is no failure here. Unlike the
    // fixture's keys, this one lies in the machine hive, so the test needs the right to write
    // there.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY, 0);
    {
        // No view is named in this call, so the wrapper itself has to choose the 32-bit one. The
        // raw opens below then find the key in that view and not in the 64-bit one.
        auto key = RegistryKey::LocalMachine().createSubKey("SOFTWARE\\VelvinViewTest");
        ASSERT_NE(key, nullptr);
        key->setValue("v", 32);
    }
    win32::UniqueKey h;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_32KEY, h.put()), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, h.put()), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
}
#endif

}  // namespace
