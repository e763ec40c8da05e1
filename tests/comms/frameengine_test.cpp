// The frame engine alone, with a simulated link and unit and a simulated clock: every answer held
// back a fixed time, the time-out and the retries as configured, the answers handed over whole,
// byte by byte, split anywhere or glued to the next answer's first bytes.
#include "frameengine.h"
#include "commstatus.h"
#include "frame.h"
#include "winmsg.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;
// An answer this late after its send is beyond what a request waits for: the request's time and
// the engine's bound after it.
constexpr std::int64_t kLateBoundNs = LinkWaits::kSilentToldNs + FrameEngine::kOwedBoundNs;
// The link's copies come at most this late behind their answers, in these tests: an answer alike to
// one that came within it is a copy, which no wait could tell apart.
constexpr std::int64_t kCopiesLateNs = 2'000 * 1'000'000LL;

class SimClock : public FrameClock {
public:
    std::int64_t now = 0;
    std::int64_t due = -1;
    std::int64_t nowNs() const override { return now; }
    void setAlarm(std::int64_t dueNs) override { due = dueNs == std::numeric_limits<std::int64_t>::max() ? -1 : dueNs; }
};

enum class Chunking { Whole, ByteByByte, Split, Glued };

const char* chunkingName(Chunking c)
{
    switch (c) {
    case Chunking::Whole:
        return "Whole";
    case Chunking::ByteByByte:
        return "ByteByByte";
    case Chunking::Split:
        return "Split";
    case Chunking::Glued:
        return "Glued";
    }
    return "";
}

// A TCP link to a unit that answers every frame it takes after a fixed time, as a slow network or
// a serial server would hold the answers back. It records what the engine may not do.
class SimLink : public FramePort {
public:
    // On KVT_TRACE the engine's trace, with the simulated time of every frame, is printed when a
    // test fails (KVT_TRACE=all: always).
    SimLink(SimClock& clock, std::int64_t latencyNs, Chunking chunking)
            : clock_(clock), latencyNs_(latencyNs), chunking_(chunking)
    {
        if (qEnvironmentVariableIsSet("KVT_TRACE")) {
            log_.setMaxSize(CommLog::kMaxSize);
            log_.setState(CommLog::State::On);
        }
    }
    ~SimLink() override
    {
        if (log_.isOn() && (::testing::Test::HasFailure() || qgetenv("KVT_TRACE") == "all"))
            std::fprintf(stderr, "%s\n", qPrintable(log_.text()));
    }

    FrameEngine* engine = nullptr;
    // Frames the unit drops without a word: by request key, how many of its sends.
    std::map<std::string, int> dropSends;
    std::map<int, std::uint32_t> values;       // the unit's entries
    std::map<std::string, int> answeredSends;  // sends the unit answered, by request key
    std::map<std::string, int> takenSends;     // sends the unit took, by request key
    std::vector<std::string> violations;
    int cutAnswers = 0;  // the next answers stop after half their bytes
    // Each answer held back this much more than the latency, by its number (from 0) and type;
    // the answers keep their order, as on a TCP stream.
    std::function<std::int64_t(int number, std::uint8_t type)> hold;
    std::set<std::string> rejects;  // requests the unit refuses (02 FF), by key
    std::set<int> strayAfter;       // answers followed by one stray byte, by number
    int answersSent = 0;
    int holdRequest = -1;  // this request's (by number, from 0) first answer 0.3 s late, its second 0.9 s
    bool silent = false;   // the line is dead: nothing reaches the unit
    // A serial server forwarding whole answers: an answer's first byte waits for the request's
    // bytes and all of the answer's to cross its line.
    std::int64_t wholeByteNs = 0;
    // An answer's bytes changed on the way, by its number.
    std::function<void(int number, QByteArray& frame)> mangle;
    std::set<int> repeat;  // answers sent twice, the copy right behind, by number
    // ... that far behind (the answers after it behind the copy, the order kept)
    std::int64_t repeatBehindNs = kMs;
    bool zeroIndex = false;  // an entry's answer leaves its index 0
    int zeroIndexEvery = 0;  // ... one entry answer in this many (0: as zeroIndex says)
    int indexesLeftOut = 0;  // entry answers sent with their index 0
    std::set<int> lose;      // answers the unit sends that never arrive, by number
    // A new connection is taken on only this long after it was made (a gateway slow to accept):
    // what is sent over it meanwhile waits.
    std::int64_t acceptHoldNs = 0;
    // Answers sent twice, the copy this long behind the answer (it may come after the next send).
    std::map<int, std::int64_t> repeatAfter;
    // Each answer's copy this long behind it, by its number and request type (negative: none).
    std::function<std::int64_t(int number, std::uint8_t type)> repeatBehind;
    // The next entry write after a write confirmation's copy is lost on its way to the unit.
    bool loseWriteAfterCopy = false;
    // Entry writes the unit refuses, by index.
    std::function<bool(int index)> refuseWrite;
    // Answers whose first bytes come at once and the rest later (those behind wait), by number.
    std::map<int, std::pair<int, std::int64_t>> splitAt;
    // The host is held up from heldUpFromNs until heldUpUntilNs (a busy window, a loaded machine):
    // what comes meanwhile waits in the system, unreported, until the port fetches it or the host
    // runs again; the engine's alarm is not held, unless alarmHeldUp (a stopped program).
    std::int64_t heldUpFromNs = -1;
    std::int64_t heldUpUntilNs = -1;
    bool alarmHeldUp = false;

    // Answers that reached the engine whole, by request key: when their last byte came.
    std::map<std::string, std::vector<std::int64_t>> deliveredAt;
    // When each send went, by request key.
    std::map<std::string, std::vector<std::int64_t>> sentAt;
    int reconnects = 0;
    int refused = 0;
    // A serial server: the unit's answers travel on its one line, which outlives the connections;
    // what comes while no connection is up comes over the next one.
    bool serialServer = false;
    // A new connection is refused for this long after a close (a gateway that takes one client).
    std::int64_t refuseAfterCloseNs = 0;

    // The connection ends under the engine.
    void drop()
    {
        endConnection();
        engine->portClosed();
    }
    // The engine opens the connection again: up after a round trip. What the unit sends over the
    // old one never arrives (a unit speaking TCP).
    bool reopen()
    {
        ++reconnects;
        if (clock_.now < closedAt_ + refuseAfterCloseNs) {
            // A one-connection gateway refuses for a while after a close.
            ++refused;
            at(clock_.now + latencyNs_ + kMs, {}, [this] { engine->portClosed(); });
            return true;
        }
        at(clock_.now + latencyNs_ + kMs, {}, [this] {
            open_ = true;
            takenOnNs_ = clock_.now + acceptHoldNs;
            engine->portOpened();
            if (!lineBacklog_.isEmpty()) {
                // A serial server's line: what it brought meanwhile comes over the new connection.
                in_.append(std::exchange(lineBacklog_, {}));
                engine->portBytesAvailable();
            }
        });
        return true;
    }
    // Runs the link while nothing is asked, until the time given.
    void idleUntil(std::int64_t timeNs)
    {
        while (true) {
            std::int64_t next = clock_.due;
            for (const Event& e : events_)
                if (next < 0 || e.at < next)
                    next = e.at;
            if (next < 0 || next > timeNs)
                break;
            step();
        }
        clock_.now = std::max(clock_.now, timeNs);
    }

    // The connection ends right after the next frame went.
    bool dropAfterSend = false;

    bool isOpen() const override { return open_; }
    void close() override { endConnection(); }
    void armOutSent() override { outSentArmed_ = true; }
    bool putBlock(const std::uint8_t* data, int length) override
    {
        const QByteArray frameBytes(reinterpret_cast<const char*>(data), length);
        const std::string key = requestKey(frameBytes);
        if (firstSentAt.emplace(key, clock_.now).second)
            requestNumber_[key] = static_cast<int>(requestNumber_.size());
        ++sends[key];
        sentAt[key].push_back(clock_.now);
        if (log_.isOn())
            log_.addString(QStringLiteral("@%1 TX %2").arg(clock_.now / 1000000.0).arg(frameBytes.toHex(' ')));
        // No request may go out while answers of an earlier one are still on their way, unless
        // the two answers tell which request they answer.
        // An answer later than a request's time and the engine's bound after its send is met by the
        // program's reading again, not by a wait.
        for (const Event& e : events_)
            if ((e.conn == conn_ || e.conn == -1) && e.answerOf.size() && e.answerOf != key &&
                !toldApart(e.answerOf, key) && e.at - e.sentNs <= kLateBoundNs && !cameLately(e.frame))
                violations.push_back(key + " sent while the answer of " + e.answerOf + " was owed");
        if (!glue_.isEmpty() && glueOf_ != key && !toldApart(glueOf_, key))
            violations.push_back(key + " sent while the answer of " + glueOf_ + " was owed");
        if (outSentArmed_) {
            outSentArmed_ = false;
            at(clock_.now, {}, [this] { engine->portSent(); });
        }
        const int conn = conn_;
        at(
            clock_.now + latencyNs_ / 2, {}, [this, frameBytes, conn] { unitTakes(frameBytes, conn); }, -1);
        if (std::exchange(dropAfterSend, false))
            at(
                clock_.now + kMs, {}, [this] { drop(); }, -1);
        return true;
    }
    int getBlock(std::uint8_t* data, int length) override
    {
        const int n = std::min<int>(length, static_cast<int>(in_.size()));
        std::memcpy(data, in_.constData(), static_cast<std::size_t>(n));
        in_.remove(0, n);
        return n;
    }
    int inCount() const override { return static_cast<int>(in_.size()); }
    void flushIn() override
    {
        in_.clear();
        unreported_.clear();
    }
    void fetchIn() override
    {
        if (unreported_.isEmpty())
            return;
        in_.append(std::exchange(unreported_, {}));
        engine->portBytesAvailable();
    }
    void flushOut() override {}
    CommLog& log() override { return log_; }

