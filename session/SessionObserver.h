#pragma once

#include <string>

#include "session/AlarmNews.h"

namespace corvane {

// What a front end learns from its MeterSession. The desktop program posts
// each call to its UI thread, the command line prints, tests record.
//
// Threads: Connected, Disconnected and SettingsChanged come on the session's
// worker; DeviceLost, Message and Warning may come from the worker or the
// receive pump, OutputNews from an output's own thread, Alarm from the pump
// or the worker. Each must return at
// once, never waiting for the user, and never call back into the session.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // The meter answered its identification; the port's label is the name or
    // path it was opened with.
    virtual void Connected(const std::string& portLabel) { (void)portLabel; }
    // The port was closed on request.
    virtual void Disconnected() {}
    // The device went away, or a command's reply did not come and the port
    // was closed. The reason is a text for the user: a plain sentence, a
    // blank line and the system's detail (serial/PortTrouble). It is not
    // sent as a Message too: unless overridden, it is shown as one here, so
    // a front end that shows the loss its own way (the desktop program's
    // box that closes when the meter is back) overrides this.
    virtual void DeviceLost(const std::string& reason) { Message(reason); }
    // A reply changed the meter's settings as the program knows them. When
    // rebuildMenus is set, the head's wavelength list may have changed too.
    virtual void SettingsChanged(bool rebuildMenus) { (void)rebuildMenus; }
    // A message for the user with an OK button.
    virtual void Message(const std::string& text) = 0;
    // A warning from one of the meter's replies.
    virtual void Warning(const std::string& text) = 0;
    // News of an output (SessionOutput): where it serves, that it cannot,
    // its connection's ups and downs. Not for a box: a status line at most.
    virtual void OutputNews(const std::string& text) { Message(text); }
    // An alarm of the meter began or ended (MeterSession::SetAlarmLimits),
    // told once each; on the pump, the worker or where a loss is seen.
    virtual void Alarm(const AlarmNews& news) { (void)news; }
};

}  // namespace corvane
