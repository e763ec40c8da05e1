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
        auto* steady = new SteadyFrameClock([this] { alarm(); }, this);
        time_ = steady;
    }
}

FrameEngine::~FrameEngine() = default;

void FrameEngine::resetLink()
{
    clock_.Reset();
    silentMessage_.clear();
    owed_.clear();
    unsure_ = false;
    dropReceived();
    lastByteNs_ = -1;
    reopenFailedNs_ = -1;
    answered_.clear();
    repeatLateNs_ = 0;
    sinceCopy_ = 0;
    connectionFirstSend_ = sends_ + 1;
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

void FrameEngine::tell(const QString& text)
{
    if (statusText)
        statusText(text);
}

std::int64_t FrameEngine::backoffNs() const
{
    return saturatedProduct(std::max(settings_.backoffTicks, 0), kTickNs);
}

std::int64_t FrameEngine::lineNs(int bytes) const
{
    return saturatedProduct(settings_.lineByteNs, bytes);
}

int FrameEngine::plannedSends() const
{
    if ((request_.write && tcp()) || silentRepeat())
        return 1;
    return std::max(settings_.retries, 1);
}

std::int64_t FrameEngine::ownAnswerDueNs() const
{
    // Were the answer held a copy, the request's own would have begun by then: the link's learnt
    // time with its margin (at least a tick), or before anything is learnt the back-off.
    const std::int64_t allow =
        clock_.Learnt() ? std::max(clock_.AllowNs(request_.frameLength, request_.type), kTickNs) : backoffNs();
    // Its next send's answer needs time too: two thirds of what is left are kept for it.
    const std::int64_t now = time_->nowNs();
    return std::min(request_.sendNs.back() + allow, now + (request_.endNs - now) / 3);
}

int FrameEngine::sendsAllowed() const
{
    return plannedSends() + (!request_.write && !request_.candidates.empty() ? 1 : 0);
}

std::int64_t FrameEngine::toldNs() const
{
    // A silent unit is told within kSilentToldNs beyond the time the line needs to carry the
    // request and its answer (the configured back-off times the retries when longer). A late
    // answer never stretches it.
    const int bytes = request_.frameLength + static_cast<int>(clock_.ExpectedAnswerBytes(request_.type));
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
// its margin, never less than the configured back-off, nor than an answer that came late since
// the last one in time; a retry backs off to twice that. Once an answer has begun, the wait for it
// to end is restarted by every chunk (endWaitNs).
std::int64_t FrameEngine::beginWaitNs(int sendIndex, bool withLate) const
{
    const std::int64_t floor = backoffNs();
    const int requestBytes = request_.frameLength;
    const std::int64_t late = withLate ? clock_.LateNs() : 0;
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
        const int bytes = requestBytes + static_cast<int>(clock_.ExpectedAnswerBytes(request_.type));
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

std::int64_t FrameEngine::sendSpacingNs() const
{
    const std::int64_t expected =
        clock_.Learnt() ? clock_.ExpectNs(clock_.BeginBytes(request_.frameLength, request_.type)) + kTickNs : 0;
    return std::max(backoffNs(), expected);
}

std::int64_t FrameEngine::sendDeadline(std::int64_t fromNs) const
{
    // A read holding a candidate may go once more: its next send's answer may be lost too.
    const bool last = request_.sends >= sendsAllowed();
    if (last) {
        if (silentRepeat() && !owedOwnAnswer())
            return std::min(fromNs + beginWaitNs(0), request_.endNs);
        // The last send waits for its answer as long as the request lasts: no request is given
        // up before its own time, whatever the learnt waits say.
        return request_.endNs;
    }
    const int sendsLeft = sendsAllowed() - request_.sends;
    const std::int64_t reserve = saturatedProduct(sendSpacingNs(), sendsLeft);
    // Never less than the back-off: two sends of one request do not go together.
    return std::max(std::min(fromNs + beginWaitNs(request_.sends - 1), request_.endNs - reserve),
                    std::min(fromNs + backoffNs(), request_.endNs));
}

bool FrameEngine::silentRepeat() const
{
    // Only a read that names its block or entry: a download's tries at one block.
    return !request_.write && request_.id.echoLength > 0 && !silentMessage_.isEmpty() &&
           silentMessage_ == request_.message;
}

bool FrameEngine::owedOwnAnswer() const
{
    const std::int64_t now = time_->nowNs();
    return std::any_of(owed_.begin(), owed_.end(), [this, now](const Owed& o) {
        return o.typed && sameRead(o.readMessage) && now < o.holdUntilNs;
    });
}

bool FrameEngine::sameRead(const QByteArray& readMessage) const
{
    return !request_.write && !readMessage.isEmpty() && readMessage == request_.message;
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
    request_.submittedNs = now;
    request_.endNs = now + toldNs();
    if (silentRepeat()) {
        // The next tries at a block on a line silent since the first went unanswered only look
        // whether the line is back: all of them are told right behind the first, so that the
        // download is told as quickly as a silent unit.
        // An answer still owed to the first try's sends is waited for as any read waits for it (a
        // late block is taken, not given up), until that try's bound.
        const std::int64_t until = owedOwnAnswer() ? silentHoldNs_ : silentEndNs_;
        request_.endNs = std::min(request_.endNs, std::max(now + 1'000'000, until + kSilentRepeatsNs));
    }
    trace(QStringLiteral("Action is acRead"));
    goOn();
    return true;
}

bool FrameEngine::clashes(const Owed& o) const
{
    return o.typed && !sameRead(o.readMessage) && !frame::toldApart(o.id, request_.id);
}

std::int64_t FrameEngine::holdUntilNs() const
{
    const std::int64_t now = time_->nowNs();
    std::int64_t ready = 0;
    // An answer an earlier request still owes that this one could take for its own: waited for,
    // for a bounded time. The same read asked again takes either; a refusal names nothing, and
    // is an owed one's as long as that may come (the unit answers in order).
    // A read holding a candidate is not held by them: it goes again for an answer alike to the one
    // held, and an owed answer that comes first is dropped as owed.
    for (const Owed& o : owed_)
        if (o.answer.isEmpty() && clashes(o) && request_.candidates.empty())
            ready = std::max(ready, o.holdUntilNs);
    // Bytes nothing placed: the line is left until it falls quiet.
    if (unsure_)
        ready = std::max(ready,
                         std::min(std::max(unsureNs_, lastByteNs_) + kQuietNs, request_.submittedNs + kQuietBoundNs));
    // A link that has shown copies: an answer that carries nothing but its type (a write's) is
    // alike to its copy, which no candidate tells; the copy of one taken lately that this request's
    // could not be told from comes before the request goes.
    if (repeatLateNs_ > 0)
        for (const Answered& a : answered_)
            if (typeOnly(static_cast<int>(a.bytes.size())) && !sameRead(a.readMessage) &&
                !frame::toldApart(a.id, request_.id))
                ready = std::max(ready, a.atNs + repeatLateNs_ + std::max(kTickNs, repeatLateNs_ / 4));
    // The request keeps the time of one send.
    const std::int64_t latest = request_.endNs - sendSpacingNs() - lineNs(request_.frameLength);
    ready = std::min(ready, std::max(latest, now));
    // Two sends of one request are the back-off apart, also over a connection opened between them;
    // but for a read holding a candidate: an answer to it, or a copy, has come, and its next send's
    // answer tells which at once.
    if (request_.sends > 0 && request_.candidates.empty())
        ready = std::max(ready, request_.sendNs.back() + std::max(backoffNs(), kTickNs));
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
            request_.endNs = std::max(request_.endNs, time_->nowNs() + toldNs());
        // An owed answer that could be taken for this one's is no longer waited for: one that
        // comes now is this request's, and told as one that may have been the other's.
        for (Owed& o : owed_)
            if (clashes(o))
                o.holdUntilNs = 0;
    }
    if (owed_.empty() && request_.sends == 0) {
        // Whatever is still waiting belongs to no request (the rest of a refusal, still passed
        // over as it comes, excepted). An owed answer may be on its way in: it is judged, not lost.
        reader_.dropGathered();
        port_.flushIn();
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
        request_.firstSend = sends_;
        request_.firstOnConnection = request_.firstSend == connectionFirstSend_;
        recent_[recentNext_++ % recent_.size()] = request_.id;
        // An entry's write changes what its reads bring: an earlier read's answer still to come
        // carries the value from before it, and the same read asked again afterwards is no longer
        // the same (a value read back after its write would be the old one). Other writes leave
        // the reads as they were: the same read asked again goes on taking either answer rather
        // than wait, until its time is over, for owed answers that may never come (a dropped
        // connection's).
        if (request_.write) {
            for (Owed& o : owed_)
                if (frame::writeChanges(request_.message, o.readMessage))
                    o.readMessage.clear();
        }
    }
    request_.answerBegun = false;
    request_.answerChunks = 0;
    request_.againNs = -1;
    state_ = State::Sending;
    // Until the port reports the frame gone, the time also allows for the line to carry it, so
    // that a port that never reports it still times out.
    request_.deadlineNs = std::min(sendDeadline(now) + lineNs(request_.frameLength), request_.endNs);
    // A send is told as unanswered once it has waited 2 s and longer than the link has shown an
    // answer takes.
    request_.tellNs = now + std::max(kTellSilentNs, beginWaitNs(request_.sends - 1));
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
        const std::int64_t restart = now + endWaitNs(std::max(0, expected - reader_.count()));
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

void FrameEngine::note(const char* line, qint64 number)
{
    if (number < 0)
        trace(QString::fromLatin1(line));
    else
        trace(line, number);
}

void FrameEngine::judgeDamaged(std::uint8_t type)
{
    // A broken frame ends the request with 2 when it can only be its answer; whatever it was, the
    // link carried something it cannot place.
    const bool owedOfType = std::any_of(owed_.begin(), owed_.end(), [type](const Owed& o) {
        return (o.typed && o.id.answerType == type) || (o.mayReject && type == frame::kRejectType);
    });
    const bool ownType = type == request_.id.answerType || type == frame::kRejectType;
    if (awaitingAnswer() && ownType && !owedOfType) {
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
    const auto longestFor = [](std::uint8_t requestType) {
        const int known = frame::answerFrameBytes(requestType);
        return known > 0 ? known - frame::kOverhead : frame::kMaxMessage;
    };
    int most = request_.active && type == request_.id.answerType ? longestFor(request_.type) : -1;
    for (const Owed& o : owed_)
        if (o.typed && o.id.answerType == type)
            most = std::max(most, longestFor(o.id.requestType));
    // A late or repeated answer is of a type asked lately: it is judged whole, to be told.
    for (const frame::Identity& id : recent_)
        if (id.requestType != 0 && id.answerType == type)
            most = std::max(most, longestFor(id.requestType));
    return most;
}

FrameEngine::Whose FrameEngine::whose(const std::uint8_t* frameBytes, int length) const
{
    const bool waiting = awaitingAnswer();
    const bool forRequest = waiting && frame::belongs(request_.id, frameBytes, length) != frame::Belongs::No;
    // The unit answers in the order it was asked: an answer an earlier send still owes comes
    // before the request's own. Once no longer waited for, one the request could take is its.
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        const Owed& o = owed_[i];
        const frame::Belongs b = frame::belongs(o.id, frameBytes, length);
        if (b == frame::Belongs::Refusal && o.mayReject)
            return {Whose::Owed, static_cast<int>(i)};
        if (b != frame::Belongs::Its || !o.typed)
            continue;
        if (forRequest && sameRead(o.readMessage))
            return {Whose::Request, static_cast<int>(i)};
        if (!o.answer.isEmpty()) {
            // The other sends of a request answered bring its answer again, alike, and come before
            // the request's own (nobody waits for them): one the request could take is theirs
            // only while they are due.
            // One owed only because two alike answers left it unknown whether one was a copy may
            // never come: past its time it takes an answer alike to it only where the request
            // already holds one alike (two alike prove nothing while it may still come).
            // (once a request: several such may be owed, and each swallowing one would leave
            // the request nothing of its own.)
            if (!forRequest || time_->nowNs() < o.holdUntilNs ||
                (alike(o.answer, frameBytes, length) &&
                 (!o.unsure || (heldAlike(frameBytes, length) >= 0 && !request_.unsureOwedTaken))))
                return {Whose::Owed, static_cast<int>(i)};
            continue;
        }
        if (forRequest && time_->nowNs() >= o.holdUntilNs)
            return {Whose::Request, static_cast<int>(i), true};
        return {Whose::Owed, static_cast<int>(i)};
    }
    // An answer that carries nothing but its type (a write's confirmation) is alike to every other
    // of its type: nothing it carries tells whose it is, so it proves nothing (the program reads
    // back what it wrote). Timing may only doubt it: one sooner than the link's answers come is
    // not the unit's to this request.
    const std::int64_t now = time_->nowNs();
    if (forRequest && typeOnly(length) && length > 4)
        return {request_.write && tooSoon() ? Whose::Doubted : Whose::Request, -1};
    // A byte-for-byte copy of an answer of the last moments may be the link's repeat. Different
    // requests may rightly bring the same bytes (batches of points all 0): one the request could
    // take is a candidate, never taken on timing alone; its own answer, or its next send's, tells.
    // The same read asked again takes either: its values alike.
    for (std::size_t i = answered_.size(); i-- > 0;) {
        const Answered& a = answered_[i];
        if (a.copied || now - a.atNs > kRepeatLateMostNs || !alike(a.bytes, frameBytes, length) ||
            (forRequest && sameRead(a.readMessage)))
            continue;
        return {forRequest ? Whose::Candidate : Whose::Copy, static_cast<int>(i)};
    }
    return {forRequest ? Whose::Request : Whose::Nobody, -1};
}

bool FrameEngine::tooSoon() const
{
    // Sooner after the request's first send than a third of the soonest of the link's last answers:
    // no answer of the unit's to it. A link's jitter brings answers later than its soonest, never
    // this much sooner. Below kSoonestToldNs the host's own timing says nothing.
    const std::int64_t soonest = clock_.SoonestNs();
    return soonest >= kSoonestToldNs && time_->nowNs() - request_.sendNs.front() < soonest / 3;
}

void FrameEngine::takeFrame(const std::uint8_t* bytes, int length)
{
    const Whose w = whose(bytes, length);
    if (w.kind != Whose::Request && awaitingAnswer())
        request_.answerBegun = false;
    switch (w.kind) {
    case Whose::Request:
        // The candidates held unlike it were the link's copies. One alike to it was one of its
        // sends' answers (batches of points all 0 are alike and real): nothing more is owed of it,
        // and nothing says the link repeated anything.
        candidatesWereCopies(heldAlike(bytes, length));
        if (w.index < 0) {
            retireBefore(request_.firstSend);
        } else if (w.mayBeOwed) {
            // Whichever it is, the owed answers up to it will not come as others' either.
            retireBefore(owed_[static_cast<std::size_t>(w.index)].lastSend + 1);
        } else {
            // An earlier send of the same read answered: the answer this request asks for. Its own
            // sends' answers are still to come, alike.
            request_.tookOwed = true;
            Owed& o = owed_[static_cast<std::size_t>(w.index)];
            o.sendNs.erase(o.sendNs.begin());
            const std::uint64_t first = o.firstSend;
            if (o.sendNs.empty())
                owed_.erase(owed_.begin() + w.index);
            retireBefore(first);
        }
        accept(bytes, length, w.mayBeOwed);
        break;
    case Whose::Doubted:
        // Perhaps the link's copy of an earlier confirmation: the write's own answer may still
        // come, and is owed.
        trace("A confirmation sooner than the link answers: the write is not told done. %1 chars.", length);
        request_.answerBegun = false;
        endRequest(commstatus::kAnswerCut);
        break;
    case Whose::Owed:
        if (awaitingAnswer() && owed_[static_cast<std::size_t>(w.index)].unsure &&
            time_->nowNs() >= owed_[static_cast<std::size_t>(w.index)].holdUntilNs)
            request_.unsureOwedTaken = true;
        dropOwed(w.index, bytes, length);
        break;
    case Whose::Copy:
        if (awaitingAnswer())
            request_.copiesDropped.push_back(bytesOf(bytes, length));
        copySeen(w.index, length);
        break;
    case Whose::Candidate: {
        // Two alike: one is the link's copy, and either carries the request's values (the others
        // held were copies). Alike to none held, it waits with them: the next send's answer tells.
        const int same = heldAlike(bytes, length);
        if (same < 0) {
            trace("An answer alike to an earlier one: what else comes tells whose. %1 chars.", length);
            request_.candidates.emplace_back(bytesOf(bytes, length), answered_[static_cast<std::size_t>(w.index)].atNs);
            if (request_.againNs < 0 && request_.sends < sendsAllowed())
                request_.againNs = std::max(time_->nowNs(), ownAnswerDueNs());
            break;
        }
        // Two alike to one send: one of them is the link's copy, and what the request's other
        // sends owe may still come. To two sends, on a link that has shown none, they are the two
        // sends' answers.
        const bool copy = request_.sends < 2 || repeatLateNs_ > 0;
        request_.alikeUnsure = copy && request_.sends >= 2;
        if (copy)
            copySeen(w.index, length, false);
        candidatesWereCopies(same, !copy);
        retireBefore(request_.firstSend);
        request_.untimed = true;
        accept(bytes, length, false);
        break;
    }

    case Whose::Nobody:
        // An answer of another type, while the request waits: no answer of the request's, and
        // perhaps the unit's wrong answer to it, which ends it as such if its own never comes.
        if (awaitingAnswer() && bytes[3] != request_.id.answerType)
            request_.otherType = true;
        answerToNoRequest(length);
        break;
    }
}

void FrameEngine::takeRejection()
{
    const std::uint8_t rejection[4] = {0, frame::kFrameKind, 2, frame::kRejectType};
    const Whose w = whose(rejection, 4);
    if (w.kind == Whose::Owed) {
        // A refusal names nothing: while an earlier send's answer may still come, it is that one's.
        dropOwed(w.index, rejection, 4);
    } else if ((w.kind == Whose::Request || w.kind == Whose::Candidate) && tooSoon()) {
        // Sooner than the link answers, and alike to every other refusal: not the unit's to this
        // request (the link's copy of an earlier one). Its own answer is still waited for.
        trace(QStringLiteral("A refusal sooner than the link answers: not this request's."));
        request_.answerBegun = false;
        if (w.kind == Whose::Candidate)
            copySeen(w.index, 4, false);
        else
            unsure();
    } else if (w.kind == Whose::Request || w.kind == Whose::Candidate) {
        candidatesWereCopies(-1);
        retireBefore(request_.firstSend);
        remember(request_.id, rejection, 4, {});
        request_.answerType = frame::kRejectType;
        endRequest(commstatus::kRejected);
    } else if (w.kind == Whose::Copy) {
        copySeen(w.index, 4);
    } else {
        answerToNoRequest(4);
    }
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

void FrameEngine::remember(const frame::Identity& id, const std::uint8_t* frameBytes, int length,
                           const QByteArray& readMessage)
{
    const std::int64_t now = time_->nowNs();
    while (!answered_.empty() &&
           (now - answered_.front().atNs > kRepeatLateMostNs || answered_.size() >= kAnsweredMost))
        answered_.pop_front();
    answered_.push_back({id, bytesOf(frameBytes, length), readMessage, now, false});
}

void FrameEngine::dropOwed(int index, const std::uint8_t* frameBytes, int length)
{
    const std::uint64_t first = owed_[static_cast<std::size_t>(index)].firstSend;
    retireBefore(first);
    const auto it = std::find_if(owed_.begin(), owed_.end(), [first](const Owed& o) { return o.firstSend == first; });
    const std::int64_t now = time_->nowNs();
    trace("Late answer to an earlier request dropped. %1 chars.", length);
    remember(it->id, frameBytes, length, it->readMessage);
    const std::int64_t sentNs = it->sendNs.empty() ? -1 : it->sendNs.front();
    if (!it->sendNs.empty())
        it->sendNs.erase(it->sendNs.begin());
    // The link is at least this slow: the sends after it wait for that until an answer comes in
    // time. A gateway slow to take a connection on holds the first exchange over it, which then
    // says nothing of the unit's pace.
    if (sentNs >= 0 && !it->firstOnConnection)
        noteLate(now - sentNs);
    if (it->failedWrite && length > 4) {
        // The unit answered a write that was told as not confirmed: it took it.
        trace(QStringLiteral("A write told as unanswered reached the unit."));
        tell(QString::fromLatin1(commstatus::linktext::kWriteReached));
    } else if (it->unanswered && sentNs >= 0) {
        // The answer of a request that ended without it: the link is this slow, from its first
        // exchange on (a far unit) or while a gateway took the connection on; either way the
        // back-off that waits for such an answer lets the request take it, and the technician is
        // told it.
        const std::int64_t late = now - sentNs;
        const std::int64_t ticks = (late + late / 4 + kTickNs - 1) / kTickNs;
        if (ticks > settings_.backoffTicks)
            tell(QString::fromLatin1(commstatus::linktext::kAnsweredLate)
                     .arg(static_cast<double>(late) / 1e9, 0, 'f', 1)
                     .arg(ticks));
    }
    if (it->sendNs.empty())
        owed_.erase(it);
    if (request_.active && state_ == State::Holding)
        armAlarm();
}

void FrameEngine::copySeen(int index, int length, bool sure)
{
    Answered& a = answered_[static_cast<std::size_t>(index)];
    a.copied = true;
    // The first copies of a link may have come before: one taken for a request's own puts every
    // answer after it one request late, until the line falls quiet.
    if (repeatLateNs_ == 0)
        unsure();
    // The link repeats answers, this late: an answer alike to a recent one is a candidate while a
    // request waits, until the link has answered a few times in time without a copy.
    repeatLateNs_ = std::max(repeatLateNs_, std::min(time_->nowNs() - a.atNs, kRepeatLateMostNs));
    sinceCopy_ = 0;
    trace("A copy of an answer dropped: the link repeated it. %1 chars.", length);
    if (sure)
        tell(QString::fromLatin1(commstatus::linktext::kRepeatedCopy));
}

int FrameEngine::heldAlike(const std::uint8_t* frameBytes, int length) const
{
    const auto& held = request_.candidates;
    const auto same =
        std::find_if(held.begin(), held.end(), [&](const auto& c) { return alike(c.first, frameBytes, length); });
    return same == held.end() ? -1 : static_cast<int>(same - held.begin());
}

void FrameEngine::candidatesWereCopies(int keep, bool keptAnswered)
{
    // The one kept was one of the request's sends' answers, or the copy: nothing more is owed of it.
    if (keep >= 0 && keptAnswered)
        request_.copiesDropped.push_back(request_.candidates[static_cast<std::size_t>(keep)].first);
    const auto held = std::exchange(request_.candidates, {});
    for (std::size_t k = 0; k < held.size(); ++k)
        for (std::size_t i = 0; static_cast<int>(k) != keep && i < answered_.size(); ++i)
            if (answered_[i].atNs == held[k].second && answered_[i].bytes == held[k].first) {
                copySeen(static_cast<int>(i), static_cast<int>(held[k].first.size()));
                break;
            }
}

void FrameEngine::endWithoutOwnAnswer()
{
    // What it holds may be the link's copy of another read's answer, and its own answer never
    // came to tell: it ends with a failure rather than with values that may be another's. Its
    // own may still come, and is owed.
    trace(QStringLiteral("Nothing told the answer alike to an earlier one the request's own: it ends without it."));
    request_.candidates.clear();
    request_.answerBegun = false;
    // A write's own answer did not come either: the unit may hold it.
    endRequest(request_.write ? commstatus::kAnswerCut : commstatus::kNoResponse);
}

void FrameEngine::answerToNoRequest(int length)
{
    // Nothing it carries makes it an owed answer or a copy: a request may have taken it for its
    // own, and the request's own came here.
    trace("An answer to no request: the link repeated or delayed it. %1 chars.", length);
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

void FrameEngine::unsure()
{
    unsure_ = true;
    unsureNs_ = time_->nowNs();
}

void FrameEngine::accept(const std::uint8_t* frameBytes, int length, bool mayBeOwed)
{
    const std::int64_t now = time_->nowNs();
    const std::int64_t begin = request_.answerBegun ? request_.beginNs : now;
    bool inTime = false;
    if (request_.firstOnConnection || request_.untimed) {
        // Held, perhaps, by a gateway slow to take the connection on, or perhaps the link's copy:
        // no time of the unit's.
        clock_.NoteAnswerBytes(length, request_.type);
    } else if (request_.sends == 1 && !request_.lineDropped) {
        // A clean sample: the answer can only be to the one send. A late one raises the wait
        // until an answer comes in time.
        inTime = clock_.Sample(begin - request_.sendNs.front(), request_.frameLength, length,
                               request_.answerChunks <= 1, request_.type);
    } else {
        // Karn's rule: an answer to a request sent more than once does not tell which send it
        // answers, so it gives no time; it came at least this long after the last send.
        clock_.NoteAnswerBytes(length, request_.type);
        noteLate(now - request_.sendNs.back());
    }
    if (repeatLateNs_ > 0 && inTime && ++sinceCopy_ >= kRepeatForgetExchanges) {
        trace(QStringLiteral("The link answers in time again: its repeats are forgotten."));
        repeatLateNs_ = 0;
    }
    if (mayBeOwed) {
        // An earlier request's answer no longer waited for may be this one: what it is a copy of
        // is not known either.
        trace(QStringLiteral("The answer may be an earlier request's, late."));
        readAgain();
    } else {
        remember(request_.id, frameBytes, length, request_.write ? QByteArray() : request_.message);
    }
    request_.answer = bytesOf(frameBytes, length);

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

void FrameEngine::retryOrEnd()
{
    const std::int64_t now = time_->nowNs();
    // Over TCP a write goes once; on a serial line once the unit has sent anything at all.
    const bool writeOnce = request_.write && (tcp() || request_.anyByte || request_.answerBegun);
    // The time kept for the sends left (a timer fires a little late: half of it will do).
    const bool timeLeft = request_.endNs - now >= std::min(backoffNs(), request_.endNs - request_.submittedNs) / 2;
    const bool again =
        !writeOnce && request_.sends < sendsAllowed() && timeLeft && (port_.isOpen() || !request_.answerBegun);

    if (!request_.candidates.empty() && !again) {
        endWithoutOwnAnswer();
        return;
    }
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
    // A read that got a candidate goes again: its answer, alike or not, tells.
    if (!request_.answerBegun && request_.candidates.empty())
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
        if (request_.connectTries < 2 && now + kRefusedPauseNs + sendSpacingNs() < request_.endNs) {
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
    // answers in order (over a serial server's line, over the next connection too): they are kept
    // as owed, dropped by what they carry when they come. Where something else may come too (the
    // rest of a broken or cut answer, whatever a cancel left), the next request waits for a quiet
    // line.
    if (request_.sends == 0)
        return;
    Owed o;
    bool answered = false;
    switch (status) {
    case commstatus::kSuccess:
        // The unit answers the same request alike: the other sends' answers look like this one.
        // An answer taken for want of another may have been the link's copy: its own may come.
        o.mayReject = false;
        answered = !request_.tookOwed;
        break;
    case commstatus::kRejected:
        o.typed = false;
        answered = true;
        break;
    case commstatus::kNoResponse:
    case commstatus::kAnswerCut:
    case commstatus::kPortNotOpen:
        if (request_.answerBegun) {
            answered = true;
            unsure();
        } else {
            o.unanswered = true;
            o.failedWrite = request_.write && status == commstatus::kAnswerCut;
        }
        break;
    case commstatus::kInvalidResponse:
        answered = request_.answerBegun || request_.answerType >= 0;
        unsure();
        break;
    case commstatus::kCancelled:
        unsure();
        break;
    default:
        return;
    }
    // A copy dropped alike to the answer taken may have been one of its own sends'.
    const int count =
        request_.sends - (answered ? 1 : 0) -
        static_cast<int>(std::count(request_.copiesDropped.begin(), request_.copiesDropped.end(), request_.answer));
    if (count <= 0)
        return;
    o.id = request_.id;
    o.firstSend = request_.firstSend;
    o.lastSend = sends_;
    o.firstOnConnection = request_.firstOnConnection;
    o.sendNs.assign(request_.sendNs.end() - count, request_.sendNs.end());
    // An answer that got nothing is waited for as long as the request's time after its last
    // send, and a second more. The other sends of one answered come about as late after the last
    // as its answer came after the first, alike to it.
    const std::int64_t now = time_->nowNs();
    const std::int64_t lastSendNs = request_.sendNs.back();
    o.holdUntilNs = lastSendNs + std::max(request_.endNs - request_.sendNs.front(), kSilentToldNs) + kOwedBoundNs;
    if (status == commstatus::kSuccess) {
        const std::int64_t late = now - request_.sendNs.front();
        o.answer = request_.answer;
        o.unsure = request_.alikeUnsure;
        o.holdUntilNs = std::min(o.holdUntilNs, lastSendNs + 2 * late + kTickNs);
    }
    if (!request_.write)
        o.readMessage = request_.message;
    if (static_cast<int>(owed_.size()) >= kMaxOwed)
        owed_.erase(owed_.begin());
    owed_.push_back(std::move(o));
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
            // Its sends' answers are owed until then (oweOtherSends).
            silentHoldNs_ = request_.sendNs.back() + std::max(request_.endNs - request_.sendNs.front(), kSilentToldNs) +
                            kOwedBoundNs;
        }
        silentMessage_ = request_.message;
    }
    if (status != commstatus::kNoResponse && port_.isOpen() && request_.sends > 0)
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
    dropReceived();
    if (!active)
        return;
    // The sends of the cancelled request may still be answered: kept as owed, and the line left
    // to fall quiet before the next request.
    oweOtherSends(commstatus::kCancelled);
    request_.active = false;
    state_ = State::Idle;
    result_ = commstatus::kCancelled;
    if (std::exchange(statusShown_, false))
        tell(QString());
    if (port_.isOpen())
        trace(QStringLiteral("Communications reset successfully."));
    message(winmsg::WM_COMMPROGRESS, 0, 1);
    armAlarm();
    emit finished(commstatus::kCancelled);
}

void FrameEngine::alarm()
{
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
        if (now >= request_.deadlineNs || (request_.againNs >= 0 && now >= request_.againNs && !request_.answerBegun)) {
            trace(QStringLiteral("BackoffTimer trigger fired"));
            message(winmsg::WM_COMMSTATE, 1, 0);
            retryOrEnd();
        } else if (now >= request_.tellNs && !request_.answerBegun && request_.candidates.empty()) {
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
        if (request_.againNs >= 0 && !request_.answerBegun)
            due = std::min(due, request_.againNs);
        // As alarm() tells it: not while a candidate is held (an alarm it would not act on would
        // come again at once, the processor spinning until the send's time is over).
        if (request_.toldTry < request_.sends && !request_.answerBegun && request_.candidates.empty())
            due = std::min(due, request_.tellNs);
        break;
    case State::Idle:
        break;
    }
    time_->setAlarm(due);
}
