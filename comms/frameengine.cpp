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
// Owed answers that can be told apart are still recognised this long after they could come.
constexpr std::int64_t kForgetOwedNs = 30'000'000'000;
constexpr std::size_t kMaxOwed = 8;
// A link whose answers begin at least this late tells a repeated answer by its time.
constexpr std::int64_t kRepeatShownNs = 5'000'000;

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
    case 0x30:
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

int FrameEngine::owedAnswers() const
{
    int count = 0;
    for (const Owed& o : owed_)
        count += o.count;
    return count;
}

std::int64_t FrameEngine::owedUntilNs() const
{
    std::int64_t until = 0;
    for (const Owed& o : owed_)
        if (o.count > 0)
            until = std::max(until, o.untilNs);
    return until;
}

void FrameEngine::resetLink()
{
    clock_.Reset();
    silentMessage_.clear();
    lastTakenNs_ = -1;
    owed_.clear();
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

std::int64_t FrameEngine::expectedAnswerBytes() const
{
    return clock_.ExpectedAnswerBytes(request_.type);
}

// The two waits of a send. The wait for an answer to begin: the link's round trip as learnt, with
// its margin, never less than the configured back-off, nor than an answer that came late since the
// last one in time; a retry backs off to twice that. A write over TCP also waits kWriteBeginNs:
// only a unit that is silent is sent a write again, and over TCP a late answer is still on its
// way. Once an answer has begun, the wait for it to end is restarted by every chunk (endWaitNs).
std::int64_t FrameEngine::beginWaitNs(int sendIndex) const
{
    const std::int64_t floor = backoffNs();
    const bool tcp = settings_.lineByteNs == 0;
    const int requestBytes = request_.frameLength;
    std::int64_t wait = floor;
    if (clock_.Learnt()) {
        // A request tried again on a line silent since it went unanswered only looks whether
        // the line is back: the time expected, without the margin for a slow answer.
        std::int64_t learnt = silentRepeat() ? clock_.ExpectNs(clock_.BeginBytes(requestBytes, request_.type)) + kTickNs
                                             : clock_.AllowNs(requestBytes, request_.type);
        const std::int64_t late = clock_.LateNs();
        if (late > 0)
            learnt = std::max(learnt, late + std::max(kTickNs, late / 4));
        // A retry backs off to twice the learnt time; the configured back-off stays the floor.
        wait = std::max(wait, shifted(learnt, std::min(sendIndex, 1)));
    } else if (tcp) {
        // Nothing taught yet: a far site's first answer may take a second (TCP's first time-out),
        // and the line behind may be the slowest serial server forwarding answers whole.
        const int bytes = requestBytes + static_cast<int>(expectedAnswerBytes());
        wait = std::max(wait, kFirstContactNs + saturatedProduct(kSlowLineByteNs, bytes));
    } else {
        // A serial line carries the request before the unit can begin.
        wait += lineNs(requestBytes) + kTickNs;
    }
    if (!clock_.Learnt() && clock_.LateNs() > 0)
        wait = std::max(wait, clock_.LateNs() + std::max(kTickNs, clock_.LateNs() / 4));
    // Once a write's first send has had no answer in that time the unit is silent: the sends
    // after it go at the link's pace.
    if (request_.write && tcp && sendIndex == 0)
        wait = std::max(wait, kWriteBeginNs + floor);
    return wait;
}

std::int64_t FrameEngine::endWaitNs(int restBytes) const
{
    const std::int64_t floor = backoffNs();
    if (settings_.lineByteNs > 0)
        return floor + lineNs(restBytes);
    // Over TCP a serial server behind may carry the rest at the slowest pace; a write's answer
    // is not given up sooner than it would have been waited for to begin: asked again, the unit
    // may take the write twice, and ended early it is told as perhaps taken.
    const std::int64_t wait = floor + saturatedProduct(kSlowLineByteNs, restBytes);
    return request_.write ? std::max(wait, kWriteBeginNs + floor) : wait;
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
    const std::int64_t now = request_.submittedNs;
    owed_.erase(
        std::remove_if(owed_.begin(), owed_.end(), [now](const Owed& o) { return o.count <= 0 || o.forgetNs <= now; }),
        owed_.end());
    if (port_.isOpen() && drainUntilNs() > now) {
        trace("Waiting for %1 late answers to the previous request", owedAnswers());
        setState(State::Draining);
        armAlarm();
        return true;
    }
    startSending();
    return true;
}

bool FrameEngine::clashes(const Owed& owed) const
{
    // Rejections carry neither type nor echo: one the unit may still send for an earlier request
    // could be taken for this one's.
    if (sameRead(owed))
        // The same read asked again: its answer is this request's answer as well.
        return false;
    if (owed.mayReject)
        return true;
    if (owed.type != ((request_.type + 1) & 0xFF))
        return false;
    // The same type: only answers that both name their request can be told apart.
    if (owed.echoLength == 0 || owed.echoLength != request_.echoLength)
        return true;
    return std::equal(owed.echo.begin(), owed.echo.begin() + owed.echoLength, request_.frame.begin() + 4);
}

std::int64_t FrameEngine::drainUntilNs() const
{
    std::int64_t until = 0;
    for (const Owed& o : owed_)
        if (o.count > 0 && clashes(o))
            until = std::max(until, o.untilNs);
    return until;
}

void FrameEngine::startSending()
{
    const std::int64_t now = time_->nowNs();
    // Owed answers that could be this request's and have not come in their time are taken as
    // lost: what of them could also be its answer is its answer from now on. The rest are still
    // told apart when they come.
    for (Owed& o : owed_) {
        if (!clashes(o))
            continue;
        o.mayReject = false;
        const bool echoApart = o.echoLength != 0 && o.echoLength == request_.echoLength &&
                               !std::equal(o.echo.begin(), o.echo.begin() + o.echoLength, request_.frame.begin() + 4);
        if (o.type == ((request_.type + 1) & 0xFF) && !echoApart)
            o.type = -1;
    }
    owed_.erase(std::remove_if(owed_.begin(), owed_.end(),
                               [](const Owed& o) { return o.count <= 0 || (o.type < 0 && !o.mayReject); }),
                owed_.end());
    // The request's whole time, its connection included: a silent unit is told within
    // kSilentToldNs beyond the time the line needs to carry the request and its answer (the
    // configured back-off times the retries when longer), and never before its first send's wait.
    const int bytes = request_.frameLength + static_cast<int>(expectedAnswerBytes());
    const bool tcp = settings_.lineByteNs == 0;
    const std::int64_t line = !tcp                                       ? lineNs(bytes)
                              : clock_.Learnt() && !clock_.SizeUnknown() ? saturatedProduct(clock_.ByteNs(), bytes)
                                                                         : 0;
    const std::int64_t told = kSilentToldNs + (request_.write && tcp ? kWriteToldExtraNs : 0);
    const std::int64_t least = std::max(told, saturatedProduct(backoffNs(), std::max(settings_.retries, 1))) + line;
    // Every configured send is made: each after the first is given at least the time its answer
    // is expected in.
    const std::int64_t later = saturatedProduct(sendSpacingNs(), std::max(settings_.retries, 1) - 1);
    request_.endNs = now + std::max(least, beginWaitNs(0) + later + kTickNs);
    bool stillComing = false;
    for (const Owed& o : owed_)
        stillComing = stillComing || (o.count > 0 && o.untilNs > now);
    if (!stillComing) {
        // Whatever is still waiting belongs to no request (the rest of a refusal, still passed
        // over as it comes, excepted).
        receiveCount_ = 0;
    }
    if (!port_.isOpen()) {
        reconnect();
        return;
    }
    // An owed answer told apart from this request's may be on its way in: it is judged, not lost.
    if (!stillComing)
        port_.flushIn();
    send();
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    // Answers still owed by earlier requests come first on the link (a TCP stream keeps their
    // order): behind them the last send waits for the rest of the request's time, an answer to any
    // of its sends being its answer.
    const std::int64_t now = time_->nowNs();
    bool ahead = false;
    for (const Owed& o : owed_)
        ahead = ahead || (o.count > 0 && o.untilNs > now);
    const bool last = request_.sends >= std::max(settings_.retries, 1);
    if (ahead && last && !silentRepeat())
        return request_.endNs;
    // Over TCP the last send waits at least kLastSendLeastNs: a link learnt fast may have slowed
    // since (a cellular link, a loaded host), and an answer to any of the request's sends is its
    // answer. A silent line is still told within the request's time.
    if (last && settings_.lineByteNs == 0 && !silentRepeat())
        return std::min(fromNs + std::max(beginWaitNs(request_.sends - 1), kLastSendLeastNs), request_.endNs);
    const int sendsLeft = std::max(settings_.retries, 1) - request_.sends;
    const std::int64_t reserve = sendsLeft > 0 ? saturatedProduct(sendSpacingNs(), sendsLeft) : 0;
    return std::min(fromNs + beginWaitNs(request_.sends - 1), std::max(fromNs, request_.endNs - reserve));
}

std::int64_t FrameEngine::sendSpacingNs() const
{
    const std::int64_t expected =
        clock_.Learnt() ? clock_.ExpectNs(clock_.BeginBytes(request_.frameLength, request_.type)) + kTickNs : 0;
    return std::max(backoffNs(), expected);
}

void FrameEngine::send()
{
    const std::int64_t now = time_->nowNs();
    ++request_.sends;
    request_.lastSendNs = now;
    if (request_.sends == 1)
        request_.firstSendNs = now;
    request_.answerBegun = false;
    request_.answerChunks = 0;
    setState(State::Sending);
    // Until the port reports the frame gone, the time also allows for the line to carry it, so
    // that a port that never reports it still times out.
    request_.deadlineNs = std::min(sendDeadline(now) + lineNs(request_.frameLength), request_.endNs);
    request_.tellNs = now + kTellSilentNs;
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
    // The line carries something again.
    silentMessage_.clear();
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
    if (awaitingAnswer()) {
        if (request_.answerBegun)
            ++request_.answerChunks;
        // The time-out runs from the last chunk, so a slowly trickling answer is not cut off: the
        // back-off and the time the rest of the answer needs on the line.
        const int expected =
            receiveCount_ >= 3 ? receive_[2] + frame::kOverhead : static_cast<int>(expectedAnswerBytes());
        const std::int64_t restart = now + endWaitNs(std::max(0, expected - receiveCount_));
        request_.deadlineNs = request_.answerBegun ? std::max(request_.deadlineNs, restart)
                                                   : std::max(request_.deadlineNs, std::min(restart, request_.endNs));
    }
    armAlarm();
}

bool FrameEngine::skipToFrameStart()
{
    // A frame begins with its station and the frame kind, a gateway's text with "CCI".
    const auto canBegin = [this](int at) {
        const int left = receiveCount_ - at;
        if (left < 2)
            return true;
        if (receive_[at + 1] == frame::kFrameKind)
            return true;
        return receive_[at] == 'C' && receive_[at + 1] == 'C' && (left < 3 || receive_[at + 2] == 'I');
    };
    int at = 0;
    while (at < receiveCount_ && !canBegin(at))
        ++at;
    if (at == 0)
        return false;
    // Bytes that cannot begin a frame (a stray byte, the rest of a frame passed over): the next
    // frame start behind them is judged, not lost with them.
    trace("got garbage. %1 chars. refpoint1.", at);
    std::memmove(receive_.data(), receive_.data() + at, static_cast<std::size_t>(receiveCount_ - at));
    receiveCount_ -= at;
    return true;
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
        if (skipToFrameStart())
            continue;
        const bool framed = receiveCount_ >= 2 && receive_[1] == frame::kFrameKind;
        if (framed && receiveCount_ >= 4 && impossibleLength(receive_[2], receive_[3])) {
            // A length no awaited answer has (a byte broken on the way): not a frame start. The
            // next frame start behind it is looked for; waiting for that many bytes would swallow
            // the answers that follow.
            trace("got garbage. %1 chars. refpoint6.", 1);
            std::memmove(receive_.data(), receive_.data() + 1, static_cast<std::size_t>(receiveCount_ - 1));
            receiveCount_ -= 1;
            continue;
        }
        // Any byte that can begin the unit's frame begins the answer: the request has reached the
        // unit, unless it is an answer still owed for an earlier one.
        if (!request_.answerBegun && request_.active && state_ == State::Waiting &&
            (receiveCount_ < 4 || !framed ||
             (receive_[3] == ((request_.type + 1) & 0xFF) &&
              owedFor(receive_.data(), std::min(receiveCount_, receive_[2] + frame::kOverhead)) < 0))) {
            request_.answerBegun = true;
            request_.beginNs = time_->nowNs();
            request_.answerChunks = 1;
        }
        if (receiveCount_ < 3)
            return;
        if (framed && receiveCount_ > 3 && receive_[3] == frame::kRejectType) {
            trace(QStringLiteral("unit says: bad request. "));
            // The rest of the rejection is not awaited; what comes of it is passed over.
            const int length = receive_[2] + frame::kOverhead;
            const int have = std::min(length, receiveCount_);
            std::memmove(receive_.data(), receive_.data() + have, static_cast<std::size_t>(receiveCount_ - have));
            receiveCount_ -= have;
            skip_ = length - have;
            takeRejection();
            continue;
        }
        if (!framed)
            // A gateway's texts carry no length or end mark: the whole text is judged once the
            // line has been quiet for the character timer's tick.
            return;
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
            if (awaitingAnswer())
                endRequest(commstatus::kInvalidResponse);
        } else {
            takeFrame(taken.data(), expected);
        }
    }
}

