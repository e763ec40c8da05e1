#include "frameengine.h"

#include "commstatus.h"
#include "unitrequests.h"
#include "winmsg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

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
    late_ = {};
    connectionFirstSend_ = sends_ + 1;
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    // Each at least the back-off: two sends of one request do not go together.
    if (sent() >= plannedSends())
        return request_.endNs;
    const std::int64_t reserve = LinkWaits::product(waits_.spacingNs(shape()), plannedSends() - sent());
    return std::max(std::min(fromNs + waits_.beginWaitNs(shape(), sent() - 1), request_.endNs - reserve),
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
    // A block's or an entry's read asked again on a line silent since it went unanswered.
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
    // Bounded as long as an owed send is awaited (owedUntilNs); two sends are the back-off apart.
    const std::int64_t now = time_->nowNs();
    std::int64_t wait = judge_.holdUntil(asking(), request_.write, now);
    // Held for what earlier sends may bring, it goes once the line is quiet a tick (what paid them may head more);
    // so too while the line brings the head of an answer an earlier send owes, which a send would cut.
    const int head = reader_.frontType();
    if (quietDueNs_ > now &&
        ((state_ == State::Holding && request_.sendNs.empty()) || (head >= 0 && judge_.owesType(std::uint8_t(head)))))
        wait = std::max(wait, quietDueNs_);
    const std::int64_t ready =
        request_.sendNs.empty()
            ? std::min(wait, request_.submittedNs + waits_.toldNs(shape()) + kOwedBoundNs + kBeatNs)
            : std::max(request_.sendNs.back() + std::max(waits_.backoffNs(), kTickNs), std::min(wait, request_.endNs));
    return ready > now ? ready : 0;
}

void FrameEngine::goOn()
{
    // What the line brought meanwhile is judged before the request goes, never dropped unseen.
    if (port_.isOpen()) {
        port_.fetchIn();
        if (!request_.active)
            return;
    }
    if (!port_.isOpen()) {
        reconnect();
        return;
    }
    // Its answer began (a write: anything at all), or no send is left in time: what its sends may bring is awaited.
    const std::int64_t hold = holdUntilNs();
    const bool begun = request_.answerBegun || (request_.write && request_.anyByte);
    if (!request_.sendNs.empty() && (begun || (hold != 0 && hold >= request_.endNs))) {
        waitUntil(State::Waiting, request_.endNs);
    } else if (hold == 0) {
        send();
    } else {
        if (state_ != State::Holding && request_.sendNs.empty())
            trace(QStringLiteral("The request waits for what may still come of an earlier one."));
        waitUntil(State::Holding, hold);
    }
}

void FrameEngine::waitUntil(State state, std::int64_t deadlineNs)
{
    state_ = state;
    request_.deadlineNs = deadlineNs;
    armAlarm();
}

