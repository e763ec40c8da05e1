#include "simline.h"

#include "crc16.h"
#include "messagehandler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint8_t kFrameKind = 0x12;
constexpr std::uint8_t kAllStations = 0xFF;
// A connection comes up after a round trip on loopback.
constexpr std::int64_t kConnectNs = kMs;

QByteArray frameOf(std::uint8_t station, const QByteArray& message)
{
    QByteArray frame;
    frame.append(char(station));
    frame.append(char(kFrameKind));
    frame.append(message);
    const std::uint16_t crc =
        Crc16Modbus::compute(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

bool crcMatches(const QByteArray& frame)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(frame.constData());
    const auto n = std::size_t(frame.size());
    return Crc16Modbus::compute(data, n - 2) == std::uint16_t(data[n - 2] | (data[n - 1] << 8));
}

}  // namespace

SimLine::SimLine(MessageHandler& unit, std::uint8_t station) : unit_(unit), station_(station)
{
    real_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { runDue(); });
    line_.port = this;
    line_.clock = this;
    line_.open = [this] { return open(); };
    line_.idle = [this] { return idle(); };
}

SimLine::~SimLine()
{
    timer_.stop();
}

bool SimLine::attach(QWidget* comm)
{
    if (!comm)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Comm"))
                comm = w;
    if (!comm)
        return false;
    QMetaObject::invokeMethod(comm, "attachLine", Qt::DirectConnection, Q_ARG(void*, &line_));
    return line_.alarm != nullptr;
}

void SimLine::loseAnswerTo(int requestType, int nth)
{
    if (nth >= 1)
        losses_.push_back({requestType & 0xFF, nth});
}

// ---- time ----

void SimLine::at(std::int64_t when, std::function<void()> run)
{
    events_.push_back({when, order_++, std::move(run)});
    std::push_heap(events_.begin(), events_.end(),
                   [](const Event& a, const Event& b) { return a.at != b.at ? a.at > b.at : a.order > b.order; });
    arm();
}

std::int64_t SimLine::nextDue() const
{
    // The host held up runs no alarm before it runs again.
    const std::int64_t alarm = alarmNs_ == kNone ? kNone : std::max(alarmNs_, hostHeldUntilNs_);
    return std::min(alarm, events_.empty() ? kNone : events_.front().at);
}

void SimLine::setAlarm(std::int64_t dueNs)
{
    alarmNs_ = dueNs;
    arm();
}

void SimLine::arm()
{
    const std::int64_t due = nextDue();
    if (due == kNone) {
        timer_.stop();
        return;
    }
    const std::int64_t waitMs = std::max<std::int64_t>(0, (due - nowNs() + kMs - 1) / kMs);
    timer_.start(int(std::min<std::int64_t>(waitMs, 1'000'000)));
}

void SimLine::runDue()
{
    const auto later = [](const Event& a, const Event& b) { return a.at != b.at ? a.at > b.at : a.order > b.order; };
    for (;;) {
        const std::int64_t now = nowNs();
        const std::int64_t event = events_.empty() ? kNone : events_.front().at;
        const bool held = now < hostHeldUntilNs_;
        if (event <= now && (event <= alarmNs_ || held)) {
            std::pop_heap(events_.begin(), events_.end(), later);
            Event e = std::move(events_.back());
            events_.pop_back();
            e.run();
        } else if (alarmNs_ <= now && !held) {
            alarmNs_ = kNone;
            if (line_.alarm)
                line_.alarm();
        } else {
            break;
        }
        if (look_)
            QMetaObject::invokeMethod(
                this,
                [this, generation = watchGeneration_] {
                    if (generation != watchGeneration_ || !look_)
                        return;
                    // A copy: the watch may end itself.
                    const std::function<void()> look = look_;
                    look();
                },
                Qt::QueuedConnection);
    }
    arm();
}

bool SimLine::idle()
{
    const std::int64_t due = nextDue();
    if (due == kNone)
        return false;
    skippedNs_ += std::max<std::int64_t>(0, due - nowNs());
    runDue();
    return true;
}

