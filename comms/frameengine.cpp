#include "frameengine.h"

#include "commstatus.h"
#include "winmsg.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimerEvent>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr int kMaxKeptBackoffs = 5;

// The process's steady clock and one system timer. The timer is restarted only when the alarm
// moves earlier: each request moves it several times, mostly later, and a later alarm is served
// by letting the earlier timer fire and setting it again then.
class SteadyClock : public QObject, public FrameClock {
public:
    explicit SteadyClock(FrameEngine* engine) : engine_(engine) { clock_.start(); }

    std::int64_t nowNs() const override { return clock_.nsecsElapsed(); }

    void setAlarm(std::int64_t dueNs) override
    {
        dueNs_ = dueNs;
        if (dueNs == kNever) {
            // A timer left running fires once more and finds nothing due.
            return;
        }
        if (timer_.isActive() && timerDueNs_ <= dueNs)
            return;
        start(dueNs);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != timer_.timerId())
            return;
        timer_.stop();
        if (dueNs_ == kNever)
            return;
        if (nowNs() < dueNs_) {
            start(dueNs_);
            return;
        }
        dueNs_ = kNever;
        engine_->alarm();
    }

private:
    void start(std::int64_t dueNs)
    {
        const std::int64_t waitMs = std::max<std::int64_t>(0, (dueNs - nowNs() + 999'999) / 1'000'000);
        timerDueNs_ = nowNs() + waitMs * 1'000'000;
        timer_.start(static_cast<int>(std::min<std::int64_t>(waitMs, std::numeric_limits<int>::max())),
                     Qt::PreciseTimer, this);
    }

    FrameEngine* engine_;
    QElapsedTimer clock_;
    QBasicTimer timer_;
    std::int64_t dueNs_ = kNever;
    std::int64_t timerDueNs_ = 0;
};

// a * b, held below overflow: the back-off may be configured near the integer limit.
std::int64_t saturatedProduct(std::int64_t a, std::int64_t b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > std::numeric_limits<std::int64_t>::max() / 4 / b ? std::numeric_limits<std::int64_t>::max() / 4 : a * b;
}

std::int64_t shifted(std::int64_t value, int shift)
{
    return value > (std::numeric_limits<std::int64_t>::max() / 4 >> shift)
               ? std::numeric_limits<std::int64_t>::max() / 4
               : value << shift;
}

// The answers that repeat part of their request, and how many bytes of it (as the unit's messages
// define them): a memory block names its offset and count, a map entry its index.
int echoLengthOf(std::uint8_t type)
{
    switch (type) {
    case 0x28:
    case 0x2C:
    case 0x3A:
        return 5;
    case 0x14:
        return 2;
    default:
        return 0;
    }
}

// Requests that only read: asking for them again changes nothing on the unit. Everything else
// may change something, so once the unit has begun to answer it, it is not sent again.
bool onlyReads(std::uint8_t type)
{
    switch (type) {
    case 0x01:
    case 0x0A:
    case 0x12:
    case 0x14:
    case 0x24:
    case 0x28:
    case 0x2A:
    case 0x2C:
    case 0x32:
    case 0x3A:
    case 0x3C:
    case 0x40:
        return true;
    default:
        return false;
    }
}

}  // namespace

FrameEngine::FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock, QObject* parent)
        : QObject(parent), port_(port), ownedClock_(std::move(clock))
{
    if (ownedClock_) {
        time_ = ownedClock_.get();
    } else {
        auto* steady = new SteadyClock(this);
        steady->setParent(this);
        time_ = steady;
    }
}

FrameEngine::~FrameEngine() = default;

void FrameEngine::resetLink()
{
    clock_.Reset();
    learnt_ = false;
    keptBackoffs_ = 0;
    owed_ = Owed{};
    receiveCount_ = 0;
    skip_ = 0;
    reopenFailedNs_ = -1;
}

void FrameEngine::setState(State state)
{
    state_ = state;
}

void FrameEngine::trace(const QString& line)
{
    port_.log().addString(line);
}

void FrameEngine::trace(const char* line, qint64 number)
{
    // Most lines are written for every frame: their text is made only while the log records.
    if (port_.log().isOn())
        trace(QString::fromLatin1(line).arg(number));
}

void FrameEngine::message(int message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (windowMessage)
        windowMessage(message, wParam, lParam);
}

