// CWizardController: ShowPage and ShowPageByName.
#include "Quillon/wizard/WizardController.h"

#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/WizardSubDialog.h"

// Switches the wizard from one page to another, with ShowPageByName going through ShowPage once
// the registry has found the name. ShowPage needs a non-null `page`, which the lookup's null check
// ensures for names.
int CWizardController::ShowPage(CWizardSubDialog* page)
{
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->ShowWindow(SW_HIDE);
        m_pCurrentPage->OnKillActive();
    }
    // Set before OnSetActive, because a page may call UpdateButtons from there and the flags read
    // must be the new page's.
    m_pCurrentPage = page;
    m_pCurrentPage->ShowWindow(SW_SHOW);
    m_pCurrentPage->OnSetActive();
    return UpdateButtons();
}

int CWizardController::ShowPageByName(const char* name)
{
    CWizardSubDialog* page = FindPage(name);
    if (page == nullptr) {
        return 0;
    }
    return ShowPage(page);
}
