// CWizardController: page switching for the frame; the frame supplies the buttons and busy state.
#pragma once

#include "Quillon/wizard/WizardDialogController.h"

class CWizardController : public IWizardDialogController
{
public:
    // Does nothing here; the frame copies the flags to its buttons.
    int UpdateButtons() override { return 0; }
    void SetBusy(bool busy) override = 0;
    // Hides and leaves the current page (also when it is `page` itself), then shows and enters
    // `page` and updates the buttons.
    int ShowPage(CWizardSubDialog* page) override;
    int ShowPageByName(const char* name) override;

    // The page shown now; null until the first ShowPage. Not owned.
    CWizardSubDialog* GetCurrentPage() const { return m_pCurrentPage; }

protected:
    CWizardSubDialog* m_pCurrentPage = nullptr;
};
