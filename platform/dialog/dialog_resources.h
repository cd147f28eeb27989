// Resource numbers every plug-in module shares with the dialog layer. Plain #defines, since
// windres reads this header too (through each filter's <filter>_resources.h).
#pragma once

/// The settings dialog's template, the same number in every plug-in module.
#define IDD_SETTINGS 101
