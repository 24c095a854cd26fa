// The wizard's 25 pages: their table, the factory that creates them, and their clean-up.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

class CWnd;
class CWizardSubDialog;
class IWizardDialogController;

// One page of the wizard, in creation order. `create` makes the page object (its constructor
// registers it under `name` with template `templateId`); null while the page is not built yet.
struct WizardPageEntry
{
    const char* className;
    const char* name;
    UINT templateId;
    CWizardSubDialog* (*create)();
};

template <class Page>
CWizardSubDialog* CreatePage()
{
    return new Page;
}

// The table of all 25 pages.
std::span<const WizardPageEntry> WizardPageTable();

// For each page of `table` that exists, in order: create the object, set its controller, create
// its window modelessly as a hidden child of `parent` (the result is not checked) and append it
// to `pages`.
void CreateWizardPages(std::vector<CWizardSubDialog*>* pages, IWizardDialogController* controller,
                       CWnd* parent, std::span<const WizardPageEntry> table);
void CreateWizardPages(std::vector<CWizardSubDialog*>* pages, IWizardDialogController* controller,
                       CWnd* parent);
// Deletes every page in list order through its virtual destructor, then empties the list.
void DeleteWizardPages(std::vector<CWizardSubDialog*>* pages);