bool FrameEngine::impossibleLength(std::uint8_t length, std::uint8_t type) const
{
    if (!awaitingAnswer() || type == frame::kRejectType)
        return false;
    // The longest answer message an awaited request of this answer type can bring; an answer
    // of a type nobody awaits is the caller's to judge.
    const auto longestFor = [](int requestType) {
        const int known = frame::answerFrameBytes(static_cast<std::uint8_t>(requestType));
        return known > 0 ? known - frame::kOverhead : frame::kMaxMessage;
    };
    int most = -1;
    if (type == ((request_.type + 1) & 0xFF))
        most = longestFor(request_.type);
    for (const Owed& o : owed_)
        if (o.count > 0 && o.type == type)
            most = std::max(most, longestFor((o.type - 1) & 0xFF));
    return most >= 0 && (length < 2 || length > most);
}

int FrameEngine::owedFor(const std::uint8_t* frameBytes, int length) const
{
    if (length < 4)
        return -1;
    const bool rejection = frameBytes[3] == frame::kRejectType;
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        const Owed& o = owed_[i];
        if (o.count <= 0)
            continue;
        if (rejection) {
            if (o.mayReject)
                return static_cast<int>(i);
            continue;
        }
        if (frameBytes[3] != o.type)
            continue;
        if (o.echoLength == 0)
            return static_cast<int>(i);
        if (length >= 4 + o.echoLength && std::equal(frameBytes + 4, frameBytes + 4 + o.echoLength, o.echo.begin()))
            return static_cast<int>(i);
    }
    return -1;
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

