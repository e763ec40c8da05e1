#include "answerjudge.h"

#include "linkwaits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>

namespace {

constexpr std::uint8_t kReadEntry = 0x01;
constexpr const char* kSooner = "sooner than the link answers";
constexpr const char* kPastMaybe = "may be an earlier request's, late, that may have had its own";
constexpr const char* kWithPaid = "come with one alike paid to an earlier request, whose copy it may be";
constexpr std::int64_t kNothingSettled = std::numeric_limits<std::int64_t>::min();

bool refusal(const QByteArray& bytes)
{
    return std::uint8_t(bytes[3]) == frame::kRejectType;
}

frame::Belongs fitOf(const frame::Identity& id, const QByteArray& bytes)
{
    return frame::belongs(id, reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
}

// Two answers of one request carry the same values (all but what names the request, and the check).
bool sameValues(const frame::Identity& id, const QByteArray& a, const QByteArray& b)
{
    const int from = 4 + id.echoLength;
    return a.size() == b.size() && a.size() >= from + 2 && std::equal(a.begin() + from, a.end() - 2, b.begin() + from);
}

// An entry's answer that fits only by an index of zero: left out, or entry 0's, which those repeat.
bool fitsByZeros(const frame::Identity& id, const QByteArray& bytes)
{
    if (id.requestType != kReadEntry)
        return false;
    const frame::Belongs fit = fitOf(id, bytes);
    return fit == frame::Belongs::LeftOut ||
           (fit == frame::Belongs::Its && id.echoLength > 0 && bytes.size() >= 4 + id.echoLength &&
            std::all_of(bytes.begin() + 4, bytes.begin() + 4 + id.echoLength, [](char b) { return b == 0; }));
}

// Sooner after a send than the link answers, by more than a busy host blurs times.
bool tooSoon(const AnswerJudge::Asking& r, std::int64_t sinceNs)
{
    return r.soonNs > 0 && sinceNs < r.soonNs - AnswerJudge::kTimeBlurNs;
}

// Sooner after its last send than the link answers, it answered an earlier one: the last send's own is to come.
bool beforeLastSend(const AnswerJudge::Asking& r)
{
    return r.sends > 1 && tooSoon(r, r.sinceFirstNs - (r.lastSendNs - r.firstSendNs));
}

}  // namespace

bool AnswerJudge::fitsTake(const Take& t, const QByteArray& bytes) const
{
    // A field left out fits it only when what it took left it out too, or once the line has shown a fault: then the
    // take that named it may have been formed by noise, and its own come with the field left out.
    const frame::Belongs fit = fitOf(t.id, bytes);
    return fit != frame::Belongs::No &&
           (fit != frame::Belongs::LeftOut || faulted_ || fitOf(t.id, t.bytes) == frame::Belongs::LeftOut);
}

template <typename Pred>
const AnswerJudge::Owed* AnswerJudge::firstOwed(Pred pred) const
{
    for (const std::vector<Owed>* list : {&forgotten_, &owed_})
        if (const auto o = std::ranges::find_if(*list, pred); o != list->end())
            return &*o;
    return nullptr;
}

template <typename Pred>
bool AnswerJudge::alike(const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs, Pred pred) const
{
    return std::ranges::any_of(recent_, [&](const Recent& a) { return copyOf(a, bytes, notOf, atNs) && pred(a); });
}

bool AnswerJudge::owes(const Owed& o, const QByteArray& bytes, bool exactly)
{
    // A refusal names nothing: only a send that may be refused is owed one (a read of the unit's map is not).
    if (refusal(bytes))
        return o.refusal;
    // The other sends of a request answered bring its answer again, alike.
    if (!o.answer.isEmpty())
        return o.answer == bytes;
    const frame::Belongs b = fitOf(o.id, bytes);
    return o.typed && (b == frame::Belongs::Its || (!exactly && b == frame::Belongs::LeftOut));
}

void AnswerJudge::sent(const Asking& r, bool write, std::int64_t nowNs)
{
    if (r.sends == 1) {
        held_.clear();
        taking_ = {};
    }
    // A send that waited for the link's copies (holdUntil) settles what came a copy's lag before it.
    settledBeforeNs_ = write || !held_.empty() ? nowNs - copyWindowNs() : kNothingSettled;
}

// The rules in the order they apply (docs/architecture.md, "Whose an answer is").
AnswerJudge::Verdict AnswerJudge::whose(const Asking* r, const QByteArray& bytes, std::int64_t nowNs,
                                        std::int64_t cameNs)
{
    const bool refused = refusal(bytes);
    const frame::Belongs fit = r ? fitOf(r->id, bytes) : frame::Belongs::No;
    const bool fits = fit != frame::Belongs::No;
    // 1. Owed first. One given up past memory may still bring an answer of a type it answers with.
    if (fits && nowNs < lostUntilNs_ && (refused ? lostRefusal_ : lostTypes_[std::uint8_t(bytes[3])]))
        return {Kind::Doubted, "may be an earlier request's, given up"};
    // Given-up reads went first; the same read's, named, is that one's, not a later read's by a field left out.
    for (std::size_t i = 0; i < forgotten_.size(); ++i) {
        const Owed& o = forgotten_[i];
        if (nowNs >= o.untilNs || !owes(o, bytes, false))
            continue;
        // (Paid as many as its sends, the same read's is its own, as it is of an owed one.)
        if (fits && o.read == r->read && (!owes(o, bytes, true) || (o.maybe && o.paidCount >= o.sends)))
            continue;
        if (fits && o.read != r->read)
            return {Kind::Doubted, "may be an earlier request's, given up"};
        return {Kind::Owed, nullptr, kGivenUp - int(i)};
    }
    // One that names an owed request is that one's before any whose fields it leaves out (zero).
    bool exactly = fit == frame::Belongs::LeftOut && std::ranges::any_of(owed_, [&](const Owed& o) {
                       return o.answer.isEmpty() && owes(o, bytes, true);
                   });
    // A zero field owed first by a read only as left out may be that read's or another's: it settles nothing.
    const bool leftOutOwed = fit == frame::Belongs::Its && firstOwed([&](const Owed& o) {
                                 return nowNs < o.untilNs && owes(o, bytes, false) && !owes(o, bytes, true);
                             });
    if (fits && r->id.requestType == kReadEntry) {
        const Owed* first = firstOwed([&](const Owed& o) { return nowNs < o.untilNs && owes(o, bytes, false); });
        if (fit == frame::Belongs::LeftOut && first && !owes(*first, bytes, true))
            return {Kind::Doubted, "its entry left out, and an earlier read may be owed it"};
        if (leftOutOwed)
            return {Kind::Doubted, "entry 0's, or an earlier read's with its entry left out"};
    } else if (leftOutOwed && r->id.echoLength > 0) {
        // Two alike to two of its sends settle it; it then pays none whose field it leaves out.
        if (!twoSends(*r, bytes, cameNs))
            return {Kind::Doubted, "its own, or an earlier read's with its field left out"};
        exactly = true;
    }
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        const Owed& o = owed_[i];
        // Past its time (by the soonest it may have come), an owed one that may have had its own is passed over.
        if (!owes(o, bytes, exactly))
            continue;
        if (o.maybe && fits && cameNs >= o.untilNs) {
            // Another entry read's by an index of zero may be the owed read's own, late: doubted, it settles it.
            if (fitsByZeros(r->id, bytes) && o.read != r->read)
                return {Kind::Doubted, kPastMaybe, int(i)};
            continue;
        }
        const auto later = std::span(owed_).subspan(i + 1);
        // Past its time, a later owed send brought it first, as likely; not one owing it only by an index of zero.
        if (nowNs >= o.untilNs && std::ranges::any_of(later, [&](const Owed& l) {
                return nowNs < l.untilNs && owes(l, bytes, exactly) && !fitsByZeros(l.id, bytes);
            }))
            continue;
        // Past its time, one the request could take is doubted, even the same read's; the owed one is settled.
        if (fits && nowNs >= o.untilNs && o.answer.isEmpty())
            return {Kind::Doubted, "may be an earlier request's, late", int(i)};
        // Alike to an earlier take (another of its sends brings it again), it is doubted; paid up, one more pays
        // nothing. Two alike to two sends settle it, unless two owed answers were read together untimed (rule 1).
        const bool paidUp = o.maybe && o.paidCount >= o.sends;
        if (paidUp && std::ranges::any_of(later, [&](const Owed& l) {
                return owes(l, bytes, exactly) &&
                       (!fits || r->read.isEmpty() || l.read != r->read || o.read == r->read);
            }))
            continue;
        const bool sameRead = fits && !r->read.isEmpty() && o.read == r->read;
        if (fits && !o.answer.isEmpty() && !sameRead) {
            // (Two read together count once; those paid to earlier requests that owe it count: each may be a copy.)
            const auto heldAlike = std::ranges::count_if(held_, [&](const Held& h) {
                return h.bytes == bytes && !h.paid && !together(nowNs, h.atNs) &&
                       !twinHeld(std::span(held_.data(), std::size_t(&h - held_.data())), h);
            });
            int paidAlike = 0;
            for (std::size_t j = 0; j <= i; ++j)
                paidAlike += owes(owed_[j], bytes, exactly) ? owed_[j].paidCount : 0;
            if (paidUp && !copies_ && !o.copyUnseen && !refused && heldAlike >= paidAlike &&
                twoSends(*r, bytes, cameNs))
                continue;
            return {Kind::Doubted, "alike to an earlier request's answer, which another of its sends may bring",
                    paidUp ? -1 : int(i)};
        }
        if (!sameRead)
            return {Kind::Owed, nullptr, int(i)};
        if (paidUp)
            continue;
        // A refusal names no read: any earlier send that may be refused may have brought it.
        if (refused)
            return {Kind::Doubted, "a refusal an earlier request may be owed", int(i)};
        // Nor, on a link that copies, one alike to another read's answer within a copy's lag.
        if (anothersCopy(bytes, r->read, nowNs, true))
            return {Kind::Doubted, "alike to another read's answer, whose copy may still come", int(i)};
        if (copies_ && paidAlikeAt(bytes, nowNs))
            return {Kind::Doubted, kWithPaid, int(i)};
        const auto otherRead = [&](const Recent& a) { return a.read != r->read; };
        if (fitsByZeros(r->id, bytes) && (alike(bytes, 0, nowNs, otherRead) || alike(bytes, 0, cameNs, otherRead)))
            return {Kind::Doubted, "its entry left out, alike to another read's answer", int(i)};
        // A zero that names this read's field may be a later owed read's, left out.
        if (std::ranges::any_of(later, [&](const Owed& l) {
                return l.read != r->read && owes(l, bytes, false) && !owes(l, bytes, true);
            }))
            return {Kind::Doubted, "may be a later owed read's, its field left out", int(i)};
        return {Kind::Own, nullptr, int(i)};
    }
    // 2. The last takes' own may still come; one that fits a take, unlike it and no copy, shows it took another's.
    for (const Take& t : takes_) {
        if (nowNs - t.atNs >= kCopyHorizonNs || !fitsTake(t, bytes) || (refused && !t.refusable))
            continue;
        // A take only to tell, made before the link was timed, doubts one read after a hold by a field left out.
        const auto heldAlike =
            r ? std::ranges::count_if(held_, [&](const Held& h) { return h.bytes == bytes && h.sends < r->sends; }) : 0;
        if (t.tellOnly) {
            if (t.untimed && cameNs < nowNs && fit == frame::Belongs::LeftOut && bytes != t.bytes &&
                (faulted_ ? cameNs : nowNs) < t.untilNs && heldAlike == 0)
                return {Kind::Doubted, "may be the last request's own"};
            continue;
        }
        // More alike than the take's sends are this one's. Timed on a faulted line by the soonest it came (the
        // take's own come whatever the host does); on a clean line this went once that could no longer come first.
        if (fits && (faulted_ ? cameNs : nowNs) < t.untilNs &&
            (r->read.isEmpty() || r->read != t.read || bytes != t.bytes) && heldAlike < t.sends)
            return {Kind::Doubted, "may be the last request's own"};
        // On a faulted line, one naming the take's field and fitting this only by it left out is as likely its own, late.
        if (faulted_ && fit == frame::Belongs::LeftOut && fitOf(t.id, bytes) == frame::Belongs::Its &&
            bytes != t.bytes && r->read != t.read)
            return {Kind::Doubted, "may be the last request's own, late"};
        if (!fits && bytes != t.bytes && !anothersCopy(bytes, t.read, nowNs))
            return {Kind::OutOfTurn};
    }
    // 3. No fit, no request: the link's copy when alike to an answer lately seen, else out of turn.
    if (!fits)
        return {alike(bytes, 0, nowNs) ? Kind::Copy : Kind::OutOfTurn};
    // 4. Doubts; 5. otherwise the request's own.
    const char* why = doubt(*r, bytes, nowNs, cameNs);
    return {why ? Kind::Doubted : Kind::Own, why};
}

