#include "frameengine.h"

#include "commstatus.h"
#include "unitrequests.h"
#include "winmsg.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

}  // namespace

FrameEngine::FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock, QObject* parent)
        : QObject(parent), port_(port), ownedClock_(std::move(clock))
{
    time_ = ownedClock_ ? ownedClock_.get() : new SteadyFrameClock([this] { alarm(); }, this);
}

FrameEngine::~FrameEngine() = default;

void FrameEngine::resetLink()
{
    clock_.Reset();
    judge_.reset();
    silentMessage_.clear();
    dropReceived();
    reopenFailedNs_ = -1;
    mostLateNs_ = lateOfRequestNs_ = 0;
    lateRun_ = 0;
    lateRequest_ = 0;
    answeredInTime_ = false;
    connectionFirstSend_ = sends_ + 1;
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    // The last send waits for its answer as long as the request lasts, the others the link's time
    // (each at least the back-off: two sends of one request do not go together).
    const int sent = static_cast<int>(request_.sendNs.size());
    if (sent >= plannedSends())
        return request_.endNs;
    const std::int64_t reserve = LinkWaits::product(waits_.spacingNs(shape()), plannedSends() - sent);
    return std::max(std::min(fromNs + waits_.beginWaitNs(shape(), sent - 1), request_.endNs - reserve),
                    std::min(fromNs + waits_.backoffNs(), request_.endNs));
}

bool FrameEngine::submit(const std::uint8_t* message, int length, bool notify)
{
    if (request_.active || !message || length < 1 || length > frame::kMaxMessage)
        return false;
    request_ = Request{};
    request_.active = true;
    request_.number = ++requests_;
    request_.frameLength = frame::build(settings_.station, message, length, request_.frame.data());
    request_.type = length > 1 ? message[1] : 0;
    request_.id = frame::identityOf(message, length);
    request_.message = frame::bytesOf(message, length);
    request_.write = !unitrequests::onlyReads(request_.type);
    request_.notify = notify;
    // A block's or an entry's read asked again on a line silent since it went unanswered only
    // looks whether the line is back: a download's tries at a block are told as quickly as one.
    request_.silentRepeat = !request_.write && request_.id.echoLength > 0 && silentMessage_ == request_.message;
    // Its time counts from now: how long the host was idle before says nothing.
    request_.submittedNs = lastRunNs_ = time_->nowNs();
    alarmNs_ = kNever;
    trace(QStringLiteral("Action is acRead"));
    goOn();
    return true;
}

std::int64_t FrameEngine::holdUntilNs() const
{
    // Before its first send, an answer an earlier request owes that this one's could be taken for
    // is waited for, a bounded time; two sends of one request are the back-off apart.
    const std::int64_t ready =
        request_.sendNs.empty()
            ? std::min(judge_.clashUntil(request_.id, request_.write ? QByteArray() : request_.message),
                       request_.submittedNs + LinkWaits::kSilentToldNs)
            : request_.sendNs.back() + std::max(waits_.backoffNs(), kTickNs);
    return ready > time_->nowNs() ? ready : 0;
}

void FrameEngine::goOn()
{
    if (!port_.isOpen()) {
        reconnect();
        return;
    }
    // What the line brought meanwhile is judged before the request goes, never dropped unseen.
    port_.fetchIn();
    if (!request_.active)
        return;
    if (!port_.isOpen()) {
        goOn();
        return;
    }
    if (!request_.sendNs.empty() && (request_.answerBegun || (request_.write && request_.anyByte))) {
        // Its answer began while it waited to go again (a write: anything at all on a serial
        // line): it is not sent again, and waits for the rest.
        state_ = State::Waiting;
        request_.deadlineNs = request_.endNs;
        armAlarm();
        return;
    }
    const std::int64_t hold = holdUntilNs();
    if (hold == 0) {
        send();
    } else if (!request_.sendNs.empty() && hold >= request_.endNs) {
        endRequest(request_.lineDropped ? commstatus::kPortNotOpen : commstatus::kNoResponse);
    } else {
        if (state_ != State::Holding && request_.sendNs.empty())
            trace(QStringLiteral("The request waits for what may still come of an earlier one."));
        state_ = State::Holding;
        request_.deadlineNs = hold;
        armAlarm();
    }
}

