#include "answerjudge.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kReadEntry = 0x01;

}  // namespace

bool AnswerJudge::owes(const Owed& o, const std::uint8_t* frameBytes, int length, bool exactly)
{
    // A refusal names nothing: it is an earlier send's only where that may be refused (a read
    // of the unit's own map is not: an earlier read never takes a write's refusal).
    if (frameBytes[3] == frame::kRejectType)
        return o.refusal;
    // The other sends of a request answered bring its answer again, alike.
    if (!o.answer.isEmpty())
        return o.answer == frame::bytesOf(frameBytes, length);
    const frame::Belongs b = frame::belongs(o.id, frameBytes, length);
    return o.typed && (b == frame::Belongs::Its || (!exactly && b == frame::Belongs::LeftOut));
}

AnswerJudge::Verdict AnswerJudge::judge(const Asking* r, const std::uint8_t* frameBytes, int length,
                                        std::int64_t nowNs) const
{
    const frame::Belongs fit = r ? frame::belongs(r->id, frameBytes, length) : frame::Belongs::No;
    const bool fits = fit != frame::Belongs::No;
    // Sent before all that is remembered, one given up may still bring it.
    if (fits && nowNs < lostUntilNs_)
        return {Kind::Doubted, -1, "may be an earlier request's, given up"};
    // Reads given up as owed were sent before the reads still owed: one of theirs comes first.
    // One of the same read's, naming it, is that one's (the unit answers in order): not taken for
    // a later read's by a field another leaves out.
    for (std::size_t i = 0; i < forgotten_.size(); ++i) {
        const Owed& o = forgotten_[i];
        if (nowNs >= o.untilNs || !owes(o, frameBytes, length, false))
            continue;
        if (fits && o.read == r->read) {
            if (owes(o, frameBytes, length, true))
                return {Kind::Owed, kGivenUp - int(i)};
            continue;
        }
        if (fits)
            return {Kind::Doubted, -1, "may be an earlier request's, given up"};
        return {Kind::Owed, kGivenUp - int(i)};
    }
    // The unit answers in order: an answer an earlier send still owes comes before the request's
    // own; the same read asked again takes its earlier sends' answers as its own. One that names
    // an owed request is that one's before any whose fields it leaves out (zero).
    const bool exactly = fit == frame::Belongs::LeftOut && std::any_of(owed_.begin(), owed_.end(), [&](const Owed& o) {
                             return o.answer.isEmpty() && owes(o, frameBytes, length, true);
                         });
    // An entry's zero from a unit not known to leave the index out, owed first by an entry read
    // only by its index left out, may be that read's or entry 0's: nothing owed is settled by it,
    // and the request does not take it. The reads given up are owed first.
    if (fit == frame::Belongs::LeftOut && r->id.requestType == kReadEntry && !leavesIndexOut_) {
        const auto owesIt = [&](const Owed& o) { return owes(o, frameBytes, length, false); };
        const auto given = std::find_if(forgotten_.begin(), forgotten_.end(),
                                        [&](const Owed& o) { return nowNs < o.untilNs && owesIt(o); });
        const auto owed = std::find_if(owed_.begin(), owed_.end(), owesIt);
        const Owed* first = given != forgotten_.end() ? &*given : owed != owed_.end() ? &*owed : nullptr;
        if (first && !owes(*first, frameBytes, length, true))
            return {Kind::Doubted, -1, "its entry left out, and an earlier read may be owed it"};
    }
    // Entry 0's answer from a unit that has shown neither that it names the entry nor that it
    // leaves it out may be an earlier read's of another entry, its index left out.
    if (fit == frame::Belongs::Its && r->id.requestType == kReadEntry && !leavesIndexOut_ && !namesIndex_) {
        const auto another = [&](const Owed& o) {
            return nowNs < o.untilNs && o.id.requestType == kReadEntry && owes(o, frameBytes, length, false) &&
                   !owes(o, frameBytes, length, true);
        };
        if (std::any_of(owed_.begin(), owed_.end(), another) ||
            std::any_of(forgotten_.begin(), forgotten_.end(), another))
            return {Kind::Doubted, -1, "entry 0's, or an earlier read's with its entry left out"};
    }
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        const Owed& o = owed_[i];
        if (!owes(o, frameBytes, length, exactly))
            continue;
        // Past the time it was awaited, one the request's could be is doubted, even the same
        // read's (its send may have been lost, and this another's): the request's own proves
        // itself, and the owed one is settled either way.
        if (fits && nowNs >= o.untilNs && o.answer.isEmpty())
            return {Kind::Doubted, int(i), "may be an earlier request's, late"};
        if (fits && !r->read.isEmpty() && o.read == r->read) {
            // A zero that names this read's field may be a later owed read's, left out.
            const bool leftOut = std::any_of(owed_.begin() + long(i) + 1, owed_.end(), [&](const Owed& later) {
                return later.read != r->read && owes(later, frameBytes, length, false) &&
                       !owes(later, frameBytes, length, true);
            });
            if (leftOut)
                return {Kind::Doubted, int(i), "may be a later owed read's, its field left out"};
            return {Kind::Own, int(i)};
        }
        return {Kind::Owed, int(i)};
    }
    const QByteArray bytes = frame::bytesOf(frameBytes, length);
    if (!fits) {
        // The link's copy, unless a request that could have had it took an answer alike to
        // another's in its place.
        const bool ownOfAnother = std::any_of(tookAlike_.begin(), tookAlike_.end(), [&](const TookAlike& t) {
            return t.taken != bytes && nowNs - t.atNs < kCopyHorizonNs &&
                   frame::belongs(t.id, frameBytes, length) != frame::Belongs::No;
        });
        return {alikeRecent(bytes, 0, nowNs) && !ownOfAnother ? Kind::Copy : Kind::OutOfTurn};
    }
    // Alike to one held, after a later send, on a link that has shown no copy lately: the unit
    // answered two sends of the request alike.
    const auto held = [&](auto&& which) {
        return r->held ? std::count_if(r->held->begin(), r->held->end(), which) : std::ptrdiff_t(0);
    };
    if (!copying(bare(length), nowNs) && held([&](const Held& h) { return h.bytes == bytes && h.sends < r->sends; }))
        return {Kind::Own};
    const char* why = doubt(*r, frameBytes, length, nowNs);
    // The link repeats an answer once: answers alike to it that outnumber the other requests'
    // alike to it (a confirmation's: not yet copied) are (one of them) the request's own.
    // Read after the host was held, the copies it may be are those of answers recent when it may
    // have come.
    const auto copies = std::count_if(recent_.begin(), recent_.end(), [&](const Recent& a) {
        return !(bare(length) && a.copied) && ofAnother(a, *r, bytes, r->soonestAt(nowNs));
    });
    if (!why || held([&](const Held& h) { return h.bytes == bytes; }) + 1 > copies)
        return {Kind::Own};
    return {Kind::Doubted, -1, why};
}