const char* AnswerJudge::doubt(const Asking& r, const QByteArray& bytes, std::int64_t nowNs, std::int64_t cameNs) const
{
    if (cameNs < suspectUntilNs_)
        return "the link lately brought an answer out of turn";
    const auto another = [&](const Recent& a) { return anothers(a, r, bytes, cameNs); };
    // One alike to another request's answer may be that one's copy, unless the same read took it last (readBefore).
    const auto last = std::find_if(recent_.rbegin(), recent_.rend(), [&](const Recent& a) { return a.read == r.read; });
    const bool readBefore = !r.read.isEmpty() && !refusal(bytes) && !fitsByZeros(r.id, bytes) &&
                            last != recent_.rend() && last->bytes == bytes && last->request != 0 && last->timed &&
                            (last->copiesShown || !alike(bytes, last->request, last->atNs,
                                                         [&](const Recent& a) { return a.read != r.read; }));
    // (A copy come since a send settled what came before it: the link still copies that answer.)
    const auto unsettled = [&](const Recent& a) { return std::max(a.atNs, a.copiedNs) > settledBeforeNs_; };
    // As many alike held as it has sends, or more before a send than sends before it: this may be a copy.
    const auto heldAlike = [&](int sends) {
        return int(std::ranges::count_if(held_, [&](const Held& h) {
            return h.bytes == bytes && !h.paid && h.sends <= sends && h.atNs > settledBeforeNs_ &&
                   cameNs - h.atNs < kCopyHorizonNs;
        }));
    };
    // (One that answered an earlier send crowds those held before the last send.)
    const bool crowded = heldAlike(r.sends) >= r.sends ||
                         (beforeLastSend(r) && heldAlike(r.sends - 1) >= r.sends - 1) ||
                         std::ranges::any_of(held_, [&](const Held& h) { return heldAlike(h.sends) > h.sends; });
    if (!readBefore &&
        ((copies_ && std::ranges::any_of(recent_, [&](const Recent& a) { return another(a) && unsettled(a); })) ||
         crowded))
        return "alike to another request's answer, whose copy may still come";
    // Read together with an alike answer paid to an earlier send, on a link that copies: that one's copy as likely.
    if (copies_ && paidAlikeAt(bytes, nowNs))
        return kWithPaid;
    // A read's refusal names nothing: while another came lately, may come, or a write took its first copy, it is
    // that one's as likely. (One alike held before its last send answered one of its sends.)
    const bool answeredEach = r.sends >= 2 && std::ranges::any_of(held_, [&](const Held& h) {
                                  return h.bytes == bytes && !h.paid && h.atNs < r.lastSendNs;
                              });
    const bool writeTookFirstCopy = copies_ && std::ranges::any_of(recent_, [&](const Recent& a) {
                                        return a.request != 0 && a.read.isEmpty() && !a.copiesShown && bare(a.bytes) &&
                                               nowNs - a.atNs < kCopyHorizonNs && alike(a.bytes, a.request, a.atNs);
                                    });
    if (refusal(bytes) && !r.read.isEmpty() && !answeredEach &&
        (alike(bytes, 0, nowNs) || std::ranges::any_of(owed_, [](const Owed& o) { return o.refusal; }) ||
         writeTookFirstCopy))
        return "a read's refusal, which may be another's";
    // Sooner than the link answers beyond the blur; at all when alike to another read's recent answer (its copy).
    const bool alikeRead =
        std::ranges::any_of(recent_, [&](const Recent& a) { return another(a) && !a.read.isEmpty(); });
    if (alikeRead ? r.sinceFirstNs < r.soonNs : r.sinceFirstNs < r.surelySoonNs - kTimeBlurNs)
        return kSooner;
    // An entry's answer by an index of zero alike to another's is that one's as likely, unless twoSends; not where
    // the index is left out and the unit has named it elsewhere (another entry's answer and its copy as likely).
    if ((alikeRead || (faulted_ && std::ranges::any_of(recent_, another))) && fitsByZeros(r.id, bytes) &&
        (!twoSends(r, bytes, cameNs) || (namesIndex_ && fitOf(r.id, bytes) == frame::Belongs::LeftOut)))
        return "its entry left out, alike to another read's answer";
    // Later after every send than the link answers, alike to another read's last take: its first copy, perhaps.
    const std::int64_t leastSinceLastNs = r.leastSinceFirstNs - (r.lastSendNs - r.firstSendNs);
    if (!bare(bytes) && !answeredEach && r.lateNs > 0 && leastSinceLastNs > r.lateNs + kTimeBlurNs &&
        lastTaken_.request != r.number && lastTaken_.bytes == bytes && !lastTaken_.read.isEmpty() &&
        lastTaken_.read != r.read)
        return "alike to the last answer, and later than the link answers";
    return nullptr;
}

