// What the built executable carries besides its code, read back from the file as Windows reads it: the
// version resource (Explorer's Details tab, support) and the application manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/testfiles.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace {

// Reads the version block, the manifest and the icon back from the built program's file and
// compares them with the VELVIN_ build macros and with fixed expectations. The version functions
// take the path and fill a buffer, while the manifest and the icon come from the file mapped as
// data, so none of its code runs. The helpers report failure by an empty result, which each test
// checks before it looks at the content. The path is worked out once, before the tests start.
const std::wstring kProgram = win32::widen(test::windowsPath(VELVIN_PROGRAM_EXE));

std::vector<BYTE> versionBlock() {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &ignored);
    std::vector<BYTE> block(size);
    // A size of 0 means the file has no version resource. Either failure gives an empty block, so
    // a partly filled one is never parsed.
    if (!size || !GetFileVersionInfoW(kProgram.c_str(), 0, size, block.data())) block.clear();
    return block;
}

std::string stringValue(std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // The block's name is the language and the code page in hexadecimal: 0409, and 04B0, which is
    // 1200. The same pair is checked in the Translation entry below.
    std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    // The value found points into the block, so it is copied out while the block is alive. The
    // placeholder makes a missing entry fail the comparison visibly.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value) return "<missing>";
    return win32::narrow(static_cast<const wchar_t*>(value));
}

TEST(ProgramResources, VersionResourceNamesTheProductAndTheBuildVersion) {
    std::vector<BYTE> block = versionBlock();
    ASSERT_FALSE(block.empty()) << "no version resource: " << GetLastError();

    struct Expected {
        const wchar_t* name;
        std::string value;
    };
    const Expected strings[] = {
        {L"ProductName", "Velvin Desktop Installer"},
        {L"FileDescription", "Velvin Desktop Installer"},
        {L"FileVersion", VELVIN_VERSION},
        {L"ProductVersion", VELVIN_VERSION},
        {L"CompanyName", VELVIN_COMPANY_NAME},
        {L"LegalCopyright", VELVIN_COPYRIGHT},
        {L"OriginalFilename", "VelvinDesktopInstaller.exe"},
        {L"InternalName", "VelvinDesktopInstaller"},
    };
    for (const Expected& e : strings)
        EXPECT_EQ(stringValue(block, e.name), e.value) << win32::narrow(e.name);
    EXPECT_FALSE(std::string(VELVIN_COMPANY_NAME).empty());
    EXPECT_NE(std::string(VELVIN_COPYRIGHT).find("Copyright"), std::string::npos);

    // The language the strings are declared in: US English, Unicode.
    DWORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // One DWORD is one language and code page pair, so exactly one translation is declared.
    ASSERT_EQ(length, sizeof(DWORD));
    EXPECT_EQ(*translation, static_cast<DWORD>(MAKELONG(0x409, 1200)));

    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD ms = MAKELONG(VELVIN_VERSION_MINOR, VELVIN_VERSION_MAJOR);
    const DWORD ls = MAKELONG(VELVIN_VERSION_TWEAK, VELVIN_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & VS_FF_DEBUG, 0u);
    // Ties the four numbers to the version string, so the two forms cannot drift apart.
    EXPECT_EQ(std::to_string(VELVIN_VERSION_MAJOR) + "." + std::to_string(VELVIN_VERSION_MINOR) + "." +
                  std::to_string(VELVIN_VERSION_PATCH) + "." + std::to_string(VELVIN_VERSION_TWEAK),
              VELVIN_VERSION);
}

