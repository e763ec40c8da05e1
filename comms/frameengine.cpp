#include "frameengine.h"

#include "commstatus.h"
#include "unitrequests.h"
#include "winmsg.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

QByteArray bytesOf(const std::uint8_t* data, int length)
{
    return QByteArray(reinterpret_cast<const char*>(data), length);
}

bool alike(const QByteArray& bytes, const std::uint8_t* data, int length)
{
    return bytes.size() == length && std::memcmp(bytes.constData(), data, static_cast<std::size_t>(length)) == 0;
}

}  // namespace

FrameEngine::FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock, QObject* parent)
        : QObject(parent), port_(port), ownedClock_(std::move(clock))
{
    if (ownedClock_) {
        time_ = ownedClock_.get();
    } else {
        auto* steady = new SteadyFrameClock([this] { alarm(); }, this);
        time_ = steady;
    }
}

FrameEngine::~FrameEngine() = default;

void FrameEngine::resetLink()
{
    clock_.Reset();
    silentMessage_.clear();
    unsure_ = false;
    dropReceived();
    lastByteNs_ = -1;
    reopenFailedNs_ = -1;
    ledger_.reset();
    mostLateNs_ = 0;
    connectionFirstSend_ = sends_ + 1;
}

void FrameEngine::trace(const char* line, qint64 number)
{
    if (port_.log().isOn())
        trace(QString::fromLatin1(line).arg(number));
}

int FrameEngine::plannedSends() const
{
    if ((request_.write && tcp()) || silentRepeat())
        return 1;
    return std::max(settings_.retries, 1);
}

LinkWaits::Shape FrameEngine::shape() const
{
    return {request_.frameLength, request_.type, request_.write, plannedSends(), silentRepeat()};
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    if (request_.sends >= plannedSends()) {
        if (silentRepeat() && !ledger_.owesRead(request_.message, time_->nowNs()))
            return std::min(fromNs + waits_.beginWaitNs(shape(), 0), request_.endNs);
        // The last send waits for its answer as long as the request lasts: no request is given
        // up before its own time, whatever the learnt waits say.
        return request_.endNs;
    }
    const std::int64_t reserve = LinkWaits::product(waits_.spacingNs(shape()), plannedSends() - request_.sends);
    // Never less than the back-off: two sends of one request do not go together.
    return std::max(std::min(fromNs + waits_.beginWaitNs(shape(), request_.sends - 1), request_.endNs - reserve),
                    std::min(fromNs + waits_.backoffNs(), request_.endNs));
}

bool FrameEngine::silentRepeat() const
{
    // Only a read that names its block or entry: a download's tries at one block.
    return !request_.write && request_.id.echoLength > 0 && !silentMessage_.isEmpty() &&
           silentMessage_ == request_.message;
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
    request_.message = bytesOf(message, length);
    request_.write = !unitrequests::onlyReads(request_.type);
    request_.notify = notify;
    const std::int64_t now = time_->nowNs();
    // Its time is counted from now: how long the host was idle before says nothing.
    lastRunNs_ = now;
    alarmNs_ = kNever;
    request_.submittedNs = now;
    request_.endNs = now + waits_.toldNs(shape());
    if (silentRepeat()) {
        // The next tries at a block on a line silent since the first went unanswered only look
        // whether the line is back: all of them are told right behind the first, so that the
        // download is told as quickly as a silent unit. An answer still owed to the first try's
        // sends is waited for as any read waits for it (a late block is taken, not given up).
        const std::int64_t until = ledger_.owesRead(request_.message, now) ? silentHoldNs_ : silentEndNs_;
        request_.endNs = std::min(request_.endNs, std::max(now + 1'000'000, until + kSilentRepeatsNs));
    }
    trace(QStringLiteral("Action is acRead"));
    goOn();
    return true;
}

AnswerLedger::Asking FrameEngine::asking() const
{
    AnswerLedger::Asking a{awaitingAnswer(), request_.id,
                           request_.active && !request_.write ? request_.message : QByteArray(), request_.write,
                           request_.sends};
    a.held = request_.held.isEmpty() ? nullptr : &request_.held;
    a.heldAlike = request_.heldAlike;
    a.second = request_.second.isEmpty() ? nullptr : &request_.second;
    // The host held up since the send, or a gateway holding a new connection: the time says
    // nothing of the link.
    if (request_.sends > 0 && !request_.firstOnConnection && timed(request_.sendNs.front()))
        a.sinceSendNs = (request_.answerBegun ? request_.beginNs : time_->nowNs()) - request_.sendNs.front();
    a.soonestNs = clock_.SoonestNs();
    return a;
}

