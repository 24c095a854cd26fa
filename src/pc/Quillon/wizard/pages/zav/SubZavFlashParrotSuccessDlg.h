// CSubZavFlashParrotSuccessDlg: the page a Bluetooth-module update ends on.
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

class CSubZavFlashParrotSuccessDlg : public CResultPage
{
public:
    CSubZavFlashParrotSuccessDlg();
    static const wchar_t kPageText[];
};
