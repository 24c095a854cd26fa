// CAboutDlg: the About box of the frame's system menu.
#pragma once

#include "framework/ui/Dialog.h"

// Ended by OK, Escape or the caption's close button through the dialog defaults.
class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
};
