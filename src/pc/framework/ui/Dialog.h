// CDialog: modal and modeless dialogs from dialog templates, with data exchange and OK / Cancel.
#pragma once

#include "framework/ui/DataExchange.h"
#include "framework/ui/Wnd.h"

class CDialog : public CWnd
{
public:
    // The dialog template `templateId` of the program's module; `parent` may be null (a modal
    // dialog is then owned by the application's main window).
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    UINT GetTemplateId() const { return m_nIDTemplate; }

    // Runs the dialog modally through the prompt service (tests answer it there) and returns the
    // value given to EndDialog, or -1 when the dialog could not be created. UI thread.
    virtual INT_PTR DoModal();
    // The real modal run: creates the window, disables the owner, runs the message loop until
    // EndDialog, then destroys the window. The prompt service calls it.
    INT_PTR RunModal();
    // Creates the dialog modelessly (hidden unless its template says visible); true on success.
    bool Create(UINT templateId, CWnd* parent = nullptr);

    // Ends a modal run with `result`; hides a modeless dialog.
    void EndDialog(int result);
    // The value given to the last EndDialog, -1 before.
    INT_PTR GetModalResult() const { return m_nModalResult; }

    // Moves data between the controls and the members through DoDataExchange; save = from the
    // controls. False when a value did not validate.
    bool UpdateData(bool saveAndValidate = true);

    // WM_INITDIALOG: the default exchanges data into the controls (binding them). TRUE lets the
    // dialog manager set the focus.
    virtual BOOL OnInitDialog();
    // Binds controls (DDX_Control) and moves values; called by UpdateData.
    virtual void DoDataExchange(CDataExchange* dx);
    // IDOK: UpdateData, then EndDialog(IDOK).
    virtual void OnOK();
    // IDCANCEL: EndDialog(IDCANCEL).
    virtual void OnCancel();

    // Routes IDOK and IDCANCEL to OnOK and OnCancel after the control's own notification; a
    // top-level dialog passes any other command on to the application's command map (OnCmdMsg).
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // WM_HELP (F1 here or in a child) at a top-level dialog becomes the help command ID_HELP.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Keyboard and mouse input for this dialog and its children goes through IsDialogMessage.
    bool PreTranslateMessage(MSG* msg) override;

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateWindowFor(HWND parent);
    HWND GetSafeOwner() const;

    INT_PTR m_nModalResult = -1;
    bool m_bInModalLoop = false;
    bool m_bEndModal = false;
};
