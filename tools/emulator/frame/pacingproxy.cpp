#include "pacingproxy.h"

#include "answerholds.h"
#include "linetime.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using linetime::byteTime;
using linetime::kFrameKind;

}  // namespace

class PacingProxyWorker : public QObject {
public:
    std::atomic<int> baud{0};
    std::atomic<int> forwarding{0};
    std::atomic<int> stallMs{0};
    std::atomic<bool> dead{false};
    std::atomic<int> answerDelayMs{0};
    std::atomic<bool> cutNext{false};
    std::atomic<long long> heldMs{0};
    std::atomic<int> lateRepeats{0};
    std::atomic<int> passedOn{0};
    std::atomic<int> refused{0};

    // Set in the worker's thread (through a blocking call).
    void setRandomDelay(int minMs, int maxMs, quint32 seed) { holds_.setRandomDelay(minMs, maxMs, seed); }
    void addHold(int type, int nth, int ms) { holds_.addHold(type, nth, ms); }
    void addLoss(int requestType, int nth)
    {
        if (nth >= 1)
            losses_.push_back({requestType & 0xFF, nth, 0});
    }
    void addStray(int afterMs) { strayAfterMs_ = std::max(0, afterMs); }
    void addSplit(int firstBytes, int restMs)
    {
        splitFirst_ = std::max(1, firstBytes);
        splitRestMs_ = std::max(0, restMs);
    }
    void addRepeat() { repeats_.repeatNext(); }
    void addCorrupt(int offset, quint8 value)
    {
        corruptOffset_ = offset;
        corruptValue_ = value;
    }
    void addDrop(int offset) { dropOffset_ = offset; }
    void setRepeatEvery(int every) { repeats_.setEvery(every); }
    void setLateRepeats(int type, int every, int minMs, int maxMs, quint32 seed)
    {
        repeats_.setLate(type, every, minMs, maxMs, seed);
    }
    void setOneClient(bool one, int refuseMs)
    {
        oneClient_ = one;
        refuseMs_ = std::max(0, refuseMs);
    }
    void setAcceptDelay(int ms) { acceptDelayMs_ = std::max(0, ms); }
    // Bytes of noise to every program connection, this many a second (0: none), a tick every
    // millisecond at most.
    void setStrayBytes(int perSecond, quint32 seed)
    {
        strayPerSecond_ = std::max(0, perSecond);
        strayRandom_.seed(seed);
        if (!strayTimer_) {
            strayTimer_ = new QTimer(this);
            strayTimer_->setTimerType(Qt::PreciseTimer);
            connect(strayTimer_, &QTimer::timeout, this, &PacingProxyWorker::sendStray);
        }
        strayTimer_->stop();
        strayStart_ = Clock::now();
        straySent_ = 0;
        if (strayPerSecond_ > 0)
            strayTimer_->start(std::max(1, 1000 / strayPerSecond_));
    }
    void setSerialServer(bool on) { serialServer_ = on; }

    // Ends the connections there are and takes no new ones; reachable again, it listens on its
    // port as before.
    void setReachable(bool reachable)
    {
        reachable_ = reachable;
        if (reachable) {
            if (!server_->isListening())
                server_->listen(QHostAddress::LocalHost, port_);
            return;
        }
        server_->close();
        for (Pair* p : pairs_) {
            if (p->program)
                p->program->abort();
            if (p->ownLine && p->ownLine->unit)
                p->ownLine->unit->abort();
        }
    }

    explicit PacingProxyWorker(quint16 unitPort) : unitPort_(unitPort)
    {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        connect(timer_, &QTimer::timeout, this, &PacingProxyWorker::flush);
    }

    quint16 listen()
    {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, &PacingProxyWorker::accept);
        port_ = server_->serverPort();
        return port_;
    }

    ~PacingProxyWorker() override
    {
        // The sockets (children) go after this body: their last signals must not reach a pair
        // already freed.
        for (Pair* p : pairs_) {
            if (p->program)
                p->program->disconnect();
            if (p->ownLine && p->ownLine->unit)
                p->ownLine->unit->disconnect();
            delete p;
        }
        if (serverLine_.unit)
            serverLine_.unit->disconnect();
    }

