#pragma once

#include "frame.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// Whose an answer is (docs/architecture.md, "Whose an answer is"). That an answer fits a request
// is frame::belongs alone: what the answer repeats of the request, nothing learnt. The judge adds
// the order the unit answers in (what earlier sends still owe) and the doubts, which only cost
// time (a wait, a second send, a read again, a write told as not confirmed): a doubted answer is
// never taken on time alone.
class AnswerJudge {
public:
    static constexpr int kMaxOwed = 8;
    static constexpr std::size_t kRecentAnswers = 256;
    // A copy comes at most this long behind its answer, as far as an answer alike to another
    // request's is doubted (a confirmation's: as far as the link's copies have lately come).
    static constexpr std::int64_t kCopyHorizonNs = 4'000'000'000;
    // A link that brought an answer to no request copies "lately" until this many answers have
    // come since, or this long has passed.
    static constexpr int kCopyingAnswers = 32;
    static constexpr std::int64_t kCopyingNs = 30'000'000'000;
    // How far a loaded host's scheduling may shift an answer's time.
    static constexpr std::int64_t kTimeBlurNs = 20'000'000;

    // A doubted answer a request holds, its sends when it came, and when.
    struct Held {
        QByteArray bytes;
        int sends = 0;
        std::int64_t atNs = 0;  // when it came
        bool timed = true;      // not read as the host came back from a hold: it came then
    };
    // The request under way, as the judgement sees it.
    struct Asking {
        std::uint64_t number = 0;  // its answers are no other request's
        frame::Identity id;
        QByteArray read;  // a read's message: the same read asked again takes its earlier answers
        int sends = 0;
        // From its first send to the answer's first byte: the most and the least it can have been
        // (they differ when the host was held meanwhile).
        std::int64_t sinceFirstNs = 0;
        std::int64_t leastSinceFirstNs = 0;
        // Sooner than this after the first send an answer is sooner than the link answers; later
        // than this, later (0: not known yet).
        std::int64_t soonNs = 0;
        std::int64_t lateNs = 0;
        const std::vector<Held>* held = nullptr;
        // Read after the host was held, an answer read at nowNs may have come as soon as this.
        std::int64_t soonestAt(std::int64_t nowNs) const { return nowNs - (sinceFirstNs - leastSinceFirstNs); }
    };
    // What the sends of an earlier request may still bring, in the order they went.
    struct Owed {
        std::uint64_t request = 0;
        frame::Identity id;
        QByteArray read;           // a read's message (empty for a write, or once a write changed it)
        bool write = false;        // its request changes the unit
        bool typed = true;         // may come of its type (not when its request was refused)
        bool refusal = false;      // may come as a refusal (a write's, or a refused request's)
        bool unanswered = false;   // its request got no answer: one that comes is late
        bool failedWrite = false;  // a write told as not confirmed
        bool timed = true;         // its sends' times say something of the link
        QByteArray answer;         // what its request took: its other sends bring it alike
        std::uint64_t lastSend = 0;
        std::vector<std::int64_t> sendNs;  // the sends whose answers have not come, oldest first
        // Awaited until then: a request whose answer could be taken for it waits before it goes,
        // and one that comes later, fitting the request under way, is doubted.
        std::int64_t untilNs = 0;
    };
    enum class Kind {
        Own,        // the request's: taken (paying owed, when the same read asked before owed it)
        Doubted,    // fits the request but may be another's: held (settling the owed it may be)
        Owed,       // an earlier send's
        Copy,       // fits no request, alike to a recent answer not yet copied: the link's copy
        OutOfTurn,  // fits no request, no copy: a request may have taken it for its own
    };
    // A Verdict's owed at or below this: the read given up (kGivenUp - its place) it pays.
    static constexpr int kGivenUp = -2;
    struct Verdict {
        Kind kind = Kind::OutOfTurn;
        int owed = -1;                // the owed it pays (-1: none)
        const char* doubt = nullptr;  // why it is doubted
    };

    // A new link: nothing owed, remembered or learnt.
    void reset() { *this = AnswerJudge{}; }
    // Whose this whole answer frame (a refusal: its first four bytes) is; r null: no request
    // awaits one. Every frame judged came after the request's last send (a send starts its answer
    // afresh).
    Verdict judge(const Asking* r, const std::uint8_t* frameBytes, int length, std::int64_t nowNs) const;
    // The frame was someone's answer (taken, owed, or held by a request that ended without it):
    // remembered, so that its copies are known; taken: the last answer a request took; copied: its
    // copy came already; timed: nowNs is when it came, not when a host held read it.
    void answered(std::uint64_t request, const std::uint8_t* frameBytes, int length, std::int64_t nowNs, bool taken,
                  const QByteArray& read = {}, bool copied = false, bool timed = true);
    // An answer came to no request, the copy of a recent one or out of turn: the link copies lately.
    void cameToNoRequest(const std::uint8_t* frameBytes, int length, std::int64_t nowNs, bool copy, bool timed = true);
    // A request took an answer alike to another request's at once (the link had shown no copy):
    // its own, coming later to no request, is no copy.
    void tookAlike(const frame::Identity& id, const std::uint8_t* frameBytes, int length, std::int64_t nowNs);
    // A request of this identity was sent: an answer of its type may come after it ended.
    void asked(const frame::Identity& id) { asked_[askedNext_++ % asked_.size()] = id; }

