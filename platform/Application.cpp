/*
 * Three flags guard every step here, so a call that arrives in the wrong state returns without
 * reaching the delegate or the host.
 */
#include "platform/Application.h"

namespace pelorix::platform {

void Application::finishLaunching() {
    if (launched_ || terminated_) return;
    launched_ = true;
    delegate_.applicationDidFinishLaunching(*this);
}

void Application::terminate() {
    if (terminated_) return;
    // The delegate hears every request; it decides whether a second one adds anything.
    const TerminateReply reply = delegate_.applicationShouldTerminate(*this);
    // The delegate can call back into this object while it is being asked, and termination may
    // already be complete by now.
    if (terminated_) return;
    if (reply == TerminateReply::now) {
        finishTermination();
    } else {
        awaitingReply_ = true;
    }
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (!awaitingReply_ || terminated_) return;
    awaitingReply_ = false;
    if (shouldTerminate) finishTermination();
}

void Application::finishTermination() {
    // Set before calling out, so a quit request made from applicationWillTerminate returns at
    // once.
    terminated_ = true;
    awaitingReply_ = false;
    delegate_.applicationWillTerminate();
    host_.exitEventLoop();
}

}  // namespace pelorix::platform