const char* AnswerJudge::doubt(const Asking& r, const std::uint8_t* frameBytes, int length, std::int64_t nowNs) const
{
    const QByteArray bytes = frame::bytesOf(frameBytes, length);
    const bool isBare = bare(length);
    // Read after the host was held, it may have come as soon as the host last ran: as near behind
    // the answer it may copy as that.
    nowNs = r.soonestAt(nowNs);
    // Alike to another read's recent answer, it may be the link's copy, which a link that has
    // shown none may still bring: any time sooner than the link answers is doubted. Otherwise
    // (a confirmation is alike to every other) only a time sooner by more than a busy host blurs.
    const auto another = [&](const Recent& a) { return ofAnother(a, r, bytes, nowNs); };
    const bool alikeAnother = !isBare && std::any_of(recent_.begin(), recent_.end(), another);
    if (r.soonNs > 0 && r.sinceFirstNs < r.soonNs - (alikeAnother ? 0 : kTimeBlurNs))
        return "sooner than the link answers";
    // On a link that copies, an answer alike to another request's may be its copy: one that
    // carries values however many alike the link has copied already (the unit answers a read alike
    // every time, and each of those answers may be copied), not one alike to what the same read
    // took before; a write's confirmation, alike to every other, only as late behind another as
    // the link's copies come.
    const bool readBefore = !r.read.isEmpty() && std::any_of(recent_.begin(), recent_.end(), [&](const Recent& a) {
        return a.read == r.read && a.bytes == bytes;
    });
    // What came before the request went was judged then: a confirmation's copy not seen by then
    // comes after the send only when its answer came within the copies' lag before it, and, on a
    // link that has shown it keeps its answers' order, no other answer came after it. A loaded
    // host reads the lags long; the order it cannot change.
    const std::int64_t sentNs = nowNs - r.leastSinceFirstNs;
    const std::int64_t lagNs = copyLags_ == 0 ? kCopyHorizonNs : copyLagNs() * 5 / 4;
    const bool alike = isBare ? std::any_of(recent_.begin(), recent_.end(),
                                            [&](const Recent& a) {
                                                return !a.copied && a.bytes == bytes && a.request != r.number &&
                                                       sentNs - a.atNs <= lagNs &&
                                                       (!keepsOrder() || a.place + 1 == answers_);
                                            })
                              : alikeAnother && !readBefore;
    if (copying(isBare, nowNs) && alike)
        return "alike to another request's answer, on a link that copies";
    // Or later than the link answers (by more than a busy host blurs), alike to the last answer
    // another read took.
    if (!isBare && r.lateNs > 0 && r.leastSinceFirstNs > r.lateNs + kTimeBlurNs && another(last_))
        return "alike to the last answer, and later than the link answers";
    // An entry's index left out (zero) by a unit that has not shown it leaves it out: entry 0's.
    if (r.id.requestType == kReadEntry && !leavesIndexOut_ &&
        frame::belongs(r.id, frameBytes, length) == frame::Belongs::LeftOut)
        return "its entry left out, which this unit has not shown it does";
    return nullptr;
}

