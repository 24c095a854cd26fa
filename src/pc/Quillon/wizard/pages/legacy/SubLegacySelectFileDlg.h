// CSubLegacySelectFileDlg: the choice of the image a legacy device's bootloader is to program.
#pragma once

#include "Quillon/wizard/pages/SelectFilePage.h"
#include "framework/core/CString.h"

class CSubLegacySelectFileDlg : public CSelectFilePage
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
    void OnOpenFile() override;

    // True when the image reader accepts the file; then shows its product and version. The
    // product is not compared with the device's.
    bool CheckUpdateFile(const CString& path);
};
