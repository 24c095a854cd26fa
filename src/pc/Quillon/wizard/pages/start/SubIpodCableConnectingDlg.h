// CSubIpodCableConnectingDlg: identifies the device on the opened cable and hands it to the legacy
// or the Zav pages; "Recovery Mode" goes straight to the legacy software update.
#pragma once

#include "Quillon/protocols/TalvenexIdentifierUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/PictureEx.h"
#include "kits/XHTMLStatic.h"

class CTalvenexIdentifier;

class CSubIpodCableConnectingDlg : public CWizardSubDialog, public ITalvenexIdentifierUser
{
public:
    // The page's own message: the page the identification chose (wParam), posted by OnIdentified.
    static constexpr UINT WM_IDENTIFIED_PAGE = WM_APP + 1;

    CSubIpodCableConnectingDlg();
    ~CSubIpodCableConnectingDlg() override;

    // Back on, the rest off; a new identifier on the current link starts probing.
    void OnSetActive() override;
    // Deletes the identifier, whose destructor ends its thread (and any OnIdentified) first.
    void OnKillActive() override;
    void OnWizardBack() override;
    // Button "Recovery Mode": the legacy select-file page; the link stays open.
    void OnRecoveryMode();

    // On the identifier's thread: posts WM_IDENTIFIED_PAGE for results 2 and 3 (legacy) and 4
    // (Zav); nothing for any other.
    void OnIdentified() override;

    CTalvenexIdentifier* m_pIdentifier = nullptr; // owned while the page is current
    CXHTMLStatic m_pageText;
    CPictureEx m_animation;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // WM_IDENTIFIED_PAGE on the user-interface thread: shows the page, if any; returns 0.
    LRESULT OnIdentifiedPage(WPARAM wParam, LPARAM lParam);
};
