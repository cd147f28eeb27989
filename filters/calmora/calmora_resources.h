// The Calmora settings dialog's resource numbers, for calmora.rc and the dialog's code alike
// (plain #defines: windres reads this too). OK and Cancel are the system's IDOK and IDCANCEL.
#pragma once

#include "platform/dialog/dialog_resources.h"

#define IDC_CALMORA_LEVEL 1002
#define IDC_CALMORA_DIAMETER 1004
#define IDC_CALMORA_PREVIEW 1005
#define IDC_CALMORA_SHOW_NOISE 1006
#define IDC_CALMORA_TURBO 1007
