// CSelectFilePage: what the legacy and Zav select-file pages share: the list of chosen image
// paths, the image's product and version texts, and the "Open" button with its file dialog.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/core/CString.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Static.h"

class CSelectFilePage : public CWizardSubDialog
{
public:
    using CWizardSubDialog::CWizardSubDialog;

    // Button "Open": the file dialog, then the page's own check.
    virtual void OnOpenFile() = 0;

    CComboBox m_paths;
    CStatic m_productText;
    CStatic m_versionText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Empties both texts and the list, as each activation begins.
    void ClearFileChoice();
    // The file-open dialog for a software image over `owner` (none: nullptr); false on Cancel.
    static bool AskForImageFile(CWnd* owner, CString* path);
    // An accepted image: its path as the list's first row, selected, and the application's image.
    void TakeImageFile(const CString& path);
};
