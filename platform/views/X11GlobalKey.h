#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace pelorix::platform::views {

// A key combination taken for the whole display under X11: its presses reach the program
// whichever window holds the keyboard. Grabbed on the root window for every state of Caps Lock and
// Num Lock; another client holding the same combination leaves it ungrabbed. Nothing off X11 (a
// Wayland compositor gives no client such a grab).
class X11GlobalKey final : public QAbstractNativeEventFilter {
public:
    // `keysym` is the X keysym of the key (for a letter, its lower-case code point); `control` and
    // `alt` the modifiers held with it.
    X11GlobalKey(std::uint32_t keysym, bool control, bool alt, std::function<void()> pressed);
    ~X11GlobalKey() override;
    X11GlobalKey(const X11GlobalKey&) = delete;
    X11GlobalKey& operator=(const X11GlobalKey&) = delete;

    bool isGrabbed() const { return keycode_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint8_t keycode_ = 0;
    std::uint16_t modifiers_ = 0;
    std::function<void()> pressed_;
};

// The key that brings the keyboard to the strip, as README names it.
inline constexpr const char* stripKeyName = "Ctrl+Alt+P";
inline constexpr std::uint32_t stripKeysym = 'p';

}  // namespace pelorix::platform::views