std::int64_t FrameEngine::holdUntilNs() const
{
    const std::int64_t now = time_->nowNs();
    std::int64_t ready = 0;
    // An answer an earlier request still owes that this one could take for its own: waited for,
    // for a bounded time. The same read asked again takes either; a refusal names nothing, and
    // is an owed one's as long as that may come (the unit answers in order).
    const AnswerLedger::Asking a = asking();
    for (const AnswerLedger::Owed& o : ledger_.owed())
        if (o.answer.isEmpty() && ledger_.clashes(o, a))
            ready = std::max(ready, o.holdUntilNs);
    // Bytes nothing placed: the line is left until it falls quiet.
    if (unsure_)
        ready = std::max(ready,
                         std::min(std::max(unsureNs_, lastByteNs_) + kQuietNs, request_.submittedNs + kQuietBoundNs));
    // The request keeps the time of one send.
    const std::int64_t latest = request_.endNs - waits_.spacingNs(shape()) - waits_.lineNs(request_.frameLength);
    ready = std::min(ready, std::max(latest, now));
    // Two sends of one request are the back-off apart, also over a connection opened between them.
    if (request_.sends > 0)
        ready = std::max(ready, request_.sendNs.back() + std::max(waits_.backoffNs(), kTickNs));
    return ready > now ? ready : 0;
}

void FrameEngine::goOn()
{
    if (!port_.isOpen()) {
        reconnect();
        return;
    }
    // What the line brought since the last answer is judged before the request goes, never
    // dropped unseen: a copy that came right behind its answer is known as one.
    port_.fetchIn();
    if (!request_.active)
        return;  // the line closed meanwhile, and that ended the request
    if (!port_.isOpen()) {
        goOn();
        return;
    }
    if (request_.sends > 0 && request_.write && (request_.anyByte || request_.answerBegun)) {
        // Its answer came, or began, while it waited for its next send: a write is not sent again,
        // whatever the waits became meanwhile (settings changed); it waits for the rest.
        state_ = State::Waiting;
        request_.deadlineNs = std::max(request_.deadlineNs, request_.endNs);
        armAlarm();
        return;
    }
    const std::int64_t hold = holdUntilNs();
    if (hold > 0) {
        if (request_.sends > 0 && hold >= request_.endNs) {
            // No time is left for another send the back-off after the last.
            endRequest(request_.lineDropped ? commstatus::kPortNotOpen : commstatus::kNoResponse);
            return;
        }
        if (state_ != State::Holding)
            trace(QStringLiteral("The request waits for what may still come of an earlier one."));
        state_ = State::Holding;
        request_.deadlineNs = hold;
        armAlarm();
        return;
    }
    unsure_ = false;
    if (request_.sends == 0) {
        // What it waited for took none of its sends' time.
        if (state_ == State::Holding && !silentRepeat())
            request_.endNs = std::max(request_.endNs, time_->nowNs() + waits_.toldNs(shape()));
        // An owed answer that could be taken for this one's is no longer waited for: one that
        // comes now is this request's, and told as one that may have been the other's.
        const AnswerLedger::Asking a = asking();
        for (AnswerLedger::Owed& o : ledger_.owed())
            if (ledger_.clashes(o, a))
                o.holdUntilNs = 0;
        if (ledger_.owed().empty()) {
            // Whatever is still waiting belongs to no request (the rest of a refusal, still passed
            // over as it comes, excepted). An owed answer may be on its way in: it is judged.
            reader_.dropGathered();
            port_.flushIn();
        }
    }
    send();
}

