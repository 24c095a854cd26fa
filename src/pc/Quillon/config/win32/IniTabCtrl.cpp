// CIniTabCtrl: the tab table, the control build, tab switching, loading and saving.
#include "Quillon/config/win32/IniTabCtrl.h"

#include <commctrl.h>

#include <string>

#include "Quillon/config/CsvTokenizer.h"
#include "Quillon/config/IniFile.h"
#include "Quillon/config/win32/IniBrowsingComboBox.h"
#include "Quillon/config/win32/IniCheckBox.h"
#include "Quillon/config/win32/IniIntegerEdit.h"
#include "Quillon/config/win32/IniLabel.h"
#include "Quillon/config/win32/IniMicrophoneComboBox.h"
#include "Quillon/config/win32/IniNumericUpDown.h"
#include "Quillon/config/win32/IniStringEdit.h"
#include "Quillon/config/win32/IniVariantComboBox.h"
#include "Quillon/config/win32/IniVehicleComboBox.h"
#include "Quillon/config/win32/IniVehicleDisplayLabel.h"
#include "Quillon/protocols/ProductTypes.h"
#include "framework/core/Exception.h"

namespace {

// Turns a product type code into a tabbed settings form and moves the settings between its
// controls and an INI file. BuildTabs picks the table records that apply and makes tabs and
// layouts of them, while CreateControls builds the windows; the layout names are all that ties the
// two together. SelectTab then lays the windows out by the chosen record. Loading and saving walk
// m_controls, and each load step ends by refiltering the variants for the loaded vehicle. Both
// builders read m_deviceType, so it has to be set before either runs.
struct FormTabRecord
{
    // Captions repeat between records ("Bluetooth" occurs twice), so code that looks for a record
    // must go by layoutName.
    const wchar_t* caption;
    const char* layoutName;
    bool (*applies)(std::uint16_t code); // null: every product type
    // Entries a record does not list are null through aggregate initialisation, which gives
    // BuildTabs its end mark.
    const char* rows[20];                // ended by the first null
};

// Every layout covers the whole client area, tab strip included: the first grid row (30 pixels)
// holds no window. "l_btpin" and "btpin" name no window, so their cells stay empty.
const FormTabRecord FormTabTable[7] = {
    {L"Vehicle",
     "vehicle",
     &HasVehicleTab,
     {" EvaLayout, 10, 10, 5, 5", " veh,      A,          X     ", "  30,           ,            ",
      "   A,   vehlabel,   vehcombo ", "   A,   varlabel,   varcombo "}},
    {L"Vehicle",
     "vehicledip",
     &HasVehicleDipTab,
     {" EvaLayout, 10, 10, 5, 5", " veh,      A,          X     ", "  30,           ,            ",
      "   A,   vehlabel,   vehdisplay "}},
    {L"iPod",
     "cdc",
     &HasCdcSupport,
     {" EvaLayout, 10, 10, 5, 5", " veh,      A,          X          ",
      "  30,              ,              ", "   A,   cdcenable  ,        -     ",
      "   A,   l_browse   ,   browsecombo"}},
    {L"Bluetooth",
     "bt",
     &HasClassicBluetooth,
     {" EvaLayout, 10, 10, 5, 5   ", " bt,      A,       X       ", " 30,       ,               ",
      "  A,   l_btpin,    btpin   ", "  A,   autoconnect, - ", "  A,   btphonebook, - ",
      "  A,   btcdc,  - ", "  A,   mhpphonebook, - "}},
    {L"Bluetooth Audio",
     "btaudio",
     &HasClassicBluetooth,
     {" EvaLayout, 10, 10, 5, 5   ", " bt,      A,       X      , 30 ",
      " 30,       ,               ", "  A,  l_micalgo, micalgocombo",
      "  A,  l_micgain, micgain  , micgain_ud ", "  A,  l_volcomm, volcomm  , volcomm_ud ",
      "  A,  l_volring, volring  , volring_ud ", "  A,  l_volprompt, volprompt  , volprompt_ud ",
      "  A,  l_volstream, volstream  , volstream_ud ", "  A,  l_ec_delay, ec_delay, ec_delay_ud"}},
    {L"Bluetooth",
     "btfc6000",
     &HasFc6000Bluetooth,
     {" EvaLayout, 10, 10, 5, 5   ", " bt,      A,       X       ", " 30,       ,               ",
      "  A,   l_btname,   btfc6000  "}},
    {L"Bluetooth Audio",
     "btaudiofc6000",
     &HasFc6000Bluetooth,
     {" EvaLayout, 10, 10, 5, 5   ", " bt,      A,       X      , 30 ",
      " 30,       ,               ", "  A,  l_micgain, micgain  , micgain_ud ",
      "  A,  l_volrx, volrx  , volrx_ud ", "  A,  l_volplayer, volplayer  , volplayer_ud ",
      "  A,  l_volringtone, volringtone  , volringtone_ud ",
      "  A,  l_volbeep, volbeep  , volbeep_ud "}},
};

// The opening row without any grid rows, so the layout built from it names no window.
const char kEmptyLayoutRow[] = " EvaLayout, 10, 10, 5, 5";

// One integer setting: its caption, key, range and the layout names of label, edit and spin
// button.
struct IntegerRow
{
    const wchar_t* caption;
    const wchar_t* section;
    const wchar_t* key;
    // Both limits go to the edit and to its spin button, so the two work with one range.
    int minimum;
    int maximum;
    // These three names must match cells in FormTabTable exactly; the match is what gives the
    // windows their place.
    const char* labelName;
    const char* editName;
    const char* spinName;
};

// The names belong to the "btaudiofc6000" layout; a row added here needs a matching row there.
const IntegerRow kFc6000Rows[] = {
    {L"Mic Gain (dB)", L"re6000devid", L"micgain", -12, 40, "l_micgain", "micgain", "micgain_ud"},
    {L"Call Volume (dB)", L"re6000devid", L"vol_rx", -100, 20, "l_volrx", "volrx", "volrx_ud"},
    {L"Streaming Volume (dB)", L"re6000devid", L"vol_player", -100, 20, "l_volplayer", "volplayer",
     "volplayer_ud"},
    {L"Ringtone Volume (dB)", L"re6000devid", L"vol_ringtone", -100, 20, "l_volringtone",
     "volringtone", "volringtone_ud"},
    {L"Beep Volume (dB)", L"re6000devid", L"vol_beep", -100, 20, "l_volbeep", "volbeep",
     "volbeep_ud"},
};

// The names belong to the "btaudio" layout. Some, such as "micgain", also occur in kFc6000Rows, so
// only one of the two tables may be built into a form.
const IntegerRow kClassicRows[] = {
    {L"Mic Gain", L"ck5050audio", L"micgain", 0, 15, "l_micgain", "micgain", "micgain_ud"},
    {L"Bluetooth Volume", L"ck5050audio", L"vol_comm", 0, 15, "l_volcomm", "volcomm", "volcomm_ud"},
    {L"Ring Volume", L"ck5050audio", L"vol_ring", 0, 15, "l_volring", "volring", "volring_ud"},
    {L"Prompt Volume", L"ck5050audio", L"vol_prompt", 0, 15, "l_volprompt", "volprompt",
     "volprompt_ud"},
    {L"A2DP Volume", L"ck5050audio", L"vol_stream", 0, 63, "l_volstream", "volstream",
     "volstream_ud"},
    {L"Echo Cancellation Delay", L"ck5050audio", L"ec_delay", 0, 25, "l_ec_delay", "ec_delay",
     "ec_delay_ud"},
};

// Known types whose Bluetooth module takes none of the check-box settings.
bool LacksBluetoothCheckBoxes(std::uint16_t code)
{
    return code == 8 || code == 16 || code == 22 || code == 24 || (code >= 32 && code <= 37) ||
           (code >= 64 && code <= 68);
}

} // namespace

