#include "answerledger.h"

#include "commstatus.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kReadEntry = 0x01;

bool sameBytes(const QByteArray& bytes, const std::uint8_t* data, int length)
{
    return bytes.size() == length && std::memcmp(bytes.constData(), data, static_cast<std::size_t>(length)) == 0;
}

}  // namespace

void AnswerLedger::reset()
{
    *this = AnswerLedger{};
}

bool AnswerLedger::fits(const frame::Identity& id, frame::Belongs belongs) const
{
    // An entry's index 0 is entry 0's, unless this link's unit has shown that it leaves the index
    // out; a zeroed log record or map entry is the unit's record of any.
    return belongs == frame::Belongs::Its || belongs == frame::Belongs::Refusal ||
           (belongs == frame::Belongs::LeftOut && (id.requestType != kReadEntry || leavesIndexOut_));
}

AnswerLedger::Whose AnswerLedger::whose(const Asking& r, const std::uint8_t* frameBytes, int length, bool before,
                                        std::int64_t nowNs) const
{
    // Rule 1, what it carries: it fits a request when everything it repeats of it fits. An entry's
    // index left out (zero) is taken as the unit's way once an answer shows it: one unlike any
    // recent answer, to a read of another entry sent once, while no read of entry 0 is owed.
    const int same = alikeRecent(r, frameBytes, length);
    const bool mayLearn = !leavesIndexOut_ && same < 0 && std::none_of(owed_.begin(), owed_.end(), [](const Owed& o) {
        return o.id.requestType == kReadEntry && o.id.echo[0] == 0 && o.id.echo[1] == 0;
    });
    const auto fitsOrLearns = [&](const frame::Identity& id, frame::Belongs b, bool& learns) {
        learns = b == frame::Belongs::LeftOut && id.requestType == kReadEntry && mayLearn;
        return fits(id, b) || learns;
    };
    // Rule 2, a send starts its answer afresh: nothing begun before the first send is its answer.
    bool learns = false;
    const bool forRequest = r.awaiting && !before &&
                            fitsOrLearns(r.id, frame::belongs(r.id, frameBytes, length), learns) &&
                            (!learns || r.sends == 1);
    const auto sameRead = [&r](const QByteArray& read) { return !r.read.isEmpty() && read == r.read; };
    // Rule 3, what is owed stays owed: the unit answers in the order it was asked, so an answer an
    // earlier send still owes comes before the request's own.
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        const Owed& o = owed_[i];
        const frame::Belongs b = frame::belongs(o.id, frameBytes, length);
        const int at = static_cast<int>(i);
        bool owedLearns = false;
        if (b == frame::Belongs::Refusal && o.mayReject)
            return {Whose::Owed, at};
        if (b == frame::Belongs::Refusal || !o.typed || !fitsOrLearns(o.id, b, owedLearns))
            continue;
        // The same read asked again takes its earlier sends' answers as its own.
        if (forRequest && sameRead(o.readMessage))
            return {Whose::Request, at, false, learns};
        // The other sends of a request answered bring its answer again: while they are due (nobody
        // waits for them), or alike to it.
        if (!o.answer.isEmpty()) {
            if (!forRequest || nowNs < o.holdUntilNs || sameBytes(o.answer, frameBytes, length))
                return {Whose::Owed, at, false, owedLearns};
            continue;
        }
        // An earlier request that ended without its answer: a write whose confirmation may be
        // that one's is not told done; a read no longer waiting for it takes it and reads again.
        if (forRequest && r.write)
            return {Whose::Owed, at, false, owedLearns, true};
        if (forRequest && nowNs >= o.holdUntilNs)
            return {Whose::Request, at, true, learns};
        return {Whose::Owed, at, false, owedLearns};
    }
    // Rule 4, doubt only what comes sooner than the link's own answers could: such an answer is
    // held until the request's own would be due. On a link that has shown copies lately, one alike
    // to another request's recent answer is doubted whenever it comes, as nothing it carries tells
    // it from that one's copy.
    if (forRequest) {
        // Two answers to one send: one is the link's copy, the one alike to another's. Of two alike
        // to others', nothing tells which: the request goes again, and an answer to it alike to
        // either tells (one unlike both is its own).
        if (r.held && same >= 0) {
            if (!r.second)
                return {r.heldAlike ? Whose::Second : Whose::Copy, same};
            if (!sameBytes(*r.held, frameBytes, length) && !sameBytes(*r.second, frameBytes, length))
                return {Whose::Copy, same};
        }
        const bool copying = copySeenAt_ > 0 && answersSeen_ - copySeenAt_ < kRecentAnswers;
        // Answers vary about the soonest: only one well sooner (by a quarter) is doubted, so a
        // link's own answers, a little quicker now and then, cost no hold.
        const bool sooner =
            r.sinceSendNs >= 0 && ((same >= 0 && copying) || r.sinceSendNs < r.soonestNs - r.soonestNs / 4);
        if (!r.held && r.sends == 1 && sooner)
            return {Whose::Held, same, false, learns};
        return {Whose::Request, -1, false, learns, false, same >= 0};
    }
    // Rule 5, an answer to no request: alike to a recent answer it is the link's copy (unless it
    // may be the own answer of a request that took one alike to another's); else a request may
    // have taken it in place of its own.
    return {copy(frameBytes, length, same) ? Whose::Copy : Whose::Nobody, same};
}

