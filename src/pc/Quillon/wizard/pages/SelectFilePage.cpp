// CSelectFilePage: the select-file pages' path list, file texts and file dialog.
#include "Quillon/wizard/pages/SelectFilePage.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "framework/ui/FileDialog.h"

#include <vector>

namespace {

// Lets the user pick an image file and records the accepted one. The "Open" button reaches the
// derived page's OnOpenFile, which can call AskForImageFile for a path and TakeImageFile once it
// accepts the file. The size below counts characters, including the terminating null.
constexpr int kFileNameChars = 2048;

} // namespace

void CSelectFilePage::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_IMAGE_PATHS, m_paths);
    DDX_Control(dx, IDC_FILE_PRODUCT, m_productText);
    DDX_Control(dx, IDC_FILE_VERSION, m_versionText);
}

bool CSelectFilePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_OPEN_BUTTON) {
        OnOpenFile();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

void CSelectFilePage::ClearFileChoice()
{
    m_productText.SetWindowText(L"");
    m_versionText.SetWindowText(L"");
    m_paths.ResetContent();
}

bool CSelectFilePage::AskForImageFile(CWnd* owner, CString* path)
{
    CFileDialog dialog(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       L"Software Image Files (*.vup)|*.vup||", owner, 0, true);
    // Must live until GetPathName has run, since the dialog is given only a pointer to it. The
    // zero fill makes the initial file name empty.
    std::vector<wchar_t> fileName(kFileNameChars, L'\0');
    dialog.m_ofn.lpstrFile = fileName.data();
    dialog.m_ofn.nMaxFile = kFileNameChars;
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    *path = dialog.GetPathName();
    return true;
}

void CSelectFilePage::TakeImageFile(const CString& path)
{
    // Row 0 pushes earlier paths down, so the newest is the one selected next.
    m_paths.InsertString(0, path.GetString());
    m_paths.SetCurSel(0);
    theApp.m_imagePath = path;
}
