#pragma once

#include "commlog.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>

// What the frame engine needs of its port: CommPort on a real line, a fake one in the tests.
// The port reports its events by calling the engine (FrameEngine::portSent and the others).
class FramePort {
public:
    virtual ~FramePort() = default;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // The next time every queued byte has left the port, the port calls portSent (once).
    virtual void armOutSent() = 0;
    virtual bool putBlock(const std::uint8_t* data, int length) = 0;
    virtual int getBlock(std::uint8_t* data, int length) = 0;
    virtual int inCount() const = 0;
    virtual void flushIn() = 0;
    // Hands the engine (portBytesAvailable) what the system holds for the port but has not
    // reported yet, so that it is judged before a request goes out rather than dropped unseen.
    virtual void fetchIn() {}
    virtual void flushOut() = 0;
    virtual CommLog& log() = 0;
};

// The engine's sense of time and its one alarm. The alarm is a wish, not a promise: the engine
// checks every deadline against now() when it runs, so an alarm set for a request that has
// ended, or that comes late, does no harm.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual std::int64_t nowNs() const = 0;
    // Calls the engine's alarm() at or after dueNs; a later call replaces the wish.
    virtual void setAlarm(std::int64_t dueNs) = 0;
};

// The process's steady clock and one system timer, calling alarm when the wish is due. The timer
// is restarted only when the alarm moves earlier: each request moves it several times, mostly
// later, and a later alarm is served by letting the earlier timer fire and setting it again then.
class SteadyFrameClock : public QObject, public FrameClock {
public:
    SteadyFrameClock(std::function<void()> alarm, QObject* parent);
    std::int64_t nowNs() const override { return clock_.nsecsElapsed(); }
    void setAlarm(std::int64_t dueNs) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void start(std::int64_t dueNs);

    std::function<void()> alarm_;
    QElapsedTimer clock_;
    QBasicTimer timer_;
    std::int64_t dueNs_;
    std::int64_t timerDueNs_ = 0;
};

// A line of the caller's own in place of the link's port, with its clock: the tests run the
// library's link over a simulated line and time with it. The caller sets port, clock, open and
// idle; the link (TComm::attachLine) sets the rest, the ends the line and the clock call, and
// clears them when it goes.
struct FrameLine {
    FramePort* port = nullptr;
    FrameClock* clock = nullptr;
    // Starts opening the line (a connect, or a request's reopen): the line calls opened once it is
    // up, closed when it fails; false when it cannot start.
    std::function<bool()> open;
    // An exchange waits and no window event is pending: the line lets its time pass to its next
    // event and runs it; false when nothing is ever due.
    std::function<bool()> idle;

    CommLog* log = nullptr;
    std::function<void()> sent;
    std::function<void()> bytesAvailable;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> alarm;
};
