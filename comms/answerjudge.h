#pragma once

#include "frame.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <vector>

// Whose an answer is (docs/architecture.md, "Whose an answer is"). That an answer fits a request
// is frame::belongs alone: what the answer repeats of the request, nothing learnt. The judge adds
// the order the unit answers in (what earlier sends may still bring) and the doubts, which only cost
// time: a doubted answer is held, never taken on time alone, and what the link has shown of itself
// only ever adds doubt or a wait. The judge decides and keeps what it learns; the engine carries the
// decision out (takes, holds and sends again, tells) and owns the times.
class AnswerJudge {
public:
    static constexpr int kMaxOwed = 8;
    static constexpr std::size_t kRecentAnswers = 256;
    // A copy is awaited this long behind its answer while the link has shown copies but no lag
    // (copies read with their originals as a held host came back); an answer is remembered as long.
    static constexpr std::int64_t kCopyHorizonNs = 4'000'000'000;
    // How far a loaded host's scheduling may shift an answer's time.
    static constexpr std::int64_t kTimeBlurNs = 20'000'000;
    // Two times within that: read together, neither told apart from the other.
    static bool together(std::int64_t a, std::int64_t b) { return std::llabs(a - b) <= kTimeBlurNs; }

    // The request under way, as the engine times it.
    struct Asking {
        std::uint64_t number = 0;
        frame::Identity id;
        QByteArray read;  // a read's message (empty for a write): the same read asked again takes its answers
        int sends = 0;
        std::uint64_t firstSend = 0;  // the engine's number of its first send
        std::int64_t firstSendNs = 0;
        std::int64_t lastSendNs = 0;
        // From the first send to the answer's first byte: the most and the least it can have been
        // (they differ when the host was held meanwhile).
        std::int64_t sinceFirstNs = 0;
        std::int64_t leastSinceFirstNs = 0;
        // Sooner than this after the first send an answer is sooner than the link answers; later
        // than this, later (0: not known yet).
        std::int64_t soonNs = 0;
        std::int64_t surelySoonNs = 0;  // ... for an answer alike to no other
        std::int64_t lateNs = 0;
        // How long the link takes to answer at most (its answer time): what may still come of an
        // answer's request is awaited that long after its last send.
        std::int64_t answerNs = 0;
        // Until when its own answer may still come, once it took one: its last send and the link's
        // answer time, or, on a link not timed yet, its time and the bound after it.
        std::int64_t ownUntilNs = 0;
    };
    // What the engine does with a frame.
    enum class Act {
        Take,  // the request's own: it ends with it
        Hold,  // fits the request but may be another's: a read asks again, a write waits
        Drop,  // no request's under way: an earlier send's, the link's copy, or out of turn
    };
    // What the engine tells of it.
    enum class Word {
        None,
        Copy,          // the link repeated an answer
        OutOfTurn,     // a request may have taken it in place of its own: the program reads again
        WriteReached,  // a write told as not confirmed was answered after all
    };
    struct Decision {
        Act act = Act::Drop;
        Word word = Word::None;
        const char* why = nullptr;  // why it is held, or whose it is
        // An earlier request's unanswered send it answers: when that send went, whether its time
        // says something of the link, and whether its request ended with no answer at all.
        bool paid = false;
        std::int64_t paidSentNs = 0;
        bool paidTimed = false;
        bool paidUnanswered = false;
        std::uint64_t paidRequest = 0;
        bool otherType = false;  // of another type than the request's (its wrong answer, perhaps)
        bool proof = false;      // the unit answered two of its sends alike
    };
    // How a request ended, for what its sends still owe.
    enum class End {
        Taken,
        Refused,
        Broken,        // broken or cancelled: what came may have been noise or another's cut short
        Unanswered,    // no answer in its time
        NotConfirmed,  // a write whose answer did not come whole (the unit may have taken it)
    };

