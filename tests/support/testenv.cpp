/*
 * Gives the tests the folders, dialog service and link settings the test entry prepared, and a
 * real-time wait that keeps the window's events handled.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>
#include <QtGlobal>

namespace testenv {
QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}
QString dataHome()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}
}  // namespace testenv

#include "dialogservice.h"

ScriptedDialogService& testenv::dialogs()
{
    // Rests on the test entry having installed its scripted service before any test runs.
    return *static_cast<ScriptedDialogService*>(DialogService::instance());
}

void testenv::pointLinkAtLoopback(int tcpPort, const char* backoffTicks)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Desktop515");
    // Clears every stored key first, so no setting a former test wrote stays beside these.
    settings.clear();
    settings.setValue("Comm/ConnectType", 3);
    settings.setValue("WinSock/Address", "127.0.0.1");
    settings.setValue("WinSock/Port", QString::number(tcpPort));
    settings.setValue("Comm/BackoffTimer", backoffTicks);
    settings.setValue("Comm/Retries", "2");
    settings.sync();
}

bool testenv::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
