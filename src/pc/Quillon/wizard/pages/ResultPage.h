// CResultPage: a page that ends an update with its text; Next leads back to the interface choice.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/XHTMLStatic.h"

class CResultPage : public CWizardSubDialog
{
public:
    // `html` is of static lifetime.
    CResultPage(UINT templateId, const char* name, const wchar_t* html);

    // Back off, Next on.
    void OnSetActive() override;
    void OnKillActive() override {}
    // The interface choice, which deletes the application's Zav driver.
    void OnWizardNext() override;

    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    const wchar_t* m_html;
};
