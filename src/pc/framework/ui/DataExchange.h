// CDataExchange and DDX_Control: binding a dialog's controls to its member objects.
#pragma once

#include <windows.h>

class CWnd;

// One pass of a dialog's DoDataExchange: into the controls (save false) or out of them.
class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {}

    bool m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches `control` to the dialog's child `id` (subclassing it, so its messages reach the
// object) the first time; later passes leave the binding alone.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
