#pragma once

class QWidget;

namespace pelorix::platform::views {

// Reserves a strip of the given height (in device-independent pixels) along the top of the
// screen for the panel window (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT), so that maximised
// windows stay below it. Returns false where that cannot be done: not on X11, or built
// without xcb.
bool reserveTopStrip(QWidget& panel, int height);

}  // namespace pelorix::platform::views
