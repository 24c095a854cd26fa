// CSubSdCardSavedDlg: the memory card has its configuration file.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/XHTMLStatic.h"

class CSubSdCardSavedDlg : public CWizardSubDialog
{
public:
    CSubSdCardSavedDlg();

    void OnSetActive() override;
    void OnKillActive() override {}
    void OnWizardNext() override;
    void OnWizardBack() override;

    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