private:
    struct Pending {
        Clock::time_point at;
        QPointer<QTcpSocket> to;
        QByteArray bytes;
        // The serial server's line: to whichever connection is the client when the bytes come.
        bool toClient = false;
    };
    // One direction of one line: when it is free again, and (for answers forwarded whole) the
    // frame gathered so far.
    struct Direction {
        Clock::time_point lineFree{};
        Clock::time_point lastOut{};
        QByteArray frame;
    };
    struct Hold {
        int type;
        int left;  // answers (or requests) of the type still to pass before the one meant
        int ms;
    };
    // The line to the unit: one for each connection, or the serial server's one.
    struct Line {
        QPointer<QTcpSocket> unit;
        Direction requests;
        Direction answers;
        // A request frame being gathered, and the types of the requests the unit has not
        // answered yet, in the order they reached it.
        QByteArray asking;
        std::deque<int> asked;
    };
    struct Pair {
        QPointer<QTcpSocket> program;
        Line* line = nullptr;
        std::unique_ptr<Line> ownLine;
        bool passedOn = false;
    };

    // A client is up: a connection taken and not closed.
    bool clientUp() const
    {
        return std::any_of(pairs_.begin(), pairs_.end(), [](const Pair* p) {
            return p->program && p->program->state() == QAbstractSocket::ConnectedState;
        });
    }

    void accept()
    {
        while (QTcpSocket* program = server_->nextPendingConnection()) {
            program->setParent(this);
            if (oneClient_ && clientUp()) {
                // The one client's place is taken: the new connection is reset.
                ++refused;
                program->abort();
                program->deleteLater();
                continue;
            }
            auto* pair = new Pair;
            pair->program = program;
            program->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            pairs_.push_back(pair);
            connect(program, &QTcpSocket::disconnected, this, [this, pair] { clientClosed(pair); });
            if (acceptDelayMs_ > 0)
                QTimer::singleShot(acceptDelayMs_, this, [this, pair] { passOn(pair); });
            else
                passOn(pair);
        }
    }

    // The connection is taken on: its bytes cross to the unit, the unit's come back.
    void passOn(Pair* pair)
    {
        if (pair->passedOn || !pair->program || pair->program->state() != QAbstractSocket::ConnectedState)
            return;
        pair->passedOn = true;
        ++passedOn;
        if (serialServer_) {
            pair->line = &serverLine_;
            if (!serverLine_.unit)
                openUnit(serverLine_, {}, true);
            client_ = pair->program;
            // What the line brought while no client was there comes first.
            if (!lineBacklog_.isEmpty() && !dead.load())
                client_->write(std::exchange(lineBacklog_, {}));
        } else {
            pair->ownLine = std::make_unique<Line>();
            pair->line = pair->ownLine.get();
            openUnit(*pair->line, pair->program, false);
            connect(pair->line->unit, &QTcpSocket::disconnected, pair->program, [program = pair->program] {
                if (program)
                    program->disconnectFromHost();
            });
        }
        Line* line = pair->line;
        QPointer<QTcpSocket> program = pair->program;
        const auto forward = [this, line, program] {
            if (program)
                carry(*line, line->requests, line->unit, program->readAll(), false, false);
        };
        connect(pair->program, &QTcpSocket::readyRead, this, forward);
        // The bytes sent while the connection waited to be taken on.
        if (pair->program->bytesAvailable() > 0)
            forward();
    }

    // Opens the line's connection to the unit; its answers go to the program (or, on the serial
    // server's line, to the client of the moment).
    void openUnit(Line& line, QPointer<QTcpSocket> program, bool toClient)
    {
        auto* unit = new QTcpSocket(this);
        unit->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        line.unit = unit;
        Line* l = &line;
        connect(unit, &QTcpSocket::readyRead, this, [this, unit, l, program, toClient] {
            carry(*l, l->answers, program, unit->readAll(), true, toClient);
        });
        if (toClient)
            connect(unit, &QTcpSocket::disconnected, this, [this, unit] {
                // The unit ended the line: the next connection opens it again.
                if (serverLine_.unit == unit)
                    serverLine_ = Line{};
            });
        unit->connectToHost(QHostAddress::LocalHost, unitPort_);
    }

    void clientClosed(Pair* pair)
    {
        // A line of the connection's own ends with it; the serial server's line stays.
        if (pair->ownLine && pair->ownLine->unit)
            pair->ownLine->unit->disconnectFromHost();
        if (oneClient_ && refuseMs_ > 0 && server_->isListening()) {
            server_->close();
            ++refusals_;
            QTimer::singleShot(refuseMs_, this, [this] {
                if (--refusals_ == 0 && reachable_ && !server_->isListening())
                    server_->listen(QHostAddress::LocalHost, port_);
            });
        }
    }

    // Notes the requests crossing to the unit, by type and in order: the unit answers them so.
    static void noteRequests(Line& line, const QByteArray& bytes)
    {
        line.asking.append(bytes);
        while (line.asking.size() >= 4) {
            if (std::uint8_t(line.asking[1]) != kFrameKind) {
                // Not a frame (a gateway's text): nothing the unit answers.
                line.asking.clear();
                return;
            }
            const int need = std::uint8_t(line.asking[2]) + 4;
            if (line.asking.size() < need)
                return;
            line.asked.push_back(std::uint8_t(line.asking[3]));
            line.asking.remove(0, need);
        }
    }

    // An answer has come whole: true when it is the one to lose (the answer to the request it
    // answers, by the losses set).
    bool lose(Line& line)
    {
        if (line.asked.empty())
            return false;
        const int type = line.asked.front();
        line.asked.pop_front();
        for (auto it = losses_.begin(); it != losses_.end(); ++it)
            if (it->type == type && --it->left == 0) {
                losses_.erase(it);
                return true;
            }
        return false;
    }

    void push(Clock::time_point at, QTcpSocket* to, const QByteArray& bytes, bool toClient)
    {
        queue_.push_back({at, to, bytes, toClient});
    }

    void carry(Line& line, Direction& d, QTcpSocket* to, const QByteArray& bytes, bool answers, bool toClient)
    {
        if (bytes.isEmpty() || dead.load())
            return;
        if (!answers)
            noteRequests(line, bytes);
        const Clock::duration perByte = byteTime(baud.load());
        const Clock::time_point now =
            Clock::now() + (answers ? std::chrono::milliseconds(answerDelayMs.load()) : Clock::duration::zero());
        if (answers && cutNext.load() && bytes.size() >= 3 && std::uint8_t(bytes[1]) == kFrameKind) {
            // Half of the answer, and nothing after it until the next answer.
            cutNext = false;
            d.frame.clear();
            if (!line.asked.empty())
                line.asked.pop_front();
            push(std::max(now, d.lineFree), to, bytes.left((std::uint8_t(bytes[2]) + 4) / 2), toClient);
            sortAndArm();
            return;
        }
        // Holds, random delays, losses and stray bytes are decided per answer: the answers are
        // gathered whole for them.
        const bool perAnswer = answers && (holds_.any() || strayAfterMs_ >= 0 || splitFirst_ > 0 || repeats_.any() ||
                                           corruptOffset_ >= 0 || dropOffset_ >= 0 || !losses_.empty());
        if (!perAnswer && (!answers || forwarding.load() == int(PacingProxy::Forwarding::ByteByByte))) {
            Clock::time_point t = std::max(now, d.lineFree);
            if (answers) {
                // An answer held before this one still comes first, as on a TCP stream.
                t = std::max(t, d.lastOut);
                t += std::chrono::milliseconds(stallMs.exchange(0));
                // Whole answers are counted off the requests they answer.
                countAnswers(line, d, bytes);
            }
            // Bytes due within a millisecond of each other go together.
            int from = 0;
            for (int i = 0; i < bytes.size(); ++i) {
                t += perByte;
                const bool last = i + 1 == bytes.size();
                if (last || perByte >= std::chrono::milliseconds(1) || (i - from) >= 8) {
                    push(t, to, bytes.mid(from, i + 1 - from), toClient);
                    from = i + 1;
                }
            }
            d.lineFree = t;
        } else {
            // Whole answers: a frame goes on once its last byte has crossed the line.
            Clock::time_point t = std::max(now, d.lineFree);
            for (char c : bytes) {
                t += perByte;
                d.frame.append(c);
                const int need =
                    d.frame.size() >= 3 && std::uint8_t(d.frame[1]) == kFrameKind ? std::uint8_t(d.frame[2]) + 4 : -1;
                if (d.frame.size() >= 3 && need < 0) {
                    // Not a frame: carried as it is.
                    push(t, to, d.frame, toClient);
                    d.frame.clear();
                } else if (need > 0 && d.frame.size() >= need) {
                    if (lose(line)) {
                        // The unit answered; the answer never reaches the program.
                        d.frame.clear();
                        continue;
                    }
                    answer(d, t, to, toClient, perByte);
                    d.frame.clear();
                }
            }
            d.lineFree = t;
        }
        sortAndArm();
    }

    // Answers carried byte by byte are still counted off their requests, frame by frame.
    void countAnswers(Line& line, Direction& d, const QByteArray& bytes)
    {
        for (char c : bytes) {
            d.frame.append(c);
            if (d.frame.size() >= 3 && std::uint8_t(d.frame[1]) != kFrameKind) {
                d.frame.clear();
            } else if (d.frame.size() >= 3 && d.frame.size() >= std::uint8_t(d.frame[2]) + 4) {
                if (!line.asked.empty())
                    line.asked.pop_front();
                d.frame.clear();
            }
        }
    }

    // One whole answer frame (in d.frame), its last byte across the line at t.
    void answer(Direction& d, Clock::time_point t, QTcpSocket* to, bool toClient, Clock::duration perByte)
    {
        // The line is free again after the last byte; a held answer holds up only those behind it
        // (handed on byte by byte, their first byte after its last).
        const bool byteByByte =
            forwarding.load() == int(PacingProxy::Forwarding::ByteByByte) && perByte > Clock::duration::zero();
        const Clock::time_point out =
            std::max(t + std::chrono::milliseconds(stallMs.exchange(0) + extraMs(d.frame)),
                     d.lastOut + (byteByByte ? Clock::duration(perByte * d.frame.size()) : Clock::duration{}));
        d.lastOut = out;
        if (corruptOffset_ >= 0 && corruptOffset_ < d.frame.size()) {
            d.frame[corruptOffset_] = char(corruptValue_);
            corruptOffset_ = -1;
        }
        if (dropOffset_ >= 0 && dropOffset_ < d.frame.size()) {
            d.frame.remove(dropOffset_, 1);
            dropOffset_ = -1;
        }
        if (splitFirst_ > 0 && splitFirst_ < d.frame.size()) {
            const Clock::time_point rest = out + std::chrono::milliseconds(splitRestMs_);
            push(out, to, d.frame.left(splitFirst_), toClient);
            push(rest, to, d.frame.mid(splitFirst_), toClient);
            d.lastOut = rest;
            splitFirst_ = 0;
        } else if (byteByByte) {
            // Handed on as the bytes crossed, from where the answer is let go.
            Clock::time_point b = out - perByte * (d.frame.size() - 1);
            for (int i = 0; i < d.frame.size(); ++i, b += perByte)
                push(b, to, d.frame.mid(i, 1), toClient);
        } else {
            push(out, to, d.frame, toClient);
        }
        if (repeats_.copyBehind()) {
            d.lastOut += std::chrono::milliseconds(1);
            push(d.lastOut, to, d.frame, toClient);
        }
        if (const int ms = repeats_.lateCopyMs(d.frame); ms >= 0) {
            push(out + std::chrono::milliseconds(ms), to, d.frame, toClient);
            ++lateRepeats;
        }
        if (strayAfterMs_ >= 0) {
            const Clock::time_point strayAt = out + std::chrono::milliseconds(strayAfterMs_);
            push(strayAt, to, QByteArray(1, '\0'), toClient);
            d.lastOut = strayAt;
            strayAfterMs_ = -1;
        }
    }

    void sortAndArm()
    {
        std::stable_sort(queue_.begin(), queue_.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
        arm();
    }

    void arm()
    {
        if (queue_.empty())
            return;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue_.front().at - Clock::now());
        timer_->start(std::max<int>(0, int(wait.count())));
    }

    void flush()
    {
        const Clock::time_point now = Clock::now() + std::chrono::microseconds(300);
        while (!queue_.empty() && queue_.front().at <= now) {
            Pending p = std::move(queue_.front());
            queue_.pop_front();
            if (dead.load())
                continue;
            if (p.toClient) {
                // The serial server's line: to the client of the moment, or to the next one.
                if (client_ && client_->state() == QAbstractSocket::ConnectedState)
                    client_->write(p.bytes);
                else
                    lineBacklog_.append(p.bytes);
            } else if (p.to) {
                p.to->write(p.bytes);
            }
        }
        arm();
    }

    void sendStray()
    {
        // As many as the rate asks by now: a flood keeps up however late the timer comes.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - strayStart_).count();
        const long long due = (ms + 1) * strayPerSecond_ / 1000 - straySent_;
        if (due <= 0)
            return;
        QByteArray bytes(int(std::min<long long>(due, 1 << 20)), '\0');
        for (char& b : bytes)
            b = char(strayRandom_() & 0xFF);
        straySent_ += bytes.size();
        for (Pair* p : pairs_)
            if (p->program && p->program->state() == QAbstractSocket::ConnectedState)
                p->program->write(bytes);
    }

    // The time an answer is held beyond the line's, by the rules set.
    int extraMs(const QByteArray& frameBytes)
    {
        const int ms = holds_.extraMs(frameBytes);
        heldMs += ms;
        return ms;
    }

    AnswerHolds holds_;
    AnswerRepeats repeats_;
    std::vector<Hold> losses_;  // by request type
    int strayAfterMs_ = -1;
    int splitFirst_ = 0;
    int splitRestMs_ = 0;
    int corruptOffset_ = -1;
    quint8 corruptValue_ = 0;
    int dropOffset_ = -1;
    bool oneClient_ = false;
    int refuseMs_ = 0;
    int refusals_ = 0;  // refusal periods under way
    bool reachable_ = true;
    int acceptDelayMs_ = 0;
    int strayPerSecond_ = 0;
    std::mt19937 strayRandom_;
    QTimer* strayTimer_ = nullptr;
    Clock::time_point strayStart_;
    long long straySent_ = 0;
    bool serialServer_ = false;
    Line serverLine_;
    QPointer<QTcpSocket> client_;
    QByteArray lineBacklog_;
    quint16 unitPort_;
    quint16 port_ = 0;
    QTcpServer* server_ = nullptr;
    std::vector<Pair*> pairs_;
    std::deque<Pending> queue_;
    QTimer* timer_ = nullptr;
};

