// CIniBrowsingComboBox: the iPod browsing mode, bound to [cdc] browsing.
#pragma once

#include "Quillon/config/win32/IniTableList.h"

// Rows from the browsing-mode table.
class CIniBrowsingComboBox : public CIniTableComboBox
{
public:
    CIniBrowsingComboBox(CWnd* parent, UINT id);
};
