// The set-up of the page text and busy animation controls.
#include "Quillon/wizard/pages/PageControls.h"

#include <windows.h>

#include "Quillon/res/resource.h"
#include "framework/ui/WinApp.h"
#include "kits/PictureEx.h"
#include "kits/XHTMLStatic.h"

void InitPageText(CXHTMLStatic& control, const wchar_t* html)
{
    control.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    control.ResetDrawingState();
    control.SetWindowText(html);
    RedrawPageText(control);
}

void RedrawPageText(CXHTMLStatic& control)
{
    control.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void StartBusyAnimation(CPictureEx& control)
{
    if (control.Load(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_BUSY_GIF), L"GIF")) {
        control.Start();
    }
}
