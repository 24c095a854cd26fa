// IWizardDialogController: what a page may ask of the wizard frame.
#pragma once

class CWizardSubDialog;

class IWizardDialogController
{
public:
    virtual ~IWizardDialogController() = default;
    // Enables the frame's buttons from the current page's four flags. UI thread. The result is
    // that of the last enabling call and carries no meaning.
    virtual int UpdateButtons() = 0;
    // A device is being programmed (true) or no longer (false). Any thread.
    virtual void SetBusy(bool busy) = 0;
    // Makes `page` current, leaving the current page first. UI thread. Returns UpdateButtons().
    virtual int ShowPage(CWizardSubDialog* page) = 0;
    // ShowPage of the page registered under `name`; 0 and no change when none is. UI thread.
    virtual int ShowPageByName(const char* name) = 0;
};
