#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <ostream>

// A failed comparison of texts prints them as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Where this test process keeps its settings and data (fresh temporary folders).
namespace testenv {
QString configHome();
QString dataHome();
// Points the communications library's stored settings at a unit on this loopback TCP port,
// with this time-out (in ticks) and two tries; the library reads them when it starts. The
// default leaves room for the emulated unit's thread of a busy sanitizer test process to be held
// up for most of a second without looking like a silent unit.
void pointLinkAtLoopback(int tcpPort, const char* backoffTicks = "10");
// The room a page has on its tab of the main window at the window's default size (1020 x 735,
// the tabs in two rows), on the test platform; the page walk checks it against the window.
inline constexpr QSize kTabSize{1016, 557};
// Handles the window's events until done, at most timeoutMs of real time; false when it never was.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000);
}  // namespace testenv

#include "dialogservice.h"
namespace testenv {
// The scripted dialog service that the test entry installed.
ScriptedDialogService& dialogs();
}  // namespace testenv
