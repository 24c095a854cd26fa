// SubIpodCableSelectDlg: the list of attached FTDI cables; Next opens the chosen one as the link.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/ComboBox.h"
#include "kits/XHTMLStatic.h"

class SubIpodCableSelectDlg : public CWizardSubDialog
{
public:
    SubIpodCableSelectDlg();

    // The reset point of the cable road: deletes the Zav driver and the current link, closes an
    // open cable (which takes a second), then lists the cables.
    void OnSetActive() override;
    void OnKillActive() override {}
    // Opens the selected cable as the new current link and goes on to the connecting page; a
    // cable that does not open is reported and the page stays.
    void OnWizardNext() override;
    void OnWizardBack() override;
    // Button "Rescan": lists the cables again (an open cable stays open).
    void OnRescan();

    CXHTMLStatic m_pageText;
    CComboBox m_cables;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Row i is cable i, the index CFtdiManager::Open takes; the number of rows.
    int FillCableList();
};
