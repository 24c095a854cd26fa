// Resource identifiers of Quillon.exe: dialogs, strings, images, sounds and control ids.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_QUILLON_DIALOG 102
#define IDD_EMPTY_PAGE 130
#define IDD_SUB_WELCOME 131
#define IDD_SUB_SELECT_INTERFACE 132
#define IDD_SUB_IPOD_CABLE_SELECT 133
#define IDD_SUB_IPOD_CABLE_CONNECTING 134
#define IDD_SUB_LEGACY_CONNECTED 135
#define IDD_SUB_LEGACY_CONFIGURE 139
#define IDD_ENTER_PIN 153
// The Zav connecting, connected and software-update pages.
#define IDD_SUB_ZAV_CONNECTING 144
#define IDD_SUB_ZAV_CONNECTED 145
#define IDD_SUB_ZAV_SELECT_FILE 146
#define IDD_SUB_ZAV_FLASHING 147
#define IDD_SUB_ZAV_FLASH_FAILED 148
#define IDD_SUB_ZAV_FLASH_SUCCESS 149
#define IDD_SUB_ZAV_FLASH_PARROT_SUCCESS 150
// The legacy software-update pages.
#define IDD_SUB_LEGACY_SELECT_FILE 136
#define IDD_SUB_LEGACY_FLASHING 137
#define IDD_SUB_LEGACY_WAIT_REBOOT 138
#define IDD_SUB_LEGACY_FLASH_FAILED 140
// The Zav configuration page and the memory-card pages.
#define IDD_SUB_ZAV_CONFIGURE 152
#define IDD_SUB_SD_CARD_CONFIG 141
#define IDD_SUB_SD_CARD_CONFIGURE 142
#define IDD_SUB_SD_CARD_SAVED 156
// The Bluetooth pages.
#define IDD_SUB_BLUETOOTH_SELECT_INTERFACE 151
#define IDD_SUB_BLUETOOTH_DISCONNECTED 154
#define IDD_SUB_BLUETOOTH_API_CONNECT 155
#define IDD_SUB_BLUETOOTH_SELECT_DEVICE 58112

// Strings.
#define IDS_ABOUTBOX 101
#define IDS_WEBSITE_URL 110 // the maker's web site, linked from the page texts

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

// Controls of the pages.
#define IDC_CABLE_RADIO 1006
#define IDC_BLUETOOTH_RADIO 1007
#define IDC_MEMORY_CARD_RADIO 1008
#define IDC_CABLE_LIST 1009
#define IDC_RESCAN_BUTTON 1025
#define IDC_PAGE_TEXT 1026
#define IDC_BUSY_ANIMATION 1031
#define IDC_RECOVERY_BUTTON 1032

// Controls of the legacy connected and settings pages (the two buttons also on the Zav page).
#define IDC_LEGACY_MODULE_VERSION 1012
#define IDC_LEGACY_BOOTLOADER_VERSION 1013
#define IDC_LEGACY_SOFTWARE_VERSION 1014
#define IDC_CONFIGURE_BUTTON 1016
#define IDC_UPDATE_BUTTON 1017
#define IDC_SETTINGS_TABS 1030
// Controls of the Bluetooth pages.
#define IDC_BT_DEVICE_LIST 1039
#define IDC_BT_SEARCH_BUTTON 1040
#define IDC_BT_RADIO_LIST 1056
#define IDC_BT_PORT_COMBO 1057
#define IDC_BT_PORT_CHECK 1058

// Controls of the Zav pages.
#define IDC_OPEN_BUTTON 1018
#define IDC_IMAGE_PATHS 1019
#define IDC_PROGRAMMED_KB 1021
#define IDC_PROGRAMMING_BAR 1023
#define IDC_FILE_VERSION 1036
#define IDC_FILE_PRODUCT 1037
#define IDC_BOOTSTRAP_VERSION 1044
#define IDC_SOFTWARE_VERSION 1045
#define IDC_BLUETOOTH_VERSION 1046
#define IDC_FILE_WARNING_TEXT 1047
#define IDC_FILE_WARNING_ICON 1048
#define IDC_UPLOAD_BAR 1050
#define IDC_TRANSFER_STATE 1051
#define IDC_PROGRAMMING_STAGE 1052
#define IDC_TRANSFERRED_KB 1053
#define IDC_CODING_VERSION 1061
#define IDC_SERIAL_NUMBER 1062
#define IDC_BYPASS_TEXT 1064
#define IDC_PRODUCT_VERSION 1067

// Controls of the Zav configuration page and the memory-card pages (the product buttons share
// numbers with controls of other pages).
#define IDC_CONFIG_FORM 1030
#define IDC_CONFIG_STATUS 1054
#define IDC_PRODUCT_4_RADIO 1007
#define IDC_PRODUCT_1_RADIO 1008
#define IDC_PRODUCT_3_RADIO 1009
#define IDC_PRODUCT_5_RADIO 1010
#define IDC_PRODUCT_8_RADIO 1011
#define IDC_PRODUCT_0_RADIO 1033
#define IDC_DRIVE_LIST 1035
#define IDC_RESET_DEFAULTS_BUTTON 1040

// Controls of the PIN dialog.
#define IDC_PIN_EDIT 1060

// Controls of the legacy flashing page (1021 and 1023 are shared with the Zav flashing page).
#define IDC_UPLOAD_STATUS 1020
#define IDC_PROGRAMMING_STATUS 1021
#define IDC_UPLOAD_PROGRESS 1022
#define IDC_UPLOAD_AMOUNT 1024

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
