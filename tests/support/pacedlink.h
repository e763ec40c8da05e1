#pragma once

#include "pacingproxy.h"
#include "simline.h"
#include "testenv.h"
#include "unitemulator.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

// The serial server between the program and the unit: the pacing proxy on real sockets, or the
// emulated unit's handling behind a simulated line in simulated time (the link's lateness is what
// is checked, not the sockets'). Both take the same faults by the same names; what only the
// proxy's sockets have is asked of it alone.
class PacedLink {
public:
    explicit PacedLink(std::unique_ptr<PacingProxy> real) : real_(std::move(real)) { clock_.start(); }
    explicit PacedLink(std::unique_ptr<SimLine> sim) : sim_(std::move(sim)) {}

    bool simulated() const { return sim_ != nullptr; }
    SimLine& sim() { return *sim_; }
    PacingProxy& real()
    {
        EXPECT_TRUE(real_) << "a fault only the pacing proxy's sockets have";
        return *real_;
    }

    void setAnswerDelay(int ms) { sim_ ? sim_->setAnswerDelay(ms) : real_->setAnswerDelay(ms); }
    void setRandomAnswerDelay(int minMs, int maxMs, quint32 seed)
    {
        sim_ ? sim_->setRandomAnswerDelay(minMs, maxMs, seed) : real_->setRandomAnswerDelay(minMs, maxMs, seed);
    }
    void holdAnswer(int type, int nth, int ms)
    {
        sim_ ? sim_->holdAnswer(type, nth, ms) : real_->holdAnswer(type, nth, ms);
    }
    void loseAnswerTo(int requestType, int nth)
    {
        sim_ ? sim_->loseAnswerTo(requestType, nth) : real_->loseAnswerTo(requestType, nth);
    }
    void repeatEveryAnswer(int every) { sim_ ? sim_->repeatEveryAnswer(every) : real_->repeatEveryAnswer(every); }
    void repeatAnswersLate(int type, int every, int minMs, int maxMs, quint32 seed)
    {
        sim_ ? sim_->repeatAnswersLate(type, every, minMs, maxMs, seed)
             : real_->repeatAnswersLate(type, every, minMs, maxMs, seed);
    }
    int lateRepeats() const { return sim_ ? sim_->lateRepeats() : real_->lateRepeats(); }
    void stallNextAnswer(int ms) { sim_ ? sim_->stallNextAnswer(ms) : real_->stallNextAnswer(ms); }
    void cutNextAnswer() { sim_ ? sim_->cutNextAnswer() : real_->cutNextAnswer(); }
    void setDead(bool dead) { sim_ ? sim_->setDead(dead) : real_->setDead(dead); }
    void setBaudRate(int baud) { sim_ ? sim_->setBaudRate(baud) : real_->setBaudRate(baud); }
    void setForwarding(PacingProxy::Forwarding forwarding)
    {
        sim_ ? sim_->setForwardWhole(forwarding == PacingProxy::Forwarding::Whole) : real_->setForwarding(forwarding);
    }
    void strayByteAfterNextAnswer(int afterMs)
    {
        sim_ ? sim_->strayByteAfterNextAnswer(afterMs) : real_->strayByteAfterNextAnswer(afterMs);
    }
    void splitNextAnswer(int firstBytes, int restMs)
    {
        sim_ ? sim_->splitNextAnswer(firstBytes, restMs) : real_->splitNextAnswer(firstBytes, restMs);
    }
    void corruptNextAnswer(int offset, quint8 value)
    {
        sim_ ? sim_->corruptNextAnswer(offset, value) : real_->corruptNextAnswer(offset, value);
    }
    void dropNextAnswerByte(int offset) { sim_ ? sim_->dropNextAnswerByte(offset) : real_->dropNextAnswerByte(offset); }
    void repeatNextAnswer() { sim_ ? sim_->repeatNextAnswer() : real_->repeatNextAnswer(); }
    int connectionsPassedOn() const { return sim_ ? sim_->connectionsPassedOn() : real_->connectionsPassedOn(); }
    void setOneClient(bool one, int refuseMs = 0) { real().setOneClient(one, refuseMs); }
    void setSerialServer(bool on) { real().setSerialServer(on); }
    void setUnreachable(bool unreachable)
    {
        sim_ ? sim_->setUnreachable(unreachable) : real_->setUnreachable(unreachable);
    }
    void setAcceptDelay(int ms) { real().setAcceptDelay(ms); }
    void setStrayBytes(int perSecond, quint32 seed) { real().setStrayBytes(perSecond, seed); }
    int connectionsRefused() { return real().connectionsRefused(); }

    // Calls look every ms of the link's time (on a simulated line after each of its events too),
    // through the event loop; null look: no more.
    void watch(int ms, std::function<void()> look)
    {
        if (sim_) {
            sim_->watch(ms, std::move(look));
            return;
        }
        // The watch may end itself, from its own timer's signal.
        if (timer_) {
            timer_->stop();
            timer_.release()->deleteLater();
        }
        if (!look)
            return;
        timer_ = std::make_unique<QTimer>();
        QObject::connect(timer_.get(), &QTimer::timeout, std::move(look));
        timer_->start(ms);
    }
    // A moment of the link's time, and the frames for the unit it took after one (the emulated
    // unit's record behind the proxy).
    qint64 markNs() const
    {
        return sim_
                   ? sim_->nowNs()
                   : std::chrono::duration_cast<std::chrono::nanoseconds>(UnitEmulator::Clock::now().time_since_epoch())
                         .count();
    }
    int framesTakenSince(qint64 markNs, const UnitEmulator& emulator) const
    {
        if (sim_)
            return sim_->framesTakenSince(markNs);
        int n = 0;
        for (const auto& frame : emulator.frames())
            if (frame.forUs &&
                std::chrono::duration_cast<std::chrono::nanoseconds>(frame.receivedAt.time_since_epoch()).count() >
                    markNs)
                ++n;
        return n;
    }

    // The link's time: the line's on a simulated one.
    qint64 nowMs() const { return sim_ ? sim_->nowMs() : clock_.elapsed(); }
    // Lets the link's time pass, the window's events handled.
    void wait(int ms) { sim_ ? sim_->wait(ms) : QTest::qWait(ms); }
    bool waitFor(const std::function<bool()>& done, int timeoutMs)
    {
        return sim_ ? sim_->waitFor(done, timeoutMs) : testenv::waitFor(done, timeoutMs);
    }

private:
    std::unique_ptr<PacingProxy> real_;
    std::unique_ptr<SimLine> sim_;
    QElapsedTimer clock_;
    std::unique_ptr<QTimer> timer_;
};

// A stopwatch on the link's time: the simulated line's, when it is one.
class LinkTimer {
public:
    explicit LinkTimer(const PacedLink& link) : link_(link) { start(); }
    void start() { startMs_ = link_.nowMs(); }
    qint64 elapsed() const { return link_.nowMs() - startMs_; }

private:
    const PacedLink& link_;
    qint64 startMs_ = 0;
};