QByteArray FrameEngine::requestMessage() const
{
    return QByteArray(reinterpret_cast<const char*>(request_.frame.data()) + 2, request_.frameLength - 4);
}

bool FrameEngine::silentRepeat() const
{
    // Only a request that names its block or entry: a download's tries at one block.
    return request_.echoLength > 0 && !silentMessage_.isEmpty() && silentMessage_ == requestMessage();
}

bool FrameEngine::sameRead(const Owed& owed) const
{
    return !request_.write && !owed.readMessage.isEmpty() && owed.readMessage.size() == request_.frameLength - 4 &&
           std::memcmp(owed.readMessage.constData(), request_.frame.data() + 2,
                       static_cast<std::size_t>(owed.readMessage.size())) == 0;
}

void FrameEngine::takeFrame(const std::uint8_t* bytes, int length)
{
    const bool waiting = awaitingAnswer();
    const std::int64_t now = time_->nowNs();
    const bool mine = waiting && answersRequest(bytes, length);
    const int owed = owedFor(bytes, length);
    if (owed >= 0 && mine && sameRead(owed_[static_cast<std::size_t>(owed)])) {
        // An earlier send of the same read answered: the answer this request asks for. Its own
        // send's answer now stands in for the one taken, still owed.
        request_.tookOwed = true;
        accept(bytes, length);
        return;
    }
    // An answer that could be both an owed one and this request's is the owed one while that one
    // could still come (a request goes out beside such answers only when they cannot be confused).
    // An owed answer of another type than this request's is never its answer, however late.
    if (owed >= 0 && (!mine || owed_[static_cast<std::size_t>(owed)].untilNs > time_->nowNs() ||
                      bytes[3] != ((request_.type + 1) & 0xFF))) {
        if (owed_[static_cast<std::size_t>(owed)].failedWrite) {
            // The unit answered a write that was told as unanswered: it took it after all.
            trace(QStringLiteral("A write told as unanswered reached the unit."));
            statusShown_ = true;
            if (statusText)
                statusText(QStringLiteral("A write told as unanswered reached the unit: read the point back."));
        }
        dropOwed(owed, length);
        return;
    }
    if (!waiting) {
        // Nothing is waiting for it: no request's answer.
        trace("got garbage. %1 chars. refpoint5.", length);
        return;
    }
    if (!mine) {
        trace("Answer to another request dropped. %1 chars.", length);
        // What had begun was not this request's answer.
        request_.answerBegun = false;
        return;
    }
    if (request_.heldLength > 0) {
        // A second whole answer within the round trip: the one held was a repeat or another
        // request's, this one is judged as the answer.
        trace("Answer come too soon dropped. %1 chars.", request_.heldLength);
        request_.heldLength = 0;
    }
    if (tooSoon(bytes, length)) {
        // Taken, a repeat would make every read after it take the answer of the one before. The
        // request's own answer is waited for over the round trip the link has shown.
        trace("Answer come too soon held. %1 chars.", length);
        std::memcpy(request_.held.data(), bytes, static_cast<std::size_t>(length));
        request_.heldLength = length;
        request_.heldNs = request_.answerBegun ? request_.beginNs : now;
        const std::int64_t roundTrip =
            std::max(clock_.AllowNs(request_.frameLength, request_.type), 2 * clock_.QuickestNs());
        request_.heldUntilNs = std::max(now, request_.lastSendNs + roundTrip);
        request_.answerBegun = false;
        return;
    }
    accept(bytes, length);
}

