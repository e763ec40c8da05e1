#pragma once

// The emulated unit's request handling behind a simulated serial server, in simulated time: the
// library's link (TComm) runs its real engine over this line and clock, so that an answer held
// 3.3 s costs no real seconds. The line's time runs with the real clock and jumps ahead to the
// line's next event whenever an exchange waits and the window has nothing to do; the program's
// own timers keep real time.
//
// What the line does to the answers follows the pacing proxy (tools/emulator/frame/pacingproxy.h),
// with the same names: a fixed and a random delay (order kept), holds of the nth answer of a type,
// lost answers, copies right behind or late, a stall, a cut answer, a dead line, a line's pace.
// What only real sockets show (one client at a time, a serial server's line that outlives its
// connections, the kernel's buffers) stays with the proxy.
#include "answerholds.h"
#include "frameport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <vector>

class MessageHandler;
class QWidget;

class SimLine : public QObject, public FramePort, public FrameClock {
public:
    static constexpr int kAnyType = AnswerHolds::kAnyType;

    explicit SimLine(MessageHandler& unit, std::uint8_t station = 1);
    ~SimLine() override;
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // Hands the line to the link of the library the program loaded (its "Communications Setup"
    // form, a top-level widget), or to the one given; false when there is none.
    bool attach(QWidget* comm = nullptr);

    // The pacing proxy's faults, as it names them.
    void setAnswerDelay(int ms) { answerDelayMs_ = ms; }
    void setRandomAnswerDelay(int minMs, int maxMs, quint32 seed) { holds_.setRandomDelay(minMs, maxMs, seed); }
    void holdAnswer(int type, int nth, int ms) { holds_.addHold(type, nth, ms); }
    void loseAnswerTo(int requestType, int nth);
    void stallNextAnswer(int ms) { stallMs_ = ms; }
    void repeatNextAnswer() { repeats_.repeatNext(); }
    void repeatEveryAnswer(int every) { repeats_.setEvery(every); }
    void repeatAnswersLate(int type, int every, int minMs, int maxMs, quint32 seed)
    {
        repeats_.setLate(type, every, minMs, maxMs, seed);
    }
    int lateRepeats() const { return lateRepeats_; }
    void cutNextAnswer() { cutNext_ = true; }
    void splitNextAnswer(int firstBytes, int restMs)
    {
        splitFirst_ = std::max(1, firstBytes);
        splitRestMs_ = std::max(0, restMs);
    }
    void corruptNextAnswer(int offset, quint8 value)
    {
        corruptOffset_ = offset;
        corruptValue_ = value;
    }
    void dropNextAnswerByte(int offset) { dropOffset_ = offset; }
    void strayByteAfterNextAnswer(int afterMs) { strayAfterMs_ = afterMs; }
    void setDead(bool dead) { dead_ = dead; }
    // The host is held now and then (a loaded machine, a stopped program): every gapMinMs-gapMaxMs
    // of the line's time, for holdMinMs-holdMaxMs, the link is told neither of bytes nor of its
    // alarm; what came meanwhile waits in the line until the host runs again. 0, 0: never.
    void holdHost(int gapMinMs, int gapMaxMs, int holdMinMs, int holdMaxMs, quint32 seed);
    int hostHolds() const { return hostHolds_; }
    // The serial line's rate (ten bits a byte, both ways); 0 carries at once. Answers are handed
    // on byte by byte as they cross, or whole once crossed.
    void setBaudRate(int baud) { baud_ = baud; }
    void setForwardWhole(bool whole) { whole_ = whole; }
    long long heldMs() const { return heldMs_; }
    int connectionsPassedOn() const { return opens_; }

    // The line's time, in ns and ms since it was made.
    std::int64_t nowNs() const override { return skippedNs_ + real_.nsecsElapsed(); }
    qint64 nowMs() const { return nowNs() / 1'000'000; }
    // Lets ms of the line's time pass, its events run and the window's events handled on the way.
    void wait(int ms);
    // Waits as waitFor does, the line's time jumping to its next event while nothing is done.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);
    // Calls look, through the event loop as a timer would, after each of the line's events and
    // every ms of its time (a watch on what the window shows or the unit took meanwhile); null
    // look: no watch.
    void watch(int ms, std::function<void()> look);
    // The frames for the unit it took after this time of the line's (nowNs).
    int framesTakenSince(std::int64_t ns) const;
    // The server's address stops answering: the connection ends and new ones are refused.
    void setUnreachable(bool unreachable);

    // FramePort
    bool isOpen() const override { return open_; }
    void close() override;
    void armOutSent() override { outSentArmed_ = true; }
    bool putBlock(const std::uint8_t* data, int length) override;
    int getBlock(std::uint8_t* data, int length) override;
    int inCount() const override { return int(in_.size()); }
    void flushIn() override { in_.clear(); }
    void flushOut() override {}
    CommLog& log() override { return *line_.log; }
    // FrameClock
    void setAlarm(std::int64_t dueNs) override;

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    struct Event {
        std::int64_t at;
        std::uint64_t order;
        std::function<void()> run;
    };
    // The answer to the nth request of a type never arrives.
    struct Loss {
        int type;
        int left;
    };

    bool open();
    bool idle();
    void at(std::int64_t when, std::function<void()> run);
    std::int64_t nextDue() const;
    void runDue();
    void arm();
    void unitTakes(const QByteArray& frame);
    void answer(QByteArray frame, std::int64_t crossedNs);
    void deliver(std::int64_t when, const QByteArray& bytes);
    std::int64_t byteNs() const { return baud_ > 0 ? 10'000'000'000LL / baud_ : 0; }
    int held(const QByteArray& frame);
    void tick(int generation);

    MessageHandler& unit_;
    std::uint8_t station_;
    FrameLine line_;
    QElapsedTimer real_;
    std::int64_t skippedNs_ = 0;
    std::int64_t alarmNs_ = kNone;
    std::vector<Event> events_;
    std::uint64_t order_ = 0;
    QTimer timer_;

    bool open_ = false;
    int connection_ = 0;
    int opens_ = 0;
    bool outSentArmed_ = false;
    QByteArray in_;
    QByteArray asking_;
    std::deque<int> asked_;
    std::int64_t requestsFreeNs_ = 0;
    std::int64_t answersFreeNs_ = 0;
    std::int64_t lastOutNs_ = 0;

    int answerDelayMs_ = 0;
    AnswerHolds holds_;
    std::vector<Loss> losses_;
    int stallMs_ = 0;
    AnswerRepeats repeats_;
    int lateRepeats_ = 0;
    bool cutNext_ = false;
    int splitFirst_ = 0;
    int splitRestMs_ = 0;
    int corruptOffset_ = -1;
    quint8 corruptValue_ = 0;
    int dropOffset_ = -1;
    int strayAfterMs_ = -1;
    bool dead_ = false;
    int baud_ = 0;
    bool whole_ = false;
    long long heldMs_ = 0;
    // The host held until this time of the line's (-1: not held), and how it is held again.
    std::int64_t hostHeldUntilNs_ = -1;
    std::array<int, 4> hostHold_{};
    std::mt19937 hostRandom_;
    int hostHoldGeneration_ = 0;
    int hostHolds_ = 0;
    void nextHostHold(int generation);
    std::function<void()> look_;
    int watchMs_ = 0;
    int watchGeneration_ = 0;
    std::vector<std::int64_t> takenNs_;
    bool unreachable_ = false;
};
