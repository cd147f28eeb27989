// The Rireda settings dialog's resource numbers, for rireda.rc and the dialog's code alike
// (plain #defines: windres reads this too). OK and Cancel are the system's IDOK and IDCANCEL.
#pragma once

#include "platform/dialog/dialog_resources.h"

#define IDC_RIREDA_PREVIEW 3

// The edit boxes.
#define IDC_RIREDA_START_ZOOM 1001
#define IDC_RIREDA_END_ZOOM 1002
#define IDC_RIREDA_OUTPUT_WIDTH 1003
#define IDC_RIREDA_OUTPUT_HEIGHT 1004
#define IDC_RIREDA_START_X 1005
#define IDC_RIREDA_START_Y 1006
#define IDC_RIREDA_END_X 1007
#define IDC_RIREDA_END_Y 1008
#define IDC_RIREDA_START_ROTATION 1009
#define IDC_RIREDA_END_ROTATION 1010
#define IDC_RIREDA_START_FRAME 1011
#define IDC_RIREDA_END_FRAME 1012

#define IDC_RIREDA_FILTER_MODE_LABEL 1013
#define IDC_RIREDA_FILTER_MODE_LIST 1014