    // A new link: nothing owed, remembered or learnt.
    void reset() { *this = AnswerJudge{}; }
    // A request's send goes (write: it changes the unit).
    void sent(const Asking& r, bool write, std::int64_t nowNs);
    // Whose this whole frame (a refusal: as the reader hands it) is, and what it settles and teaches;
    // r null: no request awaits an answer. timed: nowNs is when it came, not when a held host read it.
    // idle: read with no request under way, when no beat measures a hold: it may have waited in the
    // port with others (nowNs is the latest it came).
    Decision judge(const Asking* r, const std::uint8_t* frameBytes, int length, std::int64_t nowNs, bool timed,
                   bool idle);
    // The request ended (taken: with the frame judge took); answerBegun: an answer had begun that did
    // not end; timed: its sends' times say something of the link. What its sends still owe is
    // awaited until untilNs.
    // True: what it held and did not take showed that an earlier read took another's (the program
    // reads again).
    bool ended(const Asking& r, End how, bool write, const std::vector<std::int64_t>& sendNs, bool answerBegun,
               bool timed, std::int64_t untilNs);
    // Until when a request waits before it goes (again) so that nothing that may still come can be
    // taken for its answer (0: it goes now).
    std::int64_t holdUntil(const Asking& r, bool write, std::int64_t nowNs) const;
    // Bytes came: a line that has brought something out of turn is doubted until it has been quiet
    // for the link's answer time.
    void heard(std::int64_t nowNs, std::int64_t answerNs);
    // The request under way holds answers it doubts.
    bool holding() const { return !held_.empty(); }
    // The line has shown a fault (noise, a broken frame, an answer out of turn or late).
    bool faulted() const { return faulted_; }
    // The line brought bytes that made no answer together with this time.
    bool noiseWith(std::int64_t atNs) const { return noiseNs_ >= 0 && together(atNs, noiseNs_); }
    // A write changes what its entry's reads bring: the reads owed before it are no longer the same read.
    void written(const QByteArray& write);
    // The longest answer message of each type that may come of earlier sends and of the request
    // under way (own), raised where it is longer (a frame start of another length is no answer).
    void awaited(std::array<std::int16_t, 256>& longest, const frame::Identity* own) const;
    // An answer of this type (a refusal: any) may come of an earlier send.
    bool owesType(std::uint8_t type) const;
    bool owesRead(const QByteArray& read) const;
    // Bytes came at nowNs that made no answer (noise, a frame broken on the way): the link has shown
    // faults.
    void noise(std::int64_t nowNs);
    // The host was held from heldFromNs for heldNs: the times awaited then run on.
    void shift(std::int64_t heldFromNs, std::int64_t heldNs);
    // An answer that carries nothing but its type (a confirmation, a refusal): alike to every other
    // of its kind, whoever's it is.
    static bool bare(int frameLength) { return frameLength <= 2 + frame::kOverhead; }
    static bool bare(const QByteArray& frame) { return bare(int(frame.size())); }

private:
    // What the sends of an earlier request may still bring, in the order they went.
    struct Owed {
        std::uint64_t request = 0;
        frame::Identity id;
        QByteArray read;           // a read's message (empty for a write, or once a write changed it)
        bool write = false;        // its request changes the unit
        bool typed = true;         // may come of its type (not when only a refusal is awaited)
        bool refusal = false;      // may come as a refusal (a write's, or a refused request's)
        bool unanswered = false;   // its request got no answer: one that comes is late
        bool failedWrite = false;  // a write told as not confirmed
        bool maybe = false;        // an answer it held may have been its own: none comes past its time
        bool timed = true;         // its sends' times say something of the link
        QByteArray answer{};       // what its request took: its other sends bring it alike
        QByteArray paid{};         // what came late for it last
        std::uint64_t lastSend = 0;
        std::vector<std::int64_t> sendNs{};  // the sends whose answers have not come, oldest first
        int sends = 0;                       // ... when it was owed
        int paidCount = 0;                   // the answers paid to it
        int paidAlike = 0;                   // held alike to what it took, and paid to an earlier send
        std::int64_t untilNs = 0;            // awaited until then
        std::int64_t soonNs = 0;             // sooner than this after a send, no answer of it (0: not known)
        std::int64_t answeredNs = -1;        // its last answer read in time (taken or paid), or -1
        std::int64_t unseenNs = -1;          // ... read with nothing timing it (after a hold, or idle), or -1
        // Two of its answers read together with nothing timing them: one may have been the link's
        // copy of the other, unseen, so what was paid to it proves nothing of the sends after.
        bool copyUnseen = false;
    };
    // An answer seen: taken, paid to an earlier send, held, or the link's copy of one.
    struct Recent {
        QByteArray bytes;
        std::uint64_t request = 0;
        std::int64_t atNs = 0;
        QByteArray read;  // the read that took it
        int copies = 0;   // its copies seen
        bool timed = true;
        bool copiesShown = false;    // taken on a link that had shown copies
        bool late = false;           // paid past the time its owed send was awaited
        std::int64_t copiedNs = -1;  // its latest copy seen
    };
    // A request's take: its own answer may still come (the take may have been another's) until then.
    struct Take {
        std::uint64_t request = 0;
        frame::Identity id;
        QByteArray read;
        // The read as asked: a write that changed what it reads since makes it no longer the same
        // read, but the program holds what it took all the same.
        QByteArray asked;
        QByteArray bytes;
        std::int64_t atNs = 0;
        std::int64_t untilNs = 0;
        // Until when its sends are awaited as an earlier request's: its own come by then, later than
        // the link lately answered, still shows that it took another's.
        std::int64_t awaitedUntilNs = 0;
        int sends = 1;           // the answers of its own it may still bring at most
        bool refusable = false;  // its own may be a refusal (a write's, or a request refused)
        bool told = false;       // the program was told that it may have taken another's
        // Taken on a line that showed nothing against it, its own may still come all the same: it
        // only lets that one, unlike, tell; it adds no wait, and no doubt but of one that names no
        // request, read after a hold, while the link was not timed when it took (see whose).
        bool tellOnly = false;
        // Taken before the link had shown how soon it answers: nothing tells which send it answered.
        bool untimed = false;
    };
    struct Held {
        QByteArray bytes;
        int sends = 0;  // the request's sends when it came
        std::int64_t atNs = 0;
        bool timed = true;
        bool paid = false;    // it settled an earlier request's send it may have been
        bool soon = false;    // it came sooner than the link answers: no answer to this request
        QByteArray paidRead;  // the read it settled, when it names it
        // A read's take it fits and is not, come while that one's sends were awaited: unless this
        // request takes one alike, it was that read's own (0: none).
        std::uint64_t showsTake = 0;
        // It settled an earlier read, past its time, that may have had its own: this request's own as likely.
        bool settledPast = false;
        // It paid the same read's earlier send in its time, alike to what that one took: that one's other answer.
        bool paidSameRead = false;
    };
    enum class Kind { Own, Doubted, Owed, Copy, OutOfTurn };
    struct Verdict {
        Kind kind = Kind::OutOfTurn;
        const char* why = nullptr;
        int owed = -1;  // the owed it pays (-1: none; at or below kGivenUp: a read given up)
    };
    static constexpr int kGivenUp = -2;

