// CSubSdCardConfigDlg: removable drives with a readable volume, and the six product buttons.
#include "Quillon/wizard/pages/card/SubSdCardConfigDlg.h"

#include <windows.h>

#include "Quillon/protocols/ProductTypes.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

// Offers the removable drives that have a readable volume, together with six product buttons, and
// leaves both choices in the application object for the page that edits the configuration file.
// The product is stored when its button is clicked, the drive's root only on Next. The list and
// m_driveMask are filled together in letter order, so a selected row can be turned back into a
// letter by counting set bits. While the page is current, a timer compares the usable drives with
// the mask and refills the list when they differ.
constexpr UINT_PTR kDriveTimer = 1;
constexpr UINT kDriveCheckMs = 2000;
constexpr DWORD kVolumeChars = 256;

const wchar_t kPageText[] =
    L"<b><font size=\"+4\">SD Card update!</font></b><br><br>The wizard will set an SD-Card with "
    L"the necessary files to update the Talvenex device.<br><br>Please select your SD Card from "
    L"the list of drives, and also the Talvenex device you are targetting.";

struct ProductButton
{
    int id;
    std::uint16_t code;
};

// The labels, the click handling and the test for Next all walk this table, so a button and its
// code are tied together only here. The rows do not follow the order of the codes.
const ProductButton kProductButtons[] = {
    {IDC_PRODUCT_0_RADIO, 0}, {IDC_PRODUCT_4_RADIO, 4}, {IDC_PRODUCT_3_RADIO, 3},
    {IDC_PRODUCT_5_RADIO, 5}, {IDC_PRODUCT_1_RADIO, 1}, {IDC_PRODUCT_8_RADIO, 8},
};

// Drive `letter`'s label and file-system name when it is a removable drive with a volume.
bool UsableDrive(wchar_t letter, wchar_t* label, wchar_t* fileSystem)
{
    // GetVolumeInformationW needs the root with its trailing backslash.
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    if (::GetDriveTypeW(root) != DRIVE_REMOVABLE) {
        return false;
    }
    // An empty card reader is a removable drive too, but it has no volume to query, so the call
    // fails and the drive is left out.
    return ::GetVolumeInformationW(root, label, kVolumeChars, nullptr, nullptr, nullptr, fileSystem,
                                   kVolumeChars) != FALSE;
}

} // namespace

std::uint32_t UsableDriveMask()
{
    const DWORD drives = ::GetLogicalDrives();
    std::uint32_t mask = 0;
    // Bit n stands for drive 'A' + n, as in the result of GetLogicalDrives. The loop starts at 1,
    // so A: is never looked at. If E: is the only usable drive, the mask is 1 << 4, or 0x10.
    for (int bit = 1; bit <= 25; ++bit) {
        wchar_t label[kVolumeChars];
        wchar_t fileSystem[kVolumeChars];
        if ((drives & (1u << bit)) != 0 &&
            UsableDrive(static_cast<wchar_t>(L'A' + bit), label, fileSystem)) {
            mask |= 1u << bit;
        }
    }
    return mask;
}

CSubSdCardConfigDlg::CSubSdCardConfigDlg()
    : CWizardSubDialog(IDD_SUB_SD_CARD_CONFIG, "SubSdCardConfigDlg")
{}

void CSubSdCardConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_DRIVE_LIST, m_driveList);
}

BOOL CSubSdCardConfigDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    for (const ProductButton& button : kProductButtons) {
        SetDlgItemText(button.id, GetProductName(button.code));
    }
    return TRUE;
}

void CSubSdCardConfigDlg::OnSetActive()
{
    // Set before the refill, because RefillDriveList ends in UpdateNextButton, which has the
    // controller update the buttons.
    m_bBackEnabled = true;
    RefillDriveList();
    SetTimer(kDriveTimer, kDriveCheckMs);
}

void CSubSdCardConfigDlg::OnKillActive()
{
    KillTimer(kDriveTimer);
}

void CSubSdCardConfigDlg::OnTimer(UINT_PTR id)
{
    if (id == kDriveTimer) {
        CheckDriveChanges();
    }
    CWizardSubDialog::OnTimer(id);
}

bool CSubSdCardConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_DRIVE_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
        UpdateNextButton();
        return true;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        for (const ProductButton& button : kProductButtons) {
            if (button.id == id) {
                theApp.m_sdCardProductType = button.code;
                UpdateNextButton();
                return true;
            }
        }
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

void CSubSdCardConfigDlg::RefillDriveList()
{
    const DWORD drives = ::GetLogicalDrives();
    m_driveList.ResetContent();
    m_driveMask = 0;
    for (int bit = 1; bit <= 25; ++bit) {
        const wchar_t letter = static_cast<wchar_t>(L'A' + bit);
        wchar_t label[kVolumeChars] = L"";
        wchar_t fileSystem[kVolumeChars] = L"";
        if ((drives & (1u << bit)) == 0 || !UsableDrive(letter, label, fileSystem)) {
            continue;
        }
        // A bit is set only for a drive that also gets a row, and SelectedRoot depends on that
        // match. Each row starts with its drive letter, so the rows keep the order of the bits
        // even in a list box that sorts.
        m_driveMask |= 1u << bit;
        CString row;
        row.Format(L"%c: %s [%s]", letter, label, fileSystem);
        m_driveList.AddString(row.GetString());
    }
    // Clearing the list dropped the selection, so Next has to go off until a drive is picked
    // again.
    UpdateNextButton();
}

void CSubSdCardConfigDlg::CheckDriveChanges()
{
    // Refilling on every tick would lose the user's selection every two seconds, so an unchanged
    // mask leaves the list alone.
    if (UsableDriveMask() != m_driveMask) {
        RefillDriveList();
    }
}

void CSubSdCardConfigDlg::UpdateNextButton()
{
    bool productChosen = false;
    for (const ProductButton& button : kProductButtons) {
        productChosen = productChosen || IsDlgButtonChecked(button.id) == BST_CHECKED;
    }
    m_bNextEnabled = m_driveList.GetCurSel() != LB_ERR && productChosen;
    m_pController->UpdateButtons();
}

CString CSubSdCardConfigDlg::SelectedRoot() const
{
    // Counts down through the set bits until the row is reached. With E: and F: listed the mask is
    // 0x30: for row 1, bit 4 takes n from 1 to 0, and bit 5 then gives the root of F:.
    int n = m_driveList.GetCurSel();
    for (int bit = 1; bit <= 25; ++bit) {
        if ((m_driveMask & (1u << bit)) == 0) {
            continue;
        }
        if (n > 0) {
            --n;
            continue;
        }
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + bit), L':', L'\\', L'\0'};
        return CString(root);
    }
    return CString();
}

void CSubSdCardConfigDlg::OnWizardNext()
{
    // The root ends in a backslash, so the next page can append a file name to it directly.
    theApp.m_sdCardRoot = SelectedRoot();
    m_pController->ShowPageByName("SubSdCardConfigure");
}

void CSubSdCardConfigDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}