void FrameEngine::send()
{
    const std::int64_t now = time_->nowNs();
    // A send starts its answer afresh: what came before it (a late answer, the head of a cut one,
    // noise) is no part of its answer.
    reader_.clear();
    if (request_.sendNs.empty()) {
        request_.firstSend = sends_ + 1;
        request_.firstOnConnection = request_.firstSend == connectionFirstSend_;
        // The request's end is set now, once: nothing the line brings moves it. A download's next
        // tries at a block on a silent line end once its first try's answers stop being awaited.
        request_.endNs = now + waits_.toldNs(shape());
        if (request_.silentRepeat)
            request_.endNs = std::min(
                request_.endNs,
                std::max(now + 1'000'000, (judge_.owesRead(request_.message) ? silentUntilNs_ : 0) + kSilentRepeatsNs));
        judge_.asked(request_.id);
        if (request_.write)
            judge_.written(request_.message);
    }
    ++sends_;
    request_.sendNs.push_back(now);
    request_.answerBegun = false;
    request_.chunks = 0;
    state_ = State::Sending;
    // Until the port reports the frame gone, the time also allows for the line to carry it.
    request_.deadlineNs = std::min(sendDeadline(now) + waits_.lineNs(request_.frameLength), request_.endNs);
    // Told as unanswered once it has waited 2 s, or longer than the link has shown an answer takes.
    const std::int64_t tell =
        now + std::max(kTellSilentNs, waits_.beginWaitNs(shape(), static_cast<int>(request_.sendNs.size()) - 1));
    request_.tellNs = request_.sendNs.size() == 1 ? tell : std::min(request_.tellNs, tell);
    message(winmsg::WM_COMMSTATE, 2, 0);
    trace(QStringLiteral("Adding hBackoffTimer trigger"));
    port_.armOutSent();
    port_.putBlock(request_.frame.data(), request_.frameLength);
    armAlarm();
}

void FrameEngine::portSent()
{
    hostRan();
    quietDueNs_ = time_->nowNs() + kTickNs;
    if (state_ == State::Sending && request_.active) {
        // The time-out counts from the frame's last byte leaving the port.
        state_ = State::Waiting;
        request_.deadlineNs = std::max(request_.deadlineNs, sendDeadline(time_->nowNs()));
        if (!request_.held.empty() || (request_.write && request_.anyByte))
            request_.deadlineNs = std::min(request_.deadlineNs, request_.endNs);
    }
    armAlarm();
}

void FrameEngine::portBytesAvailable()
{
    moreIn_ = false;
    const int count = port_.inCount();
    if (count <= 0)
        return;
    hostRan();
    const std::int64_t now = time_->nowNs();
    message(winmsg::WM_COMMSTATE, 3, 0);
    quietDueNs_ = now + kTickNs;
    silentMessage_.clear();
    if (awaitingAnswer())
        request_.anyByte = true;
    trace("TriggerAvail: %1 characters received", count);
    // A bounded amount a turn: the rest is read at the next, after the window's own events.
    for (int left = std::min(count, kReadPerTurn); left > 0;) {
        int room = 0;
        std::uint8_t* into = reader_.room(room, *this);
        const int taken = port_.getBlock(into, std::min(left, room));
        if (taken <= 0)
            break;
        left -= taken;
        reader_.added(taken);
        trace("numReturnChars in this packet: %1", reader_.count());
        reader_.judge(*this);
    }
    moreIn_ = port_.inCount() > 0;
    // Nothing gathered that may still begin its answer: what came was no answer of it.
    if (reader_.count() == 0)
        request_.answerBegun = false;
    if (request_.active && state_ == State::Holding) {
        goOn();
        return;
    }
    if (awaitingAnswer()) {
        if (request_.broken && request_.held.empty() && reader_.count() == 0 && !moreIn_) {
            // A broken answer, and nothing gathered behind it that could still be the whole one.
            endRequest(commstatus::kInvalidResponse);
            return;
        }
        if (request_.answerBegun) {
            // A begun answer is given the time its rest needs on the line, within the request's.
            ++request_.chunks;
            const int expected =
                reader_.frameLength() > 0 ? reader_.frameLength() : clock_.ExpectedAnswerBytes(request_.type);
            request_.deadlineNs = std::min(
                request_.endNs,
                std::max(request_.deadlineNs, now + waits_.endWaitNs(std::max(0, expected - reader_.count()))));
        }
        // A write that brought anything is not sent again: it waits as long as the request lasts.
        if (request_.write && request_.held.empty())
            request_.deadlineNs = request_.endNs;
    }
    armAlarm();
}

void FrameEngine::answerMayBegin(int type)
{
    if (request_.answerBegun || !awaitingAnswer() || state_ == State::Sending ||
        (type >= 0 && type != request_.id.answerType && type != frame::kRejectType))
        return;
    request_.answerBegun = true;
    request_.beginNs = time_->nowNs();
}

