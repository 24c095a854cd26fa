// CSubSdCardConfigDlg: the choice of a removable drive (the memory card) and of the product type
// its configuration file is for.
#pragma once

#include <cstdint>

#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/ListBox.h"
#include "kits/XHTMLStatic.h"

class CSubSdCardConfigDlg : public CWizardSubDialog
{
public:
    CSubSdCardConfigDlg();

    // Back on; the drive list filled afresh; the drive check every 2 s while current.
    void OnSetActive() override;
    void OnKillActive() override;
    // The selected drive's root becomes the application's memory-card root.
    void OnWizardNext() override;
    void OnWizardBack() override;

    // Lists every usable removable drive from B: to Z:, with no row selected.
    void RefillDriveList();
    // Refills the list only when the set of usable drives changed.
    void CheckDriveChanges();
    // Next: a drive row and a product chosen.
    void UpdateNextButton();
    // "X:\" of the selected row's drive, empty when the mask has no drive for it.
    CString SelectedRoot() const;

    CXHTMLStatic m_pageText;
    CListBox m_driveList;
    std::uint32_t m_driveMask = 0; // bit n: drive 'A' + n is listed

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
};

// The usable removable drives now, as a mask of the drive-list's kind.
std::uint32_t UsableDriveMask();
