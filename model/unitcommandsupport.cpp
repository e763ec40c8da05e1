/*
 * Helpers shared by the unit commands: telling whether an error came from a stopped flow, a scope
 * that holds the window busy, a wait that can keep the event loop running, and an error's text.
 */
#include "unitcommandsupport.h"

#include "activeobjectengine.h"
#include "communications.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace unitcommand {

bool stoppedByLeave(const std::exception& e)
{
    return dynamic_cast<const FlowStopped*>(&e) != nullptr;
}

bool quietForLeave(const std::exception& e)
{
    // Also quiet for any error once the flow itself is stopped.
    return stoppedByLeave(e) || FlowIsStopped();
}

BusyScope::BusyScope(FrameComm* frame, Wait wait) : frame_(frame), wait_(wait)
{
    frame_->SetState(framecomm::kDisablePages, true);
    frame_->SetState(framecomm::kBusy, true);
    if (wait_ == Wait::Shown)
        frame_->SetState(framecomm::kWaitWindow, true);
}

BusyScope::~BusyScope()
{
    // Undoes the constructor in reverse order: the Wait window first, then busy, then the pages
    // are re-enabled.
    if (wait_ == Wait::Shown)
        frame_->SetState(framecomm::kWaitWindow, false);
    frame_->SetState(framecomm::kBusy, false);
    frame_->SetState(framecomm::kEnablePages, true);
}

void pause(int ms, bool responsive)
{
    if (ms <= 0)
        return;
    if (!responsive) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 20 ms, sleeps at most 5 ms, then recomputes what is
    // left from the clock, so an overrun ends the loop.
    for (qint64 left = ms; left > 0; left = ms - clock.elapsed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::min<qint64>(left, 20)));
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 5)));
    }
}

QString failureText(const std::exception& e)
{
    if (const auto* status = dynamic_cast<const CommStatusError*>(&e))
        return Communications::Instance()->GetErrorText(status->status);
    return QString::fromLocal8Bit(e.what());
}

}  // namespace unitcommand