void FrameEngine::judgeDamaged(std::uint8_t type, bool)
{
    if (!awaitingAnswer())
        return;
    request_.broken =
        request_.broken || ((type == request_.id.answerType || type == frame::kRejectType) && !judge_.owesType(type));
    request_.answerBegun = false;
}

int FrameEngine::longestAwaited(std::uint8_t type) const
{
    if (type == frame::kRejectType)
        return frame::kMaxMessage;
    const int known = frame::answerFrameBytes(request_.type);
    const int own = request_.active && type == request_.id.answerType
                        ? (known > 0 ? known - frame::kOverhead : frame::kMaxMessage)
                        : -1;
    return std::max(own, judge_.longestAwaited(type));
}

AnswerJudge::Asking FrameEngine::asking() const
{
    AnswerJudge::Asking a{request_.number, request_.id, request_.write ? QByteArray() : request_.message,
                          static_cast<int>(request_.sendNs.size())};
    // Bytes read as the host came back from a hold may have come as soon as it last ran before:
    // the time then doubts nothing (sooner: the most it can have been; later: the least).
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : time_->nowNs();
    const bool heldMeanwhile = !timed(request_.sendNs.front()) && begin - heldUntilNs_ < kTickNs;
    a.sinceFirstNs = begin - request_.sendNs.front();
    a.leastSinceFirstNs = (heldMeanwhile ? std::max(request_.sendNs.front(), std::min(begin, heldFromNs_)) : begin) -
                          request_.sendNs.front();
    if (clock_.Learnt()) {
        // Only an answer well sooner than the link has answered lately (by a quarter, and by more
        // than its variation) is doubted; one later than twice its time and four variations, and
        // than its latest answer since it last answered in time, is late.
        const int bytes = clock_.BeginBytes(request_.frameLength, request_.type);
        if (clock_.SoonestOf() >= kSoonestOf)
            a.soonNs = std::max<std::int64_t>(
                0, clock_.SoonestNs() - std::max(clock_.SoonestNs() / 4, clock_.VariationNs(bytes)));
        a.lateNs = std::max(2 * clock_.ExpectNs(bytes) + 4 * clock_.VariationNs(bytes), clock_.LateNs() * 5 / 4);
    }
    a.held = &request_.held;
    return a;
}