bool AnswerJudge::anothers(const Recent& a, const Asking& r, const QByteArray& bytes, std::int64_t atNs)
{
    return a.bytes == bytes && a.request != r.number && (r.read.isEmpty() || a.read != r.read) &&
           atNs - a.atNs < kCopyHorizonNs;
}

bool AnswerJudge::twoSends(const Asking& r, const QByteArray& bytes, std::int64_t cameNs) const
{
    // The earlier come before the last send or the later no sooner after it than the link answers, and the earlier no
    // sooner after the first send (else copies, as likely); none come with alike answers paid to another.
    if (r.sends < 2)
        return false;
    return std::ranges::any_of(held_, [&](const Held& h) {
        return h.bytes == bytes && !h.paid &&
               (h.atNs <= r.lastSendNs || (r.soonNs > 0 && cameNs - r.lastSendNs >= r.soonNs)) &&
               !tooSoon(r, h.atNs - r.firstSendNs) && !paidAlikeAt(bytes, h.atNs);
    });
}

bool AnswerJudge::twinHeld(std::span<const Held> before, const Held& h)
{
    return !h.timed && std::ranges::any_of(before, [&](const Held& p) {
        return p.bytes == h.bytes && !p.paid && !p.timed && together(p.atNs, h.atNs);
    });
}

bool AnswerJudge::anothersCopy(const QByteArray& bytes, const QByteArray& read, std::int64_t nowNs, bool named) const
{
    // (For a write, any read's.)
    return copies_ && std::ranges::any_of(recent_, [&](const Recent& a) {
               return a.bytes == bytes && (read.isEmpty() || (a.read != read && (!named || !a.read.isEmpty()))) &&
                      nowNs - a.atNs < copyWindowNs();
           });
}

bool AnswerJudge::paidAlikeAt(const QByteArray& bytes, std::int64_t atNs) const
{
    return std::ranges::any_of(held_,
                               [&](const Held& h) { return h.paid && h.bytes == bytes && together(h.atNs, atNs); }) ||
           std::ranges::any_of(
               recent_, [&](const Recent& a) { return a.request == 0 && a.bytes == bytes && together(a.atNs, atNs); });
}

