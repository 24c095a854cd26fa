// CSubSdCardSavedDlg: the memory card has its configuration file.
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

// A result page whose Next leads to the interface choice; here Back is on too, and leads to the
// drive choice.
class CSubSdCardSavedDlg : public CResultPage
{
public:
    CSubSdCardSavedDlg();

    void OnSetActive() override;
    void OnWizardBack() override;
};