    // cameNs: the soonest it may have come (read after a hold, as soon as the host last ran).
    Verdict whose(const Asking* r, const QByteArray& bytes, std::int64_t nowNs, std::int64_t cameNs);
    const char* doubt(const Asking& r, const QByteArray& bytes, std::int64_t nowNs, std::int64_t cameNs) const;
    // Another request's answer (not one the same read took) alike to bytes, seen within the copy horizon.
    static bool anothers(const Recent& a, const Asking& r, const QByteArray& bytes, std::int64_t atNs);
    // Alike answers it holds settle a doubt: one to each of two sends by the link's answer time.
    bool twoSends(const Asking& r, const QByteArray& bytes, std::int64_t cameNs) const;
    // One held read together with one alike held before it, both with nothing timing them (after a
    // hold): as likely that one's copy, unseen; the two count once.
    static bool twinHeld(std::span<const Held> before, const Held& h);
    // The link's copy of another read's answer, perhaps, by when it came (named: of one that named
    // another read).
    bool anothersCopy(const QByteArray& bytes, const QByteArray& read, std::int64_t nowNs, bool named = false) const;
    // An alike answer paid to an earlier send (held, or remembered as no request's) came together with this time.
    bool paidAlikeAt(const QByteArray& bytes, std::int64_t atNs) const;
    std::int64_t copyWindowNs() const;
    // exactly: only where the answer names its request (none of its fields left out).
    static bool owes(const Owed& o, const QByteArray& bytes, bool exactly);
    // The first owed, the given-up reads first, that pred holds for (null: none).
    template <typename Pred>
    const Owed* firstOwed(Pred pred) const;
    bool fitsTake(const Take& t, const QByteArray& bytes) const;
    // What a request held showed that this read's take was another's: true unless it was told so.
    bool showedTake(std::uint64_t request);
    void owe(Owed owed);
    // The owed answer at index came: its oldest send owes no more, and (unless a refusal, which noise
    // can make, or with reads forgotten past memory) what was owed before it will not come. cameNs:
    // the soonest it may have come (read after a hold, as soon as the host last ran).
    Owed pay(int index, const QByteArray& bytes, std::int64_t nowNs, std::int64_t cameNs, bool timed,
             bool idle = false);
    // An answer to this send came: what sends before it owed will not come.
    void retireBefore(std::uint64_t send);
    void remember(Recent a);
    static QByteArray paidRead(const Owed& o, const QByteArray& bytes);
    // What came at atNs may be the link's copy of a (alike: of any such answer): alike, of no request
    // of this number (0: any), come within the copy horizon before.
    static bool copyOf(const Recent& a, const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs);
    bool alike(const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs) const;
    // Alike so, to one that pred also holds for.
    template <typename Pred>
    bool alike(const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs, Pred pred) const;
    // What came at atNs is the link's copy of such an answer: it has shown copies (unless it may as
    // well have been a request's own), this late and this often. False when it is alike to none.
    bool copied(const QByteArray& bytes, std::uint64_t notOf, std::int64_t atNs, bool timed, bool shows = true);
    void suspect(std::int64_t nowNs, std::int64_t answerNs) { suspectUntilNs_ = nowNs + answerNs; }