std::int64_t AnswerJudge::copyWindowNs() const
{
    // As late as copies have come behind their answers, a quarter and a blur more; until a lag is known, the horizon.
    return copyLagNs_ < 0 ? kCopyHorizonNs : std::min(kCopyHorizonNs, copyLagNs_ * 5 / 4 + kTimeBlurNs);
}

AnswerJudge::Decision AnswerJudge::judge(const Asking* r, const std::uint8_t* frameBytes, int length,
                                         std::int64_t nowNs, bool timed, bool idle)
{
    const QByteArray bytes = frame::bytesOf(frameBytes, length);
    const bool refused = refusal(bytes);
    const std::int64_t cameNs = r ? nowNs - (r->sinceFirstNs - r->leastSinceFirstNs) : nowNs;
    const Verdict v = whose(r, bytes, nowNs, cameNs);
    Decision d;
    d.why = v.why;
    // One that shows a read's take another's tells: read again (docs, rule 2); a copy of another read's excuses it.
    const bool toNone = v.kind != Kind::Own && v.kind != Kind::Doubted;
    std::uint64_t showsTake = 0;
    if (!refused)
        for (Take& t : takes_) {
            if (t.told || t.asked.isEmpty() || (t.tellOnly && !toNone && (v.kind == Kind::Own || r->read != t.read)) ||
                nowNs >= (v.kind == Kind::Own ? t.untilNs
                          : toNone            ? std::max({t.untilNs, t.awaitedUntilNs, t.atNs + kCopyHorizonNs})
                                              : std::max(t.untilNs, t.awaitedUntilNs)) ||
                t.bytes == bytes || !(fitsTake(t, bytes) || (toNone && fitOf(t.id, bytes) != frame::Belongs::No)) ||
                anothersCopy(bytes, t.asked, nowNs, true))
                continue;
            if (toNone || nowNs < t.untilNs) {
                t.told = true;
                d.word = Word::OutOfTurn;
            } else if (!showsTake) {
                showsTake = t.request;
            }
        }
    d.otherType = r && !refused && frameBytes[3] != r->id.answerType;
    switch (v.kind) {
    case Kind::Own: {
        d.act = Act::Take;
        // Paid by the same read, or by the unit's order: a copy retires none, nor a refusal (it carries no check: noise
        // may have formed it whole, and the read's earlier sends may still bring their answers).
        if (v.owed != -1)
            pay(v.owed, bytes, nowNs, cameNs, timed);
        else if (!refused && !alike(bytes, r->number, nowNs) && !alike(bytes, r->number, cameNs) &&
                 std::ranges::none_of(held_, [&](const Held& h) { return h.paid && h.bytes == bytes; }))
            retireBefore(r->firstSend);
        // (Taken sooner than the link answers, it answered none of its sends: its own is still to come. So too one read
        // after a hold on a copying link alike to the same read's last: the copy of that as likely.)
        taking_.tookOwed = v.owed != -1 || tooSoon(*r, r->sinceFirstNs) ||
                           (copies_ && !timed && !r->read.isEmpty() &&
                            alike(bytes, r->number, cameNs, [&](const Recent& a) { return a.read == r->read; }));
        taking_.tookBeforeLast = beforeLastSend(*r);
        refusalTakenNs_ = refused && !faulted_ ? nowNs : -1;
        // What it held was another's (a copy, or out of turn), or its answer to an earlier send.
        const std::vector<Held> held = std::exchange(held_, {});
        for (const Held& h : held) {
            if (h.showsTake && h.bytes != bytes && showedTake(h.showsTake))
                d.word = std::max(d.word, Word::OutOfTurn);
            // Sent more than once, one alike answered another send; sent once, two alike are its answer and a copy.
            // (One paid away alike may have been its own, the take its copy; not one paid to the same read's awaited
            // earlier send, owed alike: that send's own as likely.)
            if (h.paid) {
                taking_.paidAlikeHeld += h.bytes == bytes && !h.paidSameRead ? 1 : 0;
                remember({h.bytes, 0, h.atNs, h.paidRead, 0, h.timed});
            } else if (h.bytes == bytes && r->sends > 1) {
                // (Two alike read together after a hold answered one send: one is the other's unseen copy.)
                taking_.alikeHeld += twinHeld(std::span(held.data(), std::size_t(&h - held.data())), h) ? 0 : 1;
                d.proof = true;
            } else if (fitsByZeros(r->id, h.bytes) && sameValues(r->id, h.bytes, bytes)) {
                // Its own answer to an earlier send with the index left out: the same values.
                remember({h.bytes, r->number, h.atNs, r->read, 0, h.timed});
            } else if (copied(h.bytes, r->number, h.atNs, h.timed)) {
                d.word = std::max(d.word, Word::Copy);
            } else if (h.bytes != bytes) {
                remember({h.bytes, 0, h.atNs, {}, 0, h.timed});
                faulted_ = true;
                d.word = Word::OutOfTurn;
                suspect(nowNs, r->answerNs);
            } else {
                // Two alike after one send: one was the link's copy of the other.
                remember({h.bytes, r->number, h.atNs, {}, 1, h.timed});
                copies_ = true;
            }
        }
        // Another entry than 0 answered with its index left out: entry reads clash from then on. One that names it
        // shows the unit names it (now and then): two alike answers with it left out then prove nothing.
        if (r->read.size() >= 4 && r->id.requestType == kReadEntry && (r->read[2] || r->read[3]) && length >= 6) {
            leavesIndexOut_ = leavesIndexOut_ || (!frameBytes[4] && !frameBytes[5]);
            namesIndex_ =
                namesIndex_ || (frameBytes[4] == std::uint8_t(r->read[2]) && frameBytes[5] == std::uint8_t(r->read[3]));
        }
        // A take that may have been another's (faulted link, alike to another's, bare and untimed) awaits its own.
        const bool alikeAnother =
            std::ranges::any_of(recent_, [&](const Recent& a) { return anothers(a, *r, bytes, nowNs); });
        // (Every other send of a read answered alike, on a link not shown to copy, proves it its own.)
        const bool proven = !copies_ && !r->read.isEmpty() && r->sends >= 2 && taking_.alikeHeld + 1 >= r->sends;
        // A read's take that paid an earlier send or came too soon answered none of its sends: one unlike it tells.
        // So may a proven take alike to another's, and any read's take before the link is timed.
        const bool doubtful = !proven && (faulted_ || (bare(length) ? !timed : alikeAnother));
        const bool tellOnly = !doubtful && (taking_.tookOwed || r->soonNs <= 0 || (proven && alikeAnother)) &&
                              !r->read.isEmpty() && !refused;
        if (doubtful || tellOnly) {
            // (A take that only tells gives way before one that is doubted.)
            if (takes_.size() >= 4) {
                const auto quiet = std::ranges::find_if(takes_, &Take::tellOnly);
                takes_.erase(quiet != takes_.end() ? quiet : takes_.begin());
            }
            takes_.push_back({.request = r->number,
                              .id = r->id,
                              .read = r->read,
                              .asked = r->read,
                              .bytes = bytes,
                              .atNs = nowNs,
                              .untilNs = r->ownUntilNs,
                              .sends = r->sends,
                              .refusable = r->read.isEmpty() || refused,
                              .tellOnly = tellOnly,
                              .untimed = r->soonNs <= 0});
        }
        remember({bytes, r->number, nowNs, r->read, 0, timed, copies_});
        lastTaken_ = recent_.back();
        taking_.taken = bytes;
        break;
    }
    case Kind::Doubted: {
        d.act = Act::Hold;
        QByteArray read;
        bool sameRead = false;
        if (v.why == kPastMaybe) {
            // (Its own, late, as likely came now: nothing more is awaited, and no fault is shown.)
            read = paidRead(owed_[std::size_t(v.owed)], bytes);
            owed_.erase(owed_.begin() + v.owed);
        } else if (v.owed != -1) {
            const Owed was = pay(v.owed, bytes, nowNs, cameNs, timed);
            read = paidRead(was, bytes);
            // Late, held or not, it shows the link holds answers: a take after it may be another's.
            faulted_ = faulted_ || was.unanswered || nowNs >= was.untilNs;
            sameRead = !was.read.isEmpty() && was.read == r->read && was.answer == bytes && nowNs < was.untilNs;
        }
        // One past those it holds is remembered all the same: the link's later copies lag behind it.
        if (held_.size() < 4) {
            held_.push_back({bytes, r->sends, nowNs, timed, v.owed != -1, v.why == kSooner, read, showsTake,
                             v.why == kPastMaybe, sameRead});
        } else {
            remember({bytes, 0, nowNs, {}, 0, timed});
            if (showsTake && showedTake(showsTake))
                d.word = std::max(d.word, Word::OutOfTurn);
        }
        break;
    }
    case Kind::Owed: {
        // Alike to one seen lately it may be its copy: the lag is learnt, but copies shown only on the signs below.
        const Owed was = pay(v.owed, bytes, nowNs, cameNs, timed, idle);
        const QByteArray read = paidRead(was, bytes);
        const bool late = nowNs >= was.untilNs;
        const bool afterLate =
            alike(bytes, 0, nowNs, [&](const Recent& a) { return a.late && (a.read.isEmpty() || a.read != read); });
        const bool refusedAgain = refused && was.failedWrite && was.maybe && was.paidCount + 1 >= was.sends;
        const bool takenAgain = !was.answer.isEmpty() && was.answer == bytes && was.paidAlike > 0 &&
                                was.paidCount + 1 + was.paidAlike > was.sends;
        const bool anotherRead =
            !refused && !read.isEmpty() && was.answer.isEmpty() &&
            alike(bytes, 0, nowNs, [&](const Recent& a) { return !a.read.isEmpty() && a.read != read; });
        const bool heldLong = timed && !idle && nowNs - was.sendNs.back() > LinkWaits::kSilentToldNs &&
                              (!r || fitOf(r->id, bytes) == frame::Belongs::No) &&
                              alike(bytes, 0, nowNs, [](const Recent& a) { return a.timed; });
        copied(bytes, 0, nowNs, timed,
               copies_ || late || afterLate || refusedAgain || takenAgain || anotherRead || heldLong);
        remember({.bytes = bytes, .atNs = nowNs, .read = read, .timed = timed, .late = late});
        d.why = "an earlier request's";
        d.paid = true;
        d.paidSentNs = was.sendNs.front();
        d.paidTimed = was.timed;
        d.paidUnanswered = was.unanswered;
        faulted_ = faulted_ || was.unanswered || late;
        d.paidRequest = was.lastSend;
        if (was.failedWrite && !refused)
            d.word = Word::WriteReached;
        // The same read's earlier answer, unlike what the read took since: that take may have been another's.
        if (!refused && !was.read.isEmpty() && lastTaken_.read == was.read && lastTaken_.request > was.request &&
            lastTaken_.bytes != bytes)
            d.word = std::max(d.word, Word::OutOfTurn);
        break;
    }
    case Kind::Copy:
        // (A copy of an answer no read was named for may still have shown a take another's.)
        copied(bytes, 0, nowNs, timed);
        d.why = "the link's copy";
        d.word = std::max(d.word, Word::Copy);
        break;
    case Kind::OutOfTurn:
        // A request that took an answer alike to another's may have had this one: its take was a copy.
        for (const Take& t : takes_)
            if (!t.tellOnly && nowNs - t.atNs < kCopyHorizonNs && t.bytes != bytes &&
                fitOf(t.id, bytes) != frame::Belongs::No)
                copied(t.bytes, t.request, t.atNs, timed);
        // Alike to an answer lately seen, it may as well be the link's copy of that one.
        copied(bytes, 0, nowNs, timed);
        remember({bytes, 0, nowNs, {}, 0, timed});
        faulted_ = true;
        d.why = "an answer to no request";
        d.word = Word::OutOfTurn;
        suspect(nowNs, answerNs_);
        break;
    }
    return d;
}

