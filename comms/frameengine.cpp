#include "frameengine.h"

#include "commstatus.h"
#include "unitrequests.h"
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
constexpr std::size_t kMaxOwed = 8;
// The unit has shown that it repeats what names a request once this many more of its answers
// did than did not (a repeated answer on the way may name another).
constexpr int kEchoShownMargin = 2;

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
        if (o.count > 0 && o.typed)
            until = std::max(until, o.holdNs);
    return until;
}

std::int64_t FrameEngine::lateNs() const
{
    return time_->nowNs() < lateUntilNs_ ? clock_.LateNs() : 0;
}

void FrameEngine::resetLink()
{
    clock_.Reset();
    silentMessage_.clear();
    owed_.clear();
    echo_.fill(Echo{});
    lateUntilNs_ = 0;
    lastByteNs_ = -1;
    receiveCount_ = 0;
    skip_ = 0;
    skipped_ = false;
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

int FrameEngine::plannedSends() const
{
    if ((request_.write && tcp()) || silentRepeat())
        return 1;
    return std::max(settings_.retries, 1);
}

std::int64_t FrameEngine::toldNs() const
{
    // A silent unit is told within kSilentToldNs beyond the time the line needs to carry the
    // request and its answer (the configured back-off times the retries when longer). A late
    // answer never stretches it.
    const int bytes = request_.frameLength + static_cast<int>(expectedAnswerBytes());
    const std::int64_t line = !tcp()                                     ? lineNs(bytes)
                              : clock_.Learnt() && !clock_.SizeUnknown() ? saturatedProduct(clock_.ByteNs(), bytes)
                                                                         : 0;
    const std::int64_t told = kSilentToldNs + (request_.write && tcp() ? kWriteToldExtraNs : 0);
    const std::int64_t least = std::max(told, saturatedProduct(backoffNs(), std::max(settings_.retries, 1))) + line;
    // Every configured send is made within it, the first given the link's learnt time (or a first
    // contact's), each after it the time its answer is expected in.
    const std::int64_t later = saturatedProduct(sendSpacingNs(), plannedSends() - 1);
    return std::max(least, beginWaitNs(0, false) + later + kTickNs);
}

// The two waits of a send. The wait for an answer to begin: the link's round trip as learnt, with
// its margin, never less than the configured back-off, nor than an answer that came late a while
// ago (never beyond the request's own time); a retry backs off to twice that. Once an answer has
// begun, the wait for it to end is restarted by every chunk (endWaitNs).
std::int64_t FrameEngine::beginWaitNs(int sendIndex, bool withLate) const
{
    const std::int64_t floor = backoffNs();
    const int requestBytes = request_.frameLength;
    const std::int64_t late = withLate ? lateNs() : 0;
    const std::int64_t lateWait = late > 0 ? late + std::max(kTickNs, late / 4) : 0;
    std::int64_t wait = floor;
    if (clock_.Learnt()) {
        // A request tried again on a line silent since it went unanswered only looks whether
        // the line is back: the time expected, without the margin for a slow answer.
        std::int64_t learnt = silentRepeat() ? clock_.ExpectNs(clock_.BeginBytes(requestBytes, request_.type)) + kTickNs
                                             : clock_.AllowNs(requestBytes, request_.type);
        learnt = std::max(learnt, lateWait);
        // A retry backs off to twice the learnt time; the configured back-off stays the floor.
        wait = std::max(wait, shifted(learnt, std::min(sendIndex, 1)));
    } else if (tcp()) {
        // Nothing taught yet: a far site's first answer may take a second (TCP's first time-out),
        // and the line behind may be the slowest serial server forwarding answers whole.
        const int bytes = requestBytes + static_cast<int>(expectedAnswerBytes());
        wait = std::max({wait, kFirstContactNs + saturatedProduct(kSlowLineByteNs, bytes), lateWait});
    } else {
        // A serial line carries the request before the unit can begin.
        wait = std::max(wait + lineNs(requestBytes) + kTickNs, lateWait);
    }
    return wait;
}

std::int64_t FrameEngine::endWaitNs(int restBytes) const
{
    // Over TCP a serial server behind may carry the rest at the slowest pace.
    return backoffNs() + (tcp() ? saturatedProduct(kSlowLineByteNs, restBytes) : lineNs(restBytes));
}

bool FrameEngine::submit(const std::uint8_t* message, int length, bool notify)
{
    if (request_.active || !message || length < 1 || length > frame::kMaxMessage)
        return false;
    request_ = Request{};
    request_.active = true;
    request_.frameLength = frame::build(settings_.station, message, length, request_.frame.data());
    request_.type = length > 1 ? message[1] : 0;
    request_.id = frame::identityOf(message, length);
    request_.write = !unitrequests::onlyReads(request_.type);
    request_.notify = notify;
    const std::int64_t now = time_->nowNs();
    request_.submittedNs = now;
    request_.endNs = now + toldNs();
    trace(QStringLiteral("Action is acRead"));
    owed_.erase(
        std::remove_if(owed_.begin(), owed_.end(), [now](const Owed& o) { return o.count <= 0 || o.forgetNs <= now; }),
        owed_.end());
    if (port_.isOpen() && holdUntilNs() > now) {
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
    // Only an answer of the request's own kind can be taken for its own; the same read asked
    // again takes either. A refusal carries nothing at all: one still owed is told apart by the
    // order of the answers and its time (takeRejection), and holds nothing back.
    return owed.count > 0 && owed.typed && !sameRead(owed) &&
           !frame::toldApart(owed.id, request_.id, echoShown(owed.id.requestType));
}

std::int64_t FrameEngine::holdUntilNs() const
{
    std::int64_t until = 0;
    for (const Owed& o : owed_)
        if (clashes(o))
            until = std::max(until, o.holdNs);
    return until;
}

void FrameEngine::startSending()
{
    const std::int64_t now = time_->nowNs();
    // Owed answers of the request's kind that have not come in their time are lost: one of that
    // kind that comes now is the request's own.
    for (Owed& o : owed_)
        if (clashes(o) && o.holdNs <= now)
            o.typed = false;
    owed_.erase(std::remove_if(owed_.begin(), owed_.end(),
                               [](const Owed& o) { return o.count <= 0 || (!o.typed && !o.mayReject); }),
                owed_.end());
    if (state_ == State::Draining) {
        // A unit that answered while the request waited is not silent: its time counts from
        // then. Owed answers that did not come leave it at least the time of one send.
        if (lastByteNs_ > request_.submittedNs)
            request_.endNs = std::max(request_.endNs, lastByteNs_ + toldNs());
        request_.endNs = std::max(request_.endNs, now + sendSpacingNs() + lineNs(request_.frameLength));
    }
    bool stillComing = false;
    for (const Owed& o : owed_)
        stillComing = stillComing || o.count > 0;
    if (!stillComing) {
        // Whatever is still waiting belongs to no request (the rest of a refusal, still passed
        // over as it comes, excepted).
        receiveCount_ = 0;
        skipped_ = false;
    }
    if (!port_.isOpen()) {
        reconnect();
        return;
    }
    // An owed answer may be on its way in: it is judged, not lost.
    if (!stillComing)
        port_.flushIn();
    send();
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    const std::int64_t now = time_->nowNs();
    const bool last = request_.sends >= plannedSends();
    if (last) {
        if (silentRepeat())
            return std::min(fromNs + beginWaitNs(0), request_.endNs);
        // A write over TCP goes once: its answer is waited for over the whole request's time.
        if (request_.write && tcp())
            return request_.endNs;
        // Answers still owed by earlier requests come first on the link (the unit answers in
        // order): behind them the last send waits for the rest of the request's time, an answer
        // to any of its sends being its answer.
        for (const Owed& o : owed_)
            if (o.count > 0 && o.holdNs > now)
                return request_.endNs;
        // Over TCP the last send waits at least kLastSendLeastNs: a link learnt fast may have
        // slowed since (a cellular link, a loaded host).
        const std::int64_t wait = beginWaitNs(request_.sends - 1);
        return std::min(fromNs + (tcp() ? std::max(wait, kLastSendLeastNs) : wait), request_.endNs);
    }
    const int sendsLeft = plannedSends() - request_.sends;
    const std::int64_t reserve = saturatedProduct(sendSpacingNs(), sendsLeft);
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
    request_.lastSend = ++sends_;
    if (request_.sends == 1) {
        request_.firstSendNs = now;
        request_.firstSend = request_.lastSend;
    }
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
        if (request_.write && (request_.answerBegun || request_.anyByte))
            request_.deadlineNs = std::max(request_.deadlineNs, request_.endNs);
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
    lastByteNs_ = now;
    // The line carries something again.
    silentMessage_.clear();
    if (request_.active && request_.sends > 0)
        request_.anyByte = true;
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
        // Something came: a write is not sent again, and waits for its answer as long as the
        // request lasts.
        if (request_.write)
            request_.deadlineNs = std::max(request_.deadlineNs, request_.endNs);
    }
    armAlarm();
}

void FrameEngine::dropFront(int count)
{
    count = std::min(count, receiveCount_);
    std::memmove(receive_.data(), receive_.data() + count, static_cast<std::size_t>(receiveCount_ - count));
    receiveCount_ -= count;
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
    dropFront(at);
    return true;
}

void FrameEngine::judgeReceived()
{
    while (receiveCount_ > 0) {
        if (skip_ > 0) {
            const int n = std::min(skip_, receiveCount_);
            dropFront(n);
            skip_ -= n;
            continue;
        }
        if (skipToFrameStart()) {
            skipped_ = true;
            continue;
        }
        const bool framed = receiveCount_ >= 2 && receive_[1] == frame::kFrameKind;
        if (framed && receiveCount_ >= 4 && !awaitedType(receive_[3])) {
            // No request under way or owed an answer has this type: not a frame start (a byte
            // broken or lost on the way), and waiting for its length would swallow what follows.
            trace("got garbage. %1 chars. refpoint8.", 1);
            dropFront(1);
            skipped_ = true;
            continue;
        }
        if (framed && receiveCount_ >= 4 && impossibleLength(receive_[2], receive_[3])) {
            // A length no awaited answer has (a byte broken on the way): not a frame start. The
            // next frame start behind it is looked for; waiting for that many bytes would swallow
            // the answers that follow.
            trace("got garbage. %1 chars. refpoint6.", 1);
            dropFront(1);
            skipped_ = true;
            continue;
        }
        // A byte that can begin the request's answer begins it; a whole frame judged another's
        // takes that back.
        if (!request_.answerBegun && request_.active && state_ == State::Waiting &&
            (receiveCount_ < 4 || !framed || receive_[3] == request_.id.answerType ||
             receive_[3] == frame::kRejectType)) {
            request_.answerBegun = true;
            request_.beginNs = time_->nowNs();
            request_.answerChunks = 1;
        }
        if (receiveCount_ < 3)
            return;
        if (framed && receiveCount_ > 3 && receive_[3] == frame::kRejectType) {
            const int length = receive_[2] + frame::kOverhead;
            if (!skipped_) {
                // At the front of what came: the rest of the refusal is not awaited, and what
                // comes of it is passed over.
                trace(QStringLiteral("unit says: bad request. "));
                const int have = std::min(length, receiveCount_);
                dropFront(have);
                skip_ = length - have;
                takeRejection();
                continue;
            }
            // Found behind bytes passed over, it may be the inside of another frame (a block's
            // data): only a whole refusal with its CRC is one.
            if (receiveCount_ < length)
                return;
            if (length >= 2 + frame::kOverhead && frame::checkCrc(length, receive_.data()) >= 0) {
                trace(QStringLiteral("unit says: bad request. "));
                dropFront(length);
                skipped_ = false;
                takeRejection();
            } else {
                trace("got garbage. %1 chars. refpoint7.", 1);
                dropFront(1);
            }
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
        dropFront(expected);
        if (frame::checkCrc(expected, taken.data()) < 0) {
            trace("got garbage. %1 chars. refpoint2.", expected);
            judgeDamaged(taken[3]);
        } else {
            skipped_ = false;
            takeFrame(taken.data(), expected);
        }
    }
}

void FrameEngine::judgeDamaged(std::uint8_t type)
{
    if (!awaitingAnswer())
        return;
    // A damaged frame is the request's answer unless an answer owed before it could be this one.
    bool owedOfType = false;
    bool anyOwed = false;
    for (const Owed& o : owed_) {
        if (o.count <= 0 || o.holdNs <= time_->nowNs())
            continue;
        anyOwed = true;
        owedOfType = owedOfType || (o.typed && o.id.answerType == type) || (o.mayReject && type == frame::kRejectType);
    }
    const bool ownType = type == request_.id.answerType || type == frame::kRejectType;
    if ((ownType && !owedOfType) || (!ownType && !anyOwed)) {
        endRequest(commstatus::kInvalidResponse);
        return;
    }
    request_.answerBegun = false;
}

bool FrameEngine::awaitedType(std::uint8_t type) const
{
    if (type == frame::kRejectType || (request_.active && type == request_.id.answerType))
        return true;
    return std::any_of(owed_.begin(), owed_.end(),
                       [type](const Owed& o) { return o.count > 0 && o.typed && o.id.answerType == type; });
}

bool FrameEngine::impossibleLength(std::uint8_t length, std::uint8_t type) const
{
    if (!awaitingAnswer() || type == frame::kRejectType)
        return false;
    // The longest answer message an awaited request of this answer type can bring.
    const auto longestFor = [](int requestType) {
        const int known = frame::answerFrameBytes(static_cast<std::uint8_t>(requestType));
        return known > 0 ? known - frame::kOverhead : frame::kMaxMessage;
    };
    int most = -1;
    if (type == request_.id.answerType)
        most = longestFor(request_.type);
    for (const Owed& o : owed_)
        if (o.count > 0 && o.typed && o.id.answerType == type)
            most = std::max(most, longestFor(o.id.requestType));
    return most >= 0 && (length < 2 || length > most);
}

int FrameEngine::owedFor(const std::uint8_t* frameBytes, int length) const
{
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        const Owed& o = owed_[i];
        if (o.count <= 0)
            continue;
        const frame::Belongs b = frame::belongs(o.id, frameBytes, length, echoShown(o.id.requestType));
        if ((b == frame::Belongs::Its && o.typed) || (b == frame::Belongs::Refusal && o.mayReject))
            return static_cast<int>(i);
    }
    return -1;
}

frame::Belongs FrameEngine::belongsToRequest(const std::uint8_t* frameBytes, int length) const
{
    return frame::belongs(request_.id, frameBytes, length, echoShown(request_.type));
}

QByteArray FrameEngine::requestMessage() const
{
    return QByteArray(reinterpret_cast<const char*>(request_.frame.data()) + 2, request_.frameLength - 4);
}

bool FrameEngine::silentRepeat() const
{
    // Only a read that names its block or entry: a download's tries at one block.
    return !request_.write && request_.id.echoLength > 0 && !request_.id.learnt && !silentMessage_.isEmpty() &&
           silentMessage_ == requestMessage();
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
    const bool its = waiting && belongsToRequest(bytes, length) == frame::Belongs::Its;
    const int owed = owedFor(bytes, length);
    if (owed >= 0 && its && sameRead(owed_[static_cast<std::size_t>(owed)])) {
        // An earlier send of the same read answered: the answer this request asks for. The owed
        // answer now stands for this request's own.
        retireBefore(owed_[static_cast<std::size_t>(owed)].firstSend);
        accept(bytes, length);
        return;
    }
    if (owed >= 0) {
        // The unit answers in the order it was asked: an answer an earlier send still owes comes
        // before the request's own.
        if (owed_[static_cast<std::size_t>(owed)].failedWrite) {
            // The unit answered a write that was told as not confirmed: it took it.
            trace(QStringLiteral("A write told as unanswered reached the unit."));
            statusShown_ = true;
            if (statusText)
                statusText(QString::fromLatin1(commstatus::linktext::kWriteReached));
        }
        dropOwed(owed, length);
        return;
    }
    if (!waiting) {
        // Nothing is waiting for it: no request's answer (a repeat, or one owed long ago).
        trace("got garbage. %1 chars. refpoint5.", length);
        return;
    }
    if (!its) {
        trace("Answer to another request dropped. %1 chars.", length);
        // What had begun was not this request's answer.
        request_.answerBegun = false;
        return;
    }
    retireBefore(request_.firstSend);
    accept(bytes, length);
}

void FrameEngine::retireBefore(std::uint64_t first)
{
    const auto lost = [first](const Owed& o) { return o.lastSend < first; };
    const auto n = std::count_if(owed_.begin(), owed_.end(), lost);
    if (n == 0)
        return;
    trace("%1 answers owed before it will not come.", static_cast<qint64>(n));
    owed_.erase(std::remove_if(owed_.begin(), owed_.end(), lost), owed_.end());
}

void FrameEngine::learnEcho(const std::uint8_t* frameBytes, int length)
{
    const frame::Identity& id = request_.id;
    Echo& e = echo_[request_.type];
    if (!id.learnt || id.echoLength == 0 || e.shown || length < 4 + id.echoLength + 2)
        return;
    // Only an answer no earlier send of its kind could have brought teaches.
    for (const Owed& o : owed_)
        if (o.count > 0 && o.typed && o.id.answerType == id.answerType)
            return;
    const std::uint8_t* echo = frameBytes + 4;
    if (std::equal(echo, echo + id.echoLength, id.echo.begin())) {
        // Matches of one value say nothing (a unit that leaves the bytes zero, asked for entry 0).
        if (e.matches == 0 || !std::equal(echo, echo + id.echoLength, e.lastMatch.begin()))
            ++e.matches;
        std::copy_n(echo, id.echoLength, e.lastMatch.begin());
    } else {
        ++e.mismatches;
    }
    if (e.matches >= e.mismatches + kEchoShownMargin) {
        e.shown = true;
        trace("The unit's answers to requests of type %1 name their request.", request_.type);
    }
}

void FrameEngine::takeRejection()
{
    const std::uint8_t rejection[4] = {0, frame::kFrameKind, 2, frame::kRejectType};
    const bool waiting = awaitingAnswer();
    const int owed = owedFor(rejection, 4);
    // A refusal names nothing: while an earlier send's refusal may still come, it comes first.
    if (owed >= 0 && (!waiting || owed_[static_cast<std::size_t>(owed)].holdNs > time_->nowNs())) {
        dropOwed(owed, 4);
        return;
    }
    if (waiting) {
        retireBefore(request_.firstSend);
        request_.answerType = frame::kRejectType;
        endRequest(commstatus::kRejected);
    }
}

void FrameEngine::dropOwed(int index, int length)
{
    trace("Late answer to the previous request dropped. %1 chars.", length);
    request_.answerBegun = false;
    const std::uint64_t first = owed_[static_cast<std::size_t>(index)].firstSend;
    retireBefore(first);
    const auto it = std::find_if(owed_.begin(), owed_.end(), [first](const Owed& o) { return o.firstSend == first; });
    // The link is at least this slow: the next sends wait for it, for a while.
    noteLate(time_->nowNs() - it->lastSendNs);
    if (--it->count <= 0)
        owed_.erase(it);
    if (state_ == State::Draining)
        drainDone();
}

void FrameEngine::drainDone()
{
    if (state_ != State::Draining || holdUntilNs() > time_->nowNs())
        return;
    startSending();
}

void FrameEngine::accept(const std::uint8_t* frameBytes, int length)
{
    const std::int64_t now = time_->nowNs();
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : now;
    learnEcho(frameBytes, length);
    if (request_.sends == 1 && !request_.lineDropped) {
        // A clean sample: the answer can only be to the one send. A late one raises the wait.
        if (!clock_.Sample(begin - request_.firstSendNs, request_.frameLength, length, request_.answerChunks <= 1,
                           request_.type))
            lateUntilNs_ = now + kLateRememberedNs;
    } else {
        // Karn's rule: an answer to a request sent more than once does not tell which send it
        // answers, so it gives no time; it came at least this long after the last send.
        clock_.NoteAnswerBytes(length, request_.type);
        noteLate(now - request_.lastSendNs);
    }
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

void FrameEngine::noteLate(std::int64_t sinceNs)
{
    const int bytes = clock_.BeginBytes(request_.frameLength, request_.type);
    if (clock_.Learnt() && sinceNs <= clock_.AllowBytesNs(bytes))
        return;
    clock_.NoteLate(sinceNs);
    lateUntilNs_ = time_->nowNs() + kLateRememberedNs;
}

void FrameEngine::retryOrEnd()
{
    const std::int64_t now = time_->nowNs();
    const std::int64_t floor = backoffNs();
    const bool sendsLeft = request_.sends < plannedSends();
    // The time kept for the sends left (a timer fires a little late: half of it will do).
    const bool timeLeft = request_.endNs - now >= std::min(floor, request_.endNs - request_.submittedNs) / 2;
    if (request_.write && (tcp() || request_.anyByte || request_.answerBegun)) {
        // Over TCP a write goes once; on a serial line once the unit has sent anything at all.
        // The technician is told that the unit may have taken it.
        trace(request_.answerBegun ? QStringLiteral("The answer stopped: the request is not sent again.")
                                   : QStringLiteral("No answer to the write: it is not sent again."));
        endRequest(port_.isOpen() ? commstatus::kAnswerCut : commstatus::kPortNotOpen);
        return;
    }
    if (request_.answerBegun) {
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
        // A link that has answered late a while ago is slow, not silent.
        statusText(QString::fromLatin1(commstatus::linktext::kNotAnswering) +
                   QStringLiteral("try %1 of %2...%3")
                       .arg(tryNumber)
                       .arg(plannedSends())
                       .arg(lateNs() > 0 ? QStringLiteral(" The link is slow.") : QString()));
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
        skipped_ = false;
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
    skipped_ = false;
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
        if (request_.write) {
            // The write went out: the unit may have taken it, and it is not sent again.
            trace(QStringLiteral("The link dropped after the write: the request is not sent again."));
            endRequest(commstatus::kAnswerCut);
            break;
        }
        const std::int64_t now = time_->nowNs();
        if (request_.sends < plannedSends() && now < request_.endNs && reopen) {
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
    // Every send not answered may still be answered, by the unit that answers in order: those
    // answers are this request's, dropped when they come.
    Owed o;
    const bool answered = status == commstatus::kSuccess || status == commstatus::kRejected ||
                          status == commstatus::kInvalidResponse ||
                          (status == commstatus::kAnswerCut && request_.answerBegun);
    switch (status) {
    case commstatus::kSuccess:
        // The unit answers the same request alike: the other sends' answers look like this one.
        o.mayReject = false;
        break;
    case commstatus::kRejected:
        o.typed = false;
        break;
    case commstatus::kInvalidResponse:
    case commstatus::kAnswerCut:
    case commstatus::kNoResponse:
    case commstatus::kCancelled:
        break;
    default:
        return;
    }
    o.count = request_.sends - (answered ? 1 : 0);
    if (request_.lineDropped || o.count <= 0)
        return;
    o.failedWrite = request_.write && !answered;
    if (!request_.write)
        o.readMessage = requestMessage();
    // An answered request's other sends are answered right behind it, and one that did not come
    // in the request's time may come as late again, a write's over TCP twice as late (a far link
    // that stalled: the technician is to be told when the unit answers it). A request that could
    // take it for its own waits for it until then, unless an answer to something sent later shows
    // first that it will not come (the unit answers in order), and a request of another kind waits
    // behind it. Later still it is taken as lost, so that an answer the unit never sent does not
    // hold back every request of its kind; one that comes even so is still dropped while the
    // request under way is of another kind.
    const std::int64_t told = request_.endNs - request_.submittedNs;
    owe(o, request_.lastSendNs + (o.failedWrite && tcp() ? 2 * told : told));
}

void FrameEngine::owe(Owed o, std::int64_t holdNs)
{
    o.id = request_.id;
    o.firstSend = request_.firstSend;
    o.lastSend = request_.lastSend;
    o.lastSendNs = request_.lastSendNs;
    o.holdNs = std::max(holdNs, time_->nowNs());
    o.forgetNs = std::max(o.holdNs, request_.lastSendNs + kForgetOwedNs);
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
    const bool nothingCame = !request_.answerBegun && !request_.anyByte;
    if (status == commstatus::kNoResponse && !request_.answerBegun)
        silentMessage_ = requestMessage();
    if (status != commstatus::kNoResponse && port_.isOpen() && request_.sends > 0)
        trace("NAKState is %1", status);
    request_.active = false;
    setState(State::Idle);
    result_ = status;
    // A unit found silent stays told until it answers again (the next request may first wait
    // for the silent one's late answers).
    const bool silent = status == commstatus::kNoResponse || (status == commstatus::kAnswerCut && nothingCame && tcp());
    if (!silent)
        clearSilentText();
    switch (status) {
    case commstatus::kSuccess:
        if (request_.notify)
            message(winmsg::WM_COMMPROGRESS, 1, 1);
        break;
    case commstatus::kNoResponse:
    case commstatus::kAnswerCut:
        if (!silent)
            break;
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
    skipped_ = false;
    if (!active)
        return;
    // The sends of the cancelled request may still be answered: their answers are dropped should
    // they come while a request of another kind waits, but hold back nothing (the technician
    // left, and the link is usually closed next).
    if (request_.sends > 0 && !request_.lineDropped && port_.isOpen()) {
        Owed o;
        o.count = request_.sends;
        owe(o, time_->nowNs());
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

std::int64_t FrameEngine::drainEndNs() const
{
    // A unit that sends nothing while the request waits is silent within the request's time.
    return std::max(request_.submittedNs, lastByteNs_) + (request_.endNs - request_.submittedNs);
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
        if (now >= drainEndNs() && drainEndNs() < holdUntilNs()) {
            // It waited its whole time for answers owed to others, and the unit sent nothing:
            // it is silent, and this request was not sent.
            trace(QStringLiteral("The unit sent nothing while the request waited."));
            endRequest(commstatus::kNoResponse);
        } else if (now >= holdUntilNs()) {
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
        if (now >= request_.deadlineNs) {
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
        due = std::min({due, holdUntilNs(), drainEndNs()});
        break;
    case State::Connecting:
        due = std::min(due, request_.deadlineNs);
        break;
    case State::Sending:
    case State::Waiting:
        due = std::min(due, request_.deadlineNs);
        if (request_.toldTry < request_.sends && !request_.answerBegun)
            due = std::min(due, request_.tellNs);
        break;
    case State::Idle:
        break;
    }
    time_->setAlarm(due);
}
