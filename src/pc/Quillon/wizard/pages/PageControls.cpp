// The set-up of the page text, busy animation and configuration form controls.
#include "Quillon/wizard/pages/PageControls.h"

#include <windows.h>

#include "Quillon/config/win32/IniTabCtrl.h"
#include "Quillon/res/resource.h"
#include "framework/ui/WinApp.h"
#include "kits/PictureEx.h"
#include "kits/XHTMLStatic.h"

// Gives pages one common way to set up their text, animation and form controls. InitPageText adds
// the background and hands over to SetPageText, which ends in RedrawPageText, so first and later
// texts are painted the same way. Both form functions clear the current tab and finish on tab 0.
CString WebsiteLink(const wchar_t* caption)
{
    return CString(L"<a href=\"") + AfxLoadString(IDS_WEBSITE_URL) + L"\"><u>" + caption +
           L"</u></a>";
}

void InitPageText(CXHTMLStatic& control, const wchar_t* html)
{
    control.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    SetPageText(control, html);
}

void SetPageText(CXHTMLStatic& control, const wchar_t* html)
{
    // Comes before the new text, so that drawing state left by the previous HTML does not carry
    // over into it.
    control.ResetDrawingState();
    control.SetWindowText(html);
    RedrawPageText(control);
}

void RedrawPageText(CXHTMLStatic& control)
{
    // RDW_UPDATENOW paints before the call returns, without waiting for the message loop.
    control.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void StartBusyAnimation(CPictureEx& control)
{
    if (control.Load(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_BUSY_GIF), L"GIF")) {
        control.Start();
    }
}

void InitConfigForm(CIniTabCtrl& form)
{
    form.m_bDisabled = false;
    form.m_currentTab = -1;
    form.m_deviceType = 0;
    form.BuildTabs();
    form.CreateControls();
    form.SelectTab(0);
}

void RebuildConfigForm(CIniTabCtrl& form, std::uint16_t deviceType)
{
    form.m_deviceType = deviceType;
    form.m_currentTab = -1;
    form.CreateControls();
    form.BuildTabs();
    form.SelectTab(0);
}
