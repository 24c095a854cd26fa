// CSubLegacyConfigureDlg: the settings tabs, the device's answers and the write sequence.
#include "Quillon/wizard/pages/legacy/SubLegacyConfigureDlg.h"

#include "Quillon/protocols/IpodPacket.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/core/Thread.h"
#include "framework/ui/Button.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Prompt.h"

// Shows a legacy device's vehicle, browse mode and iPod switch, and writes the user's choices
// back. Activation starts the driver, queues reads of the current values and starts the poll. The
// driver's callbacks only post messages, and their handlers select rows, set the radio buttons or
// return to the connecting page when a request goes unanswered. Next queues the writes, informs
// the user, queues a reset, waits and then goes to the connecting page. The two tables translate
// between device codes and list rows in both directions.
const LegacyTableRow LegacyVehicleTable[] = {
    {0, L"Mercedes"},
    {17, L"Mercedes AGW (DA series only)"},
    {1, L"BMW"},
    {9, L"BMW (Non MP3-capable vehicles)"},
    {2, L"Porsche"},
    {13, L"Porsche PCM3.x/CDR3x"},
    {3, L"Audi"},
    {4, L"Volvo Gen 1"},
    {19, L"Volvo Gen 2"},
    {22, L"Volvo Gen 2 Premium"},
    {5, L"Saab"},
    {6, L"MINI"},
    {7, L"Land Rover Gen 1"},
    {20, L"Land Rover Gen 2"},
    {8, L"Jaguar"},
    {15, L"AstonMartin Gen 1"},
    {21, L"AstonMartin Gen 2"},
    {16, L"Lamborghini"},
    {0, nullptr},
};

// The null text marks the end, not the code, since code 0 is also a real entry. Row and code
// happen to agree in this table; in the vehicle table they do not, as row 3 there holds code 9.
const LegacyTableRow LegacyBrowseTable[] = {
    {0, L"First Playlists"},
    {1, L"Numbered Playlists"},
    {2, L"Full Folder Browsing"},
    {0, nullptr},
};

namespace {

const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Talvenex Configuration</font></b><br><br>From this screen you can "
    L"configure the Talvenex device unit for your specific vehicle.<br><br>To write the changes to "
    L"the Talvenex device, press the <i>Next</i> button.<br><br>To keep the current configuration, "
    L"press the <i>Prev</i> button to return to the previous screen.";

const wchar_t kWritingMessage[] =
    L"Configuration is now being written to the Talvenex device, and the Talvenex device will "
    L"reset.\r\nIt can take up to 20 seconds to reconnect to the unit.";

// What the settings messages' wParam says went unanswered.
constexpr WPARAM kSettingsUnanswered = 0;
constexpr WPARAM kPollUnanswered = 2;

void FillList(CComboBox& list, const LegacyTableRow* table)
{
    // Inserting at the table's own index keeps list row and table row equal. OnWizardNext relies
    // on this when it uses GetCurSel as an index into the table.
    for (int row = 0; table[row].text != nullptr; ++row) {
        list.InsertString(row, table[row].text);
    }
}

// The first row whose code has the low byte of `code`, else row 0.
int RowOf(const LegacyTableRow* table, WPARAM code)
{
    // Only the low bytes are compared, so 0x0109 matches vehicle code 9 and gives row 3. A code
    // without a row, such as 10, falls through to row 0.
    for (int row = 0; table[row].text != nullptr; ++row) {
        if ((table[row].code & 0xFF) == (code & 0xFF)) {
            return row;
        }
    }
    return 0;
}

void SetUpNote(CXHTMLStatic& note, const CMyTabCtrl& tabs, const wchar_t* text)
{
    note.ModifyStyleEx(0, WS_EX_TRANSPARENT);
    // Our text control paints its own background, so on a themed body it takes the body's colour
    // to look as transparent as its siblings.
    LOGBRUSH body = {};
    // GetObjectW returns the number of bytes it stored, so a full LOGBRUSH shows that the colour
    // was really read. If a condition fails, the note keeps the background it has.
    if (tabs.m_bThemed && tabs.m_hBackgroundBrush != nullptr &&
        ::GetObjectW(tabs.m_hBackgroundBrush, sizeof body, &body) == sizeof body) {
        note.SetBkColor(body.lbColor);
    }
    SetPageText(note, text);
}

} // namespace