    // Runs the simulation until the engine's request has ended; false when it never does.
    bool runRequest()
    {
        const std::int64_t limit = clock_.now + 60'000 * kMs;
        // An engine that keeps asking for its alarm without time moving on never ends either.
        int stepsAtNow = 0;
        while (engine->busy()) {
            const std::int64_t before = clock_.now;
            if (!step() || clock_.now > limit)
                return false;
            stepsAtNow = clock_.now == before ? stepsAtNow + 1 : 0;
            if (stepsAtNow > 100'000)
                return false;
        }
        return true;
    }

    static std::string requestKey(const QByteArray& frameBytes)
    {
        // The message without station and CRC: the same for every send of one request.
        return frameBytes.mid(2, frameBytes.size() - 4).toHex().toStdString();
    }
    static std::string keyOf(const QByteArray& message) { return message.toHex().toStdString(); }

    // Whether the answer on its way for request a tells that it is not b's: a refusal never does;
    // a typed answer does against a refusal, an answer of another type, a block that names
    // another offset, a log record of another log, an entry read's other index (where this unit
    // repeats it) or a multi-read's other count.
    bool toldApart(const std::string& a, const std::string& b) const
    {
        if (rejects.count(a))
            return false;
        if (rejects.count(b))
            return true;
        const QByteArray ma = QByteArray::fromHex(QByteArray::fromStdString(a));
        const QByteArray mb = QByteArray::fromHex(QByteArray::fromStdString(b));
        if (ma.size() < 2 || mb.size() < 2)
            return false;
        if (ma[1] != mb[1])
            return true;
        const auto type = std::uint8_t(ma[1]);
        if (type == 0x28)
            return ma.mid(2, 4) != mb.mid(2, 4);
        if (type == 0x24)
            return ma[2] != mb[2];
        // A unit that leaves an entry's index out tells nothing by it.
        if (type == 0x01)
            return !zeroIndex && zeroIndexEvery == 0 && ma.mid(2, 2) != mb.mid(2, 2);
        if (type == 0x32)
            return ma[2] != mb[2];
        return false;
    }
    // When a request of this key first went out, and how often it went.
    std::map<std::string, std::int64_t> firstSentAt;
    std::map<std::string, int> sends;
    // Whether a whole answer (or a copy) arrived between these times.
    bool arrivedBetween(std::int64_t from, std::int64_t to) const
    {
        return std::any_of(arrived_.begin(), arrived_.end(),
                           [from, to](const auto& a) { return a.first >= from && a.first <= to; });
    }
    // Bytes of noise reach the engine now.
    void noise(const QByteArray& bytes)
    {
        in_.append(bytes);
        engine->portBytesAvailable();
    }
    // Runs something of the test's at that time (a setting changed while a request waits).
    void schedule(std::int64_t time, std::function<void()> run) { at(time, {}, std::move(run)); }
    // Random bytes, perSecond of them a second in ticks of a millisecond at most, until untilNs: a
    // wrong port, a noisy line, a gateway's stuck line.
    void strayBytes(int perSecond, std::int64_t untilNs, std::uint32_t seed)
    {
        const std::int64_t tick = std::max<std::int64_t>(kMs, 1'000'000'000LL / perSecond);
        const int each = std::max<int>(1, int(perSecond * tick / 1'000'000'000LL));
        auto random = std::make_shared<std::mt19937>(seed);
        strays_.push_back(std::make_unique<std::function<void()>>());
        std::function<void()>* next = strays_.back().get();
        *next = [this, tick, each, untilNs, random, next] {
            QByteArray bytes(each, '\0');
            for (char& b : bytes)
                b = char((*random)() & 0xFF);
            in_.append(bytes);
            engine->portBytesAvailable();
            if (clock_.now + tick < untilNs)
                at(clock_.now + tick, {}, *next, -1);
        };
        at(clock_.now + tick, {}, *next, -1);
    }

private:
    struct Event {
        std::int64_t at;
        std::uint64_t order;
        std::string answerOf;  // the bytes of an answer on their way: whose
        std::function<void()> run;
        int conn;             // the connection it travels on (-1: none, the unit's own or the line's)
        std::int64_t sentNs;  // an answer's: when the send it answers went
        QByteArray frame;     // an answer's whole frame
    };

    void at(std::int64_t time, std::string answerOf, std::function<void()> run, int conn = -2)
    {
        events_.push_back({time, ++order_, std::move(answerOf), std::move(run), conn == -2 ? tag_ : conn, answerSentNs_,
                           answerFrame_});
    }
    // An answer alike byte for byte to one that came lately is known as that one's copy.
    bool cameLately(const QByteArray& frame) const
    {
        return std::any_of(arrived_.begin(), arrived_.end(),
                           [&](const auto& a) { return a.second == frame && clock_.now - a.first <= kCopiesLateNs; });
    }

    void endConnection()
    {
        closedAt_ = clock_.now;
        open_ = false;
        ++conn_;
        tag_ = conn_;
        in_.clear();
        glue_.clear();
        glueOf_.clear();
        lastAnswerAt_ = clock_.now;
        events_.erase(std::remove_if(events_.begin(), events_.end(),
                                     [this](const Event& e) { return e.conn >= 0 && e.conn != conn_; }),
                      events_.end());
    }

    bool step()
    {
        const std::int64_t alarmDue =
            alarmHeldUp && clock_.due >= heldUpFromNs && clock_.due < heldUpUntilNs ? heldUpUntilNs : clock_.due;
        std::int64_t next = alarmDue;
        for (const Event& e : events_)
            if (next < 0 || e.at < next)
                next = e.at;
        if (next < 0)
            return false;
        clock_.now = std::max(clock_.now, next);
        // Events due now in the order they were made; the alarm after them.
        while (true) {
            auto due = events_.end();
            for (auto it = events_.begin(); it != events_.end(); ++it)
                if (it->at <= clock_.now && (due == events_.end() || it->order < due->order))
                    due = it;
            if (due == events_.end())
                break;
            const std::function<void()> run = std::move(due->run);
            // What was sent over a connection that has ended goes nowhere.
            const bool stale = due->conn >= 0 && due->conn != conn_;
            events_.erase(due);
            if (!stale)
                run();
        }
        if (clock_.due >= 0 && alarmDue <= clock_.now) {
            clock_.due = -1;
            engine->alarm();
        }
        return true;
    }

    void unitTakes(const QByteArray& frameBytes, int conn)
    {
        const std::string key = requestKey(frameBytes);
        if (silent)
            return;
        // Its answers travel on the connection the request came over (a serial server's on its line).
        struct Tag {
            int& tag;
            int kept;
            ~Tag() { tag = kept; }
        } restore{tag_, tag_};
        tag_ = serialServer ? -1 : conn;
        answerSentNs_ = clock_.now - latencyNs_ / 2;
        int& drops = dropSends[key];
        if (drops > 0) {
            --drops;
            return;
        }
        const QByteArray message = frameBytes.mid(2, frameBytes.size() - 4);
        const auto type = static_cast<std::uint8_t>(message[1]);
        if (type == 0x04 && std::exchange(loseNextWrite_, false))
            return;
        const bool refused =
            rejects.count(key) ||
            (type == 0x04 && refuseWrite && refuseWrite(std::uint8_t(message[2]) | (std::uint8_t(message[3]) << 8)));
        if (!refused)
            ++takenSends[key];
        QByteArray answer;
        if (refused) {
            answer = QByteArray::fromHex("02FF");
        } else if (type == 0x01) {
            // An entry: its index and a value made from it.
            const int index = std::uint8_t(message[2]) | (std::uint8_t(message[3]) << 8);
            const std::uint32_t value = values.count(index) ? values[index] : std::uint32_t(index * 3 + 1);
            const bool left = zeroIndex || (zeroIndexEvery > 0 && ++entryAnswers_ % zeroIndexEvery == 0);
            indexesLeftOut += left && index != 0;
            answer = QByteArray::fromHex("0602") + (left ? QByteArray(2, '\0') : message.mid(2, 2));
            answer.append(char(value & 0xFF));
            answer.append(char((value >> 8) & 0xFF));
        } else if (type == 0x28) {
            // A block: its offset and count, then bytes made from the offset.
            const int count = std::uint8_t(message[6]);
            answer = QByteArray(1, char(2 + 5 + count)) + QByteArray(1, char(0x29)) + message.mid(2, 5);
            for (int i = 0; i < count; ++i)
                answer.append(char(std::uint8_t(message[2]) + i));
        } else if (type == 0x04) {
            const int index = std::uint8_t(message[2]) | (std::uint8_t(message[3]) << 8);
            values[index] = std::uint8_t(message[4]) | (std::uint8_t(message[5]) << 8);
            answer = QByteArray::fromHex("0205");
        } else if (type == 0x32) {
            // A multi-read: the count, then each entry's 16-bit value.
            const int count = std::uint8_t(message[2]);
            answer = QByteArray(1, char(3 + 2 * count)) + char(0x33) + char(count);
            for (int k = 0; k < count; ++k) {
                const int index = std::uint8_t(message[3 + 2 * k]) | (std::uint8_t(message[4 + 2 * k]) << 8);
                const std::uint32_t value = values.count(index) ? values[index] : std::uint32_t(index * 3 + 1);
                answer.append(char(value & 0xFF));
                answer.append(char((value >> 8) & 0xFF));
            }
        } else if (type == 0x24) {
            // A log's configuration record: its number, then bytes made from it.
            answer = QByteArray(1, char(24)) + char(0x25) + message.mid(2, 1) + QByteArray(21, char(0x40 + message[2]));
        } else if (type == 0x2E) {
            // A firmware block: the answer repeats its offset and count.
            answer = QByteArray(1, char(7)) + char(0x2F) + message.mid(2, 5);
        } else {
            answer = QByteArray(1, char(2)) + QByteArray(1, char(type + 1));
        }
        ++answeredSends[key];
        QByteArray frameOut(frame::kFrameBufferSize, '\0');
        const int length = frame::build(0x01, reinterpret_cast<const std::uint8_t*>(answer.constData()),
                                        int(answer.size()), reinterpret_cast<std::uint8_t*>(frameOut.data()));
        frameOut.truncate(cutAnswers > 0 ? length / 2 : length);
        answerFrame_ = frameOut;
        if (cutAnswers > 0)
            --cutAnswers;
        const int number = answersSent++;
        if (lose.count(number))
            return;
        std::int64_t time = std::max(clock_.now, takenOnNs_) + latencyNs_ / 2 + (hold ? hold(number, type) : 0) +
                            wholeByteNs * (frameBytes.size() + frameOut.size());
        if (mangle)
            mangle(number, frameOut);
        if (holdRequest >= 0 && requestNumber_.count(key) && requestNumber_[key] == holdRequest) {
            const int answered = answeredSends[key];
            time += answered == 1 ? 300 * kMs : answered == 2 ? 900 * kMs : 0;
        }
        time = std::max(time, lastAnswerAt_);
        // The next answer comes behind this one's last byte.
        lastAnswerAt_ = time + (chunking_ == Chunking::Whole ? 0 : (frameOut.size() + 6) * kMs);
        if (splitAt.count(number)) {
            const auto [first, restNs] = splitAt[number];
            at(time, key, give(frameOut.left(first)));
            at(time + restNs, key, give(frameOut.mid(first), key, frameOut));
            lastAnswerAt_ = time + restNs;
        } else {
            deliver(time, frameOut, key);
        }
        if (repeat.count(number)) {
            lastAnswerAt_ += repeatBehindNs;
            at(lastAnswerAt_, {}, give(frameOut));
        }
        if (repeatAfter.count(number))
            at(lastAnswerAt_ + repeatAfter[number], {}, give(frameOut));
        if (const std::int64_t behind = repeatBehind ? repeatBehind(number, type) : -1; behind >= 0) {
            at(lastAnswerAt_ + behind, {}, give(frameOut));
            loseNextWrite_ = loseNextWrite_ || (loseWriteAfterCopy && type == 0x04);
        }
        if (strayAfter.count(number)) {
            lastAnswerAt_ += kMs;
            at(lastAnswerAt_, {}, [this] {
                in_.append(char(0x00));
                engine->portBytesAvailable();
            });
        }
    }

    // A chunk of an answer; whose, and the whole answer, when it is the answer's last.
    std::function<void()> give(const QByteArray& chunk, const std::string& lastOf = {}, const QByteArray& whole = {})
    {
        return [this, chunk, lastOf, whole] {
            if (!lastOf.empty())
                deliveredAt[lastOf].push_back(clock_.now);
            if (log_.isOn())
                log_.addString(QStringLiteral("@%1 RX %2").arg(clock_.now / 1000000.0).arg(chunk.toHex(' ')));
            // What came whole is known by its bytes.
            if (!whole.isEmpty() || chunk.size() >= 6)
                arrived_.emplace_back(clock_.now, whole.isEmpty() ? chunk : whole);
            if (!open_) {
                lineBacklog_.append(chunk);
                return;
            }
            if (clock_.now >= heldUpFromNs && clock_.now < heldUpUntilNs) {
                if (unreported_.isEmpty())
                    at(heldUpUntilNs, {}, [this] { fetchIn(); });
                unreported_.append(chunk);
                return;
            }
            in_.append(chunk);
            engine->portBytesAvailable();
        };
    }

    void deliver(std::int64_t time, const QByteArray& bytes, const std::string& key)
    {
        // A refusal is whole at its fourth byte: what follows it is passed over, not awaited.
        const bool refusal = bytes.size() > 3 && std::uint8_t(bytes[3]) == frame::kRejectType;
        const auto owedFrom = [&](int from) { return refusal && from >= 4 ? std::string() : key; };
        switch (chunking_) {
        case Chunking::Whole:
            at(time, key, give(bytes, key));
            break;
        case Chunking::ByteByByte:
            for (int i = 0; i < bytes.size(); ++i)
                at(time + i * kMs, owedFrom(i),
                   i + 1 == bytes.size() ? give(bytes.mid(i, 1), key, bytes) : give(bytes.mid(i, 1)));
            break;
        case Chunking::Split: {
            const int cut = 1 + static_cast<int>(++splits_ * 7 % (bytes.size() - 1));
            at(time, key, give(bytes.left(cut)));
            at(time + 5 * kMs, owedFrom(cut), give(bytes.mid(cut), key, bytes));
            break;
        }
        case Chunking::Glued:
            // A frame waits up to 50 ms for the next one, then goes with its first two bytes.
            at(time, key, [this, bytes, key] {
                if (!glue_.isEmpty()) {
                    deliveredAt[glueOf_].push_back(clock_.now);
                    in_.append(glue_ + bytes.left(2));
                    glue_ = bytes.mid(2);
                    engine->portBytesAvailable();
                } else {
                    glue_ = bytes;
                }
                glueOf_ = key;
                const int generation = ++glueGeneration_;
                at(clock_.now + 50 * kMs, key, [this, generation] {
                    if (generation != glueGeneration_ || glue_.isEmpty())
                        return;
                    deliveredAt[glueOf_].push_back(clock_.now);
                    in_.append(glue_);
                    glue_.clear();
                    glueOf_.clear();
                    engine->portBytesAvailable();
                });
            });
            break;
        }
    }

    SimClock& clock_;
    std::vector<std::unique_ptr<std::function<void()>>> strays_;
    std::int64_t latencyNs_;
    std::int64_t lastAnswerAt_ = 0;
    std::int64_t answerSentNs_ = 0;
    std::int64_t takenOnNs_ = 0;  // the connection is taken on: what came before waits until then
    int entryAnswers_ = 0;
    bool loseNextWrite_ = false;
    QByteArray answerFrame_;
    std::vector<std::pair<std::int64_t, QByteArray>> arrived_;
    std::int64_t closedAt_ = -1'000'000'000'000;
    QByteArray lineBacklog_;
    QByteArray unreported_;  // come while the host was held up, not reported yet
    std::map<std::string, int> requestNumber_;
    Chunking chunking_;
    bool open_ = true;
    int conn_ = 0;  // the connection's number
    int tag_ = 0;   // the connection new events travel on
    bool outSentArmed_ = false;
    QByteArray in_;
    std::vector<Event> events_;
    std::uint64_t order_ = 0;
    std::uint64_t splits_ = 0;
    QByteArray glue_;
    std::string glueOf_;
    int glueGeneration_ = 0;
    CommLog log_;
};

struct Case {
    std::int64_t latencyMs;
    int backoffTicks;
    int retries;
    Chunking chunking;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return "Latency" + std::to_string(info.param.latencyMs) + "msBackoff" + std::to_string(info.param.backoffTicks) +
           "Retries" + std::to_string(info.param.retries) + chunkingName(info.param.chunking);
}

class FrameEngineLatency : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        auto clock = std::make_unique<SimClock>();
        clock_ = clock.get();
        link_ = std::make_unique<SimLink>(*clock_, GetParam().latencyMs * kMs, GetParam().chunking);
        engine_ = std::make_unique<FrameEngine>(*link_, std::move(clock));
        link_->engine = engine_.get();
        engine_->reopen = [this] { return link_->reopen(); };
        FrameSettings s;
        s.backoffTicks = GetParam().backoffTicks;
        s.retries = GetParam().retries;
        engine_->setSettings(s);
    }

    // One request to its end: its status and its answer message.
    int exchange(const QByteArray& message, QByteArray* reply)
    {
        EXPECT_TRUE(
            engine_->submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false));
        EXPECT_TRUE(link_->runRequest()) << "the request never ended";
        const int status = engine_->result();
        *reply = status == commstatus::kSuccess
                     ? QByteArray(reinterpret_cast<const char*>(engine_->reply()), engine_->replyLength())
                     : QByteArray();
        return status;
    }

    static QByteArray readEntry(int index) { return QByteArray::fromHex("0401") + le16(index); }
    static QByteArray writeEntry(int index, int value)
    {
        return QByteArray::fromHex("0804") + le16(index) + le16(value) + QByteArray(2, '\0');
    }
    static QByteArray readBlock(int offset)
    {
        return QByteArray::fromHex("0728") + le16(offset) + QByteArray(2, '\0') + QByteArray(1, char(20));
    }
    static QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }

    SimClock* clock_ = nullptr;
    std::unique_ptr<SimLink> link_;
    std::unique_ptr<FrameEngine> engine_;
};

// Reads of five entries of which the unit drops the third's first send, four writes of which it
// drops the third's, two blocks of one memory and a last read: every read gets its own answer
// (the dropped one asked again when it may be), a write over TCP is sent once and reported done
// only when the unit answered it, and no request goes out while an answer it could take for its
// own is on its way.
TEST_P(FrameEngineLatency, EachAnswerIsItsOwnRequests)
{
    const Case c = GetParam();
    QByteArray reply;
    const auto key = [](const QByteArray& message) { return SimLink::keyOf(message); };
    link_->dropSends[key(readEntry(7))] = 1;
    for (int index : {5, 6, 7, 8, 9}) {
        SCOPED_TRACE("read " + std::to_string(index));
        const int status = exchange(readEntry(index), &reply);
        if (index == 7 && c.retries == 1) {
            EXPECT_EQ(status, commstatus::kNoResponse);
            continue;
        }
        ASSERT_EQ(status, commstatus::kSuccess);
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(index) + le16(index * 3 + 1));
    }
    link_->dropSends[key(writeEntry(22, 302))] = 1;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        const QByteArray write = writeEntry(20 + i, 300 + i);
        const int status = exchange(write, &reply);
        // The dropped write is told as not confirmed (the unit may hold it), never sent again.
        EXPECT_EQ(status, i == 2 ? commstatus::kAnswerCut : commstatus::kSuccess);
        EXPECT_EQ(link_->sends[key(write)], 1);
        EXPECT_EQ(link_->takenSends[key(write)], i == 2 ? 0 : 1);
        EXPECT_EQ(link_->values.count(20 + i) != 0, status == commstatus::kSuccess);
        if (status == commstatus::kAnswerCut) {
            // As the program does: the point is read back. Its answer, coming first, shows that
            // the write's will not come, and the next write goes at once.
            ASSERT_EQ(exchange(readEntry(20 + i), &reply), commstatus::kSuccess);
            EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(20 + i) + le16((20 + i) * 3 + 1));
        }
    }
    for (int offset : {0, 20}) {
        SCOPED_TRACE("block " + std::to_string(offset));
        ASSERT_EQ(exchange(readBlock(offset), &reply), commstatus::kSuccess);
        ASSERT_EQ(reply.size(), 27);
        EXPECT_EQ(reply.mid(2, 5), readBlock(offset).mid(2, 5));
        EXPECT_EQ(std::uint8_t(reply[7]), offset);
    }
    ASSERT_EQ(exchange(readEntry(21), &reply), commstatus::kSuccess);
    EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(21) + le16(301));
    EXPECT_TRUE(link_->violations.empty()) << link_->violations.front();
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (std::int64_t latency : {0, 150, 400, 700, 1000})
        for (int backoff : {1, 5, 20})
            for (int retries : {1, 2, 5})
                for (Chunking chunking : {Chunking::Whole, Chunking::ByteByByte, Chunking::Split, Chunking::Glued})
                    cases.push_back({latency, backoff, retries, chunking});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Links, FrameEngineLatency, ::testing::ValuesIn(allCases()), caseName);

// Links that hold answers back by more than a fixed time: at random (a cellular link, order
// kept), far away after long answers, one answer late and its retry's later still, a refusal late,
// a stray byte behind an answer. At the default retries and back-off, every read gets its own
// answer, every write reaches the unit once and a refused one is told as refused, no request goes
// out while an answer it could take for its own is on its way, and nothing waits longer than the
// request's own time.
enum class Held { Random, FarBlocksThenWrites, LateThenLater, StrayByte };

struct HeldCase {
    Held held;
    int seed;  // Random: the holds' seed; otherwise the answer held or followed
    std::int64_t latencyMs;
    Chunking chunking;
};

