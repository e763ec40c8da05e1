#include "pacingproxy.h"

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
#include <random>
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

    // Set in the worker's thread (through a blocking call).
    void setRandomDelay(int minMs, int maxMs, quint32 seed)
    {
        randomMinMs_ = std::max(0, minMs);
        randomMaxMs_ = std::max(randomMinMs_, maxMs);
        random_.seed(seed);
    }
    void addHold(int type, int nth, int ms)
    {
        if (nth >= 1)
            holds_.push_back({type & 0xFF, nth, std::max(0, ms)});
    }
    void addStray(int afterMs) { strayAfterMs_ = std::max(0, afterMs); }
    void addSplit(int firstBytes, int restMs)
    {
        splitFirst_ = std::max(1, firstBytes);
        splitRestMs_ = std::max(0, restMs);
    }
    void addRepeat() { repeatNext_ = true; }
    void addCorrupt(int offset, quint8 value)
    {
        corruptOffset_ = offset;
        corruptValue_ = value;
    }
    void addDrop(int offset) { dropOffset_ = offset; }
    void setRepeatEvery(int every)
    {
        repeatEvery_ = std::max(0, every);
        answersSeen_ = 0;
    }
    void setLateRepeats(int type, int every, int minMs, int maxMs, quint32 seed)
    {
        lateType_ = type & 0xFF;
        lateEvery_ = std::max(0, every);
        lateMinMs_ = std::max(0, minMs);
        lateMaxMs_ = std::max(lateMinMs_, maxMs);
        lateSeen_ = 0;
        lateRandom_.seed(seed);
    }
    std::atomic<long long> heldMs{0};
    std::atomic<int> lateRepeats{0};

    // Ends the connections there are and takes no new ones; reachable again, it listens on its
    // port as before.
    void setReachable(bool reachable)
    {
        if (reachable) {
            if (!server_->isListening())
                server_->listen(QHostAddress::LocalHost, port_);
            return;
        }
        server_->close();
        for (Pair* p : pairs_) {
            if (p->program)
                p->program->abort();
            if (p->unit)
                p->unit->abort();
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

private:
    struct Pending {
        Clock::time_point at;
        QPointer<QTcpSocket> to;
        QByteArray bytes;
    };
    // One direction of one connection: when its line is free again, and (for answers forwarded
    // whole) the frame gathered so far.
    struct Direction {
        Clock::time_point lineFree{};
        Clock::time_point lastOut{};
        QByteArray frame;
    };
    struct Hold {
        int type;
        int left;  // answers of the type still to pass before the one held
        int ms;
    };
    struct Pair {
        QTcpSocket* program = nullptr;
        QTcpSocket* unit = nullptr;
        Direction requests;
        Direction answers;
    };

    void accept()
    {
        while (QTcpSocket* program = server_->nextPendingConnection()) {
            auto* pair = new Pair;
            pair->program = program;
            pair->unit = new QTcpSocket(this);
            program->setParent(this);
            program->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            pair->unit->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            pairs_.push_back(pair);
            connect(program, &QTcpSocket::readyRead, this,
                    [this, pair] { carry(pair->requests, pair->unit, pair->program->readAll(), false); });
            connect(pair->unit, &QTcpSocket::readyRead, this,
                    [this, pair] { carry(pair->answers, pair->program, pair->unit->readAll(), true); });
            connect(program, &QTcpSocket::disconnected, pair->unit, [pair] { pair->unit->disconnectFromHost(); });
            connect(pair->unit, &QTcpSocket::disconnected, program, [pair] { pair->program->disconnectFromHost(); });
            pair->unit->connectToHost(QHostAddress::LocalHost, unitPort_);
        }
    }

    void carry(Direction& d, QTcpSocket* to, const QByteArray& bytes, bool answers)
    {
        if (bytes.isEmpty() || dead.load())
            return;
        const Clock::duration perByte = byteTime(baud.load());
        const Clock::time_point now =
            Clock::now() + (answers ? std::chrono::milliseconds(answerDelayMs.load()) : Clock::duration::zero());
        if (answers && cutNext.load() && bytes.size() >= 3 && std::uint8_t(bytes[1]) == kFrameKind) {
            // Half of the answer, and nothing after it until the next answer.
            cutNext = false;
            d.frame.clear();
            queue_.push_back({std::max(now, d.lineFree), to, bytes.left((std::uint8_t(bytes[2]) + 4) / 2)});
            std::stable_sort(queue_.begin(), queue_.end(),
                             [](const Pending& a, const Pending& b) { return a.at < b.at; });
            arm();
            return;
        }
        // Holds, random delays and stray bytes are decided per answer: the answers are gathered
        // whole for them.
        const bool perAnswer =
            answers && (randomMaxMs_ > 0 || !holds_.empty() || strayAfterMs_ >= 0 || splitFirst_ > 0 || repeatNext_ ||
                        corruptOffset_ >= 0 || dropOffset_ >= 0 || repeatEvery_ > 0 || lateEvery_ > 0);
        if (!perAnswer && (!answers || forwarding.load() == int(PacingProxy::Forwarding::ByteByByte))) {
            Clock::time_point t = std::max(now, d.lineFree);
            if (answers) {
                // An answer held before this one still comes first, as on a TCP stream.
                t = std::max(t, d.lastOut);
                t += std::chrono::milliseconds(stallMs.exchange(0));
            }
            // Bytes due within a millisecond of each other go together.
            int from = 0;
            for (int i = 0; i < bytes.size(); ++i) {
                t += perByte;
                const bool last = i + 1 == bytes.size();
                if (last || perByte >= std::chrono::milliseconds(1) || (i - from) >= 8) {
                    queue_.push_back({t, to, bytes.mid(from, i + 1 - from)});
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
                    queue_.push_back({t, to, d.frame});
                    d.frame.clear();
                } else if (need > 0 && d.frame.size() >= need) {
                    // The line is free again after the last byte; a held answer holds up only
                    // those behind it.
                    const Clock::time_point out =
                        std::max(t + std::chrono::milliseconds(stallMs.exchange(0) + extraMs(d.frame)), d.lastOut);
                    d.lastOut = out;
                    if (corruptOffset_ >= 0 && corruptOffset_ < d.frame.size()) {
                        d.frame[corruptOffset_] = char(corruptValue_);
                        corruptOffset_ = -1;
                    }
                    if (dropOffset_ >= 0 && dropOffset_ < d.frame.size()) {
                        d.frame.remove(dropOffset_, 1);
                        dropOffset_ = -1;
                    }
                    if (repeatEvery_ > 0 && ++answersSeen_ % repeatEvery_ == 0)
                        repeatNext_ = true;
                    if (splitFirst_ > 0 && splitFirst_ < d.frame.size()) {
                        const Clock::time_point rest = out + std::chrono::milliseconds(splitRestMs_);
                        queue_.push_back({out, to, d.frame.left(splitFirst_)});
                        queue_.push_back({rest, to, d.frame.mid(splitFirst_)});
                        d.lastOut = rest;
                        splitFirst_ = 0;
                    } else if (forwarding.load() == int(PacingProxy::Forwarding::ByteByByte) &&
                               perByte > Clock::duration::zero()) {
                        // Handed on as the bytes crossed, from where the answer is let go.
                        Clock::time_point b = out - perByte * (d.frame.size() - 1);
                        for (int i = 0; i < d.frame.size(); ++i, b += perByte)
                            queue_.push_back({b, to, d.frame.mid(i, 1)});
                    } else {
                        queue_.push_back({out, to, d.frame});
                    }
                    if (repeatNext_) {
                        d.lastOut += std::chrono::milliseconds(1);
                        queue_.push_back({d.lastOut, to, d.frame});
                        repeatNext_ = false;
                    }
                    if (lateEvery_ > 0 && d.frame.size() > 3 && std::uint8_t(d.frame[3]) == lateType_ &&
                        ++lateSeen_ % lateEvery_ == 0) {
                        // The copy holds up nothing behind it: the gateway sends it when it will.
                        const int ms = std::uniform_int_distribution<int>(lateMinMs_, lateMaxMs_)(lateRandom_);
                        queue_.push_back({out + std::chrono::milliseconds(ms), to, d.frame});
                        ++lateRepeats;
                    }
                    if (strayAfterMs_ >= 0) {
                        const Clock::time_point strayAt = out + std::chrono::milliseconds(strayAfterMs_);
                        queue_.push_back({strayAt, to, QByteArray(1, '\0')});
                        d.lastOut = strayAt;
                        strayAfterMs_ = -1;
                    }
                    d.frame.clear();
                }
            }
            d.lineFree = t;
        }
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
            if (p.to && !dead.load())
                p.to->write(p.bytes);
        }
        arm();
    }

    // The time an answer is held beyond the line's, by the rules set.
    int extraMs(const QByteArray& frameBytes)
    {
        int ms = 0;
        if (randomMaxMs_ > 0)
            ms += std::uniform_int_distribution<int>(randomMinMs_, randomMaxMs_)(random_);
        if (frameBytes.size() > 3) {
            const int type = std::uint8_t(frameBytes[3]);
            for (auto it = holds_.begin(); it != holds_.end();) {
                if (it->type == type && --it->left == 0) {
                    ms += it->ms;
                    it = holds_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        heldMs += ms;
        return ms;
    }

    int randomMinMs_ = 0;
    int randomMaxMs_ = 0;
    std::mt19937 random_;
    std::vector<Hold> holds_;
    int strayAfterMs_ = -1;
    int splitFirst_ = 0;
    int splitRestMs_ = 0;
    bool repeatNext_ = false;
    int corruptOffset_ = -1;
    quint8 corruptValue_ = 0;
    int dropOffset_ = -1;
    int repeatEvery_ = 0;
    int answersSeen_ = 0;
    int lateType_ = 0;
    int lateEvery_ = 0;
    int lateMinMs_ = 0;
    int lateMaxMs_ = 0;
    int lateSeen_ = 0;
    std::mt19937 lateRandom_;
    quint16 unitPort_;
    quint16 port_ = 0;
    QTcpServer* server_ = nullptr;
    std::vector<Pair*> pairs_;
    std::deque<Pending> queue_;
    QTimer* timer_ = nullptr;

public:
    ~PacingProxyWorker() override
    {
        // The sockets (children) go after this body: their last signals must not reach a pair
        // already freed.
        for (Pair* p : pairs_) {
            if (p->program)
                p->program->disconnect();
            if (p->unit)
                p->unit->disconnect();
            delete p;
        }
    }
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
