// The Configure slot of a filter descriptor: the settings dialog in the Windows
// build. The native plug-ins have no dialog, so their slot stays empty.
#pragma once

#if defined(_WIN32)
#define FILTER_CONFIGURE(function) (&(function))
#else
#define FILTER_CONFIGURE(function) nullptr
#endif