std::int64_t FrameEngine::backoffNs() const
{
    return saturatedProduct(std::max(settings_.backoffTicks, 0), kTickNs);
}

std::int64_t FrameEngine::lineNs(int bytes) const
{
    return saturatedProduct(settings_.lineByteNs, bytes);
}

std::int64_t FrameEngine::learntRoundTripNs() const
{
    if (!learnt_)
        return 0;
    const int bytes = request_.frameLength + static_cast<int>(expectedAnswerBytes());
    return saturatedProduct(clock_.SmoothedByteNs() + clock_.VariationByteNs(), bytes);
}

std::int64_t FrameEngine::expectedAnswerBytes() const
{
    return clock_.ExpectedAnswerBytes(request_.type);
}

std::int64_t FrameEngine::sendWaitNs(int sendIndex) const
{
    const std::int64_t floor = backoffNs();
    const std::int64_t learnt = learnt_ ? clock_.AllowNs(request_.frameLength, request_.type) : 0;
    return std::max(shifted(floor, keptBackoffs_), shifted(learnt, std::min(keptBackoffs_ + sendIndex, 8)));
}

bool FrameEngine::submit(const std::uint8_t* message, int length, bool notify)
{
    if (request_.active || !message || length < 1 || length > frame::kMaxMessage)
        return false;
    request_ = Request{};
    request_.active = true;
    request_.frameLength = frame::build(settings_.station, message, length, request_.frame.data());
    request_.type = length > 1 ? message[1] : 0;
    request_.echoLength = length >= 2 + echoLengthOf(request_.type) ? echoLengthOf(request_.type) : 0;
    request_.write = !onlyReads(request_.type);
    request_.notify = notify;
    request_.submittedNs = time_->nowNs();
    trace(QStringLiteral("Action is acRead"));
    if (owed_.count > 0 && port_.isOpen() && request_.submittedNs < owed_.untilNs) {
        trace("Waiting for %1 late answers to the previous request", owed_.count);
        setState(State::Draining);
        armAlarm();
        return true;
    }
    startSending();
    return true;
}

void FrameEngine::startSending()
{
    const std::int64_t now = time_->nowNs();
    // The request's whole time, its connection included: the dead-line bound beyond what the
    // line needs to carry the request and its answer.
    const int bytes = request_.frameLength + static_cast<int>(expectedAnswerBytes());
    // Over TCP, the round trip the answers have taught; until they have, the line behind may be
    // the slowest serial server.
    const std::int64_t line = settings_.lineByteNs > 0 ? lineNs(bytes)
                              : learnt_                ? learntRoundTripNs()
                                                       : saturatedProduct(kSlowLineByteNs, bytes);
    const std::int64_t floor = backoffNs();
    request_.endNs = now + std::max(kDeadLineNs, saturatedProduct(floor, std::max(settings_.retries, 1))) + line;
    // Whatever is still waiting belongs to no request: owed answers were taken or waited out (one
    // that comes later still is dropped when it can be told apart).
    receiveCount_ = 0;
    skip_ = 0;
    if (!port_.isOpen()) {
        reconnect();
        return;
    }
    port_.flushIn();
    send();
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    const int index = request_.sends - 1;
    std::int64_t deadline = fromNs + sendWaitNs(index) + lineNs(static_cast<int>(expectedAnswerBytes()));
    if (settings_.lineByteNs == 0 && index + 1 >= std::max(settings_.retries, 1)) {
        // Over TCP a serial server may stand in front of the unit at any pace: the last send
        // waits as long as the slowest such line needs, and all of the request's time while
        // nothing has been learnt of the link.
        const std::int64_t floor = backoffNs();
        const int bytes = request_.frameLength + static_cast<int>(expectedAnswerBytes());
        const std::int64_t extended =
            learnt_ ? request_.firstSendNs + floor + saturatedProduct(kSlowLineByteNs, bytes) : request_.endNs;
        deadline = std::max(deadline, extended);
    } else {
        // Every configured send goes out: each later one is left the time the link is known to
        // need for an answer, or the back-off.
        const std::int64_t floor = backoffNs();
        const int later = std::max(settings_.retries, 1) - request_.sends;
        deadline = std::min(deadline, request_.endNs - saturatedProduct(std::max(floor, learntRoundTripNs()), later));
        deadline = std::max(deadline, fromNs + floor);
    }
    return std::min(deadline, request_.endNs);
}