bool FrameEngine::tooSoon(const std::uint8_t* frameBytes, int length) const
{
    // Only a link slow enough to tell by the time (a far link, not a loopback), and only an answer
    // to the request's one send that gave a time.
    // The quickest the link has answered, and no more than it is expected to take for an exchange
    // of this size (a short answer from a server forwarding whole answers comes sooner than a
    // block's).
    const std::int64_t quickest =
        std::min(clock_.QuickestNs(), clock_.ExpectNs(clock_.BeginBytes(request_.frameLength, request_.type)));
    if (quickest < kRepeatShownNs || request_.sends != 1 || request_.lineDropped || request_.tookOwed)
        return false;
    const std::int64_t now = time_->nowNs();
    const std::int64_t since = (request_.answerBegun ? request_.beginNs : now) - request_.lastSendNs;
    // The answer just taken once more is held when it comes well before the link has ever
    // answered; any other answer when it comes in half that time (the answer of the request
    // before, which took a repeat for its own).
    const bool repeat = lastTakenNs_ >= 0 && length == lastTakenLength_ &&
                        std::equal(frameBytes, frameBytes + length, lastTaken_.begin());
    return since < (repeat ? quickest - quickest / 4 : quickest / 2);
}

void FrameEngine::takeHeld()
{
    // Nothing else came: the link has become that quick. The answer is taken, and the request's
    // own send's answer, should this one have been another's, is owed: the next request that could
    // take it for its own waits for it.
    trace("Answer come too soon taken. %1 chars.", request_.heldLength);
    clock_.NoteQuickest(request_.heldNs - request_.lastSendNs);
    std::array<std::uint8_t, frame::kMaxFrame> held = request_.held;
    const int length = request_.heldLength;
    request_.heldLength = 0;
    request_.ownOwed = true;
    accept(held.data(), length, false);
}