void FrameEngine::takeFrame(const std::uint8_t* bytes, int length, bool)
{
    const std::int64_t now = time_->nowNs();
    const bool awaiting = awaitingAnswer();
    const AnswerJudge::Asking a = awaiting ? asking() : AnswerJudge::Asking{};
    const AnswerJudge::Verdict v = judge_.judge(awaiting ? &a : nullptr, bytes, length, now);
    const QByteArray frameBytes = frame::bytesOf(bytes, length);
    if (awaiting && v.kind != AnswerJudge::Kind::Own)
        request_.answerBegun = false;
    std::int64_t sentNs = 0;
    switch (v.kind) {
    case AnswerJudge::Kind::Own: {
        // The same read asked before brought it (its own sends' answers still to come), or by the
        // unit's order what sends before this request's owed will not come.
        // A refusal, taken on four bytes that noise can make, settles only the same read's sends
        // before it.
        if (v.owed >= 0)
            judge_.pay(v.owed, sentNs, bytes[3] == frame::kRejectType);
        else
            judge_.retireBefore(request_.firstSend, bytes[3] == frame::kRejectType ? &a.read : nullptr);
        request_.tookOwed = v.owed >= 0;
        // Taken at once though alike to another request's answer (the link had shown no copy): it
        // may be a copy, so its own, coming later to no request, is told as such, and it vouches
        // for no later answer of the same read.
        const bool alikeTaken = request_.held.empty() && judge_.alikeRecent(frameBytes, request_.number, now,
                                                                            AnswerJudge::kCopyHorizonNs, a.read);
        if (alikeTaken)
            judge_.tookAlike(request_.id, bytes, length, now);
        // What it held was another's (the link's copy, or an answer out of turn) or, alike, an
        // answer to another of its sends; more alike than its sends, the link's copy among them.
        // On a link that copies lately, one alike to an earlier request's answer not copied yet is
        // taken for that one's copy: the request's own copy may still come.
        for (const AnswerJudge::Held& h : std::exchange(request_.held, {})) {
            const bool copyOfAnother =
                judge_.alikeRecent(h.bytes, request_.number, h.atNs) &&
                (h.bytes != frameBytes || judge_.copying(AnswerJudge::bare(int(h.bytes.size())), h.atNs));
            if (h.bytes == frameBytes && !copyOfAnother)
                ++request_.alikeHeld;
            else
                cameToNoRequest(reinterpret_cast<const std::uint8_t*>(h.bytes.constData()), int(h.bytes.size()),
                                copyOfAnother, h.atNs, h.timed);
        }
        // More alike than its sends: one was the link's copy, of this answer unless it carries
        // nothing (a confirmation's may be another's copy, and this one's still come).
        judge_.answered(request_.number, bytes, length, now, true, alikeTaken ? QByteArray() : a.read,
                        !AnswerJudge::bare(length) && request_.alikeHeld + 1 > a.sends, readInTime());
        takeOwn(bytes, length);
        break;
    }
    case AnswerJudge::Kind::Doubted:
        trace(QStringLiteral("An answer is held, %1: it may be another's.").arg(QLatin1String(v.doubt)));
        if (v.owed >= 0)
            judge_.pay(v.owed, sentNs, bytes[3] == frame::kRejectType);
        if (request_.held.empty()) {
            // A read asks again as soon as the back-off allows, its own answer still taken if it
            // comes meanwhile; a write, sent once, waits until its own would be due: twice the
            // time the link allows an answer, never the back-off (a silent unit's wait).
            std::int64_t wait = request_.write ? waits_.beginWaitNs(shape(), 0) : std::max(waits_.backoffNs(), kTickNs);
            if (request_.write && clock_.Learnt())
                wait = std::min(wait, std::max({2 * clock_.AllowNs(request_.frameLength, request_.type),
                                                clock_.SoonestNs() + kTickNs, clock_.LateNs()}));
            request_.deadlineNs = std::min(request_.deadlineNs, std::max(now, request_.sendNs.back() + wait));
            armAlarm();
        }
        if (request_.held.size() < 4)
            request_.held.push_back({frameBytes, a.sends, now, readInTime()});
        break;
    case AnswerJudge::Kind::Owed:
        payOwed(v.owed, bytes, length);
        break;
    case AnswerJudge::Kind::Copy:
    case AnswerJudge::Kind::OutOfTurn:
        // An answer of another type, while the request waits: perhaps the unit's wrong answer to
        // it, which ends it as such if its own never comes.
        if (awaiting && bytes[3] != request_.id.answerType && bytes[3] != frame::kRejectType)
            request_.otherType = true;
        cameToNoRequest(bytes, length, v.kind == AnswerJudge::Kind::Copy, -1, readInTime());
        break;
    }
}

void FrameEngine::cameToNoRequest(const std::uint8_t* frameBytes, int length, bool copy, std::int64_t atNs, bool timed)
{
    judge_.cameToNoRequest(frameBytes, length, atNs < 0 ? time_->nowNs() : atNs, copy, timed);
    if (copy) {
        trace("A copy of an answer dropped: the link repeated it. %1 chars.", length);
        tell(commstatus::linktext::kRepeatedCopy);
        return;
    }
    // A request may have taken it in place of its own: the program reads again.
    trace("An answer to no request: the link repeated or delayed it. %1 chars.", length);
    tell(commstatus::linktext::kReadAgain);
    message(winmsg::WM_COMMREPEAT, 0, 0);
}

void FrameEngine::payOwed(int index, const std::uint8_t* frameBytes, int length)
{
    const std::int64_t now = time_->nowNs();
    trace("Late answer to an earlier request dropped. %1 chars.", length);
    std::int64_t sentNs = -1;
    const AnswerJudge::Owed owed = judge_.pay(index, sentNs, frameBytes[3] == frame::kRejectType);
    judge_.answered(0, frameBytes, length, now, false, {}, false, readInTime());
    if (owed.failedWrite && frameBytes[3] != frame::kRejectType) {
        trace(QStringLiteral("A write told as unanswered reached the unit."));
        tell(commstatus::linktext::kWriteReached);
    }
    // The link is at least this slow: the sends after it wait for that until an answer comes in
    // time; an answer its request gave up on names the back-off that waits for it. Neither a
    // gateway slow to take a connection on nor a host held says anything of the unit's pace.
    if (!timed(sentNs))
        return;
    if (owed.timed && (!clock_.Learnt() ||
                       now - sentNs > clock_.AllowBytesNs(clock_.BeginBytes(request_.frameLength, request_.type))))
        clock_.NoteLate(now - sentNs);
    if (owed.unanswered)
        adviseLate(now - sentNs, owed.lastSend);
}