void FrameEngine::send()
{
    const std::int64_t now = time_->nowNs();
    ++request_.sends;
    request_.lastSendNs = now;
    if (request_.sends == 1)
        request_.firstSendNs = now;
    request_.answerBegun = false;
    setState(State::Sending);
    // Until the port reports the frame gone, the time also allows for the line to carry it, so
    // that a port that never reports it still times out.
    request_.deadlineNs = std::min(sendDeadline(now) + lineNs(request_.frameLength), request_.endNs);
    message(winmsg::WM_COMMSTATE, 2, 0);
    trace(QStringLiteral("Adding hBackoffTimer trigger"));
    port_.armOutSent();
    port_.putBlock(request_.frame.data(), request_.frameLength);
    armAlarm();
}

void FrameEngine::portSent()
{
    quietDueNs_ = time_->nowNs() + kTickNs;
    if (state_ == State::Sending && request_.active) {
        // The time-out counts from the frame's last byte leaving the port.
        setState(State::Waiting);
        request_.deadlineNs = sendDeadline(time_->nowNs());
    }
    armAlarm();
}

void FrameEngine::portBytesAvailable()
{
    const int count = port_.inCount();
    if (count <= 0)
        return;
    const std::int64_t now = time_->nowNs();
    message(winmsg::WM_COMMSTATE, 3, 0);
    quietDueNs_ = now + kTickNs;
    trace("TriggerAvail: %1 characters received", count);
    int left = count;
    while (left > 0) {
        if (receiveCount_ >= frame::kReceiveBufferSize) {
            // Nothing the unit sends is this long: drop it and let the time-out decide.
            trace("got garbage. %1 chars. refpoint4.", receiveCount_);
            receiveCount_ = 0;
        }
        const int room = frame::kReceiveBufferSize - receiveCount_;
        const int taken = port_.getBlock(receive_.data() + receiveCount_, std::min(left, room));
        if (taken <= 0)
            break;
        left -= taken;
        receiveCount_ += taken;
        trace("numReturnChars in this packet: %1", receiveCount_);
        judgeReceived();
    }
    if (request_.active && (state_ == State::Waiting || state_ == State::Sending)) {
        // The time-out runs from the last chunk, so a slowly trickling answer is not cut off: the
        // back-off and the time the rest of the answer needs on the line.
        const std::int64_t floor = backoffNs();
        const int rest = std::max(0, static_cast<int>(expectedAnswerBytes()) - receiveCount_);
        const std::int64_t restLine = settings_.lineByteNs > 0 ? lineNs(rest) : saturatedProduct(kSlowLineByteNs, rest);
        const std::int64_t restart = now + floor + restLine;
        request_.deadlineNs = request_.answerBegun ? std::max(request_.deadlineNs, restart)
                                                   : std::max(request_.deadlineNs, std::min(restart, request_.endNs));
    }
    armAlarm();
}

void FrameEngine::judgeReceived()
{
    while (receiveCount_ > 0) {
        if (skip_ > 0) {
            const int n = std::min(skip_, receiveCount_);
            std::memmove(receive_.data(), receive_.data() + n, static_cast<std::size_t>(receiveCount_ - n));
            receiveCount_ -= n;
            skip_ -= n;
            continue;
        }
        const bool framed = receiveCount_ >= 2 && receive_[1] == frame::kFrameKind;
        // The unit's frame has begun (its frame kind came): the request has reached the unit.
        if (framed && request_.active && state_ == State::Waiting &&
            (receiveCount_ < 4 ||
             (receive_[3] == ((request_.type + 1) & 0xFF) && !isOwedAnswer(receive_.data(), receiveCount_))))
            request_.answerBegun = true;
        if (receiveCount_ < 3)
            return;
        if (receiveCount_ > 3 && receive_[3] == frame::kRejectType) {
            trace(QStringLiteral("unit says: bad request. "));
            // The rest of the rejection is not awaited; what comes of it is passed over.
            const int length = framed ? receive_[2] + frame::kOverhead : 4;
            const int have = std::min(length, receiveCount_);
            std::memmove(receive_.data(), receive_.data() + have, static_cast<std::size_t>(receiveCount_ - have));
            receiveCount_ -= have;
            skip_ = length - have;
            if (request_.active && (state_ == State::Waiting || state_ == State::Sending))
                endRequest(commstatus::kRejected);
            continue;
        }
        if (receive_[0] == 'C' && receive_[1] == 'C' && receive_[2] == 'I')
            // The gateway's texts carry no length or end mark: the whole text is judged once the
            // line has been quiet for the character timer's tick.
            return;
        if (!framed) {
            if (receiveCount_ <= 3)
                return;
            trace("got garbage. %1 chars. refpoint1.", receiveCount_);
            receiveCount_ = 0;
            return;
        }
        const int expected = receive_[2] + frame::kOverhead;
        if (receiveCount_ < expected)
            return;
        // One frame from the front; what follows it stays for the next judgement. It leaves the
        // buffer first: taking it may start the next request, which starts a buffer of its own.
        std::array<std::uint8_t, frame::kMaxFrame> taken{};
        std::memcpy(taken.data(), receive_.data(), static_cast<std::size_t>(expected));
        std::memmove(receive_.data(), receive_.data() + expected, static_cast<std::size_t>(receiveCount_ - expected));
        receiveCount_ -= expected;
        if (frame::checkCrc(expected, taken.data()) < 0) {
            trace("got garbage. %1 chars. refpoint2.", expected);
            if (request_.active && (state_ == State::Waiting || state_ == State::Sending))
                endRequest(commstatus::kInvalidResponse);
        } else {
            takeFrame(taken.data(), expected);
        }
    }
}