std::string heldName(const ::testing::TestParamInfo<HeldCase>& info)
{
    static const char* const names[] = {"Random", "FarBlocksThenWrites", "LateThenLater", "StrayByte"};
    return std::string(names[int(info.param.held)]) + std::to_string(info.param.seed) + "Latency" +
           std::to_string(info.param.latencyMs) + "ms" + chunkingName(info.param.chunking);
}

class FrameEngineHeldAnswers : public ::testing::TestWithParam<HeldCase> {
protected:
    void SetUp() override
    {
        auto clock = std::make_unique<SimClock>();
        clock_ = clock.get();
        link_ = std::make_unique<SimLink>(*clock_, GetParam().latencyMs * kMs, GetParam().chunking);
        engine_ = std::make_unique<FrameEngine>(*link_, std::move(clock));
        link_->engine = engine_.get();
        engine_->reopen = [this] { return link_->reopen(); };
        FrameSettings s;
        engine_->setSettings(s);
    }

    // One request to its end, checking it waited for no longer than the link's cleaning and its
    // own time.
    int exchange(const QByteArray& message, QByteArray* reply)
    {
        const std::int64_t submitted = clock_->now;
        EXPECT_TRUE(
            engine_->submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false));
        EXPECT_TRUE(link_->runRequest()) << "the request never ended";
        const std::string key = SimLink::keyOf(message);
        const auto& sent = link_->sentAt[key];
        const auto first = std::lower_bound(sent.begin(), sent.end(), submitted);
        if (first != sent.end()) {
            EXPECT_LE(*first, engine_->requestEndNs() - 5 * FrameEngine::kTickNs) << "held beyond the time of one send";
        }
        EXPECT_LE(clock_->now, engine_->requestEndNs()) << "waited longer than its own time";
        const int status = engine_->result();
        *reply = status == commstatus::kSuccess
                     ? QByteArray(reinterpret_cast<const char*>(engine_->reply()), engine_->replyLength())
                     : QByteArray();
        return status;
    }

    static QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
    static QByteArray readEntry(int index) { return QByteArray::fromHex("0401") + le16(index); }
    static QByteArray writeEntry(int index, int value)
    {
        return QByteArray::fromHex("0804") + le16(index) + le16(value) + QByteArray(2, '\0');
    }
    static QByteArray readBlock(int offset)
    {
        return QByteArray::fromHex("0728") + le16(offset) + QByteArray(2, '\0') + QByteArray(1, char(200));
    }
    void read(int index)
    {
        SCOPED_TRACE("read " + std::to_string(index));
        QByteArray reply;
        ASSERT_EQ(exchange(readEntry(index), &reply), commstatus::kSuccess);
        const int value = link_->values.count(index) ? int(link_->values[index]) : index * 3 + 1;
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(index) + le16(value)) << "another request's answer";
    }
    void write(int index, int value, int status = commstatus::kSuccess)
    {
        SCOPED_TRACE("write " + std::to_string(index));
        QByteArray reply;
        const QByteArray message = writeEntry(index, value);
        EXPECT_EQ(exchange(message, &reply), status);
        if (status == commstatus::kSuccess) {
            EXPECT_EQ(reply, QByteArray::fromHex("0205"));
            EXPECT_EQ(link_->takenSends[SimLink::keyOf(message)], 1) << "the unit took the write twice";
        }
    }
    void block(int offset)
    {
        SCOPED_TRACE("block " + std::to_string(offset));
        QByteArray reply;
        ASSERT_EQ(exchange(readBlock(offset), &reply), commstatus::kSuccess);
        ASSERT_EQ(reply.size(), 207);
        EXPECT_EQ(reply.mid(2, 5), readBlock(offset).mid(2, 5));
    }

    SimClock* clock_ = nullptr;
    std::unique_ptr<SimLink> link_;
    std::unique_ptr<FrameEngine> engine_;
};

TEST_P(FrameEngineHeldAnswers, EachReadItsOwnAnswerEachWriteOnce)
{
    const HeldCase c = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(c.seed));
    switch (c.held) {
    case Held::Random:
        link_->hold = [&random](int, std::uint8_t) {
            return std::uniform_int_distribution<std::int64_t>(200, 1200)(random) * kMs;
        };
        break;
    case Held::LateThenLater:
        // The seed-th request's first answer 0.3 s late, its retry's (if it is sent) 0.9 s.
        link_->holdRequest = c.seed;
        break;
    case Held::StrayByte:
        for (int n = c.seed; n < 40; n += 3)
            link_->strayAfter.insert(n);
        break;
    case Held::FarBlocksThenWrites:
        break;
    }
    // The unit refuses writes to entry 99.
    link_->rejects.insert(SimLink::keyOf(writeEntry(99, 1)));
    if (c.held == Held::FarBlocksThenWrites) {
        // Long answers teach the link first; the short writes after them are as far away.
        for (int offset = 0; offset < 1200; offset += 200)
            block(offset);
        for (int i = 0; i < 4; ++i)
            write(40 + i, 500 + i);
        read(41);
    }
    for (int index = 5; index < 13; ++index)
        read(index);
    block(0);
    write(20, 300);
    read(20);
    write(99, 1, commstatus::kRejected);
    read(13);
    write(21, 301);
    write(22, 302);
    block(200);
    read(22);
    read(14);
    EXPECT_TRUE(link_->violations.empty()) << link_->violations.front();
}

std::vector<HeldCase> heldCases()
{
    std::vector<HeldCase> cases;
    for (int seed = 1; seed <= 24; ++seed)
        cases.push_back({Held::Random, seed, 0, seed % 2 ? Chunking::Whole : Chunking::Split});
    for (std::int64_t latency : {400, 700, 1000})
        for (Chunking chunking : {Chunking::Whole, Chunking::ByteByByte})
            cases.push_back({Held::FarBlocksThenWrites, 0, latency, chunking});
    // Holds that fall on the first request, reads, the first block, a write and the refused write.
    for (int n : {0, 1, 3, 8, 9, 10, 11, 12, 13, 15})
        cases.push_back({Held::LateThenLater, n, 0, Chunking::Whole});
    for (int n : {8, 10, 11})
        cases.push_back({Held::LateThenLater, n, 0, Chunking::Split});
    for (int first : {0, 1, 2})
        for (std::int64_t latency : {0, 400})
            cases.push_back({Held::StrayByte, first, latency, first == 1 ? Chunking::ByteByByte : Chunking::Whole});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Holds, FrameEngineHeldAnswers, ::testing::ValuesIn(heldCases()), heldName);

// The server's address stops answering: connection attempts go nowhere. The request that finds
// the link gone is told within its time (its connection attempt included), the requests right
// after it at once, and a cancel during an attempt ends as a cancel.
TEST(FrameEngineLink, AnUnreachableLinkIsToldWithinThreeSecondsAndCancelIsACancel)
{
    auto owned = std::make_unique<SimClock>();
    SimClock& clock = *owned;
    SimLink link(clock, 0, Chunking::Whole);
    FrameEngine engine(link, std::move(owned));
    link.engine = &engine;
    int attempts = 0;
    engine.reopen = [&] {
        ++attempts;
        return true;
    };
    const QByteArray read = QByteArray::fromHex("04010500");
    const auto request = [&] {
        EXPECT_TRUE(engine.submit(reinterpret_cast<const std::uint8_t*>(read.constData()), int(read.size()), false));
        if (engine.busy()) {
            EXPECT_TRUE(link.runRequest());
        }
        return engine.result();
    };
    ASSERT_EQ(request(), commstatus::kSuccess);
    link.drop();
    const std::int64_t start = clock.now;
    EXPECT_EQ(request(), commstatus::kPortNotOpen);
    EXPECT_LE(clock.now - start, 3000 * kMs);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(request(), commstatus::kPortNotOpen);
    EXPECT_EQ(request(), commstatus::kPortNotOpen);
    EXPECT_EQ(attempts, 1) << "told at once, not after another attempt";

    clock.now += 3000 * kMs;
    EXPECT_TRUE(engine.submit(reinterpret_cast<const std::uint8_t*>(read.constData()), int(read.size()), false));
    EXPECT_EQ(engine.state(), FrameEngine::State::Connecting);
    EXPECT_EQ(attempts, 2);
    engine.cancel();
    EXPECT_FALSE(engine.busy());
    EXPECT_EQ(engine.result(), commstatus::kCancelled);
}

// A write whose answer stops part way is not sent again; a read is asked again.
TEST(FrameEngineLink, AnAnswerThatStopsPartWay)
{
    auto owned = std::make_unique<SimClock>();
    SimClock& clock = *owned;
    SimLink link(clock, 100 * kMs, Chunking::Whole);
    FrameEngine engine(link, std::move(owned));
    link.engine = &engine;
    link.cutAnswers = 2;
    const auto request = [&](const QByteArray& message) {
        EXPECT_TRUE(
            engine.submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false));
        EXPECT_TRUE(link.runRequest());
        return engine.result();
    };
    const QByteArray write = QByteArray::fromHex("0804150037010000");
    EXPECT_EQ(request(write), commstatus::kAnswerCut);
    EXPECT_EQ(link.takenSends[SimLink::requestKey(QByteArray(2, '\0') + write + QByteArray(2, '\0'))], 1);
    const QByteArray read = QByteArray::fromHex("04010500");
    EXPECT_EQ(request(read), commstatus::kSuccess);
    EXPECT_EQ(link.takenSends[SimLink::requestKey(QByteArray(2, '\0') + read + QByteArray(2, '\0'))], 2);
    // The flash's state after an image (FinishImageWrite) is only read: it is asked again.
    link.cutAnswers = 1;
    const QByteArray finish = QByteArray::fromHex("0230");
    EXPECT_EQ(request(finish), commstatus::kSuccess);
    EXPECT_EQ(link.takenSends[SimLink::keyOf(finish)], 2);
    EXPECT_TRUE(link.violations.empty()) << link.violations.front();
}

// A unit that stops answering is told on the status line as it happens, with the try under way:
// at the retry, and within 3 s when one send waits longer. A write over TCP has one try. The text
// stays while the unit sends nothing, and is cleared once it answers again.
TEST(FrameEngineLink, ASilentUnitIsToldWithItsTry)
{
    for (std::int64_t latencyMs : {0, 1000}) {
        SCOPED_TRACE(latencyMs);
        auto owned = std::make_unique<SimClock>();
        SimClock& clock = *owned;
        SimLink link(clock, latencyMs * kMs, Chunking::Whole);
        FrameEngine engine(link, std::move(owned));
        link.engine = &engine;
        std::vector<std::pair<std::int64_t, QString>> told;
        engine.statusText = [&](const QString& text) { told.emplace_back(clock.now, text); };
        const auto request = [&](const QByteArray& message) {
            EXPECT_TRUE(
                engine.submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false));
            EXPECT_TRUE(link.runRequest());
            return engine.result();
        };
        const auto texts = [&] {
            std::vector<QString> out;
            for (const auto& t : told)
                out.push_back(t.second);
            return out;
        };
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(request(QByteArray::fromHex("040105") + QByteArray(1, char(i))), commstatus::kSuccess);
        EXPECT_TRUE(told.empty());
        const QByteArray read = QByteArray::fromHex("04010900");
        link.dropSends[SimLink::keyOf(read)] = 2;
        std::int64_t start = clock.now;
        EXPECT_EQ(request(read), commstatus::kNoResponse);
        ASSERT_GE(told.size(), 1u);
        EXPECT_LE(told.front().first - start, 3000 * kMs);
        std::vector<QString> expected{QStringLiteral("The unit is not answering: try 2 of 2...")};
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(request(QByteArray::fromHex("04010600")), commstatus::kSuccess);
        expected.push_back(QString());
        EXPECT_EQ(texts(), expected);

        told.clear();
        const QByteArray write = QByteArray::fromHex("0804150037010000");
        link.dropSends[SimLink::keyOf(write)] = 1;
        start = clock.now;
        EXPECT_EQ(request(write), commstatus::kAnswerCut);
        EXPECT_EQ(link.sends[SimLink::keyOf(write)], 1);
        ASSERT_EQ(texts(), std::vector<QString>{QStringLiteral("The unit is not answering: try 1 of 1...")});
        EXPECT_LE(told.front().first - start, 2000 * kMs);
        EXPECT_LE(clock.now - start, 3500 * kMs);
    }
}

// One engine over a simulated link at the default settings, for the faults below.
struct Rig {
    explicit Rig(std::int64_t latencyNs, Chunking chunking = Chunking::Whole, std::int64_t lineByteNs = 0)
    {
        auto owned = std::make_unique<SimClock>();
        clock = owned.get();
        link = std::make_unique<SimLink>(*clock, latencyNs, chunking);
        engine = std::make_unique<FrameEngine>(*link, std::move(owned));
        link->engine = engine.get();
        engine->reopen = [this] { return link->reopen(); };
        FrameSettings settings;
        settings.lineByteNs = lineByteNs;
        engine->setSettings(settings);
        engine->statusText = [this](const QString& text) { told.emplace_back(clock->now, text); };
        engine->windowMessage = [this](int message, std::intptr_t, std::intptr_t) {
            if (message == winmsg::WM_COMMREPEAT)
                ++repeatsTold;
        };
    }
    // One request to its end. A read is never told 4 while its answer came within its time, and
    // two sends of one request go at least the back-off apart.
    int request(const QByteArray& message)
    {
        const std::int64_t submitted = clock->now;
        EXPECT_TRUE(
            engine->submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false));
        EXPECT_TRUE(link->runRequest()) << "the request never ended";
        const std::string key = SimLink::keyOf(message);
        const auto& sent = link->sentAt[key];
        const auto firstSend = std::lower_bound(sent.begin(), sent.end(), submitted);
        const std::int64_t backoff = std::max<std::int64_t>(engine->settings().backoffTicks, 1) * FrameEngine::kTickNs;
        for (auto it = firstSend; it != sent.end() && it + 1 != sent.end(); ++it) {
            EXPECT_GE(*(it + 1) - *it, backoff) << "two sends of one request within the back-off";
        }
        if (engine->result() == commstatus::kNoResponse && firstSend != sent.end()) {
            for (std::int64_t at : link->deliveredAt[key]) {
                EXPECT_FALSE(at > *firstSend && at < clock->now)
                    << "told 4 while its answer came within its time: " << key << " at " << at / kMs << " sent "
                    << *firstSend / kMs << " now " << clock->now / kMs;
            }
        }
        return engine->result();
    }
    QByteArray reply() const
    {
        return QByteArray(reinterpret_cast<const char*>(engine->reply()), engine->replyLength());
    }
    int taken(const QByteArray& message) { return link->takenSends[SimLink::keyOf(message)]; }
    // Reads, a block and a write at the link's pace: what a logon teaches.
    void logon()
    {
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(request(readEntry(i)), commstatus::kSuccess);
            ASSERT_EQ(request(readBlock(i * 200)), commstatus::kSuccess);
        }
        ASSERT_EQ(request(multiRead(300, 20)), commstatus::kSuccess);
        ASSERT_EQ(request(multiRead(320, 7)), commstatus::kSuccess);
        ASSERT_EQ(request(writeEntry(50, 1)), commstatus::kSuccess);
        told.clear();
    }

    static QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
    static QByteArray readEntry(int index) { return QByteArray::fromHex("0401") + le16(index); }
    static QByteArray writeEntry(int index, int value)
    {
        return QByteArray::fromHex("0804") + le16(index) + le16(value) + QByteArray(2, '\0');
    }
    static QByteArray readBlock(int offset)
    {
        return QByteArray::fromHex("0728") + le16(offset) + QByteArray(2, '\0') + QByteArray(1, char(200));
    }
    // What the unit answers to a multi-read, and to a log's configuration read.
    QByteArray multiReply(int first, int count) const
    {
        QByteArray expected = QByteArray(1, char(3 + 2 * count)) + char(0x33) + char(count);
        for (int k = 0; k < count; ++k) {
            const auto it = link->values.find(first + k);
            expected += le16(it == link->values.end() ? (first + k) * 3 + 1 : int(it->second));
        }
        return expected;
    }
    static QByteArray readLog(int log) { return QByteArray::fromHex("0324") + char(log); }
    // The link's words that start so, and when.
    // The Backoff Timer the last advice for answers this late named (0: none).
    int backoffAdvised(const char* late) const
    {
        int ticks = 0;
        const QRegularExpression advice(
            QRegularExpression::escape(QString::fromLatin1(commstatus::linktext::kAnsweredLate).arg(late).arg(0))
                .replace(QStringLiteral("to\\ 0"), QStringLiteral("to\\ (\\d+)")));
        for (const auto& t : told)
            if (const QRegularExpressionMatch m = advice.match(t.second); m.hasMatch())
                ticks = m.captured(1).toInt();
        return ticks;
    }
    void setBackoff(int ticks)
    {
        FrameSettings settings = engine->settings();
        settings.backoffTicks = ticks;
        engine->setSettings(settings);
    }
    int toldStarting(const char* start) const
    {
        return int(std::count_if(told.begin(), told.end(),
                                 [start](const auto& t) { return t.second.startsWith(QLatin1String(start)); }));
    }
    // A multi-read of count entries from first on, the slots past the count 0.
    static QByteArray multiRead(int first, int count)
    {
        QByteArray m = QByteArray::fromHex("2B32") + char(count);
        for (int k = 0; k < 20; ++k)
            m += k < count ? le16(first + k) : le16(0);
        return m;
    }
    // The sequencer block's write and an image block's, as long as the unit's messages have them.
    static QByteArray writeSequencer(char fill = '\x11')
    {
        return QByteArray(1, char(230)) + char(0x3E) + QByteArray(228, fill);
    }
    static QByteArray writeImageBlock(int offset)
    {
        return QByteArray(1, char(207)) + char(0x2E) + le16(offset) + QByteArray(2, '\0') + char(200) +
               QByteArray(200, '\x22');
    }

    SimClock* clock = nullptr;
    std::unique_ptr<SimLink> link;
    std::unique_ptr<FrameEngine> engine;
    std::vector<std::pair<std::int64_t, QString>> told;
    int repeatsTold = 0;  // WM_COMMREPEAT
};

