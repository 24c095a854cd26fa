// CWizardSubDialog: a page registers its name for its whole life.
#include "Quillon/wizard/WizardSubDialog.h"

#include "Quillon/wizard/PageRegistry.h"

CWizardSubDialog::CWizardSubDialog(UINT templateId, const char* name, CWnd* parent)
    : CDialog(templateId, parent), m_pageName(name)
{
    RegisterPage(this, name);
}

CWizardSubDialog::~CWizardSubDialog()
{
    UnregisterPage(m_pageName);
}