bool AnswerLedger::copy(const std::uint8_t* frameBytes, int length, int alikeIndex) const
{
    // A read that took an answer alike to another's may have taken a copy, its own coming behind:
    // an answer alike to what that read brought before, and unlike what it took, may be its own.
    return alikeIndex >= 0 && std::none_of(tookAlike_.begin(), tookAlike_.end(), [&](const TookAlike& t) {
               return !sameBytes(t.taken, frameBytes, length) &&
                      std::any_of(answered_.begin(), answered_.end(), [&](const Answered& a) {
                          return !t.read.isEmpty() && a.readMessage == t.read && sameBytes(a.bytes, frameBytes, length);
                      });
           });
}

int AnswerLedger::alikeRecent(const Asking& r, const std::uint8_t* frameBytes, int length) const
{
    for (std::size_t i = answered_.size(); i-- > 0;)
        if (sameBytes(answered_[i].bytes, frameBytes, length) &&
            (r.read.isEmpty() || answered_[i].readMessage != r.read))
            return static_cast<int>(i);
    return -1;
}

bool AnswerLedger::clashes(const Owed& o, const Asking& r) const
{
    // A unit that leaves the entry index out tells no entry's answer from another's.
    const bool toldApart = frame::toldApart(o.id, r.id) && !(leavesIndexOut_ && o.id.requestType == kReadEntry);
    return o.typed && (r.read.isEmpty() || o.readMessage != r.read) && !toldApart;
}

bool AnswerLedger::owesRead(const QByteArray& read, std::int64_t nowNs) const
{
    return std::any_of(owed_.begin(), owed_.end(), [&](const Owed& o) {
        return o.typed && !read.isEmpty() && o.readMessage == read && nowNs < o.holdUntilNs;
    });
}

int AnswerLedger::longestAwaited(std::uint8_t type) const
{
    const auto longestFor = [](std::uint8_t requestType) {
        const int known = frame::answerFrameBytes(requestType);
        return known > 0 ? known - frame::kOverhead : frame::kMaxMessage;
    };
    int most = -1;
    for (const Owed& o : owed_)
        if (o.typed && o.id.answerType == type)
            most = std::max(most, longestFor(o.id.requestType));
    for (const frame::Identity& id : recent_)
        if (id.requestType != 0 && id.answerType == type)
            most = std::max(most, longestFor(id.requestType));
    return most;
}