void FrameEngine::takeOwn(const std::uint8_t* frameBytes, int length)
{
    const std::int64_t now = time_->nowNs();
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : now;
    if (request_.firstOnConnection || !timed(request_.sendNs.front())) {
        // Held, perhaps, by a gateway slow to take the connection on, or by the host: no time.
        clock_.NoteAnswerBytes(length, request_.type);
    } else if (request_.sendNs.size() == 1 && !request_.lineDropped) {
        // A clean sample: the answer can only be to the one send (a late one raises the wait).
        if (clock_.Sample(begin - request_.sendNs.front(), request_.frameLength, length, request_.chunks <= 1,
                          request_.type)) {
            answeredInTime_ = true;
            lateRun_ = 0;
        }
    } else {
        // Karn's rule: an answer to a request sent more than once gives no time; it came at least
        // this long after the last send. One alike to a doubted answer of an earlier send answers
        // the last: the link answers as soon (a link that sped up).
        clock_.NoteAnswerBytes(length, request_.type);
        if (!clock_.Learnt() || now - request_.sendNs.back() > clock_.AllowNs(request_.frameLength, request_.type))
            clock_.NoteLate(now - request_.sendNs.back());
        if (request_.alikeHeld > 0)
            clock_.NoteSoonest(begin - request_.sendNs.back());
    }
    request_.answer = frame::bytesOf(frameBytes, length);
    if (frameBytes[3] == frame::kRejectType) {
        endRequest(commstatus::kRejected);
        return;
    }
    replyLength_ = length - frame::kOverhead;
    trace("tot. packets recd = %1", ++packetCounter_);
    replyArea_.fill(0);
    std::memcpy(replyArea_.data(), frameBytes + 2, static_cast<std::size_t>(replyLength_));
    CommLog& log = port_.log();
    if (settings_.writeTraceAfterAnswer && log.isOn()) {
        log.setState(settings_.appendTrace ? CommLog::State::Append : CommLog::State::Dump);
        log.setState(CommLog::State::On);
    }
    endRequest(commstatus::kSuccess);
}

void FrameEngine::adviseLate(std::int64_t lateNs, std::uint64_t request)
{
    // A single stall the link recovered from says nothing of its pace: the advice waits for a
    // second request answered late, or two sends of one answered as late each (a stall releases
    // its answers together, the later send's less late), unless the link has never answered in
    // time. It names the largest lateness since the link opened, rounded up to half a second (one
    // figure for one link), and a back-off that waits for it, never below the program's own least
    // wait, which a smaller one would not change.
    mostLateNs_ = std::max(mostLateNs_, lateNs);
    bool steady = false;
    if (std::exchange(lateRequest_, request) != request) {
        ++lateRun_;
        lateOfRequestNs_ = lateNs;
    } else {
        steady = std::abs(lateNs - lateOfRequestNs_) <= std::max(lateNs / 8, kTickNs);
    }
    if (lateRun_ < 2 && !steady && answeredInTime_)
        return;
    constexpr std::int64_t kStepNs = 500'000'000;
    const std::int64_t late = (mostLateNs_ + kStepNs - 1) / kStepNs * kStepNs;
    const std::int64_t ticks =
        std::max((late + late / 4 + kTickNs - 1) / kTickNs, (LinkWaits::kSilentToldNs + kTickNs - 1) / kTickNs + 1);
    if (ticks > settings_.backoffTicks)
        tell(QString::fromLatin1(commstatus::linktext::kAnsweredLate)
                 .arg(static_cast<double>(late) / 1e9, 0, 'f', 1)
                 .arg(ticks));
}

void FrameEngine::hostRan()
{
    const std::int64_t now = time_->nowNs();
    // Late on its alarm, or silent longer than the beat allows (an alarm an earlier run re-armed).
    const std::int64_t ranBefore = std::exchange(lastRunNs_, now);
    const std::int64_t held = std::max(now - std::exchange(alarmNs_, kNever), now - ranBefore - kBeatNs);
    if (!request_.active || held <= kHeldHostNs)
        return;
    // Running this long after its alarm (which beats while a request is under way), the host was
    // held: that time counts against no wait, and what was sent before it gives the link no time.
    trace("The program was held %1 ms: that time is not counted.", held / 1'000'000);
    heldFromNs_ = ranBefore;
    heldUntilNs_ = now;
    for (std::int64_t* t : {&request_.endNs, &request_.deadlineNs, &request_.tellNs})
        *t += held;
    judge_.shift(held);
}

