// CStandInPage and the stand-in page table.
#include "win/support/StandInPage.h"

#include <utility>

#include "Quillon/res/resource.h"

CStandInPage::CStandInPage(const char* name) : CWizardSubDialog(IDD_EMPTY_PAGE, name) {}

void CStandInPage::OnSetActive()
{
    calls.push_back((GetStyle() & WS_VISIBLE) != 0 ? "SetActive visible" : "SetActive hidden");
    m_bNextEnabled = next;
    m_bBackEnabled = back;
    m_bCancelEnabled = cancel;
    m_bFinishEnabled = finish;
    m_pController->UpdateButtons();
}

void CStandInPage::OnKillActive()
{
    calls.push_back((GetStyle() & WS_VISIBLE) != 0 ? "KillActive visible" : "KillActive hidden");
}

namespace {

template <size_t Index>
CWizardSubDialog* CreateStandIn()
{
    return new CStandInPage(WizardPageTable()[Index].name);
}

template <size_t... Index>
std::vector<WizardPageEntry> MakeTable(std::index_sequence<Index...>)
{
    std::vector<WizardPageEntry> table;
    (table.push_back({WizardPageTable()[Index].className, WizardPageTable()[Index].name,
                      IDD_EMPTY_PAGE, &CreateStandIn<Index>}),
     ...);
    return table;
}

} // namespace

std::vector<WizardPageEntry> StandInPageTable()
{
    return MakeTable(std::make_index_sequence<25>());
}
