// A page that stands in for the wizard's pages in tests: the empty template, with its calls logged.
#pragma once

#include <string>
#include <vector>

#include "Quillon/wizard/WizardPages.h"
#include "Quillon/wizard/WizardSubDialog.h"

class CStandInPage : public CWizardSubDialog
{
public:
    explicit CStandInPage(const char* name);

    // Each activation sets the four flags from these and calls UpdateButtons, as pages do.
    bool next = true;
    bool back = false;
    bool cancel = false;
    bool finish = false;

    // "SetActive", "KillActive", "Next", "Back", "Cancel", "Finish", in call order; activation
    // and deactivation also note whether the page window was shown then ("SetActive visible").
    std::vector<std::string> calls;

    void OnSetActive() override;
    void OnKillActive() override;
    void OnWizardNext() override { calls.push_back("Next"); }
    void OnWizardBack() override { calls.push_back("Back"); }
    void OnWizardCancel() override { calls.push_back("Cancel"); }
    void OnWizardFinish() override { calls.push_back("Finish"); }
};

// The wizard's page table with a stand-in page for each of its 25 names.
std::vector<WizardPageEntry> StandInPageTable();