QByteArray AnswerJudge::paidRead(const Owed& o, const QByteArray& bytes)
{
    // A read's answer that names it is that read's, as its take is (not one by an index left out or of zero).
    return fitOf(o.id, bytes) == frame::Belongs::Its && !fitsByZeros(o.id, bytes) ? o.read : QByteArray();
}

bool AnswerJudge::copyOf(const Recent& a, const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs)
{
    // (An answer paid or held is of request 0: alike to any.)
    return a.bytes == bytes && (notOf == 0 || a.request != notOf) && a.atNs <= atNs && atNs - a.atNs < kCopyHorizonNs;
}

bool AnswerJudge::alike(const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs) const
{
    return std::ranges::any_of(recent_, [&](const Recent& a) { return copyOf(a, bytes, notOf, atNs); });
}

bool AnswerJudge::copied(const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs, bool timed, bool shows)
{
    // Of the answers still awaiting copies, it is known whose only when there is one.
    Recent* latest = nullptr;
    const Recent* behind = nullptr;
    Recent* awaiting = nullptr;
    int awaited = 0;
    for (Recent& a : recent_)
        if (copyOf(a, bytes, notOf, atNs)) {
            a.copiedNs = std::max(a.copiedNs, atNs);
            latest = &a;
            if ((a.request != 0 || !together(atNs, a.atNs)) && a.timed)
                behind = &a;
            if (a.copies < copiesOfOne_) {
                awaiting = &a;
                ++awaited;
            }
        }
    if (!latest)
        return false;
    copies_ = copies_ || shows;
    // The lag behind the latest alike read in time (too short a lag would let a later copy be taken).
    if (timed)
        copyLagNs_ = std::max(copyLagNs_, atNs - (behind ? behind : latest)->atNs);
    if (awaited == 1) {
        ++awaiting->copies;
    } else if (awaited == 0) {
        // One more copy of an answer than the link had shown of one.
        copiesOfOne_ = std::max(copiesOfOne_, ++latest->copies);
    }
    return true;
}

