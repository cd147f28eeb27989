// A GuardedFrame seen as the host library's Frame, for code that takes a plugin_host::Frame
// (FilterInstance::Run). The Frame only borrows the guarded memory: keep the GuardedFrame
// alive and do not copy the Frame (a copy would own memory of its own, without guards).
#pragma once

#include "plugin_host/frame.h"
#include "support/guarded_frame.h"

namespace support {

inline plugin_host::Frame BorrowedHostFrame(GuardedFrame& guarded) {
    plugin_host::Frame frame;
    frame.bitmap() = guarded.bitmap();
    return frame;
}

}  // namespace support
