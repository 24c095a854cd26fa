// The program's resources: templates, string, icons, banner, animation and sounds load as used.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/WizardPages.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/WinApp.h"
#include "win/support/TextFit.h"
#include "win/support/WinTestHarness.h"

namespace {

std::pair<const BYTE*, DWORD> Raw(const wchar_t* type, int id)
{
    HINSTANCE module = AfxGetInstanceHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return {nullptr, 0};
    }
    return {static_cast<const BYTE*>(::LockResource(::LoadResource(module, found))),
            ::SizeofResource(module, found)};
}

TEST(ResourcesTest, DialogTemplatesAndTheAboutString)
{
    for (int id : {IDD_ABOUTBOX, IDD_QUILLON_DIALOG, IDD_EMPTY_PAGE, IDD_ENTER_PIN}) {
        EXPECT_NE(Raw(RT_DIALOG, id).first, nullptr) << "template " << id;
    }
    EXPECT_STREQ(AfxLoadString(IDS_ABOUTBOX).GetString(), L"&About Quillon...");
    EXPECT_TRUE(AfxLoadString(4711).IsEmpty());
}

// The style word of a dialog template, extended or not; 0 when there is no such template.
DWORD TemplateStyle(int id)
{
    auto [data, size] = Raw(RT_DIALOG, id);
    if (data == nullptr || size < 16) {
        return 0;
    }
    DWORD style = 0;
    bool extended = data[2] == 0xFF && data[3] == 0xFF; // dlgVer 1, signature 0xFFFF
    std::memcpy(&style, data + (extended ? 12 : 0), sizeof(style));
    return style;
}

// A page template without DS_CONTROL would let Enter or Escape inside the page end the page's own
// dialog instead of reaching the frame.
TEST(ResourcesTest, EveryPageTemplateIsAHiddenChildControlDialog)
{
    std::vector<int> pages = {IDD_EMPTY_PAGE};
    for (const WizardPageEntry& entry : WizardPageTable()) {
        pages.push_back(static_cast<int>(entry.templateId));
    }
    int found = 0;
    for (int id : pages) {
        DWORD style = TemplateStyle(id);
        if (style == 0) {
            continue; // the template of a page not built yet
        }
        ++found;
        EXPECT_EQ(style & (DS_CONTROL | WS_CHILD), static_cast<DWORD>(DS_CONTROL | WS_CHILD))
            << "template " << id;
        EXPECT_EQ(style & (WS_VISIBLE | WS_POPUP | WS_CAPTION), 0u) << "template " << id;
    }
    EXPECT_GE(found, 5);
    for (int id : {IDD_SUB_WELCOME, IDD_SUB_SELECT_INTERFACE, IDD_SUB_IPOD_CABLE_SELECT,
                   IDD_SUB_IPOD_CABLE_CONNECTING}) {
        EXPECT_NE(TemplateStyle(id), 0u) << "template " << id;
    }
    EXPECT_STREQ(AfxLoadString(IDS_WEBSITE_URL).GetString(), L"https://www.talvenex.example/");
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Every template of the program, made as it stands (no page code sets a text): no plain static
// cuts its text in the dialog's font.
TEST(ResourcesTest, EveryTemplatesStaticTextsFitTheirControls)
{
    std::vector<int> templates = {IDD_QUILLON_DIALOG, IDD_ABOUTBOX, IDD_ENTER_PIN, IDD_EMPTY_PAGE};
    for (const WizardPageEntry& entry : WizardPageTable()) {
        templates.push_back(static_cast<int>(entry.templateId));
    }
    HWND host = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                  AfxGetInstanceHandle(), nullptr);
    ASSERT_NE(host, nullptr);
    for (int id : templates) {
        HWND dialog = ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(id), host,
                                           &PlainDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << "template " << id;
        const std::vector<std::wstring> cut = CutTexts(dialog);
        EXPECT_TRUE(cut.empty()) << "template " << id << " cuts " << testing::PrintToString(cut);
        ::DestroyWindow(dialog);
    }
    ::DestroyWindow(host);
}