CIniTabCtrl::~CIniTabCtrl()
{
    // Does nothing after OnDestroy has run, because ClearControls leaves both lists empty.
    ClearControls();
}

// Tab and layout indices stay in step because each accepted record adds one of each, in table
// order. If only the vehicle, cdc and classic Bluetooth conditions hold, tabs 0 to 3 are vehicle,
// cdc, bt and btaudio, and "empty" follows as layout 4 without a tab.
void CIniTabCtrl::BuildTabs()
{
    m_layouts.Clear();
    DeleteAllItems();
    for (const FormTabRecord& record : FormTabTable) {
        if (record.applies != nullptr && !record.applies(m_deviceType)) {
            continue;
        }
        EvaNamedLayout layout(record.layoutName);
        for (const char* row : record.rows) {
            if (row == nullptr) {
                break;
            }
            layout.AddRow(ParseCsvLine(row));
        }
        // Layout names in the table must differ: a repeated one would still get its tab but no
        // layout, and the indices after it would no longer agree.
        if (m_layouts.Find(record.layoutName) < 0) {
            m_layouts.Add(std::move(layout));
        }
        InsertItem(GetItemCount(), record.caption);
    }
    EvaNamedLayout empty("empty");
    empty.AddRow(ParseCsvLine(kEmptyLayoutRow));
    m_layouts.Add(std::move(empty));
}