void FrameEngine::takeRejection()
{
    const std::uint8_t rejection[4] = {0, frame::kFrameKind, 2, frame::kRejectType};
    const bool waiting = awaitingAnswer();
    const int owed = owedFor(rejection, 4);
    if (owed >= 0 && (!waiting || owed_[static_cast<std::size_t>(owed)].untilNs > time_->nowNs())) {
        dropOwed(owed, 4);
        return;
    }
    if (waiting) {
        request_.answerType = frame::kRejectType;
        endRequest(commstatus::kRejected);
    }
}

void FrameEngine::dropOwed(int index, int length)
{
    trace("Late answer to the previous request dropped. %1 chars.", length);
    request_.answerBegun = false;
    Owed& o = owed_[static_cast<std::size_t>(index)];
    // The link is at least this slow: the next sends wait for it.
    const std::int64_t since = time_->nowNs() - o.lastSendNs;
    if (!clock_.Learnt() || since > clock_.AllowBytesNs(clock_.BeginBytes(request_.frameLength, request_.type)))
        clock_.NoteLate(since);
    if (--o.count <= 0)
        owed_.erase(owed_.begin() + index);
    if (state_ == State::Draining)
        drainDone();
}

void FrameEngine::drainDone()
{
    if (state_ != State::Draining || drainUntilNs() > time_->nowNs())
        return;
    startSending();
}