bool AnswerJudge::ofAnother(const Recent& a, const Asking& r, const QByteArray& bytes, std::int64_t nowNs)
{
    return a.bytes == bytes && a.request != r.number && (r.read.isEmpty() || a.read != r.read) &&
           nowNs - a.atNs < kCopyHorizonNs;
}

bool AnswerJudge::alikeRecent(const QByteArray& bytes, std::uint64_t notOf, std::int64_t nowNs, std::int64_t withinNs,
                              const QByteArray& read) const
{
    return std::any_of(recent_.begin(), recent_.end(), [&](const Recent& a) {
        return !a.copied && a.bytes == bytes && (notOf == 0 || a.request != notOf) && nowNs - a.atNs <= withinNs &&
               (read.isEmpty() || a.read != read);
    });
}

std::int64_t AnswerJudge::copyLagNs() const
{
    // One copy read late by a busy host does not stretch the time every confirmation is doubted in.
    std::array<std::int64_t, 8> lags{};
    const std::size_t n = std::min<std::size_t>(copyLags_, lags.size());
    std::copy_n(copyLagNs_.begin(), n, lags.begin());
    std::sort(lags.begin(), lags.begin() + static_cast<std::ptrdiff_t>(n));
    return lags[n * 3 / 4 == n ? n - 1 : n * 3 / 4];
}

bool AnswerJudge::copying(bool bareAnswer, std::int64_t nowNs) const
{
    // A write's confirmation is doubted as a copy only on a link that lately repeated one of its kind.
    const std::int64_t since = bareAnswer ? bareCopyNs_ : copyNs_;
    return since >= 0 && answersSinceCopy_ < kCopyingAnswers && nowNs - since < kCopyingNs;
}

