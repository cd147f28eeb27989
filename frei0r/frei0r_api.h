// Debian's frei0r.h declares the module functions without C linkage: give it here.
#pragma once

extern "C" {
#include <frei0r.h>
}
