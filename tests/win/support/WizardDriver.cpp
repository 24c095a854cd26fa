// CWizardDriver: the frame's and the pages' buttons, as a user presses them; the tables of real
// and stand-in pages.
#include "win/support/WizardDriver.h"

#include <gtest/gtest.h>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "win/support/TextFit.h"

CQuillonDlg& CWizardDriver::Open(const std::vector<WizardPageEntry>& table, const char* page)
{
    m_frame = std::make_unique<CQuillonDlg>(table);
    EXPECT_TRUE(m_frame->Create(IDD_QUILLON_DIALOG, nullptr));
    m_frame->ShowWindow(SW_SHOW);
    if (page != nullptr) {
        m_frame->ShowPageByName(page);
    }
    PumpMessages();
    return *m_frame;
}

CWizardSubDialog* CWizardDriver::Current()
{
    return m_frame->GetCurrentPage();
}

bool CWizardDriver::IsCurrent(const char* name)
{
    return Current() == FindPage(name);
}

FrameButtons CWizardDriver::Buttons()
{
    return ReadFrameButtons(m_frame->m_hWnd);
}

void CWizardDriver::Click(int id)
{
    HWND button = ::GetDlgItem(m_frame->m_hWnd, id);
    ASSERT_TRUE(::IsWindowEnabled(button)) << "button " << id << " is off";
    m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    PumpMessages();
}

void CWizardDriver::Next()
{
    Click(IDC_NEXT_BUTTON);
}

void CWizardDriver::Back()
{
    Click(IDC_PREV_BUTTON);
}

void CWizardDriver::ClickOnPage(int id)
{
    HWND button = ::GetDlgItem(Current()->m_hWnd, id);
    ASSERT_NE(button, nullptr);
    ::SendMessageW(button, BM_CLICK, 0, 0);
    PumpMessages();
}

void CWizardDriver::Shot(const wchar_t* name)
{
    EXPECT_FALSE(SaveScreenshot(m_frame->m_hWnd, name).empty());
    // What the page shows in this state must show whole.
    CWizardSubDialog* page = Current();
    for (HWND window : {m_frame->m_hWnd, page != nullptr ? page->m_hWnd : nullptr}) {
        const std::vector<std::wstring> cut = CutTexts(window, true);
        EXPECT_TRUE(cut.empty()) << "cut in " << testing::PrintToString(std::wstring(name)) << ": "
                                 << testing::PrintToString(cut);
        const std::vector<std::wstring> cutHtml = CutHtmlTexts(window);
        EXPECT_TRUE(cutHtml.empty()) << "cut in " << testing::PrintToString(std::wstring(name))
                                     << ": " << testing::PrintToString(cutHtml);
    }
}

void UseRealPages(std::vector<WizardPageEntry>& table,
                  const std::function<bool(const std::string& name)>& real)
{
    for (WizardPageEntry& entry : table) {
        if (!real(entry.name)) {
            continue;
        }
        for (const WizardPageEntry& page : WizardPageTable()) {
            if (std::string(page.name) == entry.name) {
                entry = page;
            }
        }
    }
}

void UseRealPages(std::vector<WizardPageEntry>& table, const std::set<std::string>& names)
{
    UseRealPages(table, [&](const std::string& name) { return names.count(name) != 0; });
}