void AnswerJudge::answered(std::uint64_t request, const std::uint8_t* frameBytes, int length, std::int64_t nowNs,
                           bool taken, const QByteArray& read, bool copied, bool timed)
{
    // A read of another entry than 0 shows whether the unit names the entry or leaves it out.
    if (taken && read.size() >= 4 && read[1] == kReadEntry && (read[2] || read[3]) && length >= 6)
        (frameBytes[4] || frameBytes[5] ? namesIndex_ : leavesIndexOut_) = true;
    Recent a{
        frame::bytesOf(frameBytes, length), request, nowNs, taken ? read : QByteArray(), copied, timed, answers_++};
    if (taken)
        last_ = a;
    if (recent_.size() >= kRecentAnswers)
        recent_.pop_front();
    recent_.push_back(std::move(a));
    ++answersSinceCopy_;
}

void AnswerJudge::cameToNoRequest(const std::uint8_t* frameBytes, int length, std::int64_t nowNs, bool copy, bool timed)
{
    const QByteArray bytes = frame::bytesOf(frameBytes, length);
    const auto mayCopy = [&](const Recent& a) {
        return !a.copied && a.bytes == bytes && nowNs - a.atNs < kCopyHorizonNs;
    };
    const auto original = std::find_if(recent_.rbegin(), recent_.rend(), mayCopy);
    // Read together as a held host came back, the copy and its original tell no lag (which of the
    // two came first, and when, is not known); nor, for answers that carry nothing, which one
    // was copied: each may still be.
    const bool known = timed && original != recent_.rend() && original->timed;
    // Another answer after the latest it may copy: it came behind a later answer, whichever it
    // copies. Right behind that one, it shows the order kept only when it can copy no other (a
    // confirmation alike to every other may be an older one's copy).
    if (copy && original != recent_.rend()) {
        if (original->place + 1 < answers_)
            copiesAcross_ = true;
        else if (std::none_of(original + 1, recent_.rend(), mayCopy))
            ++copiesInOrder_;
    }
    if (copy && original != recent_.rend() && (known || !bare(length))) {
        original->copied = true;
        if (known)
            copyLagNs_[copyLags_++ % copyLagNs_.size()] = nowNs - original->atNs;
    }
    copyNs_ = nowNs;
    if (bare(length))
        bareCopyNs_ = nowNs;
    answersSinceCopy_ = 0;
    if (recent_.size() >= kRecentAnswers)
        recent_.pop_front();
    // A copy follows its answer: the answers after that one are still none.
    recent_.push_back({bytes, 0, nowNs, {}, copy, timed, copy ? answers_ - 1 : answers_++});
}

void AnswerJudge::tookAlike(const frame::Identity& id, const std::uint8_t* frameBytes, int length, std::int64_t nowNs)
{
    if (tookAlike_.size() >= 4)
        tookAlike_.pop_front();
    tookAlike_.push_back({id, frame::bytesOf(frameBytes, length), nowNs});
}

void AnswerJudge::owe(Owed owed)
{
    if (owed.sendNs.empty())
        return;
    if (static_cast<int>(owed_.size()) >= kMaxOwed) {
        // A read's answer is read again when it is needed; what a write owes stays owed.
        const auto read = std::find_if(owed_.begin(), owed_.end(), [](const Owed& o) { return !o.write; });
        const auto given = read == owed_.end() ? owed_.begin() : read;
        if (forgotten_.size() >= kMaxOwed) {
            // Past what is remembered, what it may still bring fits nothing known: until its time,
            // every answer that fits the request under way may be its.
            lostUntilNs_ = std::max(lostUntilNs_, forgotten_.front().untilNs);
            forgotten_.erase(forgotten_.begin());
        }
        forgotten_.push_back(std::move(*given));
        owed_.erase(given);
    }
    owed_.push_back(std::move(owed));
}

