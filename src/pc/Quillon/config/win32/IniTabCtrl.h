// CIniTabCtrl: the configuration form: tabs, bound controls and layouts for one product type.
#pragma once

#include <cstdint>
#include <vector>

#include "Quillon/config/EvaLayout.h"
#include "Quillon/config/EvaLayoutSet.h"
#include "Quillon/config/HostedWindow.h"
#include "Quillon/config/IniControl.h"
#include "framework/ui/TabCtrl.h"

class CIniFile;

// The hosting page subclasses its tab control with this class, sets m_deviceType and drives it:
// BuildTabs, CreateControls, SelectTab, Load, Save. Tab i shows layout i of m_layouts. Loads and
// saves report nothing: a file that cannot be read leaves the controls as they were, one that
// cannot be written makes Save false. UI thread only.
class CIniTabCtrl : public CTabCtrl
{
public:
    CIniTabCtrl() = default;
    // Deletes windows that are still there (the tab control's own window went first).
    ~CIniTabCtrl() override;

    // Tabs and named layouts for m_deviceType, plus "empty"; selects nothing.
    void BuildTabs();
    // Replaces every window by those of m_deviceType; identifiers start at 100 again.
    void CreateControls();
    void ClearControls();
    void AddControl(IIniControl* control, const char* layoutName);
    // Applies tab `index`'s layout ("empty" while disabled); nothing when it is current already.
    void SelectTab(int index);
    void DisableForm();
    void EnableForm();
    // Every control from default.ini beside the program, as far as it has values.
    void LoadDefaults();
    // default.ini first, then `path` (created empty when missing) key by key over it; false when
    // `path` could not be read (the controls keep what they had from default.ini then).
    bool Load(const wchar_t* path);
    bool Load(const CString& path) { return Load(path.GetString()); }
    // Writes exactly the form's keys into a new file at `path`; false when it cannot.
    bool Save(const wchar_t* path);

    // The vehicle-to-variant step on the vehicle list's selection change, then the base's
    // handling.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::uint16_t m_deviceType = 0;
    bool m_bDisabled = false;
    std::vector<HostedWindow<CWnd>> m_helperWindows;
    std::vector<HostedWindow<IIniControl>> m_controls; // creation, load and save order
    int m_currentTab = -1;
    CEvaLayout m_layout;
    CEvaLayoutSet m_layouts;

protected:
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    // TCN_SELCHANGE, reflected by the parent.
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT OnSelChange();
    // Where LoadDefaults reads; GetDefaultIniPath(), a test's own file in tests.
    virtual CString DefaultIniPath() const;

private:
    void AddHelper(CWnd* window, const char* layoutName);
    void Apply(const EvaNamedLayout& layout);
    // Reads `path` into `ini` and loads every control from it; a failure ends the step quietly
    // and makes it false.
    bool LoadControls(CIniFile& ini, const wchar_t* path);
    void SelectVehicleChange();
};

// The program's folder followed by "\default.ini".
CString GetDefaultIniPath();