TEST(ResourcesTest, IconsComeIn16_32And48Pixels)
{
    for (int id : {IDI_INVALID_FILE, IDI_FILE_WARNING, IDR_MAINFRAME}) {
        for (int size : {16, 32, 48}) {
            HICON icon = static_cast<HICON>(::LoadImageW(
                AfxGetInstanceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr) << "icon " << id << " at " << size;
            ICONINFO info = {};
            ASSERT_TRUE(::GetIconInfo(icon, &info));
            BITMAP bitmap = {};
            ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
            EXPECT_EQ(bitmap.bmWidth, size) << "icon " << id;
            ::DeleteObject(info.hbmColor);
            ::DeleteObject(info.hbmMask);
            ::DestroyIcon(icon);
        }
    }
}

// The 32-bit pixels of an icon's colour image.
std::vector<DWORD> IconPixels(HICON icon)
{
    ICONINFO info = {};
    if (icon == nullptr || !::GetIconInfo(icon, &info)) {
        return {};
    }
    BITMAP bitmap = {};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return pixels;
}

// The shell shows a program's first group icon as the file's icon: it must be the program icon,
// not the warning icon that the lowest number (136) holds.
TEST(ResourcesTest, TheFilesIconIsTheProgramIcon)
{
    HMODULE module = AfxGetInstanceHandle();
    std::wstring first;
    ::EnumResourceNamesW(
        module, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            *reinterpret_cast<std::wstring*>(found) =
                IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                     : std::wstring(name);
            return FALSE; // the first one only
        },
        reinterpret_cast<LONG_PTR>(&first));
    EXPECT_EQ(first, IDI_FILE_ICON);

    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(module, path, MAX_PATH), 0u);
    HICON fileIcon = nullptr;
    ASSERT_EQ(::ExtractIconExW(path, 0, &fileIcon, nullptr, 1), 1u);
    const int size = ::GetSystemMetrics(SM_CXICON);
    auto load = [&](int id) {
        return static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
    };
    HICON program = load(IDR_MAINFRAME);
    HICON warning = load(IDI_FILE_WARNING);
    const std::vector<DWORD> shown = IconPixels(fileIcon);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, IconPixels(program));
    EXPECT_NE(shown, IconPixels(warning));
    ::DestroyIcon(fileIcon);
    ::DestroyIcon(program);
    ::DestroyIcon(warning);
}

// The static centres the banner: it must cover the control, made for the wider of the two
// dialog fonts (Windows' Tahoma, 6 pixels a base unit, and Wine's, 7).
TEST(ResourcesTest, BannerCoversTheFramesBannerControl)
{
    HBITMAP banner = ::LoadBitmapW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDB_BANNER));
    ASSERT_NE(banner, nullptr);
    BITMAP bitmap = {};
    ::GetObjectW(banner, sizeof(bitmap), &bitmap);
    ::DeleteObject(banner);

    CDialog frame(IDD_QUILLON_DIALOG);
    ASSERT_TRUE(frame.Create(IDD_QUILLON_DIALOG));
    RECT area = {};
    ::GetClientRect(::GetDlgItem(frame.m_hWnd, IDC_BANNER), &area);
    frame.DestroyWindow();
    EXPECT_GE(bitmap.bmWidth, area.right);
    EXPECT_LE(bitmap.bmWidth, area.right * 7 / 6 + 2);
    EXPECT_GE(bitmap.bmHeight, area.bottom);
    EXPECT_LE(bitmap.bmHeight, area.bottom + 2);
}

TEST(ResourcesTest, AnimationAndSoundsAreWellFormed)
{
    auto [gif, gifSize] = Raw(L"GIF", IDR_BUSY_GIF);
    ASSERT_NE(gif, nullptr);
    ASSERT_GT(gifSize, 13u);
    EXPECT_EQ(std::memcmp(gif, "GIF89a", 6), 0);
    EXPECT_EQ(gif[gifSize - 1], 0x3B); // trailer

    for (int id : {IDR_WAVE_UPDATE_DONE, IDR_WAVE_BLUETOOTH_DROP, IDR_WAVE_UPDATE_FAILED}) {
        auto [wave, size] = Raw(L"WAVE", id);
        ASSERT_NE(wave, nullptr) << "sound " << id;
        ASSERT_GT(size, 44u);
        EXPECT_EQ(std::memcmp(wave, "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(wave + 8, "WAVE", 4), 0);
        DWORD riffLength = 0;
        std::memcpy(&riffLength, wave + 4, 4);
        EXPECT_EQ(riffLength + 8, size) << "sound " << id;
        // Asynchronous: returns at once, with or without a sound device.
        theApp.PlayWaveResource(id);
    }
    ::PlaySoundW(nullptr, nullptr, 0);
}

} // namespace
