// CWizardDriver: the frame's and the pages' buttons, as a user presses them.
#include "win/support/WizardDriver.h"

#include <gtest/gtest.h>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/WizardSubDialog.h"

CQuillonDlg& CWizardDriver::Open(const std::vector<WizardPageEntry>& table)
{
    m_frame = std::make_unique<CQuillonDlg>(table);
    EXPECT_TRUE(m_frame->Create(IDD_QUILLON_DIALOG, nullptr));
    m_frame->ShowWindow(SW_SHOW);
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
}