std::string manifest() {
    win32::UniqueModule image(
        LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!image) return {};
    // For an executable, the manifest Windows applies at process start is the one with resource ID
    // 1.
    HRSRC found = FindResourceW(image.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    HGLOBAL loaded = found ? LoadResource(image.get(), found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // Resource data has no terminator, so the length comes from SizeofResource. The text is copied
    // because the module is released on return.
    return bytes ? std::string(bytes, SizeofResource(image.get(), found)) : std::string();
}

TEST(ProgramResources, ManifestDeclaresDpiAwarenessAndTheSupportedWindowsBesideItsEntries) {
    const std::string text = manifest();
    ASSERT_FALSE(text.empty()) << "no manifest resource 1";
    const char* entries[] = {
        // What it always declared.
        R"(<assemblyIdentity name="setup" version="1.0.0.0" processorArchitecture=")",
        R"(type="win32"/>)",
        "<description>Velvin Desktop Installer</description>",
        R"(<requestedExecutionLevel level="highestAvailable" uiAccess="false"/>)",
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        // Vista, 7, 8, 8.1, 10 and 11.
        R"(<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">)",
        R"(<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>)",
        R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",
        R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",
        R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
        // Per-monitor DPI awareness: v2 where Windows has it, then per-monitor, then system-wide.
        R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
    };
    // The entries are searched as exact text, so a change of spacing or attribute order in the
    // manifest fails here even when its meaning is the same.
    for (const char* entry : entries)
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
#ifdef _WIN64
    EXPECT_NE(text.find(R"(processorArchitecture="amd64")"), std::string::npos);
#else
    EXPECT_NE(text.find(R"(processorArchitecture="X86")"), std::string::npos);
#endif
}

}  // namespace

namespace {

// The program's icon drawn at `size` on a magenta background, as 0x00RRGGBB pixels, top row first.
std::vector<DWORD> drawnIcon(int size) {
    win32::UniqueModule image(
        LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!image) return {};
    // The icon is found by a string name, not a number. Passing the size explicitly lets the
    // loader choose the group's image for it.
    HICON icon = static_cast<HICON>(LoadImageW(image.get(), L"IDI_ICON1", IMAGE_ICON, size, size, 0));
    if (!icon) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height makes the bitmap top-down, so the first pixel in memory is the top left
    // one.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        auto* p = static_cast<DWORD*>(bits);
        // Pixels the icon leaves transparent keep this colour, which is how the test recognises
        // them.
        std::fill(p, p + size * size, 0x00FF00FFu);
        if (DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
            // GDI may batch its drawing, so it is flushed before the bitmap's memory is read
            // directly.
            GdiFlush();
            // The mask drops the top byte, where drawing may leave alpha values that would upset
            // the colour comparison.
            for (int i = 0; i < size * size; ++i)
                pixels.push_back(p[i] & 0x00FFFFFFu);
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    // The icon was loaded without LR_SHARED and so belongs to this function.
    DestroyIcon(icon);
    return pixels;
}

}  // namespace

// Each size of the icon group loads and shows the rounded orange square with the white "V" on a
// transparent background (the large sizes are stored as PNG images).
TEST(ProgramResources, IconShowsAtEverySize) {
    constexpr DWORD kBackground = 0xFF00FF, kOrange = 0xF28C28, kWhite = 0xFFFFFF;
    for (int size : {48, 32, 16}) {
        SCOPED_TRACE(size);
        std::vector<DWORD> pixels = drawnIcon(size);
        // Ends the test before the lookups below could index an empty vector.
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size * size)) << "the icon did not load or draw";
        // Turns fractions of the icon's width and height into the nearest pixel, so the same
        // points serve every size. At 48, (0.5, 0.08) is column 24 and row 4, which is index 4 *
        // 48 + 24 = 216; (1, 1) is the last pixel.
        auto at = [&](double u, double v) {
            return pixels[static_cast<int>(v * (size - 1) + 0.5) * size + static_cast<int>(u * (size - 1) + 0.5)];
        };
        EXPECT_EQ(at(0, 0), kBackground) << "a rounded corner is transparent";
        EXPECT_EQ(at(1, 1), kBackground);
        EXPECT_EQ(at(0.5, 0.08), kOrange);
        EXPECT_EQ(at(0.5, 0.3), kOrange) << "between the strokes";
        EXPECT_EQ(at(0.5, 0.92), kOrange) << "below the V";
        EXPECT_EQ(at(0.36, 0.5), kWhite) << "the left stroke of the V";
        EXPECT_EQ(at(0.64, 0.5), kWhite) << "the right stroke of the V";
    }
}
