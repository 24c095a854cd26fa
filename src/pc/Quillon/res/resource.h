// Resource identifiers of Quillon.exe.
#pragma once

#define IDD_QUILLON_DIALOG 102
#define IDC_VERSION_TEXT 1000
#define IDR_MAINFRAME 128
