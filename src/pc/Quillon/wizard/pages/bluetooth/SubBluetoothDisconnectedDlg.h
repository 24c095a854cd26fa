// CSubBluetoothDisconnectedDlg: tells the user that the Bluetooth link was lost; Next reconnects.
#pragma once

#include "Quillon/wizard/pages/ResultPage.h"

// A result page (Next on, Back off) whose Next leads to the Bluetooth interface page, which lists
// radios and ports afresh.
class CSubBluetoothDisconnectedDlg : public CResultPage
{
public:
    CSubBluetoothDisconnectedDlg();
};