bool AnswerLedger::owe(const Sent& e, int status, const QByteArray& read, std::uint64_t lastSend,
                       std::int64_t owedUntilNs, std::int64_t nowNs)
{
    Owed o;
    bool answered = false;
    bool unsure = false;
    switch (status) {
    case commstatus::kSuccess:
        // The unit answers the same request alike: the other sends' answers look like this one.
        o.mayReject = false;
        answered = !e.tookOwed;
        break;
    case commstatus::kRejected:
        o.typed = false;
        answered = true;
        break;
    case commstatus::kNoResponse:
    case commstatus::kPortNotOpen:
    case commstatus::kAnswerCut:
        answered = unsure = e.answerBegun;
        o.unanswered = !e.answerBegun;
        o.failedWrite = !e.answerBegun && e.write && status == commstatus::kAnswerCut;
        break;
    case commstatus::kInvalidResponse:
        answered = e.answerBegun || e.answerType >= 0;
        unsure = true;
        break;
    case commstatus::kCancelled:
        unsure = true;
        break;
    default:
        return false;
    }
    // A request that went again for two alike answers got its first send's answer among them.
    const int count = static_cast<int>(e.sendNs.size()) - (answered ? 1 : 0) - (e.wentAgain ? 1 : 0);
    if (count <= 0)
        return unsure;
    o.id = e.id;
    o.firstSend = e.firstSend;
    o.lastSend = lastSend;
    o.firstOnConnection = e.firstOnConnection;
    o.sendNs.assign(e.sendNs.end() - count, e.sendNs.end());
    o.holdUntilNs = owedUntilNs;
    // The other sends of one answered come about as late after the last as its answer came after
    // the first, alike to it.
    if (status == commstatus::kSuccess) {
        o.answer = e.answer;
        o.holdUntilNs =
            std::min(o.holdUntilNs, e.sendNs.back() + 2 * (nowNs - e.sendNs.front()) + frame::AnswerClock::kGrainNs);
    }
    o.readMessage = read;
    // At most kMaxOwed are kept; the first given up is the oldest read, or a write whose kind an
    // owed write after it still stands for: what a write owes stays owed.
    if (static_cast<int>(owed_.size()) >= kMaxOwed) {
        const auto given = std::find_if(owed_.begin(), owed_.end(), [this](const Owed& a) {
            return !a.readMessage.isEmpty() || std::count_if(owed_.begin(), owed_.end(), [&a](const Owed& b) {
                                                   return b.id.answerType == a.id.answerType;
                                               }) > 1;
        });
        owed_.erase(given == owed_.end() ? owed_.begin() : given);
    }
    owed_.push_back(std::move(o));
    return unsure;
}

bool AnswerLedger::owesType(std::uint8_t type) const
{
    return std::any_of(owed_.begin(), owed_.end(), [type](const Owed& o) {
        return (o.typed && o.id.answerType == type) || (o.mayReject && type == frame::kRejectType);
    });
}

int AnswerLedger::retireBefore(std::uint64_t first)
{
    const auto lost = [first](const Owed& o) { return o.lastSend < first; };
    const auto n = std::count_if(owed_.begin(), owed_.end(), lost);
    owed_.erase(std::remove_if(owed_.begin(), owed_.end(), lost), owed_.end());
    return static_cast<int>(n);
}

AnswerLedger::Owed AnswerLedger::pay(int index, const std::uint8_t* frameBytes, int length, std::int64_t& sentNs)
{
    const std::uint64_t first = owed_[static_cast<std::size_t>(index)].firstSend;
    retireBefore(first);
    const auto it = std::find_if(owed_.begin(), owed_.end(), [first](const Owed& o) { return o.firstSend == first; });
    remember(it->id, frameBytes, length, it->readMessage);
    sentNs = it->sendNs.empty() ? -1 : it->sendNs.front();
    Owed was = *it;
    if (!it->sendNs.empty())
        it->sendNs.erase(it->sendNs.begin());
    if (it->sendNs.empty())
        owed_.erase(it);
    return was;
}

void AnswerLedger::took(const Asking& r, const std::uint8_t* frameBytes, int length, bool alikeToAnother)
{
    // One alike to another's is remembered already, and is not made this read's: it may be a copy.
    if (!alikeToAnother) {
        remember(r.id, frameBytes, length, r.read);
        return;
    }
    if (r.read.isEmpty())
        return;
    if (tookAlike_.size() >= 4)
        tookAlike_.pop_front();
    tookAlike_.push_back({r.read, QByteArray(reinterpret_cast<const char*>(frameBytes), length)});
}

void AnswerLedger::remember(const frame::Identity& id, const std::uint8_t* frameBytes, int length,
                            const QByteArray& read)
{
    if (answered_.size() >= kRecentAnswers)
        answered_.pop_front();
    answered_.push_back({id, QByteArray(reinterpret_cast<const char*>(frameBytes), length), read});
    ++answersSeen_;
}

void AnswerLedger::cameToNoRequest(const std::uint8_t* frameBytes, int length)
{
    int suspect = 4;
    for (auto a = answered_.rbegin(); a != answered_.rend() && suspect > 0; ++a)
        if (frame::belongs(a->id, frameBytes, length) == frame::Belongs::Its) {
            a->readMessage.clear();
            --suspect;
        }
}

void AnswerLedger::copySeen()
{
    copySeenAt_ = std::max<std::uint64_t>(answersSeen_, 1);
}

bool AnswerLedger::learnIndexOut(bool learns)
{
    return learns && !std::exchange(leavesIndexOut_, true);
}

void AnswerLedger::shift(std::int64_t heldNs)
{
    for (Owed& o : owed_)
        o.holdUntilNs += heldNs;
}