void FrameEngine::accept(const std::uint8_t* frameBytes, int length, bool timed)
{
    const std::int64_t now = time_->nowNs();
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : now;
    if (!timed) {
        clock_.NoteAnswerBytes(length, request_.type);
    } else if (request_.sends == 1 && !request_.lineDropped && !request_.tookOwed) {
        // A clean sample: the answer can only be to the one send. A late one raises the wait.
        clock_.Sample(begin - request_.firstSendNs, request_.frameLength, length, request_.answerChunks <= 1,
                      request_.type);
    } else {
        // Karn's rule: an answer to a request sent more than once does not tell which send it
        // answers, so it gives no time; it came at least this long after the last send.
        clock_.NoteAnswerBytes(length, request_.type);
        noteLate(request_.lastSendNs);
    }
    std::memcpy(lastTaken_.data(), frameBytes, static_cast<std::size_t>(length));
    lastTakenLength_ = length;
    lastTakenNs_ = now;
    request_.answerType = frameBytes[3];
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

void FrameEngine::noteLate(std::int64_t sentNs)
{
    const std::int64_t since = time_->nowNs() - sentNs;
    const int bytes = clock_.BeginBytes(request_.frameLength, request_.type);
    if (!clock_.Learnt() || since > clock_.AllowBytesNs(bytes))
        clock_.NoteLate(since);
}

void FrameEngine::retryOrEnd()
{
    if (request_.heldLength > 0) {
        takeHeld();
        return;
    }
    const std::int64_t now = time_->nowNs();
    ++request_.timeouts;
    const std::int64_t floor = backoffNs();
    // A request tried again on a line silent since it went unanswered (a download's next try at
    // its block) is told in the time of one send.
    const bool sendsLeft = request_.sends < std::max(settings_.retries, 1) && !silentRepeat();
    // The time kept for the sends left (a timer fires a little late: half of it will do).
    const bool timeLeft = request_.endNs - now >= std::min(floor, request_.endNs - request_.submittedNs) / 2;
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
        if (!request_.answerBegun)
            tellSilent(request_.sends + 1);
        send();
        return;
    }
    endRequest(port_.isOpen() ? commstatus::kNoResponse : commstatus::kPortNotOpen);
}