// Takes ownership of a window without a setting, such as a caption or spin button. Its separate
// list keeps it out of loading and saving.
void CIniTabCtrl::AddHelper(CWnd* window, const char* layoutName)
{
    m_helperWindows.push_back(HostedWindow<CWnd>{window});
    m_layout.AddComponent(window->m_hWnd, layoutName);
}

void CIniTabCtrl::AddControl(IIniControl* control, const char* layoutName)
{
    // Takes ownership; ClearControls deletes the control.
    m_controls.push_back(HostedWindow<IIniControl>{control});
    // The cast crosses from the setting interface to the window base, so every control must derive
    // from both. Its window must already exist, since the handle is read here.
    m_layout.AddComponent(dynamic_cast<CWnd*>(control)->m_hWnd, layoutName);
}

void CIniTabCtrl::CreateControls()
{
    // Old windows must go first, because identifiers and layout names are used again; otherwise
    // two children would answer to identifier 0.
    ClearControls();
    UINT nextId = 100;
    const std::uint16_t code = m_deviceType;

    AddHelper(new CIniLabel(this, L"Vehicle:", nextId++), "vehlabel");
    // The vehicle and variant lists take the fixed identifiers 0 and 1, by which OnCommand finds
    // them, and do not advance nextId. They are built for every product type, whether or not one
    // of its layouts names them.
    AddControl(new CIniVehicleComboBox(this), "vehcombo");
    AddControl(new CIniVehicleDisplayLabel(this, nextId++), "vehdisplay");
    AddHelper(new CIniLabel(this, L"Variant:", nextId++), "varlabel");
    AddControl(new CIniVariantComboBox(this), "varcombo");

    if (HasCdcSupport(code)) {
        AddControl(new CIniCheckBox(this, L"Enable iPod", nextId++, L"fblocks", L"cdc"),
                   "cdcenable");
        AddHelper(new CIniLabel(this, L"iPod Browse", nextId++), "l_browse");
        AddControl(new CIniBrowsingComboBox(this, nextId++), "browsecombo");
    }

    // Each row uses three identifiers, for label, edit and spin button. With neither iPod nor
    // check-box controls, a classic module's Mic Gain row gets 105, 106 and 107.
    auto addIntegerRows = [&](const auto& rows) {
        for (const IntegerRow& row : rows) {
            AddHelper(new CIniLabel(this, row.caption, nextId++), row.labelName);
            auto* edit =
                new CIniIntegerEdit(row.minimum, row.maximum, this, nextId++, row.section, row.key);
            AddControl(edit, row.editName);
            // The spin button is constructed with its edit, so the edit has to be created first.
            AddHelper(new CIniNumericUpDown(edit, row.minimum, row.maximum, this, nextId++),
                      row.spinName);
        }
    };

    const bool bluetooth = HasBluetoothModule(code);
    const bool fc6000 = HasFc6000Bluetooth(code);
    if (bluetooth && IsKnownProductType(code) && !LacksBluetoothCheckBoxes(code)) {
        AddControl(new CIniCheckBox(this, L"Auto-connect/disconnect on Key In", nextId++,
                                    L"bluetooth", L"autoconnect"),
                   "autoconnect");
        AddControl(new CIniCheckBox(this, L"Dummy phonebook for BT control", nextId++, L"telephone",
                                    L"BTcontrol-phonebook"),
                   "btphonebook");
        AddControl(
            new CIniCheckBox(this, L"BT control via CDC", nextId++, L"telephone", L"BTcontrol-cdc"),
            "btcdc");
        AddControl(new CIniCheckBox(this, L"Advanced BMW Phonebook (for CCC)", nextId++,
                                    L"telephone", L"mhp-phonebook"),
                   "mhpphonebook");
    }
    if (bluetooth && fc6000) {
        AddHelper(new CIniLabel(this, L"Bluetooth Name (set to empty to reset)", nextId++),
                  "l_btname");
        AddControl(new CIniStringEdit(this, nextId++), "btfc6000");
        addIntegerRows(kFc6000Rows);
    }
    // Excludes the branch above, so layout names that both integer tables share are registered
    // once.
    if (bluetooth && !fc6000) {
        AddHelper(new CIniLabel(this, L"Microphone Type", nextId++), "l_micalgo");
        AddControl(new CIniMicrophoneComboBox(this, nextId++), "micalgocombo");
        addIntegerRows(kClassicRows);
    }
}