PacingProxy::PacingProxy(quint16 unitPort) : unitPort_(unitPort) {}

PacingProxy::~PacingProxy()
{
    if (thread_) {
        thread_->quit();
        thread_->wait();
    }
}

bool PacingProxy::start()
{
    thread_ = std::make_unique<QThread>();
    worker_ = new PacingProxyWorker(unitPort_);
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        worker_, [&] { port = worker_->listen(); }, Qt::BlockingQueuedConnection);
    port_ = port;
    return port_ != 0;
}

void PacingProxy::setBaudRate(int baud)
{
    worker_->baud = std::max(0, baud);
}

void PacingProxy::setForwarding(Forwarding forwarding)
{
    worker_->forwarding = int(forwarding);
}

void PacingProxy::stallNextAnswer(int ms)
{
    worker_->stallMs = std::max(0, ms);
}

void PacingProxy::setDead(bool dead)
{
    worker_->dead = dead;
}

void PacingProxy::setAnswerDelay(int ms)
{
    worker_->answerDelayMs = std::max(0, ms);
}

void PacingProxy::cutNextAnswer()
{
    worker_->cutNext = true;
}

void PacingProxy::setRandomAnswerDelay(int minMs, int maxMs, quint32 seed)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, minMs, maxMs, seed] { w->setRandomDelay(minMs, maxMs, seed); },
        Qt::BlockingQueuedConnection);
}