CSubLegacyConfigureDlg::CSubLegacyConfigureDlg()
    : CLegacyDevicePage(IDD_SUB_LEGACY_CONFIGURE, "SubLegacyConfigureDlg")
{}

void CSubLegacyConfigureDlg::DoDataExchange(CDataExchange* dx)
{
    CLegacyDevicePage::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_SETTINGS_TABS, m_tabs);
}

BOOL CSubLegacyConfigureDlg::OnInitDialog()
{
    CLegacyDevicePage::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    // Comes before the notes are added, because SetUpNote reads the tab control's theme flag and
    // background brush.
    m_tabs.InitTheme();
    m_tabs.InsertItem(0, L"Vehicle");
    m_tabs.InsertItem(1, L"iPod");

    m_tabs.AddVehicleMakeLabel();
    m_pVehicleList = m_tabs.AddComboBox(kVehicleListId, 0, 10);
    FillList(*m_pVehicleList, LegacyVehicleTable);

    SetUpNote(*m_tabs.AddHtmlText(kFirstNoteId, 0), m_tabs,
              L"iPod functionality can be disabled if a Bluetooth-only configuration is "
              L"required.");
    // The placements below, right of and same top are relative, so the order of these calls is
    // part of the layout.
    m_pEnabled = m_tabs.AddRadioButton(CMyTabCtrl::kBelow, L"Enabled", kEnabledId);
    m_pDisabled = m_tabs.AddRadioButton(CMyTabCtrl::kRightOf | CMyTabCtrl::kSameTop, L"Disabled",
                                        kDisabledId);
    m_tabs.AddGroupBox(0, L"iPod enabled?", kIpodGroupId, 0);
    m_tabs.AddGroupBox(CMyTabCtrl::kBelow, L"iPod Folder Support?", kFolderGroupId, 30);
    SetUpNote(*m_tabs.AddHtmlText(kSecondNoteId, CMyTabCtrl::kSameTop), m_tabs,
              L"Sets how the iPod is browsed in your vehicle");
    m_pBrowseList = m_tabs.AddComboBox(kBrowseListId, 1, 0);
    FillList(*m_pBrowseList, LegacyBrowseTable);
    return TRUE;
}

bool CSubLegacyConfigureDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Posted messages are dispatched on the thread that owns the window, so these handlers may
    // touch the controls, unlike the driver callbacks that post them.
    switch (message) {
    case WM_VEHICLE_SETTINGS:
        *result = OnVehicleSettingsMsg(wParam, lParam);
        return true;
    case WM_IPOD_ENABLED:
        *result = OnIpodEnabledMsg(wParam, lParam);
        return true;
    case WM_REQUEST_FAILED:
        *result = OnRequestFailedMsg(wParam, lParam);
        return true;
    default:
        return CLegacyDevicePage::OnMessage(message, wParam, lParam, result);
    }
}

void CSubLegacyConfigureDlg::OnSetActive()
{
    // Until the device's answer has selected both lists there is nothing to write, and a choice
    // made meanwhile would be overwritten by that answer: the lists and the radio buttons take
    // input only once the answer they show has come.
    m_bNextEnabled = false;
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
    m_pVehicleList->EnableWindow(FALSE);
    m_pBrowseList->EnableWindow(FALSE);
    m_pEnabled->EnableWindow(FALSE);
    m_pDisabled->EnableWindow(FALSE);
    StartDriver();
    m_driver.Send(ReadVehicleSettingsRequest(new CIpodPacket), kLegacyVehicleSettings);
    if (theApp.m_identification.ipodEnabledReadable != 0) {
        m_driver.Send(ReadIpodEnabledRequest(new CIpodPacket), kLegacyIpodEnabled);
    }
    StartPoll();
}

