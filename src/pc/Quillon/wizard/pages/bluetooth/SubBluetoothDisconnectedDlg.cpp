// CSubBluetoothDisconnectedDlg: the page after a lost Bluetooth link.
#include "Quillon/wizard/pages/bluetooth/SubBluetoothDisconnectedDlg.h"

#include "Quillon/res/resource.h"

namespace {

// Supplies the text for a lost link; display and button flags come from CResultPage, which keeps
// only the pointer, so the array must have static lifetime.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Disconnected!</font></b><br><br>Talvenex has disconnected from "
    L"bluetooth.<br>Click <i>Next</i> to reconnect.<br>";

} // namespace

CSubBluetoothDisconnectedDlg::CSubBluetoothDisconnectedDlg()
    : CResultPage(IDD_SUB_BLUETOOTH_DISCONNECTED, "SubBluetoothDisconnectedDlg", kPageText,
                  "SubBluetoothSelectInterfaceDlg")
{}
