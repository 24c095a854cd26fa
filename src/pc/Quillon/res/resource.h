// Resource identifiers of Quillon.exe: dialogs, strings, images, sounds and control ids.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_QUILLON_DIALOG 102
#define IDD_EMPTY_PAGE 130
#define IDD_ENTER_PIN 153

// Strings.
#define IDS_ABOUTBOX 101

// Images and sounds.
#define IDB_BANNER 129
#define IDR_BUSY_GIF 134
#define IDI_INVALID_FILE 136
#define IDI_FILE_WARNING 137
#define IDR_MAINFRAME 138
// The program icon once more under a name: the shell shows a file's first group icon, and names
// come before numbers (else Explorer would show 136, the warning icon).
#ifdef RC_INVOKED
#define IDI_FILE_ICON QUILLON
#else
#define IDI_FILE_ICON L"QUILLON"
#endif
#define IDR_WAVE_UPDATE_DONE 164
#define IDR_WAVE_BLUETOOTH_DROP 167
#define IDR_WAVE_UPDATE_FAILED 168

// The system-menu command of the About box (the low four bits are the system's own).
#define IDM_ABOUTBOX 0x0010

// Controls of the frame.
#define IDC_BANNER 1000
#define IDC_PREV_BUTTON 1001
#define IDC_NEXT_BUTTON 1002
#define IDC_FINISH_BUTTON 1003
#define IDC_CANCEL_BUTTON 1004
#define IDC_VERSION_TEXT 1036

// Controls of the PIN dialog.
#define IDC_PIN_EDIT 1060

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