    std::vector<Owed> owed_;
    // Owed reads given up past kMaxOwed, older than every owed read: an answer one of them may still
    // bring is doubted until its time has passed.
    std::vector<Owed> forgotten_;
    // Given up past those too: until then an answer may be one of theirs (-1: none), one of the types
    // they answer with (a refusal: where one of them may be refused).
    std::int64_t lostUntilNs_ = -1;
    std::array<bool, 256> lostTypes_{};
    bool lostRefusal_ = false;
    std::deque<Recent> recent_;
    std::deque<Take> takes_;
    Recent lastTaken_;
    // The request under way: what it holds, and how many of its sends it answered.
    std::vector<Held> held_;
    struct Taking {
        bool tookOwed = false;
        bool tookBeforeLast = false;
        int alikeHeld = 0;
        int paidAlikeHeld = 0;
        QByteArray taken;
    } taking_;
    // The link's answer time, as the engine last told it when bytes came.
    std::int64_t answerNs_ = 0;
    // What the link has shown, which only adds doubt: that it copies answers, the longest a copy has
    // come behind its answer (-1: none timed) and the most copies of one answer; until when it is
    // doubted for an answer out of turn.
    bool copies_ = false;
    std::int64_t copyLagNs_ = -1;
    int copiesOfOne_ = 1;
    std::int64_t suspectUntilNs_ = -1;
    // The link has shown something wrong with answers (one out of turn or late, noise, a broken
    // frame): a take may be another's.
    bool faulted_ = false;
    // What an answer paid last (a refusal, only on a line not yet shown noisy), and when: noise
    // read with it shows that it may have been the noise's.
    Owed lastPaid_;
    std::int64_t lastPaidNs_ = -1;
    std::int64_t noiseNs_ = -1;         // when the line last brought bytes that made no answer
    std::int64_t refusalTakenNs_ = -1;  // when the request under way took a refusal, so
    std::int64_t heardNs_ = -1;         // when the line last brought bytes
    // The request's last send waited for the copies of the answers that came before this.
    std::int64_t settledBeforeNs_ = 0;
    // The unit has shown that it leaves an entry's index out of its answers (zero): entry reads clash.
    bool leavesIndexOut_ = false;
    // ... or that it names it: two alike answers with it left out then prove nothing.
    bool namesIndex_ = false;
};
