// The page table and factory. A page joins the wizard by giving its row a creator,
// e.g. &CreatePage<CSubWelcomeDlg>.
#include "Quillon/wizard/WizardPages.h"

#include "Quillon/wizard/WizardSubDialog.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothAPIConnectDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothDisconnectedDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothSelectDeviceDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothSelectInterfaceDlg.h"
#include "Quillon/wizard/pages/card/SubSdCardConfigDlg.h"
#include "Quillon/wizard/pages/card/SubSdCardConfigure.h"
#include "Quillon/wizard/pages/card/SubSdCardSavedDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyConfigureDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyConnectedDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyFlashFailedDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyFlashingDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacySelectFileDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyWaitRebootDlg.h"
#include "Quillon/wizard/pages/start/SubIpodCableConnectingDlg.h"
#include "Quillon/wizard/pages/start/SubIpodCableSelectDlg.h"
#include "Quillon/wizard/pages/start/SubSelectInterfaceDlg.h"
#include "Quillon/wizard/pages/start/SubWelcomeDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConfigureDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConnectedDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConnectingDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashFailedDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashParrotSuccessDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashSuccessDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashingDlg.h"
#include "Quillon/wizard/pages/zav/SubZavSelectFileDlg.h"

namespace {

// Holds the list of wizard pages and turns it into live page objects, then takes them down again.
// A row's creator makes the object, whose base constructor registers its name; the object then
// gets its controller, its window and a place in the caller's list. That list owns the pages until
// DeleteWizardPages runs, and the destructors take the names out of the registry again.
// ShowPageByName can therefore reach a page only between these two calls.
const WizardPageEntry g_wizardPages[] = {
    {"CSubWelcomeDlg", "SubWelcomeDlg", 131, &CreatePage<CSubWelcomeDlg>},
    {"CSubSelectInterfaceDlg", "SubSelectInterfaceDlg", 132, &CreatePage<CSubSelectInterfaceDlg>},
    {"SubIpodCableSelectDlg", "SubIpodCableSelectDlg", 133, &CreatePage<SubIpodCableSelectDlg>},
    {"CSubIpodCableConnectingDlg", "SubIpodCableConnectingDlg", 134,
     &CreatePage<CSubIpodCableConnectingDlg>},
    {"CSubLegacyConnectedDlg", "SubLegacyConnectedDlg", 135, &CreatePage<CSubLegacyConnectedDlg>},
    {"CSubLegacySelectFileDlg", "SubLegacySelectFileDlg", 136,
     &CreatePage<CSubLegacySelectFileDlg>},
    {"CSubLegacyFlashingDlg", "SubLegacyFlashingDlg", 137, &CreatePage<CSubLegacyFlashingDlg>},
    {"CSubLegacyWaitRebootDlg", "SubLegacyWaitRebootDlg", 138,
     &CreatePage<CSubLegacyWaitRebootDlg>},
    {"CSubLegacyConfigureDlg", "SubLegacyConfigureDlg", 139, &CreatePage<CSubLegacyConfigureDlg>},
    {"CSubLegacyFlashFailedDlg", "SubLegacyFlashFailedDlg", 140,
     &CreatePage<CSubLegacyFlashFailedDlg>},
    {"CSubSdCardConfigDlg", "SubSdCardConfigDlg", 141, &CreatePage<CSubSdCardConfigDlg>},
    {"CSubSdCardConfigure", "SubSdCardConfigure", 142, &CreatePage<CSubSdCardConfigure>},
    {"CSubSdCardSavedDlg", "SubSdCardSavedDlg", 156, &CreatePage<CSubSdCardSavedDlg>},
    {"CSubZavConnectingDlg", "SubZavConnectingDlg", 144, &CreatePage<CSubZavConnectingDlg>},
    {"CSubZavConnectedDlg", "SubZavConnectedDlg", 145, &CreatePage<CSubZavConnectedDlg>},
    {"CSubZavSelectFileDlg", "SubZavSelectFileDlg", 146, &CreatePage<CSubZavSelectFileDlg>},
    {"CSubZavFlashingDlg", "SubZavFlashingDlg", 147, &CreatePage<CSubZavFlashingDlg>},
    {"CSubZavFlashFailedDlg", "SubZavFlashFailedDlg", 148, &CreatePage<CSubZavFlashFailedDlg>},
    {"CSubZavFlashSuccessDlg", "SubZavFlashSuccessDlg", 149, &CreatePage<CSubZavFlashSuccessDlg>},
    {"CSubZavFlashParrotSuccessDlg", "SubZavFlashParrotSuccessDlg", 150,
     &CreatePage<CSubZavFlashParrotSuccessDlg>},
    {"CSubZavConfigureDlg", "SubZavConfigureDlg", 152, &CreatePage<CSubZavConfigureDlg>},
    {"CSubBluetoothAPIConnectDlg", "SubBluetoothAPIConnectDlg", 155,
     &CreatePage<CSubBluetoothAPIConnectDlg>},
    {"CSubBluetoothSelectInterfaceDlg", "SubBluetoothSelectInterfaceDlg", 151,
     &CreatePage<CSubBluetoothSelectInterfaceDlg>},
    {"CSubBluetoothSelectDeviceDlg", "SubBluetoothSelectDeviceDlg", 58112,
     &CreatePage<CSubBluetoothSelectDeviceDlg>},
    {"CSubBluetoothDisconnectedDlg", "SubBluetoothDisconnectedDlg", 154,
     &CreatePage<CSubBluetoothDisconnectedDlg>},
};

} // namespace

// The span points at the static array, so it stays valid for the whole run and callers may keep
// it, as the frame does with its table.
std::span<const WizardPageEntry> WizardPageTable()
{
    return g_wizardPages;
}

// Appends to `pages` without emptying it first, so calling it twice with one list would add a
// second set of objects under the same names. `controller` and `parent` are stored or used as raw
// pointers here and must outlive the pages.
void CreateWizardPages(std::vector<CWizardSubDialog*>* pages, IWizardDialogController* controller,
                       CWnd* parent, std::span<const WizardPageEntry> table)
{
    for (const WizardPageEntry& entry : table) {
        // A row without a creator leaves no gap in the list. With three rows of which the second
        // is null, `pages` gets two entries and the third row lands at index 1, so a table index
        // is not an index into `pages`.
        if (entry.create == nullptr) {
            continue;
        }
        // The constructor runs to its end here, before the window is made, so the page's own
        // overrides are in force when window messages start to arrive.
        CWizardSubDialog* page = entry.create();
        // Must come before Create: dialog initialisation runs during window creation, and the
        // constructor leaves m_pController null.
        page->m_pController = controller;
        // The template comes from the row, so `templateId` has to name a dialog with the controls
        // that this page class attaches in its DoDataExchange.
        page->Create(entry.templateId, parent);
        // From here the list owns the page, and DeleteWizardPages is what frees it.
        pages->push_back(page);
    }
}

// The form for callers without a table of their own; it passes on the wizard's full table.
void CreateWizardPages(std::vector<CWizardSubDialog*>* pages, IWizardDialogController* controller,
                       CWnd* parent)
{
    CreateWizardPages(pages, controller, parent, WizardPageTable());
}

// Leaves the controller's current-page pointer alone, so the current page has to be deactivated
// before this call and no page shown after it.
void DeleteWizardPages(std::vector<CWizardSubDialog*>* pages)
{
    for (CWizardSubDialog* page : *pages) {
        delete page;
    }
    // Drops the pointers just deleted, so a second call finds an empty list and does nothing.
    pages->clear();
}
