#pragma once

#include "platform/Menu.h"

namespace pelorix::platform {

class Application;

enum class TerminateReply { now, later };

// What the application tells its delegate. Every call arrives on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching(Application& application) = 0;
    // A quit was requested. `later` defers it until the delegate calls
    // replyToApplicationShouldTerminate on the sender.
    virtual TerminateReply applicationShouldTerminate(Application& sender) = 0;
    virtual void applicationWillTerminate() = 0;
};

// The windowing side of the application object: the event loop and what the desktop shows.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;

    // No taskbar entry and no main window.
    virtual void setAccessoryPolicy() = 0;
    // The desktop has no global menu bar; the host makes the menu's key equivalents work
    // application-wide.
    virtual void installMainMenu(const Menu& menu) = 0;
    // Leaves the event loop; the process then ends.
    virtual void exitEventLoop() = 0;
};

// The process's application object: it tells the delegate when launching has finished and runs
// every quit request (the Quit command, SIGTERM, SIGINT) through one deferred termination:
// ask the delegate, wait for its reply if it answers later, then tell it the application will
// terminate and leave the event loop, once. Main thread only.
class Application {
public:
    Application(ApplicationHost& host, ApplicationDelegate& delegate) : host_(host), delegate_(delegate) {}
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Called by the host once the event loop runs. Ignored after termination began.
    void finishLaunching();
    // A quit request.
    void terminate();
    // The delegate's answer to a deferred quit: true terminates, false keeps running.
    void replyToApplicationShouldTerminate(bool shouldTerminate);

    void setAccessoryPolicy() { host_.setAccessoryPolicy(); }
    void setMainMenu(const Menu& menu) { host_.installMainMenu(menu); }

    bool hasFinishedLaunching() const { return launched_; }
    bool isAwaitingTerminationReply() const { return awaitingReply_; }
    bool hasTerminated() const { return terminated_; }

private:
    void finishTermination();

    ApplicationHost& host_;
    ApplicationDelegate& delegate_;
    bool launched_ = false;
    bool awaitingReply_ = false;
    bool terminated_ = false;
};

}  // namespace pelorix::platform