AnswerJudge::Owed AnswerJudge::pay(int index, std::int64_t& sentNs, bool refusal)
{
    // With reads forgotten past memory, the answer may be one of theirs, older than all; a refusal
    // is taken on four bytes that noise can make: either settles nothing before the one it pays.
    const bool olderMayCome = lostUntilNs_ >= 0 || refusal;
    if (index <= kGivenUp) {
        // A read given up: what was given up before it will not come; what is owed still may.
        const auto given = forgotten_.begin() + (kGivenUp - index);
        Owed was = *given;
        forgotten_.erase(olderMayCome ? given : forgotten_.begin(), given + 1);
        sentNs = was.sendNs.front();
        return was;
    }
    // Reads given up before it will not come; those asked after it (a write it owed outlasts
    // them) still may, and so may the older ones given up past them.
    Owed was = owed_[static_cast<std::size_t>(index)];
    if (!olderMayCome) {
        forgotten_.erase(std::remove_if(forgotten_.begin(), forgotten_.end(),
                                        [&was](const Owed& o) { return o.lastSend < was.lastSend; }),
                         forgotten_.end());
        owed_.erase(owed_.begin(), owed_.begin() + index);
        index = 0;
    }
    const auto paid = owed_.begin() + index;
    sentNs = paid->sendNs.front();
    paid->sendNs.erase(paid->sendNs.begin());
    if (paid->sendNs.empty())
        owed_.erase(paid);
    return was;
}

void AnswerJudge::retireBefore(std::uint64_t send, const QByteArray* only)
{
    for (std::vector<Owed>* list : {&owed_, &forgotten_})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const Owed& o) {
                                       return o.lastSend < send && (!only || (!only->isEmpty() && o.read == *only));
                                   }),
                    list->end());
    if (!only)
        lostUntilNs_ = -1;
}

std::int64_t AnswerJudge::clashUntil(const frame::Identity& id, const QByteArray& read) const
{
    // A unit that leaves the entry index out tells no entry's answer from another's.
    std::int64_t until = 0;
    for (const Owed& o : owed_)
        if (o.typed && o.answer.isEmpty() && (read.isEmpty() || o.read != read) &&
            (!frame::toldApart(o.id, id) ||
             (leavesIndexOut_ && o.id.requestType == kReadEntry && id.requestType == kReadEntry)))
            until = std::max(until, o.untilNs);
    return until;
}

bool AnswerJudge::owesType(std::uint8_t type) const
{
    return std::any_of(owed_.begin(), owed_.end(), [type](const Owed& o) {
        return type == frame::kRejectType ? o.refusal : o.typed && o.id.answerType == type;
    });
}

int AnswerJudge::longestAwaited(std::uint8_t type) const
{
    const auto longest = [](const frame::Identity& id) {
        const int known = frame::answerFrameBytes(id.requestType);
        return known > 0 ? known - frame::kOverhead : frame::kMaxMessage;
    };
    int most = -1;
    for (const Owed& o : owed_)
        if (o.typed && o.id.answerType == type)
            most = std::max(most, longest(o.id));
    for (const frame::Identity& id : asked_)
        if (id.requestType != 0 && id.answerType == type)
            most = std::max(most, longest(id));
    // A late answer or the link's copy of one lately answered.
    for (const Recent& a : recent_)
        if (std::uint8_t(a.bytes[3]) == type)
            most = std::max(most, int(std::uint8_t(a.bytes[2])));
    return most;
}

bool AnswerJudge::owesRead(const QByteArray& read) const
{
    return std::any_of(owed_.begin(), owed_.end(), [&](const Owed& o) { return !read.isEmpty() && o.read == read; });
}

void AnswerJudge::written(const QByteArray& write)
{
    for (Owed& o : owed_)
        if (frame::writeChanges(write, o.read))
            o.read.clear();
}

void AnswerJudge::shift(std::int64_t heldNs)
{
    for (std::vector<Owed>* list : {&owed_, &forgotten_})
        for (Owed& o : *list)
            o.untilNs += heldNs;
    if (lostUntilNs_ >= 0)
        lostUntilNs_ += heldNs;
}
