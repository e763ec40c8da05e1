/*
 * Drives the engine's alarm from a steady elapsed-time clock and one precise Qt timer. setAlarm
 * records the wished time in dueNs_ and starts the timer only when none runs or the running one is
 * due later. timerEvent checks the wish against now: if it is early it arms the timer again,
 * otherwise it clears the wish and then calls the alarm.
 */
#include "frameport.h"

#include <QTimerEvent>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kNoAlarm = std::numeric_limits<std::int64_t>::max();

}  // namespace

SteadyFrameClock::SteadyFrameClock(std::function<void()> alarm, QObject* parent)
        : QObject(parent), alarm_(std::move(alarm)), dueNs_(kNoAlarm)
{
    clock_.start();
}

void SteadyFrameClock::setAlarm(std::int64_t dueNs)
{
    dueNs_ = dueNs;
    // A timer left running for no alarm fires once more and finds nothing due.
    if (dueNs == kNoAlarm || (timer_.isActive() && timerDueNs_ <= dueNs))
        return;
    start(dueNs);
}

void SteadyFrameClock::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId())
        return;
    timer_.stop();
    if (dueNs_ == kNoAlarm)
        return;
    if (nowNs() < dueNs_) {
        start(dueNs_);
        return;
    }
    dueNs_ = kNoAlarm;
    alarm_();
}

void SteadyFrameClock::start(std::int64_t dueNs)
{
    // Rounds the wait up to whole milliseconds so the timer does not fire before dueNs; for
    // example, 1.2 ms left gives 2 ms, and a time already past gives 0.
    const std::int64_t waitMs = std::max<std::int64_t>(0, (dueNs - nowNs() + 999'999) / 1'000'000);
    timerDueNs_ = nowNs() + waitMs * 1'000'000;
    timer_.start(static_cast<int>(std::min<std::int64_t>(waitMs, std::numeric_limits<int>::max())), Qt::PreciseTimer,
                 this);
}
