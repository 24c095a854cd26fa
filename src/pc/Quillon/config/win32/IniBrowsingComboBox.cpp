// CIniBrowsingComboBox: rows from the browsing-mode table.
#include "Quillon/config/win32/IniBrowsingComboBox.h"

CIniBrowsingComboBox::CIniBrowsingComboBox(CWnd* parent, UINT id)
    : CIniTableComboBox(parent, id, L"cdc", L"browsing", BrowsingModeTable)
{}
