// CSubZavFlashFailedDlg: the page a failed software update ends on.
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

class CSubZavFlashFailedDlg : public CResultPage
{
public:
    CSubZavFlashFailedDlg();
    static const wchar_t kPageText[];
};