void AnswerJudge::remember(Recent a)
{
    if (recent_.size() >= kRecentAnswers)
        recent_.pop_front();
    recent_.push_back(std::move(a));
}

void AnswerJudge::heard(std::int64_t nowNs, std::int64_t answerNs)
{
    heardNs_ = nowNs;
    answerNs_ = answerNs;
    if (nowNs < suspectUntilNs_)
        suspectUntilNs_ = nowNs + answerNs;
}

bool AnswerJudge::showedTake(std::uint64_t request)
{
    // (A take forgotten since tells all the same.)
    bool tell = true;
    for (Take& t : takes_)
        if (t.request == request)
            tell = !std::exchange(t.told, true);
    return tell;
}

bool AnswerJudge::ended(const Asking& r, End how, bool write, const std::vector<std::int64_t>& sendNs, bool answerBegun,
                        bool timed, std::int64_t untilNs)
{
    // What it held untaken: a copy, alike to another's (only one come too soon says how late); else its own to one of
    // its sends, unless an earlier owed send may bring it (or it settled an earlier read past its time: its own as
    // likely; left owed, the request would claim a later entry read's answer by an index of zero). One held before a
    // send is none of that send's.
    std::vector<int> ownBefore;
    const std::vector<Held> held = std::exchange(held_, {});
    bool readAgain = false;
    for (const Held& h : held) {
        // Held and not taken, one that fits a read's take and is not what it took was that read's own.
        readAgain = (h.showsTake && showedTake(h.showsTake)) || readAgain;
        if (!copied(h.bytes, r.number, h.atNs, h.timed && h.soon, h.soon)) {
            remember({h.bytes, r.number, h.atNs, {}, 0, h.timed});
            if ((!h.paid || h.settledPast) &&
                std::ranges::none_of(owed_, [&](const Owed& o) { return !o.maybe && owes(o, h.bytes, false); }))
                ownBefore.push_back(h.sends);
        } else if (!h.soon) {
            // Come when an answer would, it may have been one: the link's copies of it come behind it.
            remember({h.bytes, 0, h.atNs, {}, 0, h.timed});
        }
        // More alike than its sends and the owed sends could bring: the link copies.
        int couldBring = r.sends;
        for (const Owed& o : owed_)
            couldBring += owes(o, h.bytes, false) ? int(o.sendNs.size()) : 0;
        copies_ = std::ranges::count(held, h.bytes, &Held::bytes) > couldBring || copies_;
    }
    std::ranges::sort(ownBefore);
    int heldOwn = 0;
    for (const int sends : ownBefore)
        heldOwn += heldOwn < sends ? 1 : 0;
    // The answers of its sends that have not come may still come (over the next connection too).
    if (sendNs.empty())
        return readAgain;
    Owed o{.request = r.number,
           .id = r.id,
           .read = r.read,
           .write = write,
           .refusal = write || how == End::Refused,
           .timed = timed,
           .lastSend = r.firstSend + sendNs.size() - 1,
           .untilNs = untilNs,
           .soonNs = r.soonNs};
    // How many of its sends what came answered.
    int answered = 0;
    bool refusalOnly = false;
    switch (how) {
    case End::Taken:
        for (Take& t : takes_)
            if (t.request == r.number)
                t.awaitedUntilNs = untilNs;
        // Its other sends bring its answer again; a write's may bring a refusal all the same.
        answered = (taking_.tookOwed ? 0 : 1) + taking_.alikeHeld;
        if (taking_.tookBeforeLast)
            answered = std::min(answered, int(sendNs.size()) - 1);
        o.answer = taking_.taken;
        o.paidAlike = taking_.paidAlikeHeld;
        if (lastTaken_.request == r.number)
            (lastTaken_.timed ? o.answeredNs : o.unseenNs) = lastTaken_.atNs;
        o.refusal = write;
        // A take that may have been another's leaves its send awaited until its time: its own may still come.
        if (write && bare(taking_.taken) &&
            std::ranges::any_of(takes_, [&](const Take& t) { return t.request == r.number; })) {
            answered = taking_.alikeHeld;
            o.maybe = true;
        } else if (write && bare(taking_.taken) && lastTaken_.request == r.number &&
                   // Alike to another's (on a clean link, one no request took): a copy, perhaps; only its own
                   // refusal is awaited, or every write after would wait (docs, rule 1).
                   alike(taking_.taken, r.number, lastTaken_.atNs,
                         [&](const Recent& a) { return copies_ || a.request == 0; })) {
            refusalOnly = true;
        }
        break;
    case End::Refused:
        // A refusal carries nothing of its request: another's, or noise's, may have ended it (docs, rule 1).
        if (write && refusalTakenNs_ >= 0) {
            lastPaid_ = o;
            lastPaid_.sendNs = sendNs;
            lastPaid_.sends = int(sendNs.size());
            lastPaidNs_ = refusalTakenNs_;
        }
        o.maybe = write;
        o.failedWrite = write;
        break;
    case End::Broken:
        // What came may have been noise or another's answer cut short: its own may still come.
        break;
    case End::Unanswered:
    case End::NotConfirmed:
        // An answer begun that did not end answered none of its sends: its own may still come, until its time.
        answered = heldOwn;
        o.maybe = !held.empty() || answerBegun;
        o.unanswered = !o.maybe;
        o.failedWrite = o.unanswered && write && how == End::NotConfirmed;
        break;
    }
    int count = static_cast<int>(sendNs.size()) - answered;
    if (count <= 0 && refusalOnly) {
        // (One such entry for all the writes: its sends, the latest few, are theirs.)
        const auto earlier = std::ranges::find_if(owed_, [](const Owed& e) { return !e.typed; });
        if (earlier != owed_.end()) {
            earlier->sendNs.push_back(sendNs.back());
            if (static_cast<int>(earlier->sendNs.size()) > kMaxOwed)
                earlier->sendNs.erase(earlier->sendNs.begin());
            earlier->sends = int(earlier->sendNs.size());
            earlier->lastSend = o.lastSend;
            earlier->untilNs = std::max(earlier->untilNs, o.untilNs);
            return readAgain;
        }
        o.typed = false;
        o.answer.clear();
        o.maybe = true;
        count = 1;
    }
    o.sendNs.assign(sendNs.end() - std::max(count, 0), sendNs.end());
    owe(std::move(o));
    return readAgain;
}

