// CSubLegacyFlashFailedDlg: the page a failed legacy software update ends on.
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

class CSubLegacyFlashFailedDlg : public CResultPage
{
public:
    CSubLegacyFlashFailedDlg();
    static const wchar_t kPageText[];
};
