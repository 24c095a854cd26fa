// CSubWelcomeDlg: the first page: greets the user and starts loading the Bluetooth stacks.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/XHTMLStatic.h"

class CSubWelcomeDlg : public CWizardSubDialog
{
public:
    CSubWelcomeDlg();

    // Starts the Bluetooth stack loader (once per run); Next on.
    void OnSetActive() override;
    void OnKillActive() override {}
    // To the interface choice. Back is never enabled.
    void OnWizardNext() override;

    // The welcome text, its link aimed at the address of string IDS_WEBSITE_URL.
    static CString PageText();

    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