void FrameEngine::send()
{
    const std::int64_t now = time_->nowNs();
    ++request_.sends;
    ++sends_;
    request_.sendNs.push_back(now);
    if (request_.sends == 1) {
        // A send starts its answer afresh: what has come before it is an earlier exchange's.
        reader_.sent();
        request_.firstSend = sends_;
        request_.firstOnConnection = request_.firstSend == connectionFirstSend_;
        ledger_.asked(request_.id);
        // An entry's write changes what its reads bring: an earlier read's answer still to come
        // carries the value from before it, and the same read asked again afterwards is no longer
        // the same. Other writes leave the reads as they were.
        if (request_.write) {
            for (AnswerLedger::Owed& o : ledger_.owed())
                if (frame::writeChanges(request_.message, o.readMessage))
                    o.readMessage.clear();
        }
    }
    request_.answerBegun = false;
    request_.answerChunks = 0;
    state_ = State::Sending;
    // Until the port reports the frame gone, the time also allows for the line to carry it, so
    // that a port that never reports it still times out.
    request_.deadlineNs = std::min(sendDeadline(now) + waits_.lineNs(request_.frameLength), request_.endNs);
    // The request is told as unanswered once it has waited 2 s and longer than the link has shown
    // an answer takes (a later send's wait does not put that off).
    const std::int64_t tell = now + std::max(kTellSilentNs, waits_.beginWaitNs(shape(), request_.sends - 1));
    request_.tellNs = request_.sends == 1 ? tell : std::min(request_.tellNs, tell);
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
    hostRan();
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
    if (awaitingAnswer() && state_ != State::Holding) {
        if (request_.answerBegun)
            ++request_.answerChunks;
        // The time-out runs from the last chunk, so a slowly trickling answer is not cut off: the
        // back-off and the time the rest of the answer needs on the line.
        const int expected = reader_.frameLength() > 0 ? reader_.frameLength()
                                                       : static_cast<int>(clock_.ExpectedAnswerBytes(request_.type));
        const std::int64_t restart = now + waits_.endWaitNs(std::max(0, expected - reader_.count()));
        request_.deadlineNs = request_.answerBegun ? std::max(request_.deadlineNs, restart)
                                                   : std::max(request_.deadlineNs, std::min(restart, request_.endNs));
        // Something came: a write is not sent again, and waits for its answer as long as the
        // request lasts.
        if (request_.write)
            request_.deadlineNs = std::max(request_.deadlineNs, request_.endNs);
    } else if (request_.active && state_ == State::Holding) {
        // What the request waited for may have come.
        goOn();
        return;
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
    request_.answerChunks = 1;
}

void FrameEngine::judgeDamaged(std::uint8_t type, bool before)
{
    // A broken frame ends the request with 2 when it can only be its answer; whatever it was, the
    // link carried something it cannot place.
    const bool ownType = type == request_.id.answerType || type == frame::kRejectType;
    if (awaitingAnswer() && !before && ownType && !ledger_.owesType(type) && request_.held.isEmpty()) {
        request_.answerType = type;
        endRequest(commstatus::kInvalidResponse);
        return;
    }
    unsure();
    if (awaitingAnswer())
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
    return std::max(own, ledger_.longestAwaited(type));
}

void FrameEngine::takeFrame(const std::uint8_t* bytes, int length, bool before)
{
    const AnswerLedger::Asking a = asking();
    const Whose w = ledger_.whose(a, bytes, length, before, time_->nowNs());
    if (w.kind != Whose::Request && awaitingAnswer() && !before)
        request_.answerBegun = false;
    switch (w.kind) {
    case Whose::Request: {
        // Something held before it was the link's copy (alike to another's), or an answer out
        // of turn that some request may have taken for its own.
        for (const QByteArray& held : {std::exchange(request_.held, {}), std::exchange(request_.second, {})}) {
            const auto* heldBytes = reinterpret_cast<const std::uint8_t*>(held.constData());
            const int heldLength = static_cast<int>(held.size());
            if (held.isEmpty() || alike(held, bytes, length))
                continue;
            if (ledger_.copy(heldBytes, heldLength, ledger_.alikeRecent(a, heldBytes, heldLength)))
                copySeen(heldLength);
            else
                answerToNoRequest(heldBytes, heldLength);
        }
        learnIndexOut(w.learns);
        if (w.index < 0) {
            retireBefore(request_.firstSend);
        } else if (w.mayBeOwed) {
            // Whichever it is, the owed answers up to it will not come as others' either.
            retireBefore(ledger_.owed()[static_cast<std::size_t>(w.index)].lastSend + 1);
        } else {
            // An earlier send of the same read answered: the answer this request asks for. Its own
            // sends' answers are still to come, alike.
            request_.tookOwed = true;
            std::int64_t sentNs = 0;
            ledger_.pay(w.index, bytes, length, sentNs);
        }
        const std::int64_t begin = request_.answerBegun ? request_.beginNs : time_->nowNs();
        takeOwn(bytes, length, begin, request_.answerChunks <= 1, w.mayBeOwed, w.alike);
        break;
    }
    case Whose::Held:
        trace("An answer sooner than the link answers is held until the request's own is due. %1 chars.", length);
        request_.held = bytesOf(bytes, length);
        request_.heldAlike = w.index >= 0;
        request_.heldLearns = w.learns;
        request_.heldBeginNs = request_.answerBegun ? request_.beginNs : time_->nowNs();
        request_.heldWhole = request_.answerChunks <= 1;
        request_.answerBegun = false;
        request_.heldDueNs = std::min(request_.sendNs.front() + heldWaitNs(), request_.endNs);
        armAlarm();
        break;
    case Whose::Owed:
        learnIndexOut(w.learns);
        dropOwed(w.index, bytes, length);
        if (w.earlierWrite && request_.active) {
            trace(QStringLiteral("A confirmation that may be an earlier write's: the write is not told done."));
            endRequest(commstatus::kAnswerCut);
        }
        break;
    case Whose::Copy:
        copySeen(length);
        break;
    case Whose::Second:
        trace("A second answer alike to another's: the request goes again. %1 chars.", length);
        request_.second = bytesOf(bytes, length);
        request_.heldDueNs = time_->nowNs();
        armAlarm();
        break;
    case Whose::Nobody:
        // An answer of another type, while the request waits: no answer of the request's, and
        // perhaps the unit's wrong answer to it, which ends it as such if its own never comes.
        if (awaitingAnswer() && !before && bytes[3] != request_.id.answerType && bytes[3] != frame::kRejectType)
            request_.otherType = true;
        // One alike to a recent answer, or the own answer of a request that took one alike to
        // another's, shows a link that copies.
        if (w.index >= 0)
            ledger_.copySeen();
        answerToNoRequest(bytes, length);
        break;
    }
}

std::int64_t FrameEngine::heldWaitNs() const
{
    // Its own answer would be due by the time the link, as learnt, allows a retry's answer: twice
    // the time allowed for one, never less than the soonest answer and a tick. The configured
    // back-off is how long a silent unit is waited for, not when a real answer comes, and a link
    // that answers in a millisecond under a back-off of seconds would hold each answer for it.
    // One alike to another request's answer, on a link that copies, is waited on the whole wait:
    // that link's copies are what it may be.
    const std::int64_t wait = waits_.beginWaitNs(shape(), 0);
    if (!clock_.Learnt() || request_.heldAlike)
        return wait;
    const std::int64_t own =
        std::max(2 * clock_.AllowNs(request_.frameLength, request_.type), clock_.SoonestNs() + LinkWaits::kTickNs);
    return std::min(wait, std::max(own, clock_.LateNs()));
}

void FrameEngine::takeHeld()
{
    trace(QStringLiteral("Nothing else came in the request's own time: the answer held is taken."));
    // Of two alike to others' answers, nothing told which was the request's: the program reads
    // again.
    if (!std::exchange(request_.second, {}).isEmpty())
        readAgain();
    const QByteArray held = std::exchange(request_.held, {});
    learnIndexOut(request_.heldLearns);
    retireBefore(request_.firstSend);
    request_.answerBegun = false;
    takeOwn(reinterpret_cast<const std::uint8_t*>(held.constData()), static_cast<int>(held.size()),
            request_.heldBeginNs, request_.heldWhole, false, request_.heldAlike);
}

void FrameEngine::takeOwn(const std::uint8_t* frameBytes, int length, std::int64_t beginNs, bool whole, bool mayBeOwed,
                          bool alike)
{
    const std::int64_t now = time_->nowNs();
    if (request_.firstOnConnection || !timed(request_.sendNs.front())) {
        // Held, perhaps, by a gateway slow to take the connection on, or by the host: no time.
        clock_.NoteAnswerBytes(length, request_.type);
    } else if (request_.sends == 1 && !request_.lineDropped) {
        // A clean sample: the answer can only be to the one send (a late one raises the wait).
        clock_.Sample(beginNs - request_.sendNs.front(), request_.frameLength, length, whole, request_.type);
    } else {
        // Karn's rule: an answer to a request sent more than once gives no time; it came at least
        // this long after the last send.
        clock_.NoteAnswerBytes(length, request_.type);
        noteLate(now - request_.sendNs.back());
    }
    if (mayBeOwed) {
        // An earlier request's answer no longer waited for may be this one.
        trace(QStringLiteral("The answer may be an earlier request's, late."));
        readAgain();
    } else {
        ledger_.took(asking(), frameBytes, length, alike);
    }
    request_.answer = bytesOf(frameBytes, length);
    request_.answerType = frameBytes[3];
    if (frameBytes[3] == frame::kRejectType) {
        endRequest(commstatus::kRejected);
        return;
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

void FrameEngine::dropOwed(int index, const std::uint8_t* frameBytes, int length)
{
    trace("Late answer to an earlier request dropped. %1 chars.", length);
    std::int64_t sentNs = -1;
    const AnswerLedger::Owed owed = ledger_.pay(index, frameBytes, length, sentNs);
    // The link is at least this slow: the sends after it wait for that until an answer comes in
    // time. A gateway slow to take a connection on holds the first exchange over it (which says
    // nothing of the unit's pace), and a host held up holds what came meanwhile (which says nothing
    // at all). Either way the back-off that waits for such an answer is named.
    if (sentNs >= 0 && timed(sentNs)) {
        if (!owed.firstOnConnection)
            noteLate(time_->nowNs() - sentNs);
        if (!owed.failedWrite && (owed.unanswered || !owed.firstOnConnection))
            adviseLate(time_->nowNs() - sentNs);
    }
    if (owed.failedWrite && length > 4) {
        // The unit answered a write that was told as not confirmed: it took it.
        trace(QStringLiteral("A write told as unanswered reached the unit."));
        tell(QString::fromLatin1(commstatus::linktext::kWriteReached));
    }
    if (request_.active && state_ == State::Holding)
        armAlarm();
}

void FrameEngine::adviseLate(std::int64_t lateNs)
{
    // The largest lateness since the link opened names the back-off that waits for it, from the
    // first exchange on (a far unit), and never a smaller one after it.
    mostLateNs_ = std::max(mostLateNs_, lateNs);
    const std::int64_t ticks = (mostLateNs_ + mostLateNs_ / 4 + kTickNs - 1) / kTickNs;
    if (ticks > settings_.backoffTicks)
        tell(QString::fromLatin1(commstatus::linktext::kAnsweredLate)
                 .arg(static_cast<double>(mostLateNs_) / 1e9, 0, 'f', 1)
                 .arg(ticks));
}

void FrameEngine::copySeen(int length)
{
    ledger_.copySeen();
    trace("A copy of an answer dropped: the link repeated it. %1 chars.", length);
    tell(QString::fromLatin1(commstatus::linktext::kRepeatedCopy));
}

void FrameEngine::answerToNoRequest(const std::uint8_t* frameBytes, int length)
{
    // Nothing it carries makes it an owed answer or a copy: a request may have taken it for its
    // own, and the request's own came here. Which of the last reads it fits brought which answer
    // is no longer known.
    trace("An answer to no request: the link repeated or delayed it. %1 chars.", length);
    ledger_.cameToNoRequest(frameBytes, length);
    unsure();
    readAgain();
}

void FrameEngine::readAgain()
{
    tell(QString::fromLatin1(commstatus::linktext::kReadAgain));
    message(winmsg::WM_COMMREPEAT, 0, 0);
}

void FrameEngine::noteLate(std::int64_t sinceNs)
{
    const int bytes = clock_.BeginBytes(request_.frameLength, request_.type);
    if (!clock_.Learnt() || sinceNs > clock_.AllowBytesNs(bytes))
        clock_.NoteLate(sinceNs);
}

void FrameEngine::hostRan()
{
    const std::int64_t now = time_->nowNs();
    lastRunNs_ = now;
    const std::int64_t held = now - std::exchange(alarmNs_, kNever);
    if (!request_.active || held <= kHeldHostNs)
        return;
    // Running this long after its alarm (which beats while a request is under way), the host was
    // held: that time counts against no wait, and what was sent before it gives the link no time.
    trace("The program was held %1 ms: that time is not counted.", held / 1'000'000);
    heldUntilNs_ = now;
    for (std::int64_t* t :
         {&request_.endNs, &request_.deadlineNs, &request_.tellNs, &request_.heldDueNs, &silentEndNs_, &silentHoldNs_})
        *t += held;
    ledger_.shift(held);
}

void FrameEngine::retryOrEnd()
{
    const std::int64_t now = time_->nowNs();
    // A request holding an answer takes it, unless it holds two alike to others' and may go again.
    if (!request_.held.isEmpty() &&
        (request_.second.isEmpty() || request_.heldDueNs > now || request_.sends >= plannedSends() || request_.write)) {
        takeHeld();
        return;
    }
    if (!request_.held.isEmpty()) {
        request_.heldDueNs = request_.endNs;
        request_.wentAgain = true;
        goOn();
        return;
    }
    // Over TCP a write goes once; on a serial line once the unit has sent anything at all.
    const bool writeOnce = request_.write && (tcp() || request_.anyByte || request_.answerBegun);
    // The time kept for the sends left (a timer fires a little late: half of it will do).
    const bool timeLeft =
        request_.endNs - now >= std::min(waits_.backoffNs(), request_.endNs - request_.submittedNs) / 2;
    const bool again =
        !writeOnce && request_.sends < plannedSends() && timeLeft && (port_.isOpen() || !request_.answerBegun);
    if (writeOnce) {
        // The technician is told that the unit may have taken it.
        trace(request_.answerBegun ? QStringLiteral("The answer stopped: the request is not sent again.")
                                   : QStringLiteral("No answer to the write: it is not sent again."));
        endRequest(port_.isOpen() ? commstatus::kAnswerCut : commstatus::kPortNotOpen);
        return;
    }
    if (request_.answerBegun) {
        reader_.dropBytes();
        if (!again) {
            endRequest(port_.isOpen() ? commstatus::kInvalidResponse : commstatus::kPortNotOpen);
            return;
        }
    }
    if (port_.isOpen())
        trace("NAKState is %1", commstatus::kNoResponse);
    trace(QStringLiteral("Retrying..."));
    if (!again) {
        endRequest(port_.isOpen() ? commstatus::kNoResponse : commstatus::kPortNotOpen);
        return;
    }
    // Told once the request has waited as long as a silent send is told after (else by the alarm,
    // then): a link whose answers come late but within that says nothing of silence.
    if (!request_.answerBegun && now >= request_.tellNs)
        tellSilent(request_.sends + 1);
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
    // The bytes gathered of a frame begun over the last connection will not be finished over this
    // one; what a serial server's line still owes may come over it, and stays owed.
    dropReceived();
    connectionFirstSend_ = sends_ + 1;
    if (state_ == State::Connecting && request_.active && port_.isOpen())
        goOn();
}

void FrameEngine::portClosed()
{
    dropReceived();
    if (!request_.active)
        return;
    switch (state_) {
    case State::Holding:
        goOn();
        break;
    case State::Connecting: {
        // The attempt was refused (or its proxy gave up). A gateway that takes one client refuses
        // for a moment after a close: tried once more when the request's time allows.
        const std::int64_t now = time_->nowNs();
        if (request_.connectTries < 2 && now + kRefusedPauseNs + waits_.spacingNs(shape()) < request_.endNs) {
            trace(QStringLiteral("The connection was refused: tried again."));
            state_ = State::Holding;
            request_.deadlineNs = now + kRefusedPauseNs;
            armAlarm();
            break;
        }
        reopenFailedNs_ = now;
        endRequest(commstatus::kPortNotOpen);
        break;
    }
    case State::Sending:
    case State::Waiting: {
        request_.lineDropped = true;
        if (request_.write) {
            // The write went out: the unit may have taken it, and it is not sent again.
            trace(QStringLiteral("The link dropped after the write: the request is not sent again."));
            endRequest(commstatus::kAnswerCut);
            break;
        }
        if (request_.sends < plannedSends() && time_->nowNs() < request_.endNs && reopen) {
            trace(QStringLiteral("Retrying..."));
            goOn();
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
    // The answers of the request's sends that have not come may still come, by the unit that
    // answers in order (over a serial server's line, over the next connection too). Where
    // something else may come too (the rest of a broken or cut answer, whatever a cancel left),
    // the next request waits for a quiet line.
    if (request_.sends == 0)
        return;
    if (ledger_.owe(request_, status, request_.write ? QByteArray() : request_.message, sends_, owedUntilNs(),
                    time_->nowNs()))
        unsure();
}

std::int64_t FrameEngine::owedUntilNs() const
{
    // An answer that got nothing is waited for as long as its request's time, and at least a
    // request's least time after its last send, and a second more.
    return std::max(request_.endNs, request_.sendNs.back() + LinkWaits::kSilentToldNs) + kOwedBoundNs;
}

void FrameEngine::endRequest(int status)
{
    oweOtherSends(status);
    // Only an answer of another type came: the unit answered, not as this request asks.
    if ((status == commstatus::kNoResponse || status == commstatus::kAnswerCut) && request_.otherType &&
        !request_.answerBegun && port_.isOpen())
        status = commstatus::kUnexpectedResponse;
    const bool nothingCame = !request_.answerBegun && !request_.anyByte;
    // Only a line that brought nothing at all while the request waited is silent.
    if (status == commstatus::kNoResponse && nothingCame) {
        if (silentMessage_ != request_.message) {
            silentEndNs_ = request_.endNs;
            silentHoldNs_ = owedUntilNs();
        }
        silentMessage_ = request_.message;
    }
    if (status != commstatus::kNoResponse && status != commstatus::kCancelled && port_.isOpen() && request_.sends > 0)
        trace("NAKState is %1", status);
    request_.active = false;
    state_ = State::Idle;
    result_ = status;
    // A unit found silent stays told until it answers again (the next request may first wait
    // for the silent one's late answers).
    const bool silent = status == commstatus::kNoResponse || (status == commstatus::kAnswerCut && nothingCame && tcp());
    if (!silent && std::exchange(statusShown_, false))
        tell(QString());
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
    case commstatus::kCancelled:
        if (port_.isOpen())
            trace(QStringLiteral("Communications reset successfully."));
        message(winmsg::WM_COMMPROGRESS, 0, 1);
        break;
    default:
        break;
    }
    armAlarm();
    emit finished(status);
}

void FrameEngine::cancel()
{
    // A connection under way for the request is given up with it.
    if (request_.active && state_ == State::Connecting && !port_.isOpen())
        port_.close();
    if (port_.isOpen()) {
        port_.flushIn();
        port_.flushOut();
    }
    dropReceived();
    // The sends of the cancelled request may still be answered: kept as owed, and the line left
    // to fall quiet before the next request.
    if (request_.active)
        endRequest(commstatus::kCancelled);
}

void FrameEngine::alarm()
{
    hostRan();
    // A host that was held up (a busy window, a loaded machine) may run the alarm before it
    // reports what reached the port meanwhile: that is judged first, so an answer that came in
    // its time is not given up as unanswered.
    if (awaitingAnswer())
        port_.fetchIn();
    const std::int64_t now = time_->nowNs();
    if (quietDueNs_ >= 0 && now >= quietDueNs_) {
        quietDueNs_ = -1;
        // The rest of a frame follows its start without a pause: after a quiet tick, it is not
        // coming.
        reader_.lineQuiet();
        message(winmsg::WM_COMMSTATE, 1, 0);
        QByteArray text;
        if (reader_.takeGatewayText(text) && gatewayText)
            gatewayText(text);
    }
    switch (state_) {
    case State::Holding:
        if (now >= request_.deadlineNs) {
            goOn();
            return;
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
        if (!request_.held.isEmpty() && now >= request_.heldDueNs && !request_.answerBegun) {
            if (request_.second.isEmpty())
                takeHeld();
            else
                retryOrEnd();
        } else if (now >= request_.deadlineNs) {
            trace(QStringLiteral("BackoffTimer trigger fired"));
            message(winmsg::WM_COMMSTATE, 1, 0);
            retryOrEnd();
        } else if (now >= request_.tellNs && !request_.answerBegun && request_.held.isEmpty()) {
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
    case State::Holding:
    case State::Connecting:
        due = std::min(due, request_.deadlineNs);
        break;
    case State::Sending:
    case State::Waiting:
        due = std::min(due, request_.deadlineNs);
        if (!request_.held.isEmpty() && !request_.answerBegun)
            due = std::min(due, request_.heldDueNs);
        // As alarm() tells it: not while an answer is held (an alarm it would not act on would
        // come again at once, the processor spinning until the send's time is over).
        if (request_.toldTry < request_.sends && !request_.answerBegun && request_.held.isEmpty())
            due = std::min(due, request_.tellNs);
        break;
    case State::Idle:
        break;
    }
    // A request under way is beaten on, so that a host held up shows as a gap.
    if (request_.active)
        due = std::min(due, lastRunNs_ + kBeatNs);
    // The host runs the engine again when the alarm is due, or at once when that has passed.
    alarmNs_ = std::max(due, time_->nowNs());
    time_->setAlarm(due);
}
