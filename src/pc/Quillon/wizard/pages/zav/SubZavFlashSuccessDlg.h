// CSubZavFlashSuccessDlg: the page a successful software update ends on (the device was reset).
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

class CSubZavFlashSuccessDlg : public CResultPage
{
public:
    CSubZavFlashSuccessDlg();
    static const wchar_t kPageText[];
};
