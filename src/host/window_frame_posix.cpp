/*
 * Gives fixed answers: no undrawn border, and no frame.
 */
#include "host/window_frame.h"

namespace host {

int UndrawnResizeBorder(unsigned) { return 0; }

std::optional<FrameMargins> DrawnFrame(std::uintptr_t) { return std::nullopt; }

}  // namespace host
