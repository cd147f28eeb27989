// The Tetrafold settings dialog's resource numbers and its icon, for tetrafold.rc and the
// dialog's code alike (plain #defines: windres reads this too). OK and Cancel are the
// system's IDOK and IDCANCEL.
#pragma once

#include "platform/dialog/dialog_resources.h"

/// The icon of the plug-in, shown in the dialog.
#define IDI_TETRAFOLD 102
/// The dialog's picture of the icon carries the icon's number as its id.
#define IDC_TETRAFOLD_ICON IDI_TETRAFOLD

#define IDC_TETRAFOLD_HELP 9
#define IDC_TETRAFOLD_PREVIEW 10

// Each corner coordinate's trackbar and edit box. The output side's numbering is irregular
// (xB2 pairs trackbar 1011 with box 2010): these names are the one place that pairs them.
#define IDC_TETRAFOLD_XA1_TRACKBAR 1001
#define IDC_TETRAFOLD_XA1_EDIT 2001
#define IDC_TETRAFOLD_XB1_TRACKBAR 1002
#define IDC_TETRAFOLD_XB1_EDIT 2002
#define IDC_TETRAFOLD_XD1_TRACKBAR 1003
#define IDC_TETRAFOLD_XD1_EDIT 2003
#define IDC_TETRAFOLD_XC1_TRACKBAR 1004
#define IDC_TETRAFOLD_XC1_EDIT 2004

#define IDC_TETRAFOLD_YA1_TRACKBAR 1005
#define IDC_TETRAFOLD_YA1_EDIT 2005
#define IDC_TETRAFOLD_YB1_TRACKBAR 1006
#define IDC_TETRAFOLD_YB1_EDIT 2006
#define IDC_TETRAFOLD_YD1_TRACKBAR 1007
#define IDC_TETRAFOLD_YD1_EDIT 2007
#define IDC_TETRAFOLD_YC1_TRACKBAR 1008
#define IDC_TETRAFOLD_YC1_EDIT 2008

#define IDC_TETRAFOLD_XA2_TRACKBAR 1009
#define IDC_TETRAFOLD_XA2_EDIT 2009
#define IDC_TETRAFOLD_XB2_TRACKBAR 1011
#define IDC_TETRAFOLD_XB2_EDIT 2010
#define IDC_TETRAFOLD_XD2_TRACKBAR 1010
#define IDC_TETRAFOLD_XD2_EDIT 2011
#define IDC_TETRAFOLD_XC2_TRACKBAR 1012
#define IDC_TETRAFOLD_XC2_EDIT 2012

#define IDC_TETRAFOLD_YA2_TRACKBAR 1013
#define IDC_TETRAFOLD_YA2_EDIT 2013
#define IDC_TETRAFOLD_YB2_TRACKBAR 1016
#define IDC_TETRAFOLD_YB2_EDIT 2014
#define IDC_TETRAFOLD_YD2_TRACKBAR 1014
#define IDC_TETRAFOLD_YD2_EDIT 2015
#define IDC_TETRAFOLD_YC2_TRACKBAR 1015
#define IDC_TETRAFOLD_YC2_EDIT 2016

#define IDC_TETRAFOLD_SHOW_SELECTION 1028
#define IDC_TETRAFOLD_SWATCH 1029
#define IDC_TETRAFOLD_FILL_COLOUR 1030
#define IDC_TETRAFOLD_INTERPOLATION 1031
#define IDC_TETRAFOLD_TRANSFORM 1032
#define IDC_TETRAFOLD_CROPPING 1033