// A line that goes silent after a logon is told within 3 s on TCP and at 9600 baud (3.5 s for a
// write over TCP, sent once and told as not confirmed), within 10 s at 1200 baud: a point write,
// the sequencer block's write, a download's three tries at one block, an image block. The status
// line says so from the first expired wait, with the try.
struct SilentCase {
    const char* name;
    std::int64_t latencyMs;
    std::int64_t serverByteNs;  // a serial server forwarding whole answers over TCP
    std::int64_t portByteNs;    // a serial port at this byte time
    std::int64_t limitMs;
};

class FrameEngineSilentLine : public ::testing::TestWithParam<SilentCase> {};

TEST_P(FrameEngineSilentLine, ToldAtOnce)
{
    const SilentCase c = GetParam();
    const std::int64_t writeLimit = c.limitMs + (c.portByteNs == 0 && c.limitMs < 10'000 ? 500 : 0);
    struct Operation {
        const char* name;
        std::vector<QByteArray> requests;
        std::int64_t limitMs;
    };
    const std::vector<Operation> operations{
        {"point write", {Rig::writeEntry(30, 7)}, writeLimit},
        {"sequencer write", {Rig::writeSequencer()}, writeLimit},
        // Its next tries at the block wait for what the first try's sends still owe (a late block is
        // taken, not given up): the status line tells at once, the download ends within that bound.
        {"download",
         {Rig::readBlock(400), Rig::readBlock(400), Rig::readBlock(400)},
         c.limitMs + (FrameEngine::kOwedBoundNs + 500 * kMs) / kMs},
        {"image upload", {Rig::writeImageBlock(0)}, writeLimit},
    };
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        Rig rig(c.latencyMs * kMs, c.portByteNs > 0 ? Chunking::ByteByByte : Chunking::Whole, c.portByteNs);
        rig.link->wholeByteNs = c.serverByteNs;
        rig.logon();
        rig.link->silent = true;
        const std::int64_t start = rig.clock->now;
        for (const QByteArray& request : op.requests) {
            // Over TCP a write is sent once and told as not confirmed: the unit may hold it.
            const bool write = request[1] != 0x28;
            EXPECT_EQ(rig.request(request),
                      write && c.portByteNs == 0 ? commstatus::kAnswerCut : commstatus::kNoResponse);
        }
        const std::int64_t took = rig.clock->now - start;
        EXPECT_LE(took, op.limitMs * kMs) << "told after " << took / kMs << " ms";
        ASSERT_FALSE(rig.told.empty());
        EXPECT_TRUE(rig.told.front().second.startsWith("The unit is not answering: try "));
        // From the first expired wait: within the first send's wait.
        EXPECT_LE(rig.told.front().first - start, std::min<std::int64_t>(c.limitMs * kMs, 2'300 * kMs + took / 2));
        std::printf("%s %s: told after %lld ms, status line after %lld ms\n", c.name, op.name,
                    static_cast<long long>(took / kMs), static_cast<long long>((rig.told.front().first - start) / kMs));
    }
}

constexpr std::int64_t kByte9600 = 11 * 1'000'000'000LL / 9600;
constexpr std::int64_t kByte1200 = 11 * 1'000'000'000LL / 1200;

INSTANTIATE_TEST_SUITE_P(Links, FrameEngineSilentLine,
                         ::testing::Values(SilentCase{"Tcp", 5, 0, 0, 3000}, SilentCase{"Tcp400ms", 400, 0, 0, 3000},
                                           SilentCase{"Server9600", 5, kByte9600, 0, 3000},
                                           SilentCase{"Server1200", 5, kByte1200, 0, 10'000},
                                           SilentCase{"Serial9600", 5, 0, kByte9600, 3000},
                                           SilentCase{"Serial1200", 5, 0, kByte1200, 10'000}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

// One answer 2, 12 or 25 s late among fast ones, then silence: the late answer raises the waits
// for a while, it does not re-fit the link as slow per byte, and each silent request after it is
// still told within its own time, whatever came before.
TEST(FrameEngineFaults, OneLateAnswerThenSilence)
{
    for (std::int64_t lateMs : {2000, 12'000, 25'000}) {
        SCOPED_TRACE(lateMs);
        Rig rig(5 * kMs);
        rig.logon();
        const int next = rig.link->answersSent;
        rig.link->hold = [lateMs, next](int number, std::uint8_t) { return number == next ? lateMs * kMs : 0; };
        // A read may go again, and be told as unanswered: its answers are late, not another's.
        const int late = rig.request(Rig::readBlock(0));
        EXPECT_TRUE(late == commstatus::kSuccess || late == commstatus::kNoResponse) << late;
        EXPECT_FALSE(rig.told.empty());
        // The late answer comes while nothing is asked (or during the first silent request).
        rig.clock->now += lateMs * kMs;
        rig.link->silent = true;
        for (const QByteArray& request :
             {Rig::readBlock(200), Rig::writeEntry(31, 1), Rig::writeSequencer(), Rig::readBlock(400)}) {
            const bool write = request[1] != 0x28;
            const std::int64_t start = rig.clock->now;
            EXPECT_EQ(rig.request(request), write ? commstatus::kAnswerCut : commstatus::kNoResponse);
            EXPECT_LE(rig.clock->now - start, (write ? 3500 : 3000) * kMs);
            EXPECT_LT(rig.engine->answerClock().ByteNs(), 1 * kMs) << "one slow long answer re-fitted the link";
        }
    }
}

// A peer that never answers but sends stray bytes (a wrong port, a noisy serial line, a gateway's
// stuck line), from one a second to a thousand: no byte holds a request past its time, set at its
// first send; a read ends unanswered (4) or with a broken answer (2) where the noise made one, a
// write as not confirmed (23); the status line says the line is noisy.
TEST(FrameEngineFaults, StrayBytesHoldNoRequestPastItsTime)
{
    for (int perSecond : {1, 10, 100, 1000}) {
        SCOPED_TRACE(perSecond);
        Rig rig(5 * kMs);
        rig.logon();
        rig.link->silent = true;
        rig.link->strayBytes(perSecond, rig.clock->now + 60'000 * kMs, std::uint32_t(perSecond));
        for (const QByteArray& request : {Rig::readEntry(40), Rig::multiRead(300, 20), Rig::writeEntry(41, 5)}) {
            const std::int64_t start = rig.clock->now;
            const int status = rig.request(request);
            if (request[1] == 0x04) {
                EXPECT_EQ(status, commstatus::kAnswerCut);
            } else {
                EXPECT_TRUE(status == commstatus::kNoResponse || status == commstatus::kInvalidResponse) << status;
            }
            EXPECT_LE(rig.clock->now, rig.engine->requestEndNs());
            EXPECT_LE(rig.clock->now - start, 3'500 * kMs);
        }
        EXPECT_GT(rig.toldStarting(commstatus::linktext::kNoisyLine), 0);
    }
}

// Faults of single answers on a learnt link: every write reaches the unit once, every read gets
// its own point's answer.
TEST(FrameEngineFaults, AnswerHeldTwoSecondsOnALearntLink)
{
    Rig rig(5 * kMs);
    rig.logon();
    const int next = rig.link->answersSent;
    rig.link->hold = [next](int number, std::uint8_t) { return number == next ? 2000 * kMs : 0; };
    EXPECT_EQ(rig.request(Rig::writeEntry(32, 5)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeEntry(32, 5)), 1);
    EXPECT_EQ(rig.request(Rig::writeEntry(33, 6)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeEntry(33, 6)), 1);
    EXPECT_EQ(rig.request(Rig::readEntry(32)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(32) + Rig::le16(5));
}

// A host held up (a busy window, a loaded machine) can run the alarm before it reports what came
// on the port meanwhile: a write's answer that reached the system within the write's time is
// taken as its confirmation, not told as one that may not have been taken.
TEST(FrameEngineFaults, AnAnswerTheHostHasNotReportedYetIsTakenAtTheAlarm)
{
    Rig rig(5 * kMs);
    rig.logon();
    const int next = rig.link->answersSent;
    rig.link->hold = [next](int number, std::uint8_t) { return number == next ? 2500 * kMs : 0; };
    rig.link->heldUpFromNs = rig.clock->now + 2000 * kMs;
    rig.link->heldUpUntilNs = rig.clock->now + 10'000 * kMs;
    EXPECT_EQ(rig.request(Rig::writeEntry(36, 7)), commstatus::kSuccess);
    EXPECT_LT(rig.clock->now, rig.link->heldUpUntilNs);
    EXPECT_EQ(rig.taken(Rig::writeEntry(36, 7)), 1);
    EXPECT_EQ(rig.request(Rig::readEntry(36)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(36) + Rig::le16(7));
}

// Two batches whose points are all 0 bring the same bytes. On a link that jitters (answers 0.5 s
// late, then one at once), the second batch's answer comes alike to the first's: it may be the
// link's copy, so it is held, never taken on timing alone. With its next send's answer beyond the
// batch's time, the batch ends without it, as one whose answers may be another's (21, which the
// program reads again); read again, it is read, and nothing is told as repeated.
TEST(FrameEngineFaults, AnAnswerAlikeToAnotherBatchsIsNeverTakenOnTimingAlone)
{
    Rig rig(100 * kMs);
    // The answers of the logon (15) and of eight batches, then the second all-0 batch's.
    constexpr int soon = 15 + 9;
    // The second batch's first answer soon, its second send's late.
    rig.link->hold = [](int number, std::uint8_t) {
        return number == soon ? 0 : number == soon + 1 ? 2500 * kMs : 500 * kMs;
    };
    rig.logon();
    ASSERT_EQ(rig.link->answersSent, 15);
    for (int index = 400; index < 440; ++index)
        rig.link->values[index] = 0;
    for (int batch = 0; batch < 8; ++batch)
        ASSERT_EQ(rig.request(Rig::multiRead(300 + 5 * batch, 5)), commstatus::kSuccess);
    EXPECT_EQ(rig.request(Rig::multiRead(400, 20)), commstatus::kSuccess);
    EXPECT_EQ(rig.request(Rig::multiRead(420, 20)), commstatus::kUnexpectedResponse);
    EXPECT_EQ(rig.request(Rig::multiRead(420, 20)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("2b3314") + QByteArray(40, '\0'));
    EXPECT_EQ(rig.repeatsTold, 0);
    for (const auto& [at, text] : rig.told)
        EXPECT_FALSE(text.contains("repeated")) << text.toStdString();
}

// A unit answering in about a millisecond, now and then a little sooner than it has lately, under
// a Backoff Timer of 100 ticks (5.5 s): an answer is held at most what the link takes to answer,
// never the back-off, so a thousand writes and reads of a file's points take about their own time.
TEST(FrameEngineFaults, AQuickLinkUnderALongBackoffHoldsNoAnswerForTheBackoff)
{
    Rig rig(1 * kMs);
    rig.setBackoff(100);
    rig.logon();
    std::mt19937 jitter(3);
    rig.link->hold = [&jitter](int, std::uint8_t) {
        return std::uniform_int_distribution<std::int64_t>(0, 900)(jitter) * kMs / 1000;
    };
    const std::int64_t start = rig.clock->now;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(rig.request(Rig::writeEntry(20 + i % 10, 300 + i)), commstatus::kSuccess);
        ASSERT_EQ(rig.request(Rig::readEntry(20 + i % 10)), commstatus::kSuccess);
    }
    EXPECT_LT(rig.clock->now - start, 10'000 * kMs) << "answers held for the back-off";
    EXPECT_EQ(rig.repeatsTold, 0);
}

// Reads given up as soon as they went, more of them than the link keeps owed (pages left one after
// another on a slow link): the first one's answer, coming later, is taken by no later read, even
// from a unit that leaves the entry index out and has not shown it yet.
TEST(FrameEngineFaults, AnAnswerOfAReadGivenUpAmongManyIsNoLaterReads)
{
    Rig rig(5 * kMs);
    rig.logon();
    rig.link->zeroIndex = true;
    rig.link->values[2] = 7;
    rig.link->hold = [](int, std::uint8_t) { return 200 * kMs; };
    const auto sendAndCancel = [&](const QByteArray& m) {
        ASSERT_TRUE(rig.engine->submit(reinterpret_cast<const std::uint8_t*>(m.constData()), int(m.size()), false));
        rig.engine->cancel();
        ASSERT_EQ(rig.engine->result(), commstatus::kCancelled);
    };
    sendAndCancel(Rig::readEntry(2));
    for (int k = 0; k < AnswerJudge::kMaxOwed + 1; ++k)
        sendAndCancel(Rig::multiRead(100, 1 + k));  // told apart by their counts: none waits
    // Entry 0's first send is lost: entry 2's answer comes while it waits.
    rig.link->hold = [](int, std::uint8_t) { return 5 * kMs; };
    rig.link->dropSends[SimLink::keyOf(Rig::readEntry(0))] = 1;
    const int status = rig.request(Rig::readEntry(0));
    if (status == commstatus::kSuccess) {
        EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(0) + Rig::le16(1)) << "entry 2's value taken";
    }
    rig.link->idleUntil(rig.clock->now + 1000 * kMs);
    ASSERT_EQ(rig.request(Rig::readEntry(0)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(0) + Rig::le16(1));
}

// The program held 1.3 s (a suspended laptop) while an image block's write waits: its
// confirmation, alike to the last one (the same block written again), may have come as soon as
// the program last ran; the time it was read makes it no late copy, and the write is told done.
TEST(FrameEngineFaults, AnAnswerReadAfterTheHostWasHeldIsNotLate)
{
    Rig rig(5 * kMs);
    rig.logon();
    ASSERT_EQ(rig.request(Rig::writeImageBlock(0)), commstatus::kSuccess);
    rig.link->heldUpFromNs = rig.clock->now + 1 * kMs;
    rig.link->heldUpUntilNs = rig.clock->now + 1300 * kMs;
    rig.link->alarmHeldUp = true;
    EXPECT_EQ(rig.request(Rig::writeImageBlock(0)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeImageBlock(0)), 2);
}

// A unit that never repeats the index: the link's first copy (of one entry's answer) comes while
// the next entry read waits, and that read's own answer is alike by chance to an older answer of
// another entry. Neither is taken on timing alone: its next send's answer tells, and the read
// gets its own value.
TEST(FrameEngineFaults, TheLinksFirstCopyIsNotTakenByTheNextRead)
{
    Rig rig(5 * kMs);
    rig.link->zeroIndex = true;
    rig.logon();
    rig.link->values[420] = 7;
    rig.link->values[421] = 99;
    rig.link->values[422] = 7;
    ASSERT_EQ(rig.request(Rig::readEntry(420)), commstatus::kSuccess);
    rig.link->repeatAfter[rig.link->answersSent] = 60 * kMs;
    ASSERT_EQ(rig.request(Rig::readEntry(421)), commstatus::kSuccess);
    const int held = rig.link->answersSent;
    rig.link->hold = [held](int number, std::uint8_t) { return number == held ? 300 * kMs : 0; };
    ASSERT_EQ(rig.request(Rig::readEntry(422)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(0) + Rig::le16(7)) << "the copy was taken";
    rig.link->idleUntil(rig.clock->now + 1000 * kMs);
    EXPECT_EQ(rig.repeatsTold, 0);
}

TEST(FrameEngineFaults, AnswerCutThenItsRestFourSecondsLater)
{
    Rig rig(5 * kMs);
    rig.logon();
    // The rest comes after the write's whole time (an answer that pauses within it is waited for).
    rig.link->splitAt[rig.link->answersSent] = {3, 4000 * kMs};
    EXPECT_EQ(rig.request(Rig::writeEntry(34, 1)), commstatus::kAnswerCut);
    EXPECT_EQ(rig.taken(Rig::writeEntry(34, 1)), 1);
    EXPECT_EQ(rig.request(Rig::writeEntry(35, 2)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeEntry(35, 2)), 1) << "the write after the cut one went twice";
    EXPECT_EQ(rig.request(Rig::readEntry(35)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(35) + Rig::le16(2));
}

TEST(FrameEngineFaults, ALoneStationByteBeginsTheAnswer)
{
    Rig rig(5 * kMs);
    rig.logon();
    rig.link->splitAt[rig.link->answersSent] = {1, 1000 * kMs};
    EXPECT_EQ(rig.request(Rig::writeEntry(36, 1)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeEntry(36, 1)), 1);
}

TEST(FrameEngineFaults, ALengthNoAnswerHasIsABrokenFrame)
{
    Rig rig(5 * kMs);
    rig.logon();
    const int broken = rig.link->answersSent;
    rig.link->mangle = [broken](int number, QByteArray& frame) {
        if (number == broken)
            frame[2] = char(214);
    };
    // The write's answer came broken: it may have been taken, and it is not sent again.
    EXPECT_EQ(rig.request(Rig::writeEntry(37, 1)), commstatus::kAnswerCut);
    EXPECT_EQ(rig.taken(Rig::writeEntry(37, 1)), 1);
    EXPECT_EQ(rig.request(Rig::writeEntry(38, 2)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeEntry(38, 2)), 1);
    EXPECT_EQ(rig.request(Rig::readEntry(38)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(38) + Rig::le16(2));
}

TEST(FrameEngineFaults, ARepeatedAnswerCostsNothing)
{
    for (std::int64_t latencyMs : {20, 400}) {
        SCOPED_TRACE(latencyMs);
        Rig rig(latencyMs * kMs);
        rig.logon();
        rig.link->repeat.insert(rig.link->answersSent);
        for (int index = 70; index < 82; ++index) {
            ASSERT_EQ(rig.request(Rig::readEntry(index)), commstatus::kSuccess);
            EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(index) + Rig::le16(index * 3 + 1))
                << "another read's answer";
        }
    }
}

// An answer sent twice, its copy coming just before the next request goes out or after it (on a
// loaded host the copy is read late): no request takes another's answer, every write goes once.
// A copy read later still than the link has ever answered cannot be told by its time: the one
// read that meets it may take it, but the request after it is safe; a write is told done only once
// the unit took it (one whose confirmation came as the link showed its first copy is told as not
// confirmed: it may have been the copy of the last one).
TEST(FrameEngineFaults, ARepeatedAnswerAroundTheNextSend)
{
    for (int seed = 1; seed <= 48; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        const std::int64_t latencyMs = std::uniform_int_distribution<std::int64_t>(12, 400)(random);
        // Seeds of three kinds: the copy at once (before the next send), up to two thirds of the
        // round trip behind (after it), or nearly a round trip behind.
        const int kind = seed % 3;
        Rig rig(latencyMs * kMs);
        rig.logon();
        bool lastWrong = false;
        int unconfirmed = 0;
        for (int i = 0; i < 24; ++i) {
            if (i % 3 == 0) {
                const std::int64_t behindMs =
                    kind == 0 ? 0
                    : kind == 1
                        ? std::uniform_int_distribution<std::int64_t>(1, latencyMs * 2 / 3)(random)
                        : std::uniform_int_distribution<std::int64_t>(latencyMs * 4 / 5, latencyMs * 19 / 20)(random);
                rig.link->repeatAfter[rig.link->answersSent] = behindMs * kMs;
            }
            const int index = 100 + i;
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0: {
                // A confirmation as late behind the last as the link's copies come may be the copy:
                // such a write is told as not confirmed (the program reads it back), never as done
                // while the unit has not taken it.
                const QByteArray write = Rig::writeEntry(index, i + 7);
                const int status = rig.request(write);
                if (status == commstatus::kAnswerCut) {
                    EXPECT_LE(rig.taken(write), 1) << "the unit took the write twice";
                    unconfirmed += kind != 2;
                    break;
                }
                ASSERT_EQ(status, commstatus::kSuccess);
                EXPECT_EQ(rig.taken(write), 1) << "told done before the unit took it";
                break;
            }
            case 1:
                ASSERT_EQ(rig.request(Rig::readBlock(index * 4)), commstatus::kSuccess);
                break;
            default:
                break;
            }
            ASSERT_EQ(rig.request(Rig::readEntry(index)), commstatus::kSuccess);
            const std::uint32_t value = rig.link->values.count(index) ? rig.link->values[index] : index * 3 + 1;
            const bool wrong = rig.reply() != QByteArray::fromHex("0602") + Rig::le16(index) + Rig::le16(int(value));
            if (kind == 2)
                EXPECT_FALSE(wrong && lastWrong) << "two reads in a row took another's answer";
            else
                EXPECT_FALSE(wrong) << "another read's answer";
            lastWrong = wrong;
        }
        if (kind != 2) {
            // A write sent before the link showed its first copy, whose confirmation came after it:
            // that may have been the copy of the last confirmation.
            EXPECT_LE(unconfirmed, 1);
            EXPECT_TRUE(rig.link->violations.empty()) << rig.link->violations.front();
        }
    }
}

// Before anything is learnt, a read's answers held 1.9 s: its second send's answer is owed until
// that send's own wait has run out, and the next read does not take it.
TEST(FrameEngineFaults, AnAnswerIsOwedUntilTheLastSendsWaitRunsOut)
{
    Rig rig(5 * kMs);
    rig.link->hold = [](int number, std::uint8_t) { return number < 2 ? 1900 * kMs : 0; };
    ASSERT_EQ(rig.request(Rig::readEntry(1)), commstatus::kSuccess);
    for (int index = 2; index < 6; ++index) {
        ASSERT_EQ(rig.request(Rig::readEntry(index)), commstatus::kSuccess);
        EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(index) + Rig::le16(index * 3 + 1));
    }
}

// A link that slows to 2.8 s after the logon: a read is told 4 (never another's answer), the
// answer that comes while the link is cleaned names the back-off that waits for it, and with that
// back-off reads, a multi-read and a write work, the write reaching the unit once.
TEST(FrameEngineFaults, TheBackoffNamedForASlowLinkWorksOnIt)
{
    Rig rig(5 * kMs);
    rig.logon();
    rig.link->hold = [](int, std::uint8_t) { return 2800 * kMs; };
    EXPECT_EQ(rig.request(Rig::readEntry(60)), commstatus::kNoResponse);
    EXPECT_EQ(rig.request(Rig::readEntry(61)), commstatus::kNoResponse);
    // One request answered late may be a stall the link recovers from: the back-off is named once
    // a second one's answer comes late too.
    rig.link->idleUntil(rig.clock->now + 3000 * kMs);
    // Named by the half second at or above the lateness (one figure for one link, whatever each
    // answer's own lateness), with a quarter more.
    const int ticks = rig.backoffAdvised("3.0");
    ASSERT_EQ(ticks, 69);
    rig.setBackoff(ticks);
    rig.told.clear();
    for (int index = 62; index < 65; ++index) {
        ASSERT_EQ(rig.request(Rig::readEntry(index)), commstatus::kSuccess);
        EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(index) + Rig::le16(index * 3 + 1));
    }
    ASSERT_EQ(rig.request(Rig::multiRead(300, 20)), commstatus::kSuccess);
    EXPECT_EQ(rig.request(Rig::writeEntry(66, 9)), commstatus::kSuccess);
    EXPECT_EQ(rig.taken(Rig::writeEntry(66, 9)), 1);
    EXPECT_EQ(rig.link->sends[SimLink::keyOf(Rig::writeEntry(66, 9))], 1);
    // While it works, the link is not told as silent.
    EXPECT_EQ(rig.toldStarting(commstatus::linktext::kNotAnswering), 0);
}

// A link 2.8 s late from its very first answer (a far unit, not a gateway slow to take the
// connection on): the first exchange fails, and its answer, coming after, names the back-off that
// waits for it; with that back-off the logon works.
TEST(FrameEngineFaults, TheBackoffIsNamedFromTheFirstExchange)
{
    for (const auto& [lateMs, late] : {std::pair{2800, "3.0"}, std::pair{2000, "2.0"}}) {
        SCOPED_TRACE(lateMs);
        Rig rig(5 * kMs);
        rig.link->hold = [lateMs = lateMs](int, std::uint8_t) { return (lateMs - 5) * kMs; };
        for (int index = 0; index < 2; ++index)
            rig.request(Rig::readEntry(index));
        rig.link->idleUntil(rig.clock->now + 3000 * kMs);
        // Named by the half second at or above the lateness, with a quarter more, never below
        // what the program waits for a silent unit.
        const int ticks = rig.backoffAdvised(late);
        const int namedMs = lateMs <= 2000 ? 2000 : 3000;
        ASSERT_EQ(ticks, std::max((namedMs * 5 / 4 + 54) / 55, (2700 + 54) / 55 + 1));
        rig.setBackoff(ticks);
        const std::int64_t named = rig.clock->now;
        rig.logon();
        // With the back-off named, every request goes once.
        for (const auto& [key, sends] : rig.link->sends)
            if (rig.link->firstSentAt[key] > named) {
                EXPECT_EQ(sends, 1) << key;
            }
    }
}

// A write on a serial line whose first send went unanswered in its wait, the back-off raised
// meanwhile: its answer comes while it waits to go again, is taken, and the write is not sent
// again.
TEST(FrameEngineFaults, AWritesAnswerWhileItWaitsToGoAgainEndsIt)
{
    constexpr std::int64_t kByte9600 = 11 * 1'000'000'000LL / 9600;
    Rig rig(5 * kMs, Chunking::ByteByByte, kByte9600);
    rig.logon();
    rig.link->hold = [](int, std::uint8_t type) { return type == 0x04 ? 1000 * kMs : 0; };
    rig.link->schedule(rig.clock->now + 150 * kMs, [&rig] {
        FrameSettings settings = rig.engine->settings();
        settings.backoffTicks = 40;
        rig.engine->setSettings(settings);
    });
    EXPECT_EQ(rig.request(Rig::writeEntry(30, 5)), commstatus::kSuccess);
    EXPECT_EQ(rig.link->sends[SimLink::keyOf(Rig::writeEntry(30, 5))], 1);
    EXPECT_EQ(rig.taken(Rig::writeEntry(30, 5)), 1);
    for (const auto& [at, text] : rig.told)
        EXPECT_FALSE(text.contains("repeated")) << text.toStdString();
}

// A 9600-baud line whose block answers are held 0.5-4.1 s, some past a try's whole time: a
// download's next tries at a block wait for what the earlier tries' sends owe. Every block is read
// within three tries, and nothing is told as repeated.
TEST(FrameEngineFaults, LateBlocksAreWaitedForNotGivenUp)
{
    constexpr std::int64_t kByte9600 = 11 * 1'000'000'000LL / 9600;
    Rig rig(5 * kMs, Chunking::ByteByByte, kByte9600);
    rig.logon();
    const std::int64_t holds[] = {500, 3600, 900, 4100, 1200};
    int block = 0;
    rig.link->hold = [&holds, &block](int, std::uint8_t type) { return type == 0x28 ? holds[block % 5] * kMs : 0; };
    for (block = 0; block < 18; ++block) {
        SCOPED_TRACE(block);
        int status = commstatus::kNoResponse;
        for (int attempt = 0; attempt < 3 && status != commstatus::kSuccess; ++attempt)
            status = rig.request(Rig::readBlock(200 * block));
        ASSERT_EQ(status, commstatus::kSuccess);
        EXPECT_EQ(rig.reply().mid(2, 5), Rig::readBlock(200 * block).mid(2, 5));
    }
    rig.link->idleUntil(rig.clock->now + 6000 * kMs);
    for (const auto& [at, text] : rig.told)
        EXPECT_FALSE(text.contains("repeated")) << text.toStdString();
    EXPECT_EQ(rig.repeatsTold, 0);
}

// The unit answers a log configuration record's write with another type: no answer of the write's
// is taken, and once its time is over it ends as answered with another type (the unit may hold
// it); the next request is answered as usual.
TEST(FrameEngineFaults, AnAnswerOfAnotherTypeEndsTheRequestAsSuch)
{
    Rig rig(5 * kMs);
    rig.logon();
    const int wrong = rig.link->answersSent;
    rig.link->mangle = [wrong](int number, QByteArray& f) {
        if (number != wrong)
            return;
        f[3] = char(0x29);
        frame::appendCrc(int(f.size()) - 2, reinterpret_cast<std::uint8_t*>(f.data()));
    };
    const QByteArray record = QByteArray(1, char(24)) + char(0x26) + char(2) + QByteArray(21, '\x01');
    EXPECT_EQ(rig.request(record), commstatus::kUnexpectedResponse);
    EXPECT_EQ(rig.link->sends[SimLink::keyOf(record)], 1);
    ASSERT_EQ(rig.request(Rig::readEntry(7)), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(7) + Rig::le16(22));
}

// A refused read may still owe its answer (the refusal may have been another's), and log 0's record
// fits it by its zero log number: a pass over the logs read again at once after log 1 was refused
// takes log 0's own record all the same (it had been paid to the refused read at every send, and
// the read ended unanswered), and the refused log is read once the unit answers it.
TEST(FrameEngineFaults, AReadAfterARefusedOneTakesItsOwnRecord)
{
    Rig rig(5 * kMs);
    rig.logon();
    const auto record = [](int log) {
        return QByteArray(1, char(24)) + char(0x25) + char(log) + QByteArray(21, char(0x40 + log));
    };
    ASSERT_EQ(rig.request(Rig::readLog(0)), commstatus::kSuccess);
    rig.link->rejects.insert(SimLink::keyOf(Rig::readLog(1)));
    EXPECT_EQ(rig.request(Rig::readLog(1)), commstatus::kRejected);
    rig.link->rejects.clear();
    for (const int log : {0, 1}) {
        SCOPED_TRACE(log);
        ASSERT_EQ(rig.request(Rig::readLog(log)), commstatus::kSuccess);
        EXPECT_EQ(rig.reply(), record(log));
    }
}

// A link learnt fast whose answers then come 0.2-1.2 s late: each write reaches the unit once,
// each read gets its own answer, and whatever fails is told on the status line first.
TEST(FrameEngineFaults, ALinkThatSlowsAfterLogon)
{
    for (int seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        Rig rig(5 * kMs);
        rig.logon();
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        rig.link->hold = [&random](int, std::uint8_t) {
            return std::uniform_int_distribution<std::int64_t>(200, 1200)(random) * kMs;
        };
        for (int i = 0; i < 12; ++i) {
            const int index = 60 + i;
            const QByteArray write = Rig::writeEntry(index, i + 1);
            const std::size_t toldBefore = rig.told.size();
            const int status = rig.request(write);
            EXPECT_EQ(rig.taken(write), 1) << "the unit took the write twice";
            if (status != commstatus::kSuccess) {
                EXPECT_GT(rig.told.size(), toldBefore) << "failed without a word on the status line";
            }
            const int read = rig.request(Rig::readEntry(index));
            if (read == commstatus::kSuccess) {
                EXPECT_EQ(rig.reply().mid(2, 2), Rig::le16(index)) << "another read's answer";
            } else {
                EXPECT_GT(rig.told.size(), toldBefore) << "failed without a word on the status line";
            }
        }
        EXPECT_TRUE(rig.link->violations.empty()) << rig.link->violations.front();
    }
}

// The faults a technician meets on a poor link, each row many seeds, at the default settings after
// a logon (one row from the start): answers held 0-2 s at random (order kept), one answer in four
// coming twice (its copy right behind it or up to 0.3 s later), a write's answer broken (its
// length byte read as 214, its length or type byte lost), a write's answer 5 or 10 s late over
// TCP, a block whose station byte was lost and whose data holds a refusal's first bytes, answers
// held 0-50 ms. A workload of entry reads, multi-reads as the Analysis page polls (the counts of
// one poll differ), writes, blocks, the sequencer block's write and firmware blocks: no read takes
// another request's answer, no write reaches the unit twice, a write is told done only when the
// unit answered it, and one told as not confirmed that the unit answers later is told so.
enum class Row {
    HeldAtRandom,
    HeldFromTheStart,
    Repeated,
    WriteAnswerBroken,
    WriteAnswerLate,
    StationByteLost,
    Jitter,
    Fixed2800,
    Fixed3300,
    Random2500To3500,
    HeldMultiRead,
    RepeatedAfterNextSend,
    NeverRepeatsIndex,
    GatewayRepeatsEveryMultiRead,
    SerialLineLateMultiReads,
    CopiedMultiRead,
    CopiedConfirmations,
    LostWriteAfterCopy
};

struct RowCase {
    Row row;
    int seed;
    bool serial;  // a 9600-baud serial line instead of TCP
};

std::string rowName(const ::testing::TestParamInfo<RowCase>& info)
{
    static const char* const names[] = {"HeldAtRandom",
                                        "HeldFromTheStart",
                                        "Repeated",
                                        "WriteAnswerBroken",
                                        "WriteAnswerLate",
                                        "StationByteLost",
                                        "Jitter",
                                        "Fixed2800",
                                        "Fixed3300",
                                        "Random2500To3500",
                                        "HeldMultiRead",
                                        "RepeatedAfterNextSend",
                                        "NeverRepeatsIndex",
                                        "GatewayRepeatsEveryMultiRead",
                                        "SerialLineLateMultiReads",
                                        "CopiedMultiRead",
                                        "CopiedConfirmations",
                                        "LostWriteAfterCopy"};
    return std::string(names[int(info.param.row)]) + std::to_string(info.param.seed) +
           (info.param.serial ? "Serial" : "Tcp");
}

class FrameEngineTable : public ::testing::TestWithParam<RowCase> {
protected:
    static constexpr std::int64_t kByte9600 = 11 * 1'000'000'000LL / 9600;

    FrameEngineTable()
            : rig_(5 * kMs, GetParam().serial ? Chunking::ByteByByte : Chunking::Whole,
                   GetParam().serial ? kByte9600 : 0),
              random_(static_cast<std::uint32_t>(GetParam().seed))
    {}

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void read(int index)
    {
        SCOPED_TRACE("read " + std::to_string(index));
        const int status = rig_.request(Rig::readEntry(index));
        ++reads_;
        readSince_.push_back(index);
        if (status != commstatus::kSuccess) {
            ++failedReads_;
            shown_.erase(index);
            // 21: only answers that may be another's came (the program reads again).
            EXPECT_TRUE(status == commstatus::kNoResponse || status == commstatus::kInvalidResponse ||
                        status == commstatus::kUnexpectedResponse)
                << status;
            return;
        }
        if (program_) {
            // As the program shows it: the value, read again when the link tells of a repeat.
            shown_[index] = std::uint8_t(rig_.reply()[4]) | (std::uint8_t(rig_.reply()[5]) << 8);
            return;
        }
        EXPECT_EQ(rig_.reply(), QByteArray::fromHex("0602") + Rig::le16(index) + Rig::le16(int(value(index))))
            << "another request's answer";
    }
    // The program's answer to a repeat the link tells: the points read since the last one are read
    // again (until the link tells no more).
    void readAgain()
    {
        for (int round = 0; round < 20 && rig_.repeatsTold > repeatsSeen_; ++round) {
            repeatsSeen_ = rig_.repeatsTold;
            const std::vector<int> again = std::move(readSince_);
            readSince_.clear();
            for (int index : again)
                read(index);
        }
        EXPECT_EQ(rig_.repeatsTold, repeatsSeen_) << "the link kept telling repeats";
    }
    void multiRead(int first, int count)
    {
        SCOPED_TRACE("multi-read " + std::to_string(first) + " x" + std::to_string(count));
        const int status = rig_.request(Rig::multiRead(first, count));
        ++reads_;
        if (status != commstatus::kSuccess) {
            ++failedReads_;
            return;
        }
        if (program_) {
            for (int k = 0; k < count; ++k) {
                shown_[first + k] =
                    std::uint8_t(rig_.reply()[3 + 2 * k]) | (std::uint8_t(rig_.reply()[4 + 2 * k]) << 8);
                readSince_.push_back(first + k);
            }
            return;
        }
        QByteArray expected = QByteArray(1, char(3 + 2 * count)) + char(0x33) + char(count);
        for (int k = 0; k < count; ++k)
            expected += Rig::le16(int(value(first + k)));
        EXPECT_EQ(rig_.reply(), expected) << "another request's answer";
    }
    void block(int offset)
    {
        SCOPED_TRACE("block " + std::to_string(offset));
        const int status = rig_.request(Rig::readBlock(offset));
        ++reads_;
        if (status != commstatus::kSuccess) {
            ++failedReads_;
            return;
        }
        ASSERT_EQ(rig_.reply().size(), 207);
        EXPECT_EQ(rig_.reply().mid(2, 5), Rig::readBlock(offset).mid(2, 5)) << "another block's answer";
    }
    // A write: once on the unit, told done only when the unit answered it.
    int write(const QByteArray& message)
    {
        SCOPED_TRACE("write " + message.left(8).toHex().toStdString());
        const std::string key = SimLink::keyOf(message);
        const int status = rig_.request(message);
        EXPECT_LE(rig_.link->takenSends[key], 1) << "the unit took the write twice";
        if (!GetParam().serial) {
            // Over TCP a write goes once; one not sent at all, held back for a late answer that
            // might have been taken for its own by a unit that then sent nothing, is told so (4).
            EXPECT_EQ(rig_.link->sends[key], status == commstatus::kNoResponse ? 0 : 1) << "a write over TCP";
        }
        if (status == commstatus::kAnswerCut)
            unconfirmed_.emplace_back(key, rig_.clock->now);
        if (status == commstatus::kSuccess) {
            EXPECT_EQ(rig_.link->takenSends[key], 1) << "told done, not taken";
        } else {
            EXPECT_TRUE(status == commstatus::kAnswerCut || status == commstatus::kInvalidResponse ||
                        status == commstatus::kNoResponse || status == commstatus::kRejected)
                << status;
        }
        return status;
    }
    // A read whose answer carries nothing to check.
    void ask(const QByteArray& message)
    {
        ++reads_;
        if (rig_.request(message) != commstatus::kSuccess)
            ++failedReads_;
    }
    std::uint32_t value(int index) { return rig_.link->values.count(index) ? rig_.link->values[index] : index * 3 + 1; }

    // Entry reads, multi-reads, writes, blocks and block writes in an order of the seed's.
    void workload(int steps)
    {
        static const int counts[] = {20, 7, 13};
        for (int i = 0; i < steps; ++i) {
            const int index = 400 + pick(0, 300);
            switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2:
                read(index);
                break;
            case 3:
            case 4:
                // A poll: multi-reads whose counts differ one from the next.
                for (int k = 0; k < 3; ++k)
                    multiRead(index + 20 * k, counts[k]);
                break;
            case 5:
            case 6:
                write(Rig::writeEntry(index, ++written_));
                read(index);
                break;
            case 7:
                block(200 * pick(0, 40));
                break;
            case 8:
                // The program reads the block back after writing it.
                write(Rig::writeSequencer(char(++written_)));
                ask(QByteArray::fromHex("023C"));
                break;
            default:
                // An upload asks whether the unit has stored each block.
                write(Rig::writeImageBlock(200 * ++imageBlocks_));
                ask(QByteArray::fromHex("0230"));
                break;
            }
            if (program_)
                readAgain();
        }
    }
    // The Analysis page's poll every 2 s: two multi-reads of 20 entries and one of 5.
    void polls(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::int64_t start = rig_.clock->now;
            multiRead(300, 20);
            multiRead(320, 20);
            multiRead(340, 5);
            if (program_)
                readAgain();
            rig_.link->idleUntil(start + 2000 * kMs);
        }
    }

    Rig rig_;
    std::mt19937 random_;
    int reads_ = 0;
    int failedReads_ = 0;
    int written_ = 0;
    int imageBlocks_ = 0;
    int blocks_ = 0;
    // Writes told as not confirmed, and when.
    std::vector<std::pair<std::string, std::int64_t>> unconfirmed_;
    // Reading as the program does on a link that repeats answers: what each point shows, and the
    // points read since the link last told a repeat.
    bool program_ = false;
    std::map<int, std::uint32_t> shown_;
    std::vector<int> readSince_;
    int repeatsSeen_ = 0;
};

TEST_P(FrameEngineTable, EachReadItsOwnEachWriteOnce)
{
    const RowCase c = GetParam();
    SimLink& link = *rig_.link;
    // The unit that never repeats an entry's index does so from the start.
    link.zeroIndex = c.row == Row::NeverRepeatsIndex;
    if (c.row != Row::HeldFromTheStart)
        rig_.logon();
    switch (c.row) {
    case Row::HeldAtRandom:
    case Row::HeldFromTheStart:
        link.hold = [this](int, std::uint8_t) { return std::int64_t(pick(0, 2000)) * kMs; };
        break;
    case Row::Jitter:
        link.hold = [this](int, std::uint8_t) { return std::int64_t(pick(0, 50)) * kMs; };
        break;
    case Row::Repeated:
        // The copy comes right behind its answer: before the next request's own answer, which
        // may come as soon.
        for (int n = link.answersSent + c.seed % 4; n < link.answersSent + 400; n += 4)
            link.repeatAfter[n] = std::int64_t(pick(0, 3)) * kMs;
        break;
    case Row::WriteAnswerBroken:
        // Every write's answer: its length byte read as 214, or its length or type byte lost.
        link.mangle = [this](int, QByteArray& frame) {
            if (frame.size() != 6 || (std::uint8_t(frame[3]) != 0x05 && std::uint8_t(frame[3]) != 0x3F))
                return;
            switch (pick(0, 2)) {
            case 0:
                frame[2] = char(214);
                break;
            case 1:
                frame.remove(2, 1);
                break;
            default:
                frame.remove(3, 1);
                break;
            }
        };
        break;
    case Row::WriteAnswerLate:
        // Each write's answer (one in three) 5 or 10 s late.
        link.hold = [this](int, std::uint8_t type) {
            return (type == 0x04 || type == 0x3E || type == 0x08) && pick(0, 2) == 0
                       ? std::int64_t(pick(0, 1) ? 5000 : 10'000) * kMs
                       : 0;
        };
        break;
    case Row::StationByteLost:
        // Every other block's answer loses its station byte, and its data holds 41 12 05 FF.
        link.mangle = [this](int, QByteArray& frame) {
            if (frame.size() != 211 || ++blocks_ % 2)
                return;
            frame.replace(40, 4, QByteArray::fromHex("411205FF"));
            frame.remove(0, 1);
        };
        break;
    case Row::Fixed2800:
    case Row::Fixed3300:
        // A link that slows after the logon: every answer a fixed time after its request.
        link.hold = [&c](int, std::uint8_t) { return (c.row == Row::Fixed2800 ? 2800 : 3300) * kMs; };
        break;
    case Row::Random2500To3500:
        link.hold = [this](int, std::uint8_t) { return std::int64_t(pick(2500, 3500)) * kMs; };
        break;
    case Row::HeldMultiRead: {
        // One answer of the third to the fifth poll held 4 or 7 s.
        const int held = link.answersSent + 6 + c.seed % 9;
        const std::int64_t holdMs = c.seed % 2 ? 4000 : 7000;
        link.hold = [held, holdMs](int number, std::uint8_t) { return number == held ? holdMs * kMs : 0; };
        // Held beyond what a request waits for, the answer may meet the next batch of its count
        // over the connection kept: told, and the program reads again.
        program_ = true;
        break;
    }
    case Row::RepeatedAfterNextSend:
        // One answer in three repeated 20-300 ms behind it: the next request has gone by then. A
        // multi-read's copy may meet a later multi-read of its count, which no engine can tell:
        // the program reads again what the link tells it may have been another's.
        for (int n = link.answersSent + c.seed % 3; n < link.answersSent + 600; n += 3)
            link.repeatAfter[n] = std::int64_t(pick(20, 300)) * kMs;
        program_ = true;
        break;
    case Row::NeverRepeatsIndex:
        // A unit whose entry answers carry no index, one answer in four sent twice, 0-0.3 s of
        // jitter: the program reads again what the link tells it may have been another's.
        link.hold = [this](int, std::uint8_t) { return std::int64_t(pick(0, 300)) * kMs; };
        for (int n = link.answersSent + c.seed % 4; n < link.answersSent + 600; n += 4)
            link.repeatAfter[n] = std::int64_t(pick(0, 300)) * kMs;
        program_ = true;
        break;
    case Row::GatewayRepeatsEveryMultiRead:
        // A gateway that sends every multi-read's answer twice, the copy 0.3-1 s behind, on a link
        // answering in 0.1-0.4 s: the poll's two reads of 20 entries can take each other's copies
        // until the link has shown how late its repeats come.
        link.hold = [this](int, std::uint8_t type) { return std::int64_t(type == 0x32 ? pick(100, 400) : 0) * kMs; };
        for (int n = link.answersSent; n < link.answersSent + 600; ++n)
            link.repeatAfter[n] = std::int64_t(pick(300, 1000)) * kMs;
        program_ = true;
        break;
    case Row::SerialLineLateMultiReads:
        // A 9600-baud line whose multi-read answers come 0.4-1 s late, past their first send's
        // wait: the other send's answer follows its own. The program reads again what it is told of.
        link.hold = [this](int, std::uint8_t type) { return std::int64_t(type == 0x32 ? pick(400, 1000) : 0) * kMs; };
        program_ = true;
        break;
    case Row::CopiedMultiRead:
        // One multi-read answer in four copied 10-50 ms behind it, while the next request (another
        // multi-read of its count, back to back) waits: a copy is never taken for another's answer.
        link.repeatBehind = [this](int, std::uint8_t type) {
            return type == 0x32 && pick(0, 3) == 0 ? std::int64_t(pick(10, 50)) * kMs : -1;
        };
        break;
    case Row::CopiedConfirmations:
        // Answers 0.5 s late, each write's confirmation copied 0.1 s behind it, and the unit
        // refusing one entry write in five: the copy comes sooner than the link answers and is no
        // write's proof, so no refused write is told done.
        link.hold = [](int, std::uint8_t) { return 500 * kMs; };
        // The link shows its pace before the copies begin.
        for (int index = 360; index < 396; ++index)
            read(index);
        link.repeatBehind = [](int, std::uint8_t type) { return type == 0x04 ? 100 * kMs : -1; };
        link.refuseWrite = [](int index) { return index % 5 == 0; };
        break;
    case Row::LostWriteAfterCopy:
        // Answers 0.5 s late, one write confirmation in five copied 0.1-0.15 s behind it and the
        // write after each copy lost on its way: the copy, sooner than the link answers, is no
        // lost write's proof.
        link.hold = [](int, std::uint8_t) { return 500 * kMs; };
        for (int index = 360; index < 396; ++index)
            read(index);
        link.repeatBehind = [this](int, std::uint8_t type) {
            return type == 0x04 && pick(0, 4) == 0 ? std::int64_t(pick(100, 150)) * kMs : -1;
        };
        link.loseWriteAfterCopy = true;
        break;
    }
    rig_.told.clear();
    if (c.row == Row::HeldMultiRead || c.row == Row::GatewayRepeatsEveryMultiRead ||
        c.row == Row::SerialLineLateMultiReads)
        polls(12);
    else
        workload(c.row == Row::Fixed2800 || c.row == Row::Fixed3300 || c.row == Row::Random2500To3500 ? 25 : 60);
    if (program_) {
        // Every point shows its own value once the reads have ended, and the technician was told.
        link.idleUntil(rig_.clock->now + 3000 * kMs);
        readAgain();
        for (const auto& [index, shown] : shown_)
            EXPECT_EQ(shown, value(index)) << "point " << index << " shows another point's value";
        if (rig_.repeatsTold > 0) {
            EXPECT_TRUE(std::any_of(rig_.told.begin(), rig_.told.end(), [](const auto& t) {
                return t.second == QString::fromLatin1(commstatus::linktext::kReadAgain);
            }));
        }
        // Copies are known by their bytes and meet no request: the program is not sent to read
        // again and again. One answer held beyond the wait is told by each answer it puts out of
        // order, at one moment: one pass read again.
        EXPECT_LE(rig_.repeatsTold, c.row == Row::HeldMultiRead ? 6 : 4);
    }
    if (c.row == Row::WriteAnswerLate) {
        // The late answers come (over TCP only while no request has had the link cleaned): a
        // write told as not confirmed whose answer came is told so.
        link.idleUntil(rig_.clock->now + 12'000 * kMs);
        read(401);
        const bool unconfirmed = std::any_of(unconfirmed_.begin(), unconfirmed_.end(), [&](const auto& w) {
            const auto& came = link.deliveredAt[w.first];
            return std::any_of(came.begin(), came.end(), [&](std::int64_t at) { return at > w.second; });
        });
        if (unconfirmed) {
            const bool confirmed = std::any_of(rig_.told.begin(), rig_.told.end(), [](const auto& t) {
                return t.second == QStringLiteral("A write not confirmed reached the unit: read it back.");
            });
            EXPECT_TRUE(confirmed) << "a late answer to a write told as not confirmed was never told";
        }
    }
    // Reads fail only where the row loses or holds answers.
    if (c.row == Row::Repeated || c.row == Row::Jitter || c.row == Row::StationByteLost ||
        c.row == Row::WriteAnswerBroken || c.row == Row::RepeatedAfterNextSend || c.row == Row::CopiedMultiRead) {
        EXPECT_EQ(failedReads_, 0);
    }
    std::printf("%s: %d of %d reads failed\n", rowName({GetParam(), 0}).c_str(), failedReads_, reads_);
    // No request goes out while an answer it could take for its own may still come.
    EXPECT_TRUE(link.violations.empty()) << link.violations.front();
}

std::vector<RowCase> rowCases()
{
    std::vector<RowCase> cases;
    for (Row row :
         {Row::HeldAtRandom, Row::HeldFromTheStart, Row::Repeated, Row::WriteAnswerBroken, Row::WriteAnswerLate,
          Row::StationByteLost, Row::Jitter, Row::Fixed2800, Row::Fixed3300, Row::Random2500To3500, Row::HeldMultiRead,
          Row::RepeatedAfterNextSend, Row::NeverRepeatsIndex, Row::GatewayRepeatsEveryMultiRead,
          Row::SerialLineLateMultiReads, Row::CopiedMultiRead, Row::CopiedConfirmations, Row::LostWriteAfterCopy})
        for (int seed = 1; seed <= 12; ++seed)
            // Answers held for seconds or repeated are a far link's or a serial server's, over TCP;
            // a serial line breaks or loses bytes.
            cases.push_back(
                {row, seed,
                 row == Row::SerialLineLateMultiReads ||
                     ((row == Row::WriteAnswerBroken || row == Row::StationByteLost || row == Row::Jitter) &&
                      seed % 4 == 0)});
    // A read whose earlier sends' answers were still owed when its entry was written, then read
    // again: those answers carry the value from before the write.
    cases.push_back({Row::Fixed3300, 52, false});
    // A unit that never repeats the index: the link's first copy taken by the next entry read, whose
    // own answer then comes to no request alike to an older answer (entry 0's, at the logon).
    cases.push_back({Row::NeverRepeatsIndex, 83, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameEngineTable, ::testing::ValuesIn(rowCases()), rowName);

// The gateways a technician meets, over the connection the link keeps.

// A gateway that takes one client and refuses new connections for 300 ms after a close, the answer
// to one multi-read of forty lost: every call ends 0 with its own values, over one connection.
// When the gateway ends the connection right after a read went, the read goes again over the next
// one once the refusal is over, the back-off after its first send.
TEST(FrameEngineGateways, AOneClientGatewayThatLosesAnAnswer)
{
    Rig rig(5 * kMs);
    rig.link->refuseAfterCloseNs = 300 * kMs;
    rig.logon();
    rig.link->lose.insert(rig.link->answersSent + 19);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const int first = 600 + 20 * (i % 6);
        ASSERT_EQ(rig.request(Rig::multiRead(first, 20)), commstatus::kSuccess);
        EXPECT_EQ(rig.reply(), rig.multiReply(first, 20));
    }
    EXPECT_EQ(rig.link->reconnects, 0);
    EXPECT_EQ(rig.toldStarting(commstatus::linktext::kReadAgain), 0);

    rig.link->dropAfterSend = true;
    const QByteArray read = Rig::multiRead(900, 20);
    ASSERT_EQ(rig.request(read), commstatus::kSuccess);
    EXPECT_EQ(rig.reply(), rig.multiReply(900, 20));
    EXPECT_GE(rig.link->refused, 1);
    const auto& sent = rig.link->sentAt[SimLink::keyOf(read)];
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_GE(sent[1] - sent[0], FrameSettings().backoffTicks * FrameEngine::kTickNs);
}

// A serial server (its line outlives the connections): one multi-read answer 3.6 s late, then a
// log's configuration read answered twice and another's 3.6 s late, and the connection ended while
// an answer is on the line: no request takes another's answer, every log's record is its own.
TEST(FrameEngineGateways, ASerialServersLateAndRepeatedAnswers)
{
    Rig rig(5 * kMs);
    rig.link->serialServer = true;
    rig.logon();
    const int late = rig.link->answersSent + 2;
    rig.link->hold = [late](int number, std::uint8_t) { return number == late ? 3600 * kMs : 0; };
    const auto multiReads = [&rig](int from) {
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(from + i);
            const int first = 700 + 20 * ((from + i) % 4);
            if (rig.request(Rig::multiRead(first, 20)) == commstatus::kSuccess) {
                EXPECT_EQ(rig.reply(), rig.multiReply(first, 20)) << "another request's answer";
            }
        }
    };
    multiReads(0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int third = rig.link->answersSent + 2;
        if (round == 0)
            rig.link->repeatAfter[third] = 30 * kMs;
        else
            rig.link->hold = [third](int number, std::uint8_t) { return number == third ? 3600 * kMs : 0; };
        int read = 0;
        for (int log = 0; log < 6; ++log) {
            if (rig.request(Rig::readLog(log)) != commstatus::kSuccess)
                continue;
            ++read;
            EXPECT_EQ(rig.reply(), QByteArray(1, char(24)) + char(0x25) + char(log) + QByteArray(21, char(0x40 + log)))
                << "log " << log << " took another's record";
        }
        EXPECT_GE(read, 5);
    }
    // The connection ends while an answer is on the line: it comes over the next one.
    const int held = rig.link->answersSent;
    rig.link->hold = [held](int number, std::uint8_t) { return number == held ? 1500 * kMs : 0; };
    rig.link->dropAfterSend = true;
    if (rig.request(Rig::multiRead(700, 20)) == commstatus::kSuccess) {
        EXPECT_EQ(rig.reply(), rig.multiReply(700, 20));
    }
    multiReads(1);
    EXPECT_TRUE(rig.link->violations.empty()) << rig.link->violations.front();
}

// A unit that leaves the entry index out of one answer in five: a logon's reads all answered, each
// with its own value, in less than twice the time they take from a unit that always repeats it; an
// answer whose index is left out costs at most one more send, the back-off apart.
TEST(FrameEngineGateways, AUnitThatLeavesTheIndexOutOfOneAnswerInFive)
{
    std::int64_t took[2] = {};
    int leftOut = 0;
    for (int every : {0, 5}) {
        Rig rig(5 * kMs);
        rig.link->zeroIndexEvery = every;
        rig.logon();
        const std::int64_t start = rig.clock->now;
        const int before = rig.link->indexesLeftOut;
        for (int index = 100; index < 160; ++index) {
            ASSERT_EQ(rig.request(Rig::readEntry(index)), commstatus::kSuccess) << index;
            EXPECT_EQ(rig.reply().mid(4), Rig::le16(index * 3 + 1)) << index;
            if (index % 6 == 0) {
                ASSERT_EQ(rig.request(Rig::multiRead(index, 20)), commstatus::kSuccess);
            }
        }
        took[every ? 1 : 0] = rig.clock->now - start;
        leftOut = rig.link->indexesLeftOut - before;
        EXPECT_EQ(rig.toldStarting(commstatus::linktext::kNotAnswering), 0);
    }
    ASSERT_GT(leftOut, 0);
    const std::int64_t perSend = FrameSettings().backoffTicks * FrameEngine::kTickNs + 20 * kMs;
    EXPECT_LE(took[1], 2 * took[0]) << took[1] / kMs << " ms against " << took[0] / kMs;
    EXPECT_LE(took[1], took[0] + leftOut * perSend) << took[1] / kMs << " ms against " << took[0] / kMs;
}

// One fault leaves nothing that slows a healthy link: one multi-read answered 3.6 s late, then
// twenty multi-reads (the first waits at most until the late request's answers could no longer
// come); one write not confirmed (23), then fourteen reads.
TEST(FrameEngineGateways, OneFaultDoesNotSlowWhatFollows)
{
    const auto twenty = [](Rig& rig) {
        for (int i = 0; i < 20; ++i) {
            const int first = 800 + 20 * (i % 3);
            ASSERT_EQ(rig.request(Rig::multiRead(first, 20)), commstatus::kSuccess);
            EXPECT_EQ(rig.reply(), rig.multiReply(first, 20));
        }
    };
    std::int64_t took[2] = {};
    for (bool late : {false, true}) {
        Rig rig(100 * kMs);
        rig.logon();
        const int held = rig.link->answersSent;
        if (late)
            rig.link->hold = [held](int number, std::uint8_t) { return number == held ? 3600 * kMs : 0; };
        rig.request(Rig::multiRead(740, 20));
        const std::int64_t start = rig.clock->now;
        twenty(rig);
        took[late] = rig.clock->now - start;
    }
    // The late answers come 3.6 s after the first send: 0.9 s after their request's time. The second
    // is alike to the first, which the link may have copied: the request's second send's answer is
    // awaited until its time is up, 1.5 s after the request's end.
    EXPECT_LE(took[1], took[0] * 6 / 5 + 1500 * kMs) << took[1] / kMs << " ms against " << took[0] / kMs;

    for (bool unconfirmed : {false, true}) {
        Rig rig(100 * kMs);
        rig.logon();
        if (unconfirmed)
            rig.link->dropSends[SimLink::keyOf(Rig::writeEntry(70, 1))] = 1;
        const std::int64_t start = rig.clock->now;
        EXPECT_EQ(rig.request(Rig::writeEntry(70, 1)), unconfirmed ? commstatus::kAnswerCut : commstatus::kSuccess);
        const std::int64_t calls = rig.clock->now;
        for (int i = 0; i < 14; ++i)
            ASSERT_EQ(rig.request(i % 2 ? Rig::readEntry(70 + i) : Rig::multiRead(820 + 20 * i, 20)),
                      commstatus::kSuccess);
        took[unconfirmed] = rig.clock->now - (unconfirmed ? start : calls);
    }
    EXPECT_LE(took[1], took[0] * 6 / 5 + 3500 * kMs) << took[1] / kMs << " ms against " << took[0] / kMs;
}

// A gateway that repeats every multi-read answer 30 ms late: one connection, no reply carrying
// another batch's values, the calls within three times their time without repeats. One that
// repeats one multi-read answer in three 0.3-1 s late on a link answering in 0.1-0.4 s: the
// Streams page's read (five batches of points), read again as the program does when told, within
// 10 s, every value its own, and the technician told.
TEST(FrameEngineGateways, AGatewayThatRepeatsMultiReadAnswers)
{
    std::int64_t took[2] = {};
    for (bool repeats : {false, true}) {
        Rig rig(50 * kMs);
        rig.logon();
        if (repeats)
            for (int n = rig.link->answersSent; n < rig.link->answersSent + 100; ++n)
                rig.link->repeatAfter[n] = 30 * kMs;
        const std::int64_t start = rig.clock->now;
        for (int i = 0; i < 40; ++i) {
            const int first = 300 + 20 * (i % 3);
            ASSERT_EQ(rig.request(Rig::multiRead(first, 20)), commstatus::kSuccess);
            EXPECT_EQ(rig.reply(), rig.multiReply(first, 20)) << "another batch's values";
        }
        took[repeats] = rig.clock->now - start;
        EXPECT_EQ(rig.link->reconnects, 0);
        EXPECT_EQ(rig.repeatsTold, 0);
    }
    EXPECT_LE(took[1], 3 * took[0]) << took[1] / kMs << " ms against " << took[0] / kMs;

    for (int seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        Rig rig(5 * kMs);
        rig.logon();
        rig.link->hold = [&random](int, std::uint8_t) {
            return std::uniform_int_distribution<std::int64_t>(100, 400)(random) * kMs;
        };
        for (int n = rig.link->answersSent + seed % 3; n < rig.link->answersSent + 100; n += 3)
            rig.link->repeatAfter[n] = std::uniform_int_distribution<std::int64_t>(300, 1000)(random) * kMs;
        // The page read as the program makes it: read again, whole, while the link tells that
        // an answer taken may have been another's (three passes at most).
        std::int64_t reading = 0;
        std::map<int, QByteArray> shown;
        for (int pass = 0; pass < 3; ++pass) {
            const int told = rig.repeatsTold;
            const std::int64_t start = rig.clock->now;
            for (int batch = 0; batch < 5; ++batch) {
                const int first = 1000 + 20 * batch;
                if (rig.request(Rig::multiRead(first, 20)) == commstatus::kSuccess)
                    shown[batch] = rig.reply();
            }
            reading += rig.clock->now - start;
            // A repeat told after the read has the page read again too.
            rig.link->idleUntil(rig.clock->now + 1200 * kMs);
            if (rig.repeatsTold == told)
                break;
        }
        for (int batch = 0; batch < 5; ++batch)
            EXPECT_EQ(shown[batch], rig.multiReply(1000 + 20 * batch, 20)) << "batch " << batch;
        // The page test measures the program's read (10 s); read here in whole passes, up to three,
        // the worst of these seeds takes 6.3 s: after the link brought an answer out of turn, each
        // batch waits until the one before could no longer have its own answer come in its place
        // (10.6 s while copies held each multi-read back).
        EXPECT_LE(reading, 7'000 * kMs);
        EXPECT_GT(
            rig.toldStarting(commstatus::linktext::kRepeatedCopy) + rig.toldStarting(commstatus::linktext::kReadAgain),
            0);
    }
}

// A gateway that repeats one multi-read answer in three, up to 1 s late, on a link answering in
// 0.1-0.4 s, once the link has shown a copy: the copies hold no request back (the page's batches
// are read at about their pace without copies), no reply carries another batch's values, and two
// batches whose points are all 0, alike byte for byte, are each taken as their own.
TEST(FrameEngineGateways, CopiesUpToASecondLateHoldNoRequest)
{
    std::int64_t took[2] = {};
    for (bool repeats : {false, true}) {
        SCOPED_TRACE(repeats);
        Rig rig(5 * kMs);
        rig.logon();
        for (int k = 0; k < 40; ++k)
            rig.link->values[1100 + k] = 0;
        // The link shows a copy while nothing waits.
        rig.link->repeatAfter[rig.link->answersSent] = (repeats ? 600 : 0) * kMs;
        ASSERT_EQ(rig.request(Rig::multiRead(1000, 20)), commstatus::kSuccess);
        rig.link->idleUntil(rig.clock->now + 1000 * kMs);
        if (repeats)
            rig.link->repeatAfter.clear();
        std::mt19937 late(5);
        std::mt19937 copies(6);
        rig.link->hold = [&late](int, std::uint8_t) {
            return std::uniform_int_distribution<std::int64_t>(100, 400)(late) * kMs;
        };
        for (int n = rig.link->answersSent + 1; repeats && n < rig.link->answersSent + 200; n += 3)
            rig.link->repeatAfter[n] = std::uniform_int_distribution<std::int64_t>(300, 1000)(copies) * kMs;
        const std::int64_t start = rig.clock->now;
        for (int pass = 0; pass < 6; ++pass)
            for (int batch = 0; batch < 7; ++batch) {
                const int first = 1000 + 20 * batch;
                // Where nothing proves which of the answers alike to another's is the batch's own
                // (both of its sends' answers alike to those of the all-0 batch before it, whose
                // copies may still come), it ends 21 and is read again, as the program reads it.
                int status = rig.request(Rig::multiRead(first, 20));
                if (status == commstatus::kUnexpectedResponse)
                    status = rig.request(Rig::multiRead(first, 20));
                ASSERT_EQ(status, commstatus::kSuccess);
                EXPECT_EQ(rig.reply(), rig.multiReply(first, 20)) << "another batch's values: " << first;
            }
        took[repeats] = rig.clock->now - start;
        EXPECT_EQ(rig.repeatsTold, 0);
        EXPECT_EQ(rig.link->reconnects, 0);
    }
    std::printf("copies up to 1 s late: %lld ms against %lld ms\n", static_cast<long long>(took[1] / kMs),
                static_cast<long long>(took[0] / kMs));
    EXPECT_LE(took[1], took[0] * 13 / 10) << took[1] / kMs << " ms against " << took[0] / kMs;
}

// A gateway slow to take a new connection on (2 s): the first request over it is answered late,
// which is not told as a late unit and teaches the link nothing; the request after it is answered
// at the link's pace.
TEST(FrameEngineGateways, AGatewaySlowToAcceptIsNoLateUnit)
{
    Rig rig(5 * kMs);
    rig.logon();
    rig.link->acceptHoldNs = 2000 * kMs;
    rig.link->drop();
    const int status = rig.request(Rig::readEntry(5));
    EXPECT_TRUE(status == commstatus::kSuccess || status == commstatus::kNoResponse) << status;
    rig.link->idleUntil(rig.clock->now + 3000 * kMs);
    EXPECT_EQ(rig.toldStarting("The unit answered"), 0);
    const std::int64_t start = rig.clock->now;
    ASSERT_EQ(rig.request(Rig::readEntry(6)), commstatus::kSuccess);
    EXPECT_LE(rig.clock->now - start, 100 * kMs);
    EXPECT_LT(rig.engine->answerClock().AllowNs(8, 0x01), 300 * kMs);
}

}  // namespace

// A cellular link whose answers come 0.2-1.2 s late at random (in order), and batches whose points
// are all 0, so that every answer is alike: nothing tells a batch's answer from another's copy, so
// one that comes sooner than the link has answered is held until the batch's own would be due, and
// taken then. Every batch is read (a late answer may have it asked twice), nothing is told of
// repeats, as the link repeated nothing, and nothing of silence, as every answer comes within 1.2 s.
TEST(FrameEngineFaults, AlikeBatchesOnAJitteryLinkAreEachTheirOwn)
{
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Rig rig(5 * kMs);
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        rig.link->hold = [&random](int, std::uint8_t) {
            return std::int64_t(std::uniform_int_distribution<int>(200, 1200)(random)) * kMs;
        };
        rig.logon();
        for (int index = 1000; index < 2400; ++index)
            rig.link->values[index] = 0;
        for (int batch = 0; batch < 70; ++batch)
            EXPECT_EQ(rig.request(Rig::multiRead(1000 + 20 * batch, 20)), commstatus::kSuccess) << batch;
        EXPECT_EQ(rig.repeatsTold, 0);
        for (const auto& [at, text] : rig.told)
            EXPECT_TRUE(!text.contains("repeated") && !text.startsWith(commstatus::linktext::kNotAnswering))
                << text.toStdString();
    }
}

namespace {

// What a link that copies, holds and loses answers does to a request whose own never comes or
// comes behind another's: every case ends with what the unit answered it, or with a failure the
// program acts on (a read read again, a write read back), never with another request's answer.
struct DoubtCase {
    const char* name;
    std::function<void(Rig&)> run;
};

std::vector<DoubtCase> doubtCases()
{
    // Answers held 300-330 ms from the logon on.
    const auto heldAbout300 = [](Rig& rig) {
        rig.link->hold = [](int number, std::uint8_t) { return std::int64_t(300 + number % 31) * kMs; };
        rig.logon();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(rig.request(Rig::readEntry(200 + i)), commstatus::kSuccess);
    };
    return {
        {"a write's confirmation copied 60 ms behind, the next write lost",
         [heldAbout300](Rig& rig) {
             heldAbout300(rig);
             for (int i = 0; i < 10; ++i) {
                 const QByteArray a = Rig::writeEntry(60 + 2 * i, i), b = Rig::writeEntry(61 + 2 * i, i);
                 rig.link->repeatAfter[rig.link->answersSent] = 60 * kMs;
                 ASSERT_EQ(rig.request(a), commstatus::kSuccess);
                 rig.link->dropSends[SimLink::keyOf(b)] = 1;
                 EXPECT_EQ(rig.request(b), commstatus::kAnswerCut) << "a lost write told done";
             }
         }},
        {"a refused write behind a copied confirmation",
         [heldAbout300](Rig& rig) {
             heldAbout300(rig);
             rig.link->refuseWrite = [](int index) { return index == 99; };
             rig.link->repeatAfter[rig.link->answersSent] = 60 * kMs;
             ASSERT_EQ(rig.request(Rig::writeEntry(60, 1)), commstatus::kSuccess);
             EXPECT_EQ(rig.request(Rig::writeEntry(99, 1)), commstatus::kRejected);
             EXPECT_EQ(rig.request(Rig::writeEntry(61, 1)), commstatus::kSuccess);
         }},
        {"two multi-reads of one count, the first's answer copied, the second never answered",
         [heldAbout300](Rig& rig) {
             heldAbout300(rig);
             for (int i = 0; i < 10; ++i) {
                 rig.link->repeatAfter[rig.link->answersSent] = 60 * kMs;
                 ASSERT_EQ(rig.request(Rig::multiRead(300, 20)), commstatus::kSuccess);
                 rig.link->dropSends[SimLink::keyOf(Rig::multiRead(320, 20))] = 2;
                 EXPECT_NE(rig.request(Rig::multiRead(320, 20)), commstatus::kSuccess) << "another batch's values";
             }
         }},
        {"two reads unanswered, then a write refused",
         [](Rig& rig) {
             rig.logon();
             rig.link->refuseWrite = [](int index) { return index == 99; };
             for (int i = 0; i < 10; ++i) {
                 for (int index : {70 + i, 80 + i}) {
                     rig.link->dropSends[SimLink::keyOf(Rig::readEntry(index))] = 2;
                     EXPECT_EQ(rig.request(Rig::readEntry(index)), commstatus::kNoResponse);
                 }
                 EXPECT_EQ(rig.request(Rig::writeEntry(99, i)), commstatus::kRejected);
             }
         }},
        {"every multi-read answer copied 2.05-2.6 s late, answers held 0.2-0.5 s",
         [](Rig& rig) {
             auto random = std::make_shared<std::mt19937>(7);
             rig.link->hold = [random](int, std::uint8_t) {
                 return std::uniform_int_distribution<std::int64_t>(200, 500)(*random) * kMs;
             };
             rig.logon();
             rig.link->repeatBehind = [random](int, std::uint8_t type) {
                 return type == 0x32 ? std::uniform_int_distribution<std::int64_t>(2050, 2600)(*random) * kMs : -1;
             };
             for (int i = 0; i < 75; ++i) {
                 const int first = 300 + 20 * (i % 5);
                 if (rig.request(Rig::multiRead(first, 20)) == commstatus::kSuccess) {
                     EXPECT_EQ(rig.reply(), rig.multiReply(first, 20)) << "another batch's values";
                 }
             }
         }},
        {"a read's answer cut short, then the unit's whole answer to its second send",
         [](Rig& rig) {
             rig.logon();
             rig.link->cutAnswers = 1;
             ASSERT_EQ(rig.request(Rig::readEntry(90)), commstatus::kSuccess);
             EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(90) + Rig::le16(90 * 3 + 1));
         }},
        {"noise that looks like a frame's start before the answer",
         [](Rig& rig) {
             rig.logon();
             rig.link->hold = [](int, std::uint8_t) { return 200 * kMs; };
             rig.link->schedule(rig.clock->now + 100 * kMs,
                                [&rig] { rig.link->noise(QByteArray::fromHex("0112060201")); });
             ASSERT_EQ(rig.request(Rig::readEntry(91)), commstatus::kSuccess);
             EXPECT_EQ(rig.reply(), QByteArray::fromHex("0602") + Rig::le16(91) + Rig::le16(91 * 3 + 1));
         }},
        {"a copying link, a copy read as the host comes back from a hold",
         [](Rig& rig) {
             rig.logon();
             rig.link->repeatAfter[rig.link->answersSent] = 1 * kMs;
             ASSERT_EQ(rig.request(Rig::multiRead(300, 20)), commstatus::kSuccess);
             rig.link->idleUntil(rig.clock->now + 100 * kMs);
             // The copy of the next answer comes while the host is held, before the batch after it
             // is answered; both are read as it comes back.
             rig.link->repeatAfter[rig.link->answersSent] = 30 * kMs;
             ASSERT_EQ(rig.request(Rig::multiRead(320, 20)), commstatus::kSuccess);
             rig.link->hold = [](int, std::uint8_t) { return 200 * kMs; };
             rig.link->heldUpFromNs = rig.clock->now;
             rig.link->heldUpUntilNs = rig.clock->now + 1000 * kMs;
             const int status = rig.request(Rig::multiRead(340, 20));
             if (status == commstatus::kSuccess) {
                 EXPECT_EQ(rig.reply(), rig.multiReply(340, 20)) << "another batch's values";
             }
         }},
    };
}

class FrameEngineDoubts : public ::testing::TestWithParam<DoubtCase> {};

TEST_P(FrameEngineDoubts, NoRequestTakesAnotherRequestsAnswer)
{
    Rig rig(5 * kMs);
    GetParam().run(rig);
    // Whatever went out of turn was told, for the program to read again; nothing waits for ever.
    rig.link->idleUntil(rig.clock->now + 5000 * kMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameEngineDoubts, ::testing::ValuesIn(doubtCases()),
                         [](const ::testing::TestParamInfo<DoubtCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name.substr(0, 60);
                         });

// A loaded host reads each copy 10-20 ms behind its answer, though the link keeps the order: one
// answer in four copied, a write after every read and multi-read answered in 5 ms. A write's
// confirmation with other answers after it is copied no more: each write takes its own.
TEST(FrameEngineFaults, CopiesReadLateBehindTheirAnswersLeaveLaterWritesTheirOwn)
{
    Rig rig(5 * kMs);
    rig.logon();
    std::mt19937 random(5);
    for (int n = rig.link->answersSent; n < rig.link->answersSent + 120; n += 4)
        rig.link->repeat.insert(n);
    for (int i = 0; i < 30; ++i) {
        rig.link->repeatBehindNs = std::uniform_int_distribution<std::int64_t>(10, 20)(random) * kMs;
        EXPECT_EQ(rig.request(Rig::readEntry(100 + i)), commstatus::kSuccess);
        EXPECT_EQ(rig.request(Rig::multiRead(300 + 20 * (i % 4), i % 2 ? 7 : 20)), commstatus::kSuccess);
        EXPECT_EQ(rig.request(Rig::writeEntry(200 + i, i)), commstatus::kSuccess) << i;
        EXPECT_EQ(rig.taken(Rig::writeEntry(200 + i, i)), 1);
    }
}

// One read's answer copied 30 ms late, then twenty writes answered in 20-30 ms: a link that copies
// one kind of answer may copy any, so the confirmation that comes as the first copy shows may be
// the copy of the last one. That write is told as not confirmed (the unit took it: the program
// reads it back), and the next waits until that write's own could no longer come; every other
// write is told done, none sent twice, each waiting for the copy the last confirmation may have.
TEST(FrameEngineFaults, OneCopyOfAReadsAnswerCostsOneWriteItsWord)
{
    std::int64_t took[2] = {};
    for (bool copy : {false, true}) {
        Rig rig(20 * kMs);
        rig.logon();
        std::mt19937 random(3);
        rig.link->hold = [&random](int, std::uint8_t) {
            return std::uniform_int_distribution<std::int64_t>(0, 10)(random) * kMs;
        };
        if (copy)
            rig.link->repeatAfter[rig.link->answersSent] = 30 * kMs;
        ASSERT_EQ(rig.request(Rig::readEntry(40)), commstatus::kSuccess);
        const std::int64_t start = rig.clock->now;
        int unconfirmed = 0;
        for (int i = 0; i < 20; ++i) {
            const int status = rig.request(Rig::writeEntry(41 + i, i));
            EXPECT_EQ(rig.taken(Rig::writeEntry(41 + i, i)), 1);
            if (status != commstatus::kSuccess) {
                EXPECT_EQ(status, commstatus::kAnswerCut);
                ++unconfirmed;
            }
        }
        EXPECT_LE(unconfirmed, copy ? 1 : 0);
        took[copy] = rig.clock->now - start;
    }
    // Each write after it waits as long behind the last confirmation as the link's copy came behind
    // its answer, a quarter and 20 ms more.
    const std::int64_t owedWait = LinkWaits::kSilentToldNs + LinkWaits::kWriteToldExtraNs + FrameEngine::kOwedBoundNs;
    EXPECT_LE(took[1], took[0] + 20 * 60 * kMs + owedWait) << took[1] / kMs << " ms against " << took[0] / kMs;
}

}  // namespace