void FrameEngine::send()
{
    const std::int64_t now = time_->nowNs();
    // A send starts its answer afresh: what came before it is no part of its answer.
    reader_.clear();
    if (request_.sendNs.empty()) {
        request_.firstSend = sends_ + 1;
        request_.firstOnConnection = request_.firstSend == connectionFirstSend_;
        request_.endNs = now + waits_.toldNs(shape());
        if (request_.silentRepeat)
            request_.endNs = std::min(
                request_.endNs,
                std::max(now + 1'000'000, (judge_.owesRead(request_.message) ? silentUntilNs_ : 0) + kSilentRepeatsNs));
        if (request_.write)
            judge_.written(request_.message);
    }
    ++sends_;
    request_.sendNs.push_back(now);
    request_.heldSinceSendNs = 0;
    judge_.sent(asking(), request_.write, now);
    request_.answerBegun = false;
    request_.chunks = 0;
    state_ = State::Sending;
    // Until the port reports the frame gone, the time also allows for the line to carry it.
    request_.deadlineNs = std::min(sendDeadline(now) + waits_.lineNs(request_.frameLength), request_.endNs);
    const std::int64_t tell = now + std::max(kTellSilentNs, waits_.beginWaitNs(shape(), sent() - 1));
    request_.tellNs = sent() == 1 ? tell : std::min(request_.tellNs, tell);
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
        // An answer begun while the frame was leaving is waited for whole, not sent over.
        if (reader_.count() > 0)
            answerMayBegin(reader_.frontType());
        request_.deadlineNs = std::max(request_.deadlineNs, sendDeadline(time_->nowNs()));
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
    request_.anyByte = request_.anyByte || awaitingAnswer();
    judge_.heard(now, answerTimeNs());
    trace("TriggerAvail: %1 characters received", count);
    for (int left = std::min(count, kReadPerTurn); left > 0;) {
        int room = 0;
        int dropped = 0;
        std::uint8_t* into = reader_.room(room, dropped);
        if (dropped > 0) {
            trace("got garbage. %1 chars. refpoint4.", dropped);
            noteGarbage(dropped);
        }
        const int taken = port_.getBlock(into, std::min(left, room));
        if (taken <= 0)
            break;
        left -= taken;
        reader_.added(taken);
        trace("numReturnChars in this packet: %1", reader_.count());
        readPieces();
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
        if (request_.broken && !judge_.holding() && reader_.count() == 0 && !moreIn_) {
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
        if (request_.write && !judge_.holding())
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

void FrameEngine::readPieces()
{
    FrameReader::Awaited what = awaited();
    FrameReader::Piece piece;
    while (reader_.next(what, piece)) {
        if (piece.note)
            piece.number < 0 ? trace(QString::fromLatin1(piece.note)) : trace(piece.note, piece.number);
        switch (piece.kind) {
        case FrameReader::Piece::Kind::Begins:
            answerMayBegin(piece.type);
            break;
        case FrameReader::Piece::Kind::Garbage:
        case FrameReader::Piece::Kind::Damaged:
            noteGarbage(piece.length);
            if (piece.kind == FrameReader::Piece::Kind::Damaged && awaitingAnswer()) {
                const auto type = std::uint8_t(piece.type);
                request_.broken = request_.broken || ((type == request_.id.answerType || type == frame::kRejectType) &&
                                                      !judge_.owesType(type));
                request_.answerBegun = false;
            }
            break;
        case FrameReader::Piece::Kind::Frame:
            handleFrame(piece.bytes.data(), piece.length);
            what = awaited();
            break;
        }
    }
}

FrameReader::Awaited FrameEngine::awaited() const
{
    FrameReader::Awaited what;
    what.answer = awaitingAnswer();
    what.longest.fill(-1);
    judge_.awaited(what.longest, request_.active ? &request_.id : nullptr);
    what.longest[frame::kRejectType] = frame::kMaxMessage;
    return what;
}

std::int64_t FrameEngine::answerTimeNs() const
{
    const auto margin = [](std::int64_t ns) { return ns + std::max<std::int64_t>(ns / 2, 5'000'000); };
    const std::int64_t took =
        request_.answerBegun && !request_.sendNs.empty() ? request_.beginNs - request_.sendNs.back() : -1;
    if (!clock_.Learnt())
        return took >= 0 ? margin(took) : waits_.beginWaitNs(shape(), 0);
    return margin(std::max(clock_.LatestNs(), took));
}

AnswerJudge::Asking FrameEngine::asking() const
{
    AnswerJudge::Asking a;
    a.number = request_.number;
    a.id = request_.id;
    a.read = request_.write ? QByteArray() : request_.message;
    a.sends = sent();
    a.firstSend = request_.firstSend;
    a.answerNs = answerTimeNs();
    if (clock_.Learnt()) {
        // Soon is well sooner than the link lately (a quarter and its variation; surely: three variations); late,
        // past twice its time and four variations, and its latest.
        const int bytes = beginBytes();
        if (clock_.SoonestOf() > 0) {
            const std::int64_t soonest = clock_.SoonestNs(bytes);
            a.soonNs = std::max<std::int64_t>(0, soonest - std::max(soonest / 4, clock_.VariationNs(bytes)));
            a.surelySoonNs = std::max<std::int64_t>(0, soonest - std::max(soonest / 4, 3 * clock_.VariationNs(bytes)));
        }
        a.lateNs = std::max(2 * clock_.ExpectNs(bytes) + 4 * clock_.VariationNs(bytes), clock_.LateNs() * 5 / 4);
    }
    if (request_.sendNs.empty())
        return a;
    a.firstSendNs = request_.sendNs.front();
    a.lastSendNs = request_.sendNs.back();
    a.ownUntilNs = clock_.Learnt() ? a.lastSendNs + a.answerNs : owedUntilNs();
    // Bytes read as the host came back from a hold may have come as soon as it last ran before.
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : time_->nowNs();
    const bool heldMeanwhile = !timed(a.firstSendNs) && begin - heldUntilNs_ < kTickNs;
    a.sinceFirstNs = begin - a.firstSendNs;
    a.leastSinceFirstNs =
        (heldMeanwhile ? std::max(a.firstSendNs, std::min(begin, heldFromNs_)) : begin) - a.firstSendNs;
    return a;
}

void FrameEngine::handleFrame(const std::uint8_t* bytes, int length)
{
    const std::int64_t now = time_->nowNs();
    const bool awaiting = awaitingAnswer();
    const bool wasHolding = judge_.holding();
    const AnswerJudge::Asking a = awaiting ? asking() : AnswerJudge::Asking{};
    const AnswerJudge::Decision d =
        judge_.judge(awaiting ? &a : nullptr, bytes, length, now, readInTime(), unmeasured());
    if (awaiting && d.act != AnswerJudge::Act::Take)
        request_.answerBegun = false;
    // Of another type, perhaps the unit's wrong answer: that ends the request if its own never comes.
    request_.otherType = request_.otherType || (awaiting && d.otherType && d.act == AnswerJudge::Act::Drop && !d.paid);
    if (d.word == AnswerJudge::Word::Copy) {
        trace("A copy of an answer dropped: the link repeated it. %1 chars.", length);
        tell(commstatus::linktext::kRepeatedCopy);
    } else if (d.word == AnswerJudge::Word::OutOfTurn) {
        trace("An answer to no request: the link repeated or delayed it. %1 chars.", length);
        tellReadAgain();
    } else if (d.word == AnswerJudge::Word::WriteReached) {
        trace(QStringLiteral("A write told as unanswered reached the unit."));
        tell(commstatus::linktext::kWriteReached);
    }
    if (d.paid) {
        trace("Late answer to an earlier request dropped. %1 chars.", length);
        // At least this slow; one its request gave up on names the back-off (a held host tells nothing of the pace).
        if (timed(d.paidSentNs)) {
            if (d.paidTimed && (!clock_.Learnt() || now - d.paidSentNs > allowNs()))
                clock_.NoteLate(now - d.paidSentNs);
            if (d.paidUnanswered)
                adviseLate(now - d.paidSentNs, d.paidRequest);
        }
    }
    if (d.act == AnswerJudge::Act::Take) {
        takeOwn(bytes, length, d.proof);
    } else if (d.act == AnswerJudge::Act::Hold) {
        trace(QStringLiteral("An answer is held, %1: it may be another's.").arg(QLatin1String(d.why)));
        if (!wasHolding) {
            // A read asks again once the back-off allows; a write, sent once, waits until its own would be due.
            std::int64_t wait = request_.write ? waits_.beginWaitNs(shape(), 0) : std::max(waits_.backoffNs(), kTickNs);
            if (request_.write && clock_.Learnt())
                wait = std::min(wait, std::max({2 * allowNs(), clock_.SoonestNs(beginBytes()) + kTickNs,
                                                clock_.LateNs(), answerTimeNs()}));
            request_.deadlineNs = request_.write && !clock_.Learnt()
                                      ? request_.endNs
                                      : std::min(request_.deadlineNs, std::max(now, request_.sendNs.back() + wait));
            armAlarm();
        }
    }
}

void FrameEngine::takeOwn(const std::uint8_t* frameBytes, int length, bool proved)
{
    const std::int64_t now = time_->nowNs();
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : now;
    if (request_.firstOnConnection || !timed(request_.sendNs.front()) || judge_.noiseWith(begin) ||
        (frameBytes[3] == frame::kRejectType && judge_.faulted())) {
        // A gateway slow to connect or a held host gives no time; nor a refusal on a faulted line (noise forms it),
        // nor one begun with noise, which may have formed it: a link timed so answers at once, and a doubtful take's
        // own, come at its pace, would no longer be awaited (a stray byte well before or after leaves the time true).
        clock_.NoteAnswerBytes(length, request_.type);
    } else if (request_.sendNs.size() == 1 && !request_.lineDropped) {
        // A clean sample: the answer can only be to the one send (a late one raises the wait).
        if (clock_.Sample(begin - request_.sendNs.front(), request_.frameLength, length, request_.chunks <= 1,
                          request_.type)) {
            late_.answeredInTime = true;
            late_.run = 0;
        }
    } else {
        // Karn's rule: an answer to a request sent more than once gives no time (but a proof answers the last).
        clock_.NoteAnswerBytes(length, request_.type);
        // (Not timed yet, from the first send, as TCP backs off: else a short back-off sends every request again.)
        if (!clock_.Learnt())
            clock_.NoteLate(now - request_.sendNs.front());
        else if (now - request_.sendNs.back() > allowNs())
            clock_.NoteLate(now - request_.sendNs.back());
        if (proved)
            clock_.NoteSoonest(begin - request_.sendNs.back(), beginBytes());
        // Its first send's wait ran out before this came: its answer, by the unit's order, that late.
        else if (request_.timedOut && timed(request_.sendNs.front()))
            adviseLate(begin - request_.sendNs.front(), request_.firstSend + request_.sendNs.size() - 1);
    }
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

void FrameEngine::tellReadAgain()
{
    tell(commstatus::linktext::kReadAgain);
    message(winmsg::WM_COMMREPEAT, 0, 0);
}

void FrameEngine::adviseLate(std::int64_t lateNs, std::uint64_t request)
{
    // A single stall says nothing of the link's pace: the advice waits for a second request late, or two sends of one
    // as late each, unless the link never answered in time; it names the largest lateness, in half seconds.
    late_.mostNs = std::max(late_.mostNs, lateNs);
    bool steady = false;
    if (std::exchange(late_.request, request) != request) {
        ++late_.run;
        late_.ofRequestNs = lateNs;
    } else {
        steady = std::abs(lateNs - late_.ofRequestNs) <= std::max(lateNs / 8, kTickNs);
    }
    if (late_.run < 2 && !steady && late_.answeredInTime)
        return;
    constexpr std::int64_t kStepNs = 500'000'000;
    const std::int64_t late = (late_.mostNs + kStepNs - 1) / kStepNs * kStepNs;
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
    ranBeforeNs_ = ranBefore;
    const std::int64_t held = std::max(now - std::exchange(alarmNs_, kNever), now - ranBefore - kBeatNs);
    if (!request_.active || held <= kHeldHostNs)
        return;
    trace("The program was held %1 ms: that time is not counted.", held / 1'000'000);
    heldFromNs_ = ranBefore;
    heldUntilNs_ = now;
    for (std::int64_t* t :
         {&request_.submittedNs, &request_.endNs, &request_.deadlineNs, &request_.tellNs, &request_.heldSinceSendNs})
        *t += held;
    judge_.shift(ranBefore, held);
}

void FrameEngine::retryOrEnd()
{
    const std::int64_t now = time_->nowNs();
    const bool open = port_.isOpen();
    // Over TCP a write goes once; on a serial line once the unit has sent anything at all.
    const bool writeOnce = request_.write && (tcp() || request_.anyByte || request_.answerBegun);
    // The time kept for the sends left (a timer fires a little late: half of it will do).
    const bool timeLeft =
        now < request_.endNs &&
        request_.endNs - now >= std::min(waits_.backoffNs(), request_.endNs - request_.sendNs.front()) / 2;
    const bool again = !writeOnce && sent() < plannedSends() && timeLeft && (open || !request_.answerBegun);
    if (judge_.holding()) {
        // A doubted answer is never taken on time alone: a read asks again or fails; a write is told not confirmed.
        if (request_.write) {
            trace(QStringLiteral("The only confirmation may be another's: the write is not told done."));
            endRequest(commstatus::kAnswerCut);
        } else if (again) {
            trace(QStringLiteral("Retrying..."));
            goOn();
        } else if (now < request_.endNs) {
            waitUntil(State::Waiting, request_.endNs);
        } else {
            trace(QStringLiteral("Nothing but answers that may be another's came: read again."));
            endRequest(commstatus::kUnexpectedResponse);
        }
        return;
    }
    const auto end = [&](int status) { endRequest(open ? status : commstatus::kPortNotOpen); };
    if (request_.broken || writeOnce) {
        // A write told as not confirmed: the unit may have taken it.
        if (writeOnce && !request_.broken)
            trace(request_.answerBegun ? QStringLiteral("The answer stopped: the request is not sent again.")
                                       : QStringLiteral("No answer to the write: it is not sent again."));
        end(request_.broken ? commstatus::kInvalidResponse : commstatus::kAnswerCut);
        return;
    }
    if (request_.answerBegun) {
        // The answer stopped part way: its head is no part of what a next send brings.
        reader_.dropBytes();
        request_.answerBegun = false;
        if (!again) {
            end(commstatus::kInvalidResponse);
            return;
        }
    }
    if (open)
        trace("NAKState is %1", commstatus::kNoResponse);
    trace(QStringLiteral("Retrying..."));
    if (!again) {
        end(commstatus::kNoResponse);
        return;
    }
    request_.timedOut = true;
    // Told once the request has waited as long as a silent send is told after: a late link is not a silent one.
    if (now >= request_.tellNs)
        tellSilent(sent() + 1);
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
    // A link just found unreachable is not tried again by every request that follows: they are told at once.
    const bool justFailed =
        reopenFailedNs_ >= 0 && time_->nowNs() - reopenFailedNs_ < kDeadLineNs && request_.connectTries == 0;
    if (!reopen || justFailed) {
        endRequest(commstatus::kPortNotOpen);
        return;
    }
    ++request_.connectTries;
    state_ = State::Connecting;
    request_.deadlineNs = std::min(time_->nowNs() + kDeadLineNs, request_.sendNs.empty() ? kNever : request_.endNs);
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
    // A frame begun over the last connection will not end over this one; what the line still owes stays owed.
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
        // Refused (or its proxy gave up): tried once more when the request's time allows.
        const std::int64_t end = request_.sendNs.empty() ? request_.submittedNs + kDeadLineNs : request_.endNs;
        if (request_.connectTries < 2 && now + kRefusedPauseNs + waits_.spacingNs(shape()) < end) {
            trace(QStringLiteral("The connection was refused: tried again."));
            waitUntil(State::Holding, now + kRefusedPauseNs);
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
        } else if (sent() < plannedSends() && now < request_.endNs && reopen) {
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
    // (A hold since the last send counts against no wait: measured from when the host was due to run.)
    return std::max(request_.endNs, request_.sendNs.back() + request_.heldSinceSendNs + LinkWaits::kSilentToldNs) +
           kOwedBoundNs + kBeatNs;
}

void FrameEngine::endRequest(int status)
{
    const bool holding = judge_.holding();
    if ((status == commstatus::kCancelled || (status == commstatus::kAnswerCut && request_.lineDropped)) &&
        !request_.sendNs.empty()) {
        // Cancelled, or a write whose line dropped: awaited as long as its last send's answer would be, no longer.
        request_.endNs =
            std::min(request_.endNs, std::max(time_->nowNs(), request_.sendNs.back() + request_.heldSinceSendNs +
                                                                  waits_.beginWaitNs(shape(), sent() - 1)));
    }
    using End = AnswerJudge::End;
    const End how = status == commstatus::kSuccess                                               ? End::Taken
                    : status == commstatus::kRejected                                            ? End::Refused
                    : status == commstatus::kInvalidResponse || status == commstatus::kCancelled ? End::Broken
                    : status == commstatus::kAnswerCut                                           ? End::NotConfirmed
                                                                                                 : End::Unanswered;
    if (judge_.ended(asking(), how, request_.write, request_.sendNs, request_.answerBegun,
                     !request_.sendNs.empty() && !request_.firstOnConnection && timed(request_.sendNs.front()),
                     request_.sendNs.empty() ? 0 : owedUntilNs())) {
        trace(QStringLiteral("An answer it held and did not take was an earlier read's own: that one took another's."));
        tellReadAgain();
    }
    const bool nothingCame = !request_.answerBegun && !request_.anyByte;
    // Only answers of another type came: the unit answered, not as this request asks.
    if ((status == commstatus::kNoResponse || status == commstatus::kAnswerCut) && request_.otherType &&
        !request_.answerBegun && !holding && port_.isOpen())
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
    armAlarm();
    emit finished(status);
}

void FrameEngine::cancel()
{
    // A hold the host comes back from to cancel counts against no wait of what it still owes.
    hostRan();
    // A connection under way is given up with it; its sends may still be answered, and stay owed.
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
    // A host that was held may run the alarm before it reports what reached the port meanwhile: that is judged first.
    if (awaitingAnswer())
        port_.fetchIn();
    if (moreIn_)
        portBytesAvailable();
    const std::int64_t now = time_->nowNs();
    if (quietDueNs_ >= 0 && now >= quietDueNs_) {
        quietDueNs_ = -1;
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
    } else if (silentSend() && now >= request_.tellNs) {
        // A long wait is told as it happens, not only when the next try goes out.
        tellSilent(sent());
    }
    armAlarm();
}

void FrameEngine::armAlarm()
{
    std::int64_t due = moreIn_ ? time_->nowNs() : quietDueNs_ >= 0 ? quietDueNs_ : kNever;
    if (state_ != State::Idle)
        due = std::min(due, request_.deadlineNs);
    // As alarm() tells it (an alarm it would not act on would come again at once).
    if (silentSend() && request_.toldTry < sent())
        due = std::min(due, request_.tellNs);
    // A request under way is beaten on, so that a host held up shows as a gap.
    if (request_.active)
        due = std::min(due, lastRunNs_ + kBeatNs);
    alarmNs_ = std::max(due, time_->nowNs());
    time_->setAlarm(due);
}
