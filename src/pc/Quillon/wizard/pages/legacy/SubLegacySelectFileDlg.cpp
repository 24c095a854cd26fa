// CSubLegacySelectFileDlg: the image file, read by the image reader for its product and version.
#include "Quillon/wizard/pages/legacy/SubLegacySelectFileDlg.h"

#include "Quillon/protocols/ProductTypes.h"
#include "Quillon/protocols/UpdateImage.h"
#include "Quillon/res/resource.h"

// Lets the user pick an update image, accepts it only if the image reader can open it, and then
// enables Next towards the flashing page. The chosen path is passed on through TakeImageFile, and
// activation clears what the page shows of an earlier choice.
CSubLegacySelectFileDlg::CSubLegacySelectFileDlg()
    : CSelectFilePage(IDD_SUB_LEGACY_SELECT_FILE, "SubLegacySelectFileDlg")
{}

void CSubLegacySelectFileDlg::OnSetActive()
{
    ClearFileChoice();
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
}

void CSubLegacySelectFileDlg::OnOpenFile()
{
    CString path;
    if (!AskForImageFile(nullptr, &path) || !CheckUpdateFile(path)) {
        return;
    }
    TakeImageFile(path);
    m_bNextEnabled = true;
    m_pController->UpdateButtons();
}

bool CSubLegacySelectFileDlg::CheckUpdateFile(const CString& path)
{
    UpdateImage image;
    // A negative result means the file was refused. The fields of image are read only after a
    // successful open, while the close below runs in both cases.
    const bool valid = UpdateImageOpen(&image, path.GetString()) >= 0;
    if (valid) {
        m_productText.SetWindowText(GetProductName(image.productType));
        CString version;
        // Each part has at least two digits, so 2, 5 and 13 show as "02.05.13", unlike the
        // connected page's "2.5.13".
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