bool FrameEngine::isOwedAnswer(const std::uint8_t* frameBytes, int length) const
{
    if (owed_.count <= 0 || length < 4 || frameBytes[3] != owed_.type)
        return false;
    const bool sameType = owed_.type == ((request_.type + 1) & 0xFF);
    if (!request_.active || !sameType)
        return true;
    // The same type: only an answer that names its request can be told apart.
    if (owed_.echoLength == 0 || length < 4 + owed_.echoLength)
        return false;
    const std::uint8_t* echo = frameBytes + 4;
    return std::equal(echo, echo + owed_.echoLength, owed_.echo.begin()) &&
           !std::equal(echo, echo + owed_.echoLength, request_.frame.begin() + 4);
}

bool FrameEngine::answersRequest(const std::uint8_t* frameBytes, int length) const
{
    if (frameBytes[3] != ((request_.type + 1) & 0xFF))
        // Another type is the unit's answer all the same: the caller judges what it got.
        return true;
    if (request_.echoLength == 0)
        return true;
    // A block's answer names its block: one naming another is not this request's.
    return length >= 4 + request_.echoLength + 2 &&
           std::equal(frameBytes + 4, frameBytes + 4 + request_.echoLength, request_.frame.begin() + 4);
}

void FrameEngine::takeFrame(const std::uint8_t* bytes, int length)
{
    const bool waiting = request_.active && (state_ == State::Waiting || state_ == State::Sending);
    if (isOwedAnswer(bytes, length)) {
        dropOwed(length);
        return;
    }
    if (!waiting) {
        // Nothing is waiting for it: no request's answer.
        trace("got garbage. %1 chars. refpoint5.", length);
        return;
    }
    if (!answersRequest(bytes, length)) {
        trace("Answer to another request dropped. %1 chars.", length);
        // What had begun was not this request's answer.
        request_.answerBegun = false;
        return;
    }
    accept(bytes, length);
}

void FrameEngine::dropOwed(int length)
{
    trace("Late answer to the previous request dropped. %1 chars.", length);
    request_.answerBegun = false;
    if (--owed_.count <= 0) {
        owed_.count = 0;
        if (state_ == State::Draining)
            drainDone();
    }
}

void FrameEngine::drainDone()
{
    if (state_ != State::Draining)
        return;
    startSending();
}

void FrameEngine::accept(const std::uint8_t* frameBytes, int length)
{
    const std::int64_t now = time_->nowNs();
    if (request_.sends == 1 && !request_.lineDropped) {
        // A clean sample: the answer can only be to the one send.
        if (settings_.lineByteNs == 0)
            clock_.Sample(now - request_.firstSendNs, request_.frameLength, length, request_.type);
        else
            clock_.NoteAnswerBytes(length, request_.type);
        learnt_ = true;
        keptBackoffs_ = 0;
    } else {
        // Karn's rule: an answer to a request sent more than once does not tell which send it
        // answers, so it gives no time; the time-out backed off for it is kept.
        clock_.NoteAnswerBytes(length, request_.type);
        keptBackoffs_ = std::min(kMaxKeptBackoffs, keptBackoffs_ + std::max(request_.timeouts, 1));
    }
    replyLength_ = length - frame::kOverhead;
    ++packetCounter_;
    trace("tot. packets recd = %1", packetCounter_);
    replyArea_.fill(0);
    std::memcpy(replyArea_.data(), frameBytes + 2, static_cast<std::size_t>(replyLength_));
    CommLog& log = port_.log();
    if (settings_.writeTraceAfterAnswer && log.isOn()) {
        log.setState(settings_.appendTrace ? CommLog::State::Append : CommLog::State::Dump);
        log.setState(CommLog::State::On);
    }
    endRequest(commstatus::kSuccess);
}

