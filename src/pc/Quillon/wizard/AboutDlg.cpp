// CAboutDlg: template 100 and nothing else.
#include "Quillon/wizard/AboutDlg.h"

#include "Quillon/res/resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
