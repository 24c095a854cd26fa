// CSubSdCardConfigure: the configuration form on the memory card's talvenex.ini.
#pragma once

#include "Quillon/config/win32/IniTabCtrl.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/XHTMLStatic.h"

class CSubSdCardConfigure : public CWizardSubDialog
{
public:
    CSubSdCardConfigure();

    // Builds the form for the chosen product and loads it from default.ini and the card's file.
    void OnSetActive() override;
    void OnKillActive() override {}
    // Writes the form into the card's file; the saved page when that worked, else a message box
    // says so and the page stays with the user's values.
    void OnWizardNext() override;
    void OnWizardBack() override;
    // "Reset to defaults": default.ini's values again; the card is not touched.
    void OnResetDefaults();

    CIniTabCtrl m_form;
    CXHTMLStatic m_pageText;
    CString m_iniPath;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
};