void SimLine::wait(int ms)
{
    const std::int64_t until = nowNs() + std::int64_t(ms) * kMs;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const std::int64_t due = nextDue();
        if (due > until)
            break;
        idle();
    }
    skippedNs_ += std::max<std::int64_t>(0, until - nowNs());
    runDue();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool SimLine::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const std::int64_t until = nowNs() + std::int64_t(timeoutMs) * kMs;
    while (!done()) {
        if (nowNs() > until)
            return false;
        // The window's own timers keep real time: a few milliseconds for them, then the line's
        // next event.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
        if (done())
            break;
        const std::int64_t due = nextDue();
        if (due != kNone && due <= until)
            idle();
    }
    return true;
}

void SimLine::watch(int ms, std::function<void()> look)
{
    look_ = std::move(look);
    watchMs_ = std::max(1, ms);
    const int generation = ++watchGeneration_;
    if (!look_)
        return;
    // The ticks run look themselves, as every event does.
    tick(generation);
}

int SimLine::framesTakenSince(std::int64_t ns) const
{
    return int(std::count_if(takenNs_.begin(), takenNs_.end(), [ns](std::int64_t at) { return at > ns; }));
}

void SimLine::setUnreachable(bool unreachable)
{
    unreachable_ = unreachable;
    if (!unreachable || !open_)
        return;
    close();
    if (line_.closed)
        line_.closed();
}

void SimLine::holdHost(int gapMinMs, int gapMaxMs, int holdMinMs, int holdMaxMs, quint32 seed)
{
    hostHold_ = {gapMinMs, gapMaxMs, holdMinMs, holdMaxMs};
    hostRandom_.seed(seed);
    const int generation = ++hostHoldGeneration_;
    if (gapMaxMs > 0)
        nextHostHold(generation);
}

void SimLine::nextHostHold(int generation)
{
    const auto pick = [this](int low, int high) {
        return std::int64_t(std::uniform_int_distribution<int>(low, std::max(low, high))(hostRandom_)) * kMs;
    };
    at(nowNs() + pick(hostHold_[0], hostHold_[1]), [this, generation, pick] {
        if (generation != hostHoldGeneration_)
            return;
        ++hostHolds_;
        hostHeldUntilNs_ = nowNs() + pick(hostHold_[2], hostHold_[3]);
        at(hostHeldUntilNs_, [this, generation] {
            // The host runs again: it finds what came meanwhile, then its alarm.
            if (!in_.isEmpty() && line_.bytesAvailable)
                line_.bytesAvailable();
            if (generation == hostHoldGeneration_)
                nextHostHold(generation);
        });
    });
}

void SimLine::tick(int generation)
{
    if (generation == watchGeneration_)
        at(nowNs() + std::int64_t(watchMs_) * kMs, [this, generation] { tick(generation); });
}

// ---- the connection ----

bool SimLine::open()
{
    const int connection = ++connection_;
    at(nowNs() + kConnectNs, [this, connection] {
        if (connection != connection_)
            return;
        if (unreachable_) {
            if (line_.closed)
                line_.closed();
            return;
        }
        open_ = true;
        ++opens_;
        if (line_.opened)
            line_.opened();
    });
    return true;
}

void SimLine::close()
{
    // What was on its way over the connection never arrives.
    open_ = false;
    ++connection_;
    in_.clear();
    asking_.clear();
}

// ---- the requests and the unit ----

bool SimLine::putBlock(const std::uint8_t* data, int length)
{
    if (!open_)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(data), length);
    if (outSentArmed_) {
        outSentArmed_ = false;
        at(nowNs(), [this] {
            if (line_.sent)
                line_.sent();
        });
    }
    if (dead_)
        return true;
    // The requests cross the serial line to the unit at its pace; the unit takes each whole frame.
    std::int64_t t = std::max(nowNs(), requestsFreeNs_);
    asking_.append(bytes);
    while (asking_.size() >= 4) {
        if (std::uint8_t(asking_[1]) != kFrameKind) {
            // Not a frame (a gateway's text): nothing a unit answers.
            asking_.clear();
            break;
        }
        const int need = std::uint8_t(asking_[2]) + 4;
        if (asking_.size() < need)
            break;
        const QByteArray frame = asking_.left(need);
        asking_.remove(0, need);
        t += byteNs() * need;
        asked_.push_back(std::uint8_t(frame[3]));
        at(t, [this, frame] { unitTakes(frame); });
    }
    requestsFreeNs_ = t;
    return true;
}

