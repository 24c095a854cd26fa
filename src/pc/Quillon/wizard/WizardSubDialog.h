// CWizardSubDialog: the base of every wizard page: its name, button flags and page operations.
#pragma once

#include "Quillon/wizard/WizardDialogController.h"
#include "framework/ui/Dialog.h"

// A page is a modeless child dialog of the frame, created once and shown only while current. Its
// operations run on the user-interface thread.
class CWizardSubDialog : public CDialog
{
public:
    // Registers the page under `name`, a text of static lifetime that the page keeps.
    CWizardSubDialog(UINT templateId, const char* name, CWnd* parent = nullptr);
    // Unregisters the name.
    ~CWizardSubDialog() override;

    // The page becomes current: it sets its flags, starts its work and usually calls
    // m_pController->UpdateButtons().
    virtual void OnSetActive() = 0;
    // The page stops being current: it stops its timers, drivers and callbacks.
    virtual void OnKillActive() = 0;
    // The frame's buttons "Next >>", "<< Prev", "Cancel" and "Finish"; the defaults do nothing.
    virtual void OnWizardNext() {}
    virtual void OnWizardBack() {}
    virtual void OnWizardCancel() {}
    virtual void OnWizardFinish() {}
    virtual bool IsNextEnabled() const { return m_bNextEnabled; }
    virtual bool IsBackEnabled() const { return m_bBackEnabled; }
    virtual bool IsCancelEnabled() const { return m_bCancelEnabled; }
    virtual bool IsFinishEnabled() const { return m_bFinishEnabled; }

    // Set by the page factory after construction; not owned.
    IWizardDialogController* m_pController = nullptr;
    bool m_bNextEnabled = false;
    bool m_bBackEnabled = false;
    bool m_bCancelEnabled = false;
    bool m_bFinishEnabled = false;
    const char* m_pageName;
};