std::int64_t AnswerJudge::holdUntil(const Asking& r, bool write, std::int64_t nowNs) const
{
    std::int64_t until = 0;
    // An answer an earlier send owes that this one's could be taken for (an index left out tells no entry).
    const auto clash = [&](const frame::Identity& id) {
        return !frame::toldApart(id, r.id) ||
               (leavesIndexOut_ && id.requestType == kReadEntry && r.id.requestType == kReadEntry);
    };
    // A write cannot send again to settle a doubt: it goes once a bare answer alike to a take is no longer awaited.
    for (const Owed& o : owed_)
        if (o.answer.isEmpty() ? o.typed && (r.read.isEmpty() || o.read != r.read) && clash(o.id)
                               : write && bare(o.answer) && (o.refusal || fitOf(r.id, o.answer) != frame::Belongs::No))
            until = std::max(until, o.untilNs);
    // The last takes' own, until it could no longer come before this one's at the link's soonest.
    const std::int64_t soonest = std::max<std::int64_t>(r.soonNs - kTimeBlurNs, 0);
    for (const Take& t : takes_)
        if (!t.tellOnly && (r.read.isEmpty() || t.read != r.read) && (clash(t.id) || t.refusable))
            until = std::max(until, t.untilNs - soonest);
    until = std::max(until, suspectUntilNs_);
    // Copies still to come of what it may bring: a confirmation, what a read holds; however late, it only waits.
    const auto awaitCopies = [&](const auto& alike) {
        for (const Recent& a : recent_)
            if (a.request != r.number && alike(a.bytes) && copies_ && nowNs - a.atNs < kCopyHorizonNs)
                until = std::max(until, a.atNs + copyWindowNs());
    };
    if (write && copies_) {
        awaitCopies([&](const QByteArray& b) { return bare(b) && fitOf(r.id, b) != frame::Belongs::No; });
        until = std::max(until, heardNs_ + copyWindowNs());
    }
    for (const Held& h : held_)
        awaitCopies([&](const QByteArray& b) { return b == h.bytes; });
    return until > nowNs ? until : 0;
}

void AnswerJudge::owe(Owed owed)
{
    if (owed.sendNs.empty())
        return;
    owed.sends = int(owed.sendNs.size());
    if (static_cast<int>(owed_.size()) >= kMaxOwed) {
        // A read's answer is read again when it is needed; what a write owes stays owed.
        const auto read = std::ranges::find_if(owed_, [](const Owed& o) { return !o.write; });
        const auto given = read == owed_.end() ? owed_.begin() : read;
        if (forgotten_.size() >= kMaxOwed) {
            // Past memory, until its time every answer of its type that fits the request under way may be its.
            const Owed& lost = forgotten_.front();
            lostUntilNs_ = std::max(lostUntilNs_, lost.untilNs);
            lostTypes_[lost.id.answerType] = lostTypes_[lost.id.answerType] || lost.typed;
            lostRefusal_ = lostRefusal_ || lost.refusal;
            forgotten_.erase(forgotten_.begin());
        }
        forgotten_.push_back(std::move(*given));
        owed_.erase(given);
    }
    owed_.push_back(std::move(owed));
}

AnswerJudge::Owed AnswerJudge::pay(int index, const QByteArray& bytes, std::int64_t nowNs, std::int64_t cameNs,
                                   bool timed, bool idle)
{
    const bool refused = refusal(bytes);
    const Owed was = index <= kGivenUp ? forgotten_[std::size_t(kGivenUp - index)] : owed_[std::size_t(index)];
    // None settles anything before the one it pays that may be another's or older's (docs, rule 1).
    const bool anyRead = fitOf(was.id, bytes) == frame::Belongs::LeftOut || fitsByZeros(was.id, bytes);
    // (Nor does one read together with noise, which may have formed it whole, its check included.)
    const bool withNoise = noiseWith(nowNs);
    // (Nor does one an earlier send passed over, past its time or given up, owes as well: its own, late, as likely.)
    const bool earlierOwes =
        index >= 0 &&
        (std::ranges::any_of(forgotten_, [&](const Owed& o) { return owes(o, bytes, false); }) ||
         std::any_of(owed_.begin(), owed_.begin() + index, [&](const Owed& o) { return owes(o, bytes, false); }));
    const bool olderMayCome = lostUntilNs_ >= 0 || refused || anyRead || withNoise || earlierOwes ||
                              alike(bytes, 0, nowNs) || alike(bytes, 0, cameNs);
    // One fewer of its own may come after its take; every send answered alike proves the read's takes its own. Not one
    // alike to another read's answer lately seen: that one's copy as likely, it proves nothing (before, the link's
    // later copy of a read's answer, which the next read took, proved that take, and the read after took its own).
    const auto anotherReadOf = [](const QByteArray& read) {
        return [&read](const Recent& a) { return !a.read.isEmpty() && a.read != read; };
    };
    const bool anothersAlike =
        alike(bytes, 0, nowNs, anotherReadOf(was.read)) || alike(bytes, 0, cameNs, anotherReadOf(was.read));
    const bool provenRead =
        !copies_ && !anothersAlike && !was.read.isEmpty() && was.answer == bytes && was.paidCount + 1 >= was.sends;
    for (auto t = takes_.begin(); t != takes_.end();) {
        const bool proven = provenRead && t->read == was.read && t->bytes == bytes;
        const bool paidUp =
            t->request == was.request && --t->sends <= (t->bytes == bytes && !copies_ && !anothersAlike ? 1 : 0);
        const bool toTell = paidUp && !proven && copies_ && t->bytes == bytes && !t->read.isEmpty();
        t->tellOnly = t->tellOnly || toTell;
        t = (proven || paidUp) && !toTell ? takes_.erase(t) : t + 1;
    }
    const auto otherRead = [&](const Recent& a) { return a.read.isEmpty() || a.read != was.read; };
    if (index <= kGivenUp) {
        // Given up before it will not come, unless this may be another read's copy (docs, rule 1).
        const auto given = forgotten_.begin() + (kGivenUp - index);
        if (!alike(bytes, 0, nowNs, otherRead) && !alike(bytes, 0, cameNs, otherRead))
            forgotten_.erase(olderMayCome ? given : forgotten_.begin(), given + 1);
        return was;
    }
    // Reads given up before it will not come; those asked after it still may.
    if (!olderMayCome) {
        std::erase_if(forgotten_, [&was](const Owed& o) { return o.lastSend < was.lastSend; });
        owed_.erase(owed_.begin(), owed_.begin() + index);
        index = 0;
    }
    const auto paid = owed_.begin() + index;
    // Noise read just after may have formed it whole: the send is then awaited again (a refusal, which carries no check,
    // is never settled on a line shown noisy). Before, noise formed a cancelled entry read's answer, naming its entry;
    // it settled that read's send, and the next entry 0 read took the read's own, come later with its index left out.
    if (!refused || !faulted_) {
        lastPaid_ = *paid;
        lastPaidNs_ = nowNs;
    }
    // More answers than its sends owed, or two read together in time (its sends went a tick apart): the link copies.
    const bool atItsTime = timed && !idle;
    if (++paid->paidCount > paid->sends || (atItsTime && paid->answeredNs >= 0 && together(nowNs, paid->answeredNs)))
        copies_ = true;
    // Two of its answers read together, one untimed, may be an answer and its copy, unseen.
    paid->copyUnseen = paid->copyUnseen || (paid->unseenNs >= 0 && together(nowNs, paid->unseenNs)) ||
                       (!atItsTime && paid->answeredNs >= 0 && together(nowNs, paid->answeredNs));
    paid->answeredNs = atItsTime ? nowNs : -1;
    paid->unseenNs = atItsTime ? -1 : nowNs;
    // The owed one may still come, until its time, when this may be a copy or another's (docs, rule 1).
    const bool alikeAnother = alike(bytes, 0, nowNs, otherRead);
    // (Read in time with one alike, or with noise, which may form a frame whole.)
    const bool withAlike = timed && std::ranges::any_of(recent_, [&](const Recent& a) {
                               return a.bytes == bytes && a.timed && together(nowNs, a.atNs);
                           });
    const bool bareWrite = paid->write && bare(bytes);
    // Come sooner after the send than the link answers (by the latest it may have come), it is not that send's answer
    // but a copy or another's: the send's own may still come (before, the link's copy of a read's answer, come just
    // after the same read's cancelled send, settled that send, and the next read took the send's own, come in time).
    const bool cameTooSoon = paid->soonNs > 0 && nowNs - paid->sendNs.front() < paid->soonNs - kTimeBlurNs;
    // Alike to another read's answer lately seen, it shows the link copies (see judge): that one's copy as likely, even
    // before the link has shown copies (before, the link's first copy of a cancelled read's answer settled a later
    // read's send it fit, and the next read took that send's own).
    const bool anotherReads = !refused && !paid->read.isEmpty() && paid->answer.isEmpty() &&
                              !paidRead(*paid, bytes).isEmpty() && alike(bytes, 0, nowNs, anotherReadOf(paid->read));
    if (cameTooSoon || anotherReads || (paid->paid == bytes && !bare(bytes)) ||
        (paid->answer == bytes && (!paid->read.isEmpty() || bareWrite)) || withAlike || withNoise ||
        (refused && (faulted_ || paid->write)) || anyRead || (copies_ && alikeAnother) ||
        (bareWrite && (alikeAnother || !timed))) {
        paid->maybe = true;
    } else {
        paid->paid = bytes;
        // (Asked once erased: a compiler may read end() before the erase if both sit in one comparison.)
        paid->sendNs.erase(paid->sendNs.begin());
        if (paid->sendNs.empty())
            owed_.erase(paid);
    }
    return was;
}