    // What an ended request's sends still owe (a read given up first past kMaxOwed).
    void owe(Owed owed);
    // The owed answer at index came (a Verdict's owed): what was owed before it will not come (unless
    // reads forgotten past memory may still bring theirs, or it is a refusal, which noise can make),
    // and its oldest send owes no more. Returns the owed as it stood and the time of the send it paid.
    Owed pay(int index, std::int64_t& sentNs, bool refusal);
    // An answer to this send came: what sends before it owed will not come (only: those of this
    // read).
    void retireBefore(std::uint64_t send, const QByteArray* only = nullptr);
    // Until when a request whose answer could be taken for an owed one waits before it goes (0:
    // none clashes).
    std::int64_t clashUntil(const frame::Identity& id, const QByteArray& read) const;
    // An answer of this type (a refusal: any) may come owed.
    bool owesType(std::uint8_t type) const;
    // The longest answer message of this type owed, lately asked or answered (-1: none): a frame
    // start of another length is no answer.
    int longestAwaited(std::uint8_t type) const;
    bool owesRead(const QByteArray& read) const;
    // Alike byte for byte to a recent answer not yet copied, of no request of this number (0: any)
    // nor of this read, come at most withinNs ago.
    bool alikeRecent(const QByteArray& bytes, std::uint64_t notOf, std::int64_t nowNs,
                     std::int64_t withinNs = kCopyHorizonNs, const QByteArray& read = {}) const;
    // The link brought an answer to no request lately (an answer like this one: a confirmation's
    // kind, or any other).
    bool copying(bool bare, std::int64_t nowNs) const;
    // An answer that carries nothing but its type (a write's confirmation): alike to every other of
    // its kind, whoever's it is.
    static bool bare(int frameLength) { return frameLength <= 2 + frame::kOverhead; }
    // A write changes what its entry's reads bring: the reads owed before it are no longer the same
    // read as one asked after it.
    void written(const QByteArray& write);
    // The host was held: the times owed run on.
    void shift(std::int64_t heldNs);

private:
    struct Recent {
        QByteArray bytes;
        std::uint64_t request;
        std::int64_t atNs;
        QByteArray read;          // the read that took it (one that vouches for alike answers of it)
        bool copied;              // its copy came (the link repeats an answer once)
        bool timed;               // atNs is when it came (not when a host held read it)
        std::uint64_t place = 0;  // its place among the answers remembered (a copy: its answer's)
    };
    struct TookAlike {
        frame::Identity id;
        QByteArray taken;
        std::int64_t atNs;
    };
    const char* doubt(const Asking& r, const std::uint8_t* frameBytes, int length, std::int64_t nowNs) const;
    // Alike to these bytes, another request's answer (not the same read's), within the copy horizon.
    static bool ofAnother(const Recent& a, const Asking& r, const QByteArray& bytes, std::int64_t nowNs);
    // How far behind their answers three quarters of the link's last copies came at most.
    std::int64_t copyLagNs() const;
    // exactly: only where the answer names its request (none of its fields left out).
    static bool owes(const Owed& o, const std::uint8_t* frameBytes, int length, bool exactly);

    std::vector<Owed> owed_;
    // Owed reads given up past kMaxOwed, older than every owed read: an answer one of them may still
    // bring is doubted until its time has passed.
    std::vector<Owed> forgotten_;
    // Given up past those too: until then an answer may be one of theirs (-1: none).
    std::int64_t lostUntilNs_ = -1;
    std::deque<Recent> recent_;
    Recent last_{{}, 0, 0, {}, false, true};
    std::deque<TookAlike> tookAlike_;
    std::array<frame::Identity, 8> asked_{};
    std::size_t askedNext_ = 0;
    // When the link last brought an answer to no request (-1: never), one that carries nothing but
    // its type, and the answers since.
    std::int64_t copyNs_ = -1;
    std::int64_t bareCopyNs_ = -1;
    int answersSinceCopy_ = 0;
    std::array<std::int64_t, 8> copyLagNs_{};
    std::size_t copyLags_ = 0;
    // Answers remembered so far, not counting the link's copies; the link's copies that came right
    // behind their answers, and behind a later answer.
    std::uint64_t answers_ = 0;
    int copiesInOrder_ = 0;
    bool copiesAcross_ = false;
    // The link has shown that it keeps its answers' order: an answer another followed is copied no
    // more.
    bool keepsOrder() const { return !copiesAcross_ && copiesInOrder_ >= 2; }
    // The unit has shown that it leaves an entry's index out of its answers (zero).
    bool leavesIndexOut_ = false;
    // It has shown that it names the entry (an answer to a read of another entry than 0 with its
    // index).
    bool namesIndex_ = false;
};
