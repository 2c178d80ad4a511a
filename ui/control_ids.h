#pragma once
// Resource and control IDs, shared by pelimar.rc and the window code, so plain defines only.
// IDOK (1) and IDCANCEL (2) stay free: the dialog manager sends them for Enter and Escape.

#define IDI_PELIMAR 1

#define IDP_MAIN_PANEL 100

#define IDT_PROJECT 110
#define IDE_PROJECT_NAME 111
#define IDT_NET_DIR 112
#define IDE_NET_DIR 113
#define IDT_UPDATE_NAME 114
#define IDE_UPDATE_NAME 115
#define IDB_GO 116
#define IDB_CLOSE 117
#define IDX_DPR_COMPILE 118
#define IDX_UPD_COMPILE 119

#define IDB_BROWSE 130

// Items of the window's system menu. The system keeps the low four bits of a WM_SYSCOMMAND
// command for itself, so these are multiples of 16, below the system's own (0xF000 on).
#define IDM_SAFE_UPDATE 0x0100
#define IDM_REMOVE_LINES 0x0110