void FrameEngine::tellSilent(int tryNumber)
{
    if (tryNumber <= request_.toldTry)
        return;
    request_.toldTry = tryNumber;
    statusShown_ = true;
    if (statusText)
        // A link that has answered late since its last answer in time is slow, not silent.
        statusText(QStringLiteral("The unit is not answering: try %1 of %2...%3")
                       .arg(tryNumber)
                       .arg(std::max(settings_.retries, 1))
                       .arg(clock_.LateNs() > 0 ? QStringLiteral(" The link is slow.") : QString()));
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
    // A connection that does not come up within the least time of a request is told as such.
    request_.deadlineNs = std::min(request_.endNs, time_->nowNs() + kDeadLineNs);
    const bool opening = reopen();
    // A cancel during a connection that waits (a dial-up) has ended the request already.
    if (!request_.active)
        return;
    if (!opening) {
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
    owed_.clear();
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
        if (request_.heldLength > 0) {
            takeHeld();
            break;
        }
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

void FrameEngine::oweOtherSends(int status)
{
    const std::int64_t now = time_->nowNs();
    // Every send but the one answered may still be answered: those answers are this request's,
    // not the next one's. After no answer at all, every send may still be answered.
    Owed o;
    switch (status) {
    case commstatus::kSuccess:
        // The unit answers the same request alike: the other sends' answers look like this one.
        o.count = request_.sends - (request_.ownOwed ? 0 : 1);
        o.type = request_.answerType;
        break;
    case commstatus::kRejected:
        o.count = request_.sends - 1;
        o.mayReject = true;
        break;
    case commstatus::kInvalidResponse:
    case commstatus::kAnswerCut:
        o.count = request_.sends - 1;
        o.type = (request_.type + 1) & 0xFF;
        o.mayReject = true;
        break;
    case commstatus::kNoResponse:
        o.count = request_.sends;
        o.type = (request_.type + 1) & 0xFF;
        o.mayReject = true;
        o.failedWrite = request_.write;
        break;
    default:
        return;
    }
    if (request_.lineDropped || o.count <= 0)
        return;
    // An answer to any of the sends could still come as long as the request itself would have
    // waited for it (at least 2.6 s after it was submitted): an answered request's other sends
    // reached the unit as surely as the one answered, and a unit that was only slow answers every
    // send, in order, before anything sent after them. What comes later still is told apart
    // where it can be.
    // An owed answer may come until the last send's own wait has run out (not cut short by the
    // request's end), and no sooner than the request itself would have waited for it.
    // The taken answer may have been the first send's: the others' may come as late after theirs.
    const std::int64_t taken = now - request_.firstSendNs;
    const std::int64_t lastWait =
        request_.lastSendNs + std::max(beginWaitNs(request_.sends - 1), taken + taken / 4 + kTickNs);
    if (!request_.write)
        o.readMessage = requestMessage();
    // A request told as unanswered has waited out its last send: what comes of it later is late,
    // still dropped when it can be told apart, but holds back no request (a silent line is told at
    // once, not after a wait for answers that never come).
    // The own answer of a request that took one come too soon is owed until its send's wait is
    // over: the request ended long before its time.
    const std::int64_t until = status == commstatus::kNoResponse ? now
                               : request_.ownOwed && request_.sends == 1
                                   ? std::max(now, lastWait)
                                   : std::max({now, request_.deadlineNs, request_.endNs, lastWait});
    owe(o, until);
}

void FrameEngine::owe(Owed o, std::int64_t untilNs)
{
    o.echoLength = request_.echoLength;
    std::copy_n(request_.frame.begin() + 4, request_.echoLength, o.echo.begin());
    o.untilNs = untilNs;
    o.lastSendNs = request_.lastSendNs;
    o.forgetNs = std::max(untilNs, time_->nowNs() + kForgetOwedNs);
    if (owed_.size() >= kMaxOwed)
        owed_.erase(owed_.begin());
    owed_.push_back(o);
}

void FrameEngine::clearSilentText()
{
    if (!statusShown_)
        return;
    statusShown_ = false;
    if (statusText)
        statusText(QString());
}

void FrameEngine::endRequest(int status)
{
    oweOtherSends(status);
    if (status == commstatus::kNoResponse && !request_.answerBegun)
        silentMessage_ = requestMessage();
    if (status != commstatus::kNoResponse && port_.isOpen() && request_.sends > 0)
        trace("NAKState is %1", status);
    request_.active = false;
    setState(State::Idle);
    result_ = status;
    // A unit found silent stays told until it answers again (the next request may first wait
    // for the silent one's late answers).
    if (status != commstatus::kNoResponse)
        clearSilentText();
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
    if (!active)
        return;
    // The sends of the cancelled request may still be answered: the next request that could
    // take such an answer for its own waits for it as for any other.
    if (request_.sends > 0 && !request_.lineDropped && port_.isOpen()) {
        Owed o;
        o.count = request_.sends;
        o.type = (request_.type + 1) & 0xFF;
        o.mayReject = true;
        owe(o, std::max(time_->nowNs(), request_.deadlineNs));
    }
    request_.active = false;
    setState(State::Idle);
    result_ = commstatus::kCancelled;
    clearSilentText();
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
        // The rest of a frame follows its start without a pause: after a quiet tick, it is not
        // coming.
        skip_ = 0;
        message(winmsg::WM_COMMSTATE, 1, 0);
        judgeGatewayText();
    }
    switch (state_) {
    case State::Draining:
        if (now >= drainUntilNs()) {
            trace("%1 late answers to the previous request waited out", owedAnswers());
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
        if (request_.heldLength > 0 && now >= request_.heldUntilNs && !request_.answerBegun) {
            takeHeld();
        } else if (now >= request_.deadlineNs) {
            trace(QStringLiteral("BackoffTimer trigger fired"));
            message(winmsg::WM_COMMSTATE, 1, 0);
            retryOrEnd();
        } else if (now >= request_.tellNs && !request_.answerBegun) {
            // A long wait is told as it happens, not only when the next try goes out.
            tellSilent(request_.sends);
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
        due = std::min(due, drainUntilNs());
        break;
    case State::Connecting:
        due = std::min(due, request_.deadlineNs);
        break;
    case State::Sending:
    case State::Waiting:
        due = std::min(due, request_.deadlineNs);
        if (request_.heldLength > 0 && !request_.answerBegun)
            due = std::min(due, request_.heldUntilNs);
        if (request_.toldTry < request_.sends && !request_.answerBegun)
            due = std::min(due, request_.tellNs);
        break;
    case State::Idle:
        break;
    }
    time_->setAlarm(due);
}