void FrameEngine::retryOrEnd()
{
    const std::int64_t now = time_->nowNs();
    ++request_.timeouts;
    const std::int64_t floor = backoffNs();
    const bool sendsLeft = request_.sends < std::max(settings_.retries, 1);
    const bool timeLeft = request_.endNs - now >= std::min(floor, request_.endNs - request_.submittedNs);
    if (request_.answerBegun) {
        // The unit has taken the request: a write is not sent again, and the technician is
        // told that the unit may have taken it.
        if (request_.write) {
            trace(QStringLiteral("The answer stopped: the request is not sent again."));
            endRequest(commstatus::kAnswerCut);
            return;
        }
        receiveCount_ = 0;
        if (!sendsLeft || !timeLeft || !port_.isOpen()) {
            endRequest(port_.isOpen() ? commstatus::kInvalidResponse : commstatus::kPortNotOpen);
            return;
        }
    }
    if (port_.isOpen())
        trace("NAKState is %1", commstatus::kNoResponse);
    trace(QStringLiteral("Retrying..."));
    if (sendsLeft && timeLeft) {
        if (!port_.isOpen()) {
            reconnect();
            return;
        }
        send();
        return;
    }
    endRequest(port_.isOpen() ? commstatus::kNoResponse : commstatus::kPortNotOpen);
}

void FrameEngine::reconnect()
{
    // A link just found unreachable is not tried again by every request that follows (a
    // download's next attempts at its block): they are told at once.
    const bool justFailed = reopenFailedNs_ >= 0 && time_->nowNs() - reopenFailedNs_ < kDeadLineNs;
    if (!reopen || justFailed) {
        endRequest(commstatus::kPortNotOpen);
        return;
    }
    setState(State::Connecting);
    request_.deadlineNs = request_.endNs;
    if (!reopen()) {
        reopenFailedNs_ = time_->nowNs();
        endRequest(commstatus::kPortNotOpen);
        return;
    }
    if (port_.isOpen()) {
        portOpened();
        return;
    }
    armAlarm();
}

void FrameEngine::portOpened()
{
    reopenFailedNs_ = -1;
    if (state_ == State::Connecting && request_.active && port_.isOpen()) {
        receiveCount_ = 0;
        port_.flushIn();
        send();
    }
}

void FrameEngine::portClosed()
{
    // Nothing sent over the closed connection can be answered any more.
    owed_ = Owed{};
    receiveCount_ = 0;
    skip_ = 0;
    if (!request_.active)
        return;
    switch (state_) {
    case State::Draining:
        startSending();
        break;
    case State::Connecting:
        // The attempt failed (refused, or its proxy gave up): told at once.
        reopenFailedNs_ = time_->nowNs();
        endRequest(commstatus::kPortNotOpen);
        break;
    case State::Sending:
    case State::Waiting: {
        request_.lineDropped = true;
        if (request_.answerBegun && request_.write) {
            trace(QStringLiteral("The link dropped during the answer: the request is not sent again."));
            endRequest(commstatus::kAnswerCut);
            break;
        }
        const std::int64_t now = time_->nowNs();
        if (request_.sends < std::max(settings_.retries, 1) && now < request_.endNs && reopen) {
            trace(QStringLiteral("Retrying..."));
            reconnect();
        } else {
            endRequest(commstatus::kPortNotOpen);
        }
        break;
    }
    case State::Idle:
        break;
    }
}