void FrameEngine::retryOrEnd()
{
    const std::int64_t now = time_->nowNs();
    const bool open = port_.isOpen();
    // Over TCP a write goes once; on a serial line once the unit has sent anything at all.
    const bool writeOnce = request_.write && (tcp() || request_.anyByte || request_.answerBegun);
    // The time kept for the sends left (a timer fires a little late: half of it will do).
    const bool timeLeft =
        request_.endNs - now >= std::min(waits_.backoffNs(), request_.endNs - request_.sendNs.front()) / 2;
    const bool again = !writeOnce && static_cast<int>(request_.sendNs.size()) < plannedSends() && timeLeft &&
                       (open || !request_.answerBegun);
    if (!request_.held.empty()) {
        // A doubted answer is never taken on time alone: a read asks again and takes what the unit
        // answers that send, else fails so that the program reads again; a write is told as not
        // confirmed, and the program reads it back.
        if (request_.write) {
            trace(QStringLiteral("The only confirmation may be another's: the write is not told done."));
            endRequest(commstatus::kAnswerCut);
        } else if (again) {
            trace(QStringLiteral("Retrying..."));
            goOn();
        } else if (now < request_.endNs) {
            state_ = State::Waiting;
            request_.deadlineNs = request_.endNs;
            armAlarm();
        } else {
            trace(QStringLiteral("Nothing but answers that may be another's came: read again."));
            endRequest(commstatus::kUnexpectedResponse);
        }
        return;
    }
    if (request_.broken || writeOnce) {
        // A broken answer ends with 2; a write told as not confirmed, as the unit may have taken it.
        if (writeOnce && !request_.broken)
            trace(request_.answerBegun ? QStringLiteral("The answer stopped: the request is not sent again.")
                                       : QStringLiteral("No answer to the write: it is not sent again."));
        endRequest(!open             ? commstatus::kPortNotOpen
                   : request_.broken ? commstatus::kInvalidResponse
                                     : commstatus::kAnswerCut);
        return;
    }
    if (request_.answerBegun) {
        // The answer stopped part way: its head is no part of what a next send brings.
        reader_.dropBytes();
        request_.answerBegun = false;
        if (!again) {
            endRequest(open ? commstatus::kInvalidResponse : commstatus::kPortNotOpen);
            return;
        }
    }
    if (open)
        trace("NAKState is %1", commstatus::kNoResponse);
    trace(QStringLiteral("Retrying..."));
    if (!again) {
        endRequest(open ? commstatus::kNoResponse : commstatus::kPortNotOpen);
        return;
    }
    // Told once the request has waited as long as a silent send is told after: a link whose
    // answers come late but within that says nothing of silence.
    if (now >= request_.tellNs)
        tellSilent(static_cast<int>(request_.sendNs.size()) + 1);
    goOn();
}

void FrameEngine::tellSilent(int tryNumber)
{
    if (tryNumber <= request_.toldTry)
        return;
    request_.toldTry = tryNumber;
    statusShown_ = true;
    // A link that has answered late a while ago is slow, not silent.
    tell(QString::fromLatin1(commstatus::linktext::kNotAnswering) +
         QStringLiteral("try %1 of %2...%3")
             .arg(tryNumber)
             .arg(plannedSends())
             .arg(clock_.LateNs() > 0 ? QStringLiteral(" The link is slow.") : QString()));
}

void FrameEngine::reconnect()
{
    // A link just found unreachable is not tried again by every request that follows (a
    // download's next attempts at its block): they are told at once.
    const bool justFailed =
        reopenFailedNs_ >= 0 && time_->nowNs() - reopenFailedNs_ < kDeadLineNs && request_.connectTries == 0;
    if (!reopen || justFailed) {
        endRequest(commstatus::kPortNotOpen);
        return;
    }
    ++request_.connectTries;
    state_ = State::Connecting;
    request_.deadlineNs = time_->nowNs() + kDeadLineNs;
    if (!request_.sendNs.empty())
        request_.deadlineNs = std::min(request_.deadlineNs, request_.endNs);
    const bool opening = reopen();
    // A cancel during a connection that waits (a dial-up) has ended the request already.
    if (!request_.active)
        return;
    if (!opening) {
        reopenFailedNs_ = time_->nowNs();
        endRequest(commstatus::kPortNotOpen);
    } else if (port_.isOpen()) {
        portOpened();
    } else {
        armAlarm();
    }
}

void FrameEngine::portOpened()
{
    hostRan();
    reopenFailedNs_ = -1;
    // The bytes gathered of a frame begun over the last connection will not be finished over this
    // one; what a serial server's line still owes may come over it, and stays owed.
    dropReceived();
    connectionFirstSend_ = sends_ + 1;
    if (state_ == State::Connecting && request_.active && port_.isOpen())
        goOn();
}

