// CSubLegacySelectFileDlg: the choice of the image a legacy device's bootloader is to program.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/core/CString.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Static.h"

class CSubLegacySelectFileDlg : public CWizardSubDialog
{
public:
    CSubLegacySelectFileDlg();

    // Empties the list and the file texts; Back on. Next and the image path stay as an earlier
    // visit left them.
    void OnSetActive() override;
    void OnKillActive() override {}
    void OnWizardNext() override;
    void OnWizardBack() override;
    // Button "Open": the file dialog, then the check; a refused file changes nothing.
    void OnOpenFile();

    // True when the image reader accepts the file; then shows its product and version. The
    // product is not compared with the device's.
    bool CheckUpdateFile(const CString& path);

    CComboBox m_paths;
    CStatic m_productText;
    CStatic m_versionText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
};