void FrameEngine::endRequest(int status)
{
    const std::int64_t now = time_->nowNs();
    // Every send but the one answered may still be answered: those answers are this request's,
    // not the next one's. After no answer at all, every send may still be answered.
    int owed = 0;
    switch (status) {
    case commstatus::kSuccess:
    case commstatus::kRejected:
    case commstatus::kInvalidResponse:
    case commstatus::kAnswerCut:
        owed = request_.sends - 1;
        break;
    case commstatus::kNoResponse:
        owed = request_.sends;
        break;
    default:
        break;
    }
    if (request_.lineDropped)
        owed = 0;
    owed_ = Owed{};
    if (owed > 0) {
        owed_.count = owed;
        owed_.type = (request_.type + 1) & 0xFF;
        owed_.echoLength = request_.echoLength;
        std::copy_n(request_.frame.begin() + 4, request_.echoLength, owed_.echo.begin());
        const std::int64_t floor = backoffNs();
        if (status == commstatus::kNoResponse) {
            // The request has had all its time: its answers are waited for as long again as
            // the link is known to need, not the configured time once more (nothing, while
            // nothing is learnt: the last send has then had all of the request's time).
            const std::int64_t learnt = learnt_ ? clock_.AllowNs(request_.frameLength, request_.type) : 0;
            owed_.untilNs = now + shifted(learnt, keptBackoffs_);
        } else {
            // The answers to the later sends follow the one taken within about the time it took
            // to come, the line being busy with it meanwhile.
            owed_.untilNs = now + (now - request_.firstSendNs) * 3 / 2 + floor;
        }
    }
    if (status != commstatus::kNoResponse && port_.isOpen() && request_.sends > 0)
        trace("NAKState is %1", status);
    request_.active = false;
    setState(State::Idle);
    result_ = status;
    switch (status) {
    case commstatus::kSuccess:
        if (request_.notify)
            message(winmsg::WM_COMMPROGRESS, 1, 1);
        break;
    case commstatus::kNoResponse:
        message(winmsg::WM_COMMSTATE, 4, 0);
        if (port_.isOpen())
            trace(QString::fromLatin1(commstatus::text(commstatus::kNoResponse)));
        break;
    default:
        break;
    }
    armAlarm();
    emit finished(status);
}

void FrameEngine::cancel()
{
    const bool active = request_.active;
    // A connection under way for the request is given up with it.
    if (active && state_ == State::Connecting && !port_.isOpen())
        port_.close();
    if (port_.isOpen()) {
        port_.flushIn();
        port_.flushOut();
    }
    receiveCount_ = 0;
    skip_ = 0;
    owed_ = Owed{};
    if (!active)
        return;
    request_.active = false;
    setState(State::Idle);
    result_ = commstatus::kCancelled;
    if (port_.isOpen())
        trace(QStringLiteral("Communications reset successfully."));
    message(winmsg::WM_COMMPROGRESS, 0, 1);
    armAlarm();
    emit finished(commstatus::kCancelled);
}

void FrameEngine::judgeGatewayText()
{
    if (receiveCount_ < 3 || frame::judge(receive_.data(), receiveCount_) != frame::Verdict::Gateway)
        return;
    const QByteArray text(reinterpret_cast<const char*>(receive_.data()) + 3, receiveCount_ - 3);
    receiveCount_ = 0;
    if (gatewayText)
        gatewayText(text);
}

void FrameEngine::alarm()
{
    const std::int64_t now = time_->nowNs();
    if (quietDueNs_ >= 0 && now >= quietDueNs_) {
        quietDueNs_ = -1;
        message(winmsg::WM_COMMSTATE, 1, 0);
        judgeGatewayText();
    }
    switch (state_) {
    case State::Draining:
        if (now >= owed_.untilNs) {
            trace("%1 late answers to the previous request waited out", owed_.count);
            startSending();
        }
        break;
    case State::Connecting:
        if (now >= request_.deadlineNs) {
            port_.close();
            reopenFailedNs_ = now;
            endRequest(commstatus::kPortNotOpen);
        }
        break;
    case State::Sending:
    case State::Waiting:
        if (now >= request_.deadlineNs) {
            trace(QStringLiteral("BackoffTimer trigger fired"));
            message(winmsg::WM_COMMSTATE, 1, 0);
            retryOrEnd();
        }
        break;
    case State::Idle:
        break;
    }
    armAlarm();
}

void FrameEngine::armAlarm()
{
    std::int64_t due = quietDueNs_ >= 0 ? quietDueNs_ : kNever;
    switch (state_) {
    case State::Draining:
        due = std::min(due, owed_.untilNs);
        break;
    case State::Connecting:
    case State::Sending:
    case State::Waiting:
        due = std::min(due, request_.deadlineNs);
        break;
    case State::Idle:
        break;
    }
    time_->setAlarm(due);
}