void FrameEngine::portClosed()
{
    hostRan();
    dropReceived();
    if (!request_.active)
        return;
    const std::int64_t now = time_->nowNs();
    switch (state_) {
    case State::Holding:
        goOn();
        break;
    case State::Connecting: {
        // Refused (or its proxy gave up): a gateway that takes one client refuses for a moment
        // after a close, so it is tried once more when the request's time allows.
        const std::int64_t end = request_.sendNs.empty() ? request_.submittedNs + kDeadLineNs : request_.endNs;
        if (request_.connectTries < 2 && now + kRefusedPauseNs + waits_.spacingNs(shape()) < end) {
            trace(QStringLiteral("The connection was refused: tried again."));
            state_ = State::Holding;
            request_.deadlineNs = now + kRefusedPauseNs;
            armAlarm();
        } else {
            reopenFailedNs_ = now;
            endRequest(commstatus::kPortNotOpen);
        }
        break;
    }
    case State::Sending:
    case State::Waiting:
        request_.lineDropped = true;
        if (request_.write) {
            // The write went out: the unit may have taken it, and it is not sent again.
            trace(QStringLiteral("The link dropped after the write: the request is not sent again."));
            endRequest(commstatus::kAnswerCut);
        } else if (static_cast<int>(request_.sendNs.size()) < plannedSends() && now < request_.endNs && reopen) {
            trace(QStringLiteral("Retrying..."));
            goOn();
        } else {
            endRequest(commstatus::kPortNotOpen);
        }
        break;
    case State::Idle:
        break;
    }
}

std::int64_t FrameEngine::owedUntilNs() const
{
    return std::max(request_.endNs, request_.sendNs.back() + LinkWaits::kSilentToldNs) + kOwedBoundNs;
}

void FrameEngine::oweSends(int status)
{
    // The answers of its sends that have not come may still come, by the unit that answers in
    // order (over a serial server's line, over the next connection too).
    if (request_.sendNs.empty())
        return;
    AnswerJudge::Owed o;
    o.request = request_.number;
    o.id = request_.id;
    o.read = request_.write ? QByteArray() : request_.message;
    o.write = request_.write;
    o.refusal = request_.write || status == commstatus::kRejected;
    o.timed = !request_.firstOnConnection && timed(request_.sendNs.front());
    o.lastSend = request_.firstSend + request_.sendNs.size() - 1;
    o.untilNs = owedUntilNs();
    // How many of its sends what came answered (a broken or begun answer counts as one).
    int answered = request_.answerBegun ? 1 : 0;
    if (status == commstatus::kSuccess) {
        // Its other sends bring its answer again.
        answered = (request_.tookOwed ? 0 : 1) + request_.alikeHeld;
        o.answer = request_.answer;
        o.refusal = false;
    } else if (status == commstatus::kRejected) {
        // A refusal is taken on its first four bytes, its CRC unchecked: noise can make one, and
        // each of a read's sends may still bring its answer or a refusal (it clashes with no
        // other read's). A write's is trusted, or every write after a refused one would wait for a
        // confirmation that will not come.
        answered = request_.write ? 1 : 0;
        o.typed = !request_.write;
        if (request_.write)
            o.answer = request_.answer;
    } else if (status == commstatus::kInvalidResponse || status == commstatus::kCancelled) {
        // Broken, what came may have been noise or another's answer cut short: its own may still
        // come, as a cancelled one's may.
        answered = 0;
    } else {
        o.unanswered = !request_.answerBegun && request_.held.empty();
        o.failedWrite = o.unanswered && request_.write && status == commstatus::kAnswerCut;
    }
    const int count = static_cast<int>(request_.sendNs.size()) - answered;
    if (count <= 0)
        return;
    o.sendNs.assign(request_.sendNs.end() - count, request_.sendNs.end());
    judge_.owe(std::move(o));
}