void CIniTabCtrl::ClearControls()
{
    // Helpers go first, so each spin button is gone before the edit it was constructed with.
    for (HostedWindow<CWnd>& holder : m_helperWindows) {
        holder.window->DestroyWindow();
        delete holder.window;
    }
    for (HostedWindow<IIniControl>& holder : m_controls) {
        auto* window = dynamic_cast<CWnd*>(holder.window);
        window->DestroyWindow();
        delete window;
    }
    m_helperWindows.clear();
    m_controls.clear();
    // The layout still holds the handles of the destroyed windows; left there, the next DoLayout
    // would work on them.
    m_layout.ClearComponents();
}

void CIniTabCtrl::Apply(const EvaNamedLayout& layout)
{
    m_layout.SetLayout(layout);
    RECT client = {};
    GetClientRect(&client);
    m_layout.DoLayout(client.right - client.left, client.bottom - client.top);
}

void CIniTabCtrl::SelectTab(int index)
{
    // One click can arrive twice, through OnLButtonDown and through TCN_SELCHANGE; the second call
    // ends here.
    if (index == m_currentTab) {
        return;
    }
    m_currentTab = index;
    // After a click the tab control is already on this tab; a call from code has to move it.
    if (GetCurFocus() != index) {
        SetCurSel(index);
    }
    // While the form is disabled the index is still recorded above, so EnableForm can bring up the
    // tab chosen meanwhile.
    Apply(m_bDisabled ? m_layouts.GetEmpty() : m_layouts.GetAt(index));
}

void CIniTabCtrl::DisableForm()
{
    m_bDisabled = true;
    EnableWindow(false);
    Apply(m_layouts.GetEmpty());
}

void CIniTabCtrl::EnableForm()
{
    m_bDisabled = false;
    EnableWindow(true);
    Apply(m_layouts.GetAt(m_currentTab));
}

