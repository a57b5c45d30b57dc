/*
 * Grabs one key combination on the X root window and turns its presses into a callback. The
 * constructor looks up the keycode, grabs it once for each lock state, and stores it and installs
 * the event filter only if no grab was refused. A non-zero keycode_ therefore stands for a
 * complete grab, and both the filter and the destructor do nothing without it. Without xcb the
 * constructor keeps just the callback and no event is ever matched.
 */
#include "platform/views/X11GlobalKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <memory>

#if defined(PELORIX_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace pelorix::platform::views {

#if defined(PELORIX_HAVE_XCB)
namespace {

// xcb allocates replies and errors with malloc, so a unique_ptr holding one must release it with
// free rather than delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

xcb_connection_t* x11Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The first keycode whose keyboard mapping holds the keysym; 0 for none.
std::uint8_t keycodeOf(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The X protocol keeps keycodes within 8..255, so the count is at most 248 and fits the byte
    // the request takes.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> mapping(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0) return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (int index = 0; index < length; ++index) {
        // The table holds one row of keysyms per keycode: with a minimum of 8 and 7 keysyms per
        // row, index 115 is in row 16, which is keycode 24.
        if (keysyms[index] == keysym) return static_cast<std::uint8_t>(setup->min_keycode + index / mapping->keysyms_per_keycode);
    }
    return 0;
}

// Caps Lock (Lock) and Num Lock (Mod2 on every common layout) change nothing about the combination.
constexpr std::array<std::uint16_t, 4> lockStates{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

}  // namespace

X11GlobalKey::X11GlobalKey(std::uint32_t keysym, bool control, bool alt, std::function<void()> pressed)
    : pressed_(std::move(pressed)) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return;
    const std::uint8_t keycode = keycodeOf(connection, keysym);
    if (keycode == 0) return;
    const auto modifiers =
        static_cast<std::uint16_t>((control ? XCB_MOD_MASK_CONTROL : 0) | (alt ? XCB_MOD_MASK_1 : 0));
    const xcb_window_t root = rootWindow(connection);
    bool refused = false;
    // A grab matches the modifier state exactly, so Ctrl+Alt (12) needs further grabs for Caps
    // Lock (14), Num Lock (28) and both (30).
    for (std::uint16_t locks : lockStates) {
        const auto cookie = xcb_grab_key_checked(connection, 1, root, static_cast<std::uint16_t>(modifiers | locks),
                                                 keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(connection, cookie));
        refused = refused || error != nullptr;
    }
    if (refused) {
        // Another program holds it: leave none of its states grabbed.
        for (std::uint16_t locks : lockStates) {
            // Ungrabbing a state this client does not hold has no effect, so the loop needs no
            // record of which grabs succeeded.
            xcb_ungrab_key(connection, keycode, root, static_cast<std::uint16_t>(modifiers | locks));
        }
        xcb_flush(connection);
        return;
    }
    keycode_ = keycode;
    modifiers_ = modifiers;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalKey::~X11GlobalKey() {
    if (keycode_ == 0) return;
    // The application may already be gone; then there is no connection to reach either, and the
    // ungrabbing below is skipped.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return;
    for (std::uint16_t locks : lockStates) {
        xcb_ungrab_key(connection, keycode_, rootWindow(connection), static_cast<std::uint16_t>(modifiers_ | locks));
    }
    xcb_flush(connection);
}

bool X11GlobalKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (keycode_ == 0 || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Lock bits are dropped and Shift is kept: Ctrl+Alt with Num Lock (28) reduces to 12 and
    // matches, while Ctrl+Alt+Shift gives 13 and does not.
    const auto held = static_cast<std::uint16_t>(key->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT));
    if (key->detail != keycode_ || held != modifiers_) return false;
    // After Qt has finished with this event: the answer opens windows and grabs the keyboard.
    QTimer::singleShot(0, qApp, [pressed = pressed_] {
        if (pressed) pressed();
    });
    return true;
}

#else

X11GlobalKey::X11GlobalKey(std::uint32_t, bool, bool, std::function<void()> pressed) : pressed_(std::move(pressed)) {}
X11GlobalKey::~X11GlobalKey() = default;
bool X11GlobalKey::nativeEventFilter(const QByteArray&, void*, qintptr*) { return false; }

#endif

}  // namespace pelorix::platform::views