void FrameEngine::endRequest(int status)
{
    oweSends(status);
    const bool nothingCame = !request_.answerBegun && !request_.anyByte;
    // Only answers of another type came: the unit answered, not as this request asks.
    if ((status == commstatus::kNoResponse || status == commstatus::kAnswerCut) && request_.otherType &&
        !request_.answerBegun && request_.held.empty() && port_.isOpen())
        status = commstatus::kUnexpectedResponse;
    if (status == commstatus::kNoResponse && nothingCame && !request_.write && request_.id.echoLength > 0 &&
        !request_.silentRepeat) {
        silentMessage_ = request_.message;
        silentUntilNs_ = owedUntilNs();
    }
    if (status != commstatus::kSuccess && status != commstatus::kRejected && status != commstatus::kCancelled &&
        request_.garbage > 0) {
        // Bytes came that made no answer: a noisy line, or a link that reaches something else.
        trace("Bytes that are no answer came: %1.", request_.garbage);
        tell(commstatus::linktext::kNoisyLine);
    }
    if (status != commstatus::kNoResponse && status != commstatus::kCancelled && port_.isOpen() &&
        !request_.sendNs.empty())
        trace("NAKState is %1", status);
    request_.active = false;
    state_ = State::Idle;
    result_ = status;
    // A unit found silent stays told until it answers again.
    const bool silent = status == commstatus::kNoResponse || (status == commstatus::kAnswerCut && nothingCame && tcp());
    if (!silent && std::exchange(statusShown_, false))
        tell(QString());
    if (status == commstatus::kSuccess && request_.notify) {
        message(winmsg::WM_COMMPROGRESS, 1, 1);
    } else if (silent) {
        message(winmsg::WM_COMMSTATE, 4, 0);
        if (port_.isOpen())
            trace(QString::fromLatin1(commstatus::text(commstatus::kNoResponse)));
    } else if (status == commstatus::kCancelled) {
        if (port_.isOpen())
            trace(QStringLiteral("Communications reset successfully."));
        message(winmsg::WM_COMMPROGRESS, 0, 1);
    }
    // What it held untaken was someone's answer: its copies are known as such.
    for (const AnswerJudge::Held& h : std::exchange(request_.held, {}))
        judge_.answered(request_.number, reinterpret_cast<const std::uint8_t*>(h.bytes.constData()),
                        int(h.bytes.size()), h.atNs, false, {}, false, h.timed);
    armAlarm();
    emit finished(status);
}

void FrameEngine::cancel()
{
    // A connection under way for the request is given up with it; its sends may still be
    // answered, and stay owed.
    if (request_.active && state_ == State::Connecting && !port_.isOpen())
        port_.close();
    if (port_.isOpen()) {
        port_.flushIn();
        port_.flushOut();
    }
    dropReceived();
    if (request_.active)
        endRequest(commstatus::kCancelled);
}

void FrameEngine::alarm()
{
    hostRan();
    // A host that was held may run the alarm before it reports what reached the port meanwhile:
    // that is judged first, so an answer that came in its time is not given up as unanswered.
    if (awaitingAnswer())
        port_.fetchIn();
    if (moreIn_)
        portBytesAvailable();
    const std::int64_t now = time_->nowNs();
    if (quietDueNs_ >= 0 && now >= quietDueNs_) {
        // The rest of a frame follows its start without a pause: after a quiet tick, it is not
        // coming.
        quietDueNs_ = -1;
        reader_.lineQuiet();
        message(winmsg::WM_COMMSTATE, 1, 0);
        QByteArray text;
        if (reader_.takeGatewayText(text) && gatewayText)
            gatewayText(text);
    }
    if (state_ == State::Holding && now >= request_.deadlineNs) {
        goOn();
        return;
    }
    if (state_ == State::Connecting && now >= request_.deadlineNs) {
        port_.close();
        reopenFailedNs_ = now;
        endRequest(commstatus::kPortNotOpen);
    } else if ((state_ == State::Sending || state_ == State::Waiting) && now >= request_.deadlineNs) {
        trace(QStringLiteral("BackoffTimer trigger fired"));
        message(winmsg::WM_COMMSTATE, 1, 0);
        retryOrEnd();
    } else if ((state_ == State::Sending || state_ == State::Waiting) && now >= request_.tellNs &&
               !request_.answerBegun && request_.held.empty()) {
        // A long wait is told as it happens, not only when the next try goes out.
        tellSilent(static_cast<int>(request_.sendNs.size()));
    }
    armAlarm();
}

void FrameEngine::armAlarm()
{
    std::int64_t due = moreIn_ ? time_->nowNs() : quietDueNs_ >= 0 ? quietDueNs_ : kNever;
    if (state_ != State::Idle)
        due = std::min(due, request_.deadlineNs);
    // As alarm() tells it (an alarm it would not act on would come again at once).
    if ((state_ == State::Sending || state_ == State::Waiting) && request_.toldTry < int(request_.sendNs.size()) &&
        !request_.answerBegun && request_.held.empty())
        due = std::min(due, request_.tellNs);
    // A request under way is beaten on, so that a host held up shows as a gap.
    if (request_.active)
        due = std::min(due, lastRunNs_ + kBeatNs);
    // The host runs the engine again when the alarm is due, or at once when that has passed.
    alarmNs_ = std::max(due, time_->nowNs());
    time_->setAlarm(due);
}
