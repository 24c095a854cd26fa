// CQuillonDlg: the wizard frame: banner, one page at a time, the buttons and the version text.
#pragma once

#include <span>
#include <vector>

#include "Quillon/wizard/WizardController.h"
#include "Quillon/wizard/WizardPages.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/Static.h"

// The frame's own message: wParam 1 while a device programs its flash, 0 afterwards.
constexpr UINT WM_WIZARD_SETBUSY = WM_APP + 1;

class CWizardSubDialog;

class CQuillonDlg : public CDialog, public CWizardController
{
public:
    // The frame creates the existing pages of `pageTable` when it opens (the wizard's own table
    // unless a test hands it another).
    explicit CQuillonDlg(std::span<const WizardPageEntry> pageTable = WizardPageTable());
    // Deletes every page.
    ~CQuillonDlg() override;

    // Copies the current page's flags to Next, Prev, Cancel and Finish, in that order.
    int UpdateButtons() override;
    // Posts WM_WIZARD_SETBUSY; any thread.
    void SetBusy(bool busy) override;

    HICON m_hIcon;
    std::vector<CWizardSubDialog*> m_pages; // owned, in creation order
    CStatic m_banner;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    // Deactivates the current page, so that it hands back the drivers it listens to.
    void OnDestroy() override;
    // IDOK and IDCANCEL end the wizard, except while a device is being programmed.
    void OnOK() override;
    void OnCancel() override;

    void OnPrevButton();
    void OnNextButton();
    void OnCancelButton();
    void OnFinishButton();
    LRESULT OnSetBusy(WPARAM wParam, LPARAM lParam);

private:
    std::span<const WizardPageEntry> m_pageTable;
    bool m_bBusy = false;
};