bool CIniTabCtrl::LoadControls(CIniFile& ini, const wchar_t* path)
{
    try {
        // The loop starts only after the file has been read, so an exception here reaches no
        // control.
        ini.Load(path);
        for (HostedWindow<IIniControl>& holder : m_controls) {
            holder.window->Load(ini);
        }
        return true;
    } catch (CException* error) {
        // A file error, or a document that cannot be built ("Key could not be created"): both
        // leave the controls as they were.
        error->Delete();
        return false;
    }
}

// Windows sends CBN_SELCHANGE when the user picks a row, not when code calls SetCurSel. After
// loading, the form therefore passes itself the same command: identifier 0 in the low word, the
// notification code in the high word.
void CIniTabCtrl::SelectVehicleChange()
{
    OnCommand(MAKEWPARAM(0, CBN_SELCHANGE), 0);
}

void CIniTabCtrl::LoadDefaults()
{
    CIniFile ini;
    ini.m_bReadOnly = true;
    // The result is dropped on purpose of the flow: without readable defaults the controls keep
    // their values and the variant step still runs.
    LoadControls(ini, DefaultIniPath());
    ini.Close();
    SelectVehicleChange();
}

bool CIniTabCtrl::Load(const wchar_t* path)
{
    LoadDefaults();
    CIniFile ini;
    const bool loaded = LoadControls(ini, path);
    ini.Close();
    // Needed a second time because `path` may name another vehicle than default.ini did, which
    // leaves the variant rows filtered for the wrong one.
    SelectVehicleChange();
    return loaded;
}

bool CIniTabCtrl::Save(const wchar_t* path)
{
    bool result = false;
    CIniFile ini;
    // `ini` is new and never loaded, so keys outside the form are not carried over from a file
    // already at `path`.
    for (HostedWindow<IIniControl>& holder : m_controls) {
        holder.window->Save(ini);
    }
    try {
        ini.Save(path);
        result = true;
    } catch (CException* error) {
        error->Delete();
    }
    ini.Close();
    return result;
}

bool CIniTabCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == 0) {
        // FromHandlePermanent yields only window objects already attached to a handle. A missing
        // child or one of another class ends as null, and the step is skipped.
        auto* vehicles =
            dynamic_cast<CIniVehicleComboBox*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, 0)));
        auto* variants =
            dynamic_cast<CIniVariantComboBox*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, 1)));
        if (vehicles != nullptr && variants != nullptr) {
            // Reset builds its rows from this filter, so the assignment has to come first.
            variants->m_vehicleFilter = vehicles->GetValue();
            variants->Reset();
        }
    }
    return CTabCtrl::OnCommand(wParam, lParam);
}

void CIniTabCtrl::OnDestroy()
{
    // Runs before the base handling, while the parent window of these children still exists.
    ClearControls();
    CTabCtrl::OnDestroy();
}

void CIniTabCtrl::OnLButtonDown(UINT flags, POINT point)
{
    // The base goes first so that the tab control has processed the click before GetCurFocus is
    // read.
    CTabCtrl::OnLButtonDown(flags, point);
    SelectTab(GetCurFocus());
}

bool CIniTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // lParam points to an NMHDR only for WM_NOTIFY, so the message test must stay ahead of the
    // access to `code`.
    if (message == WM_NOTIFY && header != nullptr && header->code == TCN_SELCHANGE) {
        *result = OnSelChange();
        return true;
    }
    return CTabCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CIniTabCtrl::OnSelChange()
{
    SelectTab(GetCurFocus());
    return 0;
}

CString CIniTabCtrl::DefaultIniPath() const
{
    return GetDefaultIniPath();
}

CString GetDefaultIniPath()
{
    wchar_t buffer[260] = {};
    // The limit of 259 leaves the last element of the zeroed buffer as terminator.
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, 259);
    std::wstring path(buffer, length);
    size_t slash = path.rfind(L'\\');
    // Cuts from the last backslash on: "C:\App\Form.exe" becomes "C:\App", and the return line
    // adds "\default.ini". Without a backslash the whole text goes.
    path.erase(slash == std::wstring::npos ? 0 : slash);
    return CString(path + L"\\default.ini");
}
