// CSubLegacySelectFileDlg: the image file, read by the image reader for its product and version.
#include "Quillon/wizard/pages/legacy/SubLegacySelectFileDlg.h"

#include "Quillon/protocols/UpdateImage.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/ProductTypes.h"
#include "Quillon/wizard/QuillonApp.h"
#include "framework/ui/FileDialog.h"

#include <vector>

namespace {

constexpr int kFileNameChars = 2048;

} // namespace

CSubLegacySelectFileDlg::CSubLegacySelectFileDlg()
    : CWizardSubDialog(IDD_SUB_LEGACY_SELECT_FILE, "SubLegacySelectFileDlg")
{}

void CSubLegacySelectFileDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_IMAGE_PATHS, m_paths);
    DDX_Control(dx, IDC_FILE_PRODUCT, m_productText);
    DDX_Control(dx, IDC_FILE_VERSION, m_versionText);
}

bool CSubLegacySelectFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_OPEN_BUTTON) {
        OnOpenFile();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

void CSubLegacySelectFileDlg::OnSetActive()
{
    m_productText.SetWindowText(L"");
    m_versionText.SetWindowText(L"");
    m_paths.ResetContent();
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
}

void CSubLegacySelectFileDlg::OnOpenFile()
{
    CFileDialog dialog(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       L"Software Image Files (*.vup)|*.vup||", nullptr, 0, true);
    std::vector<wchar_t> fileName(kFileNameChars, L'\0');
    dialog.m_ofn.lpstrFile = fileName.data();
    dialog.m_ofn.nMaxFile = kFileNameChars;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const CString path = dialog.GetPathName();
    if (!CheckUpdateFile(path)) {
        return;
    }
    m_paths.InsertString(0, path.GetString());
    m_paths.SetCurSel(0);
    theApp.m_imagePath = path;
    m_bNextEnabled = true;
    m_pController->UpdateButtons();
}

bool CSubLegacySelectFileDlg::CheckUpdateFile(const CString& path)
{
    UpdateImage image;
    const bool valid = UpdateImageOpen(&image, path.GetString()) >= 0;
    if (valid) {
        m_productText.SetWindowText(GetProductName(image.productType));
        CString version;
        version.Format(L"%02d.%02d.%02d", image.versionMajor, image.versionMinor,
                       image.versionBuild);
        m_versionText.SetWindowText(version.GetString());
    }
    UpdateImageClose(&image);
    return valid;
}

void CSubLegacySelectFileDlg::OnWizardNext()
{
    m_pController->ShowPageByName("SubLegacyFlashingDlg");
}

void CSubLegacySelectFileDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubLegacyConnectedDlg");
}
