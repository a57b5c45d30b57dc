#include "platform/views/X11PanelStruts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(PELORIX_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace pelorix::platform::views {

#if defined(PELORIX_HAVE_XCB)
namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

bool reserveTopStrip(QWidget& panel, int height) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    xcb_connection_t* connection = x11->connection();
    const QRect frame = panel.geometry();
    const double scale = panel.devicePixelRatioF();
    const auto px = [scale](int v) { return static_cast<std::uint32_t>(std::lround(v * scale)); };

    // left, right, top, bottom, then start/end pairs for each side; only the top is reserved.
    std::array<std::uint32_t, 12> strut{};
    strut[2] = px(frame.y() + height);
    strut[8] = px(frame.x());
    strut[9] = px(frame.x() + frame.width()) - 1;

    const auto window = static_cast<xcb_window_t>(panel.winId());
    const xcb_atom_t partial = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t full = internAtom(connection, "_NET_WM_STRUT");
    if (partial == XCB_ATOM_NONE || full == XCB_ATOM_NONE) return false;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, partial, XCB_ATOM_CARDINAL, 32, 12, strut.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, full, XCB_ATOM_CARDINAL, 32, 4, strut.data());
    xcb_flush(connection);
    return true;
}

#else

bool reserveTopStrip(QWidget&, int) { return false; }

#endif

}  // namespace pelorix::platform::views