void PacingProxy::holdAnswer(int type, int nth, int ms)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, type, nth, ms] { w->addHold(type, nth, ms); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::strayByteAfterNextAnswer(int afterMs)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, afterMs] { w->addStray(afterMs); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::setStrayBytes(int perSecond, quint32 seed)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, perSecond, seed] { w->setStrayBytes(perSecond, seed); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::setUnreachable(bool unreachable)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, unreachable] { w->setReachable(!unreachable); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::splitNextAnswer(int firstBytes, int restMs)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, firstBytes, restMs] { w->addSplit(firstBytes, restMs); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::dropNextAnswerByte(int offset)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, offset] { w->addDrop(offset); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::repeatEveryAnswer(int every)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, every] { w->setRepeatEvery(every); }, Qt::BlockingQueuedConnection);
}

long long PacingProxy::heldMs() const
{
    return worker_ ? worker_->heldMs.load() : 0;
}

void PacingProxy::repeatNextAnswer()
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->addRepeat(); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::corruptNextAnswer(int offset, quint8 value)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, offset, value] { w->addCorrupt(offset, value); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::repeatAnswersLate(int type, int every, int minMs, int maxMs, quint32 seed)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, type, every, minMs, maxMs, seed] { w->setLateRepeats(type, every, minMs, maxMs, seed); },
        Qt::BlockingQueuedConnection);
}

int PacingProxy::lateRepeats() const
{
    return worker_ ? worker_->lateRepeats.load() : 0;
}

void PacingProxy::loseAnswerTo(int requestType, int nth)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, requestType, nth] { w->addLoss(requestType, nth); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::setOneClient(bool one, int refuseMs)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, one, refuseMs] { w->setOneClient(one, refuseMs); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::setAcceptDelay(int ms)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, ms] { w->setAcceptDelay(ms); }, Qt::BlockingQueuedConnection);
}

void PacingProxy::setSerialServer(bool on)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, on] { w->setSerialServer(on); }, Qt::BlockingQueuedConnection);
}

int PacingProxy::connectionsPassedOn() const
{
    return worker_ ? worker_->passedOn.load() : 0;
}

int PacingProxy::connectionsRefused() const
{
    return worker_ ? worker_->refused.load() : 0;
}
