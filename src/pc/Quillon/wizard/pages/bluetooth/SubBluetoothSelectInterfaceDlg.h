// CSubBluetoothSelectInterfaceDlg: the PC's Bluetooth radios, or (advanced) a serial port mapped to
// the device.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/Button.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/ListBox.h"
#include "kits/XHTMLStatic.h"

class CSubBluetoothSelectInterfaceDlg : public CWizardSubDialog
{
public:
    CSubBluetoothSelectInterfaceDlg();

    // Lists radios and ports afresh and starts in radio-list mode with no radio chosen (listing
    // the radios drops the manager's selection); Back on, Next off.
    void OnSetActive() override;
    void OnKillActive() override {}
    // Port mode: replaces the current link by the opened port and goes to the Zav connecting
    // page, or says "Could not open port!" (no current link then). Radio mode: selects the
    // chosen radio and goes to the device page.
    void OnWizardNext() override;
    void OnWizardBack() override;
    // The check box or the radio selection changed.
    void OnInterfaceChoiceChanged();
    // Enables the list or the combo by the check box; Next when the active one has a selection.
    void UpdateInterfaceChoice();

    CComboBox m_ports;
    CButton m_usePort;
    CListBox m_radios;
    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
};