int SimLine::getBlock(std::uint8_t* data, int length)
{
    const int n = std::min<int>(length, int(in_.size()));
    std::memcpy(data, in_.constData(), std::size_t(n));
    in_.remove(0, n);
    return n;
}

void SimLine::unitTakes(const QByteArray& frame)
{
    const auto address = std::uint8_t(frame[0]);
    std::optional<QByteArray> message;
    if (crcMatches(frame) && (address == station_ || address == kAllStations)) {
        takenNs_.push_back(nowNs());
        message = unit_.handleMessage(frame.mid(2, frame.size() - 4));
    }
    if (!message) {
        // A silent unit: the request it took answers nothing.
        if (!asked_.empty())
            asked_.pop_front();
        return;
    }
    const QByteArray out = frameOf(station_, *message);
    // The answer crosses the line back; the server hands it on from there.
    const std::int64_t crossed =
        std::max(nowNs() + std::int64_t(answerDelayMs_) * kMs, answersFreeNs_) + byteNs() * out.size();
    answersFreeNs_ = crossed;
    answer(out, crossed);
}

int SimLine::held(const QByteArray& frame)
{
    const int ms = holds_.extraMs(frame);
    heldMs_ += ms;
    return ms;
}

void SimLine::answer(QByteArray frame, std::int64_t crossedNs)
{
    // The answer to the request it answers, in the order they were asked.
    int askedType = -1;
    if (!asked_.empty()) {
        askedType = asked_.front();
        asked_.pop_front();
    }
    for (auto it = losses_.begin(); it != losses_.end(); ++it)
        if (it->type == askedType && --it->left == 0) {
            losses_.erase(it);
            return;
        }
    if (cutNext_) {
        // Half of the answer, and nothing after it.
        cutNext_ = false;
        deliver(std::max(crossedNs, lastOutNs_), frame.left(frame.size() / 2));
        return;
    }
    // A held answer holds up those behind it, as on a TCP stream; handed on byte by byte, its
    // first byte follows the last one's last.
    const std::int64_t spread = !whole_ && byteNs() > 0 ? byteNs() * frame.size() : 0;
    const std::int64_t out =
        std::max(crossedNs + std::int64_t(std::exchange(stallMs_, 0) + held(frame)) * kMs, lastOutNs_ + spread);
    lastOutNs_ = out;
    if (corruptOffset_ >= 0 && corruptOffset_ < frame.size())
        frame[std::exchange(corruptOffset_, -1)] = char(corruptValue_);
    if (dropOffset_ >= 0 && dropOffset_ < frame.size())
        frame.remove(std::exchange(dropOffset_, -1), 1);
    if (splitFirst_ > 0 && splitFirst_ < frame.size()) {
        // The rest holds up those behind it.
        lastOutNs_ = out + std::int64_t(splitRestMs_) * kMs;
        deliver(out, frame.left(splitFirst_));
        deliver(lastOutNs_, frame.mid(std::exchange(splitFirst_, 0)));
    } else if (!whole_ && byteNs() > 0) {
        // Handed on as the bytes crossed, from where the answer is let go.
        std::int64_t b = out - byteNs() * (frame.size() - 1);
        for (int i = 0; i < frame.size(); ++i, b += byteNs())
            deliver(b, frame.mid(i, 1));
    } else {
        deliver(out, frame);
    }
    // The copy a millisecond behind it, as the pacing proxy sends it: it comes while the next
    // request waits, and is held as the copy it may be until that request's own answer comes.
    if (repeats_.copyBehind())
        deliver(lastOutNs_ + kMs, frame);
    if (const int ms = repeats_.lateCopyMs(frame); ms >= 0) {
        deliver(out + std::int64_t(ms) * kMs, frame);
        ++lateRepeats_;
    }
    if (strayAfterMs_ >= 0) {
        lastOutNs_ = out + std::int64_t(std::exchange(strayAfterMs_, -1)) * kMs;
        deliver(lastOutNs_, QByteArray(1, '\0'));
    }
}

void SimLine::deliver(std::int64_t when, const QByteArray& bytes)
{
    const int connection = connection_;
    at(when, [this, connection, bytes] {
        if (dead_ || !open_ || connection != connection_)
            return;
        in_.append(bytes);
        if (line_.bytesAvailable && nowNs() >= hostHeldUntilNs_)
            line_.bytesAvailable();
    });
}