void CSubLegacyConfigureDlg::OnVehicleSettings(BYTE vehicle, BYTE browse)
{
    // Posting returns at once. A SendMessage from the worker would wait for the window's thread,
    // which may itself be waiting in OnKillActive for the worker to end, and neither would go on.
    // Both bytes fit in the parameters, so there is no memory to hand over.
    PostMessage(WM_VEHICLE_SETTINGS, vehicle, browse);
}

void CSubLegacyConfigureDlg::OnVehicleSettingsFailed()
{
    PostMessage(WM_REQUEST_FAILED, kSettingsUnanswered, 0);
}

void CSubLegacyConfigureDlg::OnIpodEnabled(BYTE value)
{
    PostMessage(WM_IPOD_ENABLED, value, 0);
}

void CSubLegacyConfigureDlg::OnPollFailed()
{
    PostMessage(WM_REQUEST_FAILED, kPollUnanswered, 0);
}

LRESULT CSubLegacyConfigureDlg::OnVehicleSettingsMsg(WPARAM wParam, LPARAM lParam)
{
    m_pVehicleList->SetCurSel(RowOf(LegacyVehicleTable, wParam));
    m_pBrowseList->SetCurSel(RowOf(LegacyBrowseTable, static_cast<WPARAM>(lParam)));
    m_pVehicleList->EnableWindow(TRUE);
    m_pBrowseList->EnableWindow(TRUE);
    m_bNextEnabled = true;
    m_pController->UpdateButtons();
    return 0;
}

LRESULT CSubLegacyConfigureDlg::OnIpodEnabledMsg(WPARAM wParam, LPARAM)
{
    if (theApp.m_identification.ipodEnabledReadable != 0) {
        m_pEnabled->SetCheck(wParam != 0 ? BST_CHECKED : BST_UNCHECKED);
        m_pDisabled->SetCheck(wParam != 0 ? BST_UNCHECKED : BST_CHECKED);
        m_pEnabled->EnableWindow(TRUE);
        m_pDisabled->EnableWindow(TRUE);
    }
    return 0;
}

LRESULT CSubLegacyConfigureDlg::OnRequestFailedMsg(WPARAM wParam, LPARAM)
{
    // An unanswered settings read and an unanswered poll are both taken as a lost device, so the
    // user goes back to connecting.
    if (wParam == kSettingsUnanswered || wParam == kPollUnanswered) {
        m_pController->ShowPageByName("SubIpodCableConnectingDlg");
    }
    return 0;
}

void CSubLegacyConfigureDlg::OnWizardNext()
{
    const int vehicleRow = m_pVehicleList->GetCurSel();
    const int browseRow = m_pBrowseList->GetCurSel();
    if (vehicleRow < 0 || browseRow < 0) {
        return; // Next is off until the device's answer has selected both
    }
    const BYTE vehicle = static_cast<BYTE>(LegacyVehicleTable[vehicleRow].code & 0xFF);
    const BYTE browse = static_cast<BYTE>(LegacyBrowseTable[browseRow].code & 0xFF);
    // The device's pair reply to the write selects the rows again.
    m_driver.Send(WriteVehicleSettingsRequest(new CIpodPacket, vehicle, browse),
                  kLegacyVehicleSettings);
    if (theApp.m_identification.ipodEnabledReadable != 0) {
        m_driver.SetIpodEnabled(m_pDisabled->GetCheck() == BST_CHECKED ? 0 : 1);
    }
    // The driver sends the writes while the box is up, and the page's messages go on.
    AfxMessageBox(kWritingMessage, MB_OK);
    CIpodPacket* reset = theApp.m_identification.newResetSupported != 0
                             ? ResetRequest(new CIpodPacket)
                             : LegacyResetRequest(new CIpodPacket);
    m_driver.Send(reset, kLegacyReset);
    // The worker goes on sending what is queued meanwhile; the wizard does not respond.
    Sleep(m_resetPauseMs);
    m_pController->ShowPageByName("SubIpodCableConnectingDlg");
}

void CSubLegacyConfigureDlg::OnWizardBack()
{
    // Nothing is written on this path. Choices made here are dropped, since the next activation
    // reads the device's values again.
    m_pController->ShowPageByName("SubLegacyConnectedDlg");
}