void AnswerJudge::noise(std::int64_t nowNs)
{
    faulted_ = true;
    noiseNs_ = nowNs;
    // Read with a take only to tell, it may have formed that one whole or cut its own: the take is doubted.
    for (Take& t : takes_)
        t.tellOnly = t.tellOnly && !together(nowNs, t.atNs);
    // Read with an answer that paid a send, or a refusal that ended a write, it may have formed it: the send stays
    // awaited.
    if (lastPaidNs_ < 0 || !together(nowNs, lastPaidNs_))
        return;
    lastPaidNs_ = -1;
    lastPaid_.maybe = true;
    const auto same = std::ranges::find_if(owed_, [&](const Owed& o) { return o.request == lastPaid_.request; });
    if (same != owed_.end())
        *same = lastPaid_;
    else
        owed_.insert(std::ranges::find_if(owed_, [&](const Owed& o) { return o.lastSend > lastPaid_.lastSend; }),
                     lastPaid_);
}

void AnswerJudge::retireBefore(std::uint64_t send)
{
    for (std::vector<Owed>* list : {&owed_, &forgotten_})
        std::erase_if(*list, [&](const Owed& o) { return o.lastSend < send; });
    lostUntilNs_ = -1;
    lostTypes_ = {};
    lostRefusal_ = false;
}

bool AnswerJudge::owesType(std::uint8_t type) const
{
    return std::ranges::any_of(owed_, [type](const Owed& o) {
        return type == frame::kRejectType ? o.refusal : o.typed && o.id.answerType == type;
    });
}

void AnswerJudge::awaited(std::array<std::int16_t, 256>& longest, const frame::Identity* own) const
{
    const auto raise = [&longest](std::uint8_t type, int length) {
        longest[type] = std::int16_t(std::max<int>(longest[type], length));
    };
    const auto most = [](const frame::Identity& id) {
        const int known = frame::answerFrameBytes(id.requestType);
        return known > 0 ? known - frame::kOverhead : frame::kMaxMessage;
    };
    for (const std::vector<Owed>* list : {&owed_, &forgotten_})
        for (const Owed& o : *list)
            if (o.typed)
                raise(o.id.answerType, most(o.id));
    for (const Take& t : takes_)
        if (!t.tellOnly)
            raise(t.id.answerType, most(t.id));
    if (own)
        raise(own->answerType, most(*own));
    // A late answer or the link's copy of one lately answered.
    for (const Recent& a : recent_)
        raise(std::uint8_t(a.bytes[3]), std::uint8_t(a.bytes[2]));
}

bool AnswerJudge::owesRead(const QByteArray& read) const
{
    return std::ranges::any_of(owed_, [&](const Owed& o) { return !read.isEmpty() && o.read == read; });
}

void AnswerJudge::written(const QByteArray& write)
{
    const auto forget = [&write](auto& list) {
        for (auto& x : list)
            if (frame::writeChanges(write, x.read))
                x.read.clear();
    };
    forget(owed_);
    forget(takes_);
    forget(recent_);
}

void AnswerJudge::shift(std::int64_t heldFromNs, std::int64_t heldNs)
{
    // A time past before the hold began stays past; a take's request's answers come whatever the host does.
    const auto runOn = [&](std::int64_t& until) {
        if (until > heldFromNs)
            until += heldNs;
    };
    for (std::vector<Owed>* list : {&owed_, &forgotten_})
        for (Owed& o : *list)
            runOn(o.untilNs);
    for (Take& t : takes_)
        runOn(t.awaitedUntilNs);
    runOn(lostUntilNs_);
    runOn(suspectUntilNs_);
}
