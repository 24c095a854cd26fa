// CSubLegacyWaitRebootDlg: the page a successful legacy software update ends on.
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

class CSubLegacyWaitRebootDlg : public CResultPage
{
public:
    CSubLegacyWaitRebootDlg();
    static const wchar_t kPageText[];

    // Next and Cancel on (the frame keeps its Cancel button hidden), Back and Finish off.
    void OnSetActive() override;
};
