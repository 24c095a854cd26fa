// CSubLegacyConnectedDlg: a legacy device's three versions, watched by the poll, with the ways on
// to its settings and its software update.
#pragma once

#include "Quillon/wizard/pages/legacy/LegacyDevicePage.h"
#include "framework/core/CString.h"
#include "framework/core/Sync.h"
#include "kits/XHTMLStatic.h"

class CSubLegacyConnectedDlg : public CLegacyDevicePage
{
public:
    // The page's own messages.
    static constexpr UINT WM_VERSIONS_CHANGED = WM_APP + 1;
    static constexpr UINT WM_LINK_LOST = WM_APP + 2;

    CSubLegacyConnectedDlg();

    // Back on (Next never is); the driver starts, asks for the three versions, and the poll runs.
    void OnSetActive() override;
    void OnWizardBack() override;
    // Buttons "Configure" and "Update".
    void OnConfigure();
    void OnUpdate();

    // On the driver's thread: the version texts under the page lock, then WM_VERSIONS_CHANGED.
    void OnVersion(BYTE component, BYTE major, BYTE minor, BYTE build) override;
    void OnVersionFailed(BYTE component) override;
    // On the driver's thread: WM_LINK_LOST.
    void OnPollFailed() override;

    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The three version texts into 1014, 1013 and 1012; returns 0.
    LRESULT OnVersionsChanged(WPARAM wParam, LPARAM lParam);
    // Back to identification; returns 0.
    LRESULT OnLinkLost(WPARAM wParam, LPARAM lParam);

private:
    CCriticalSection m_lock;
    CString m_versions[3]; // components 0, 1 and 2; under m_lock
};
