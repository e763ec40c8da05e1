#pragma once

#include "frame.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// What the link's earlier requests still owe, the answers it judged lately, and the one judgement
// of whose an answer is (docs/architecture.md, "Whose an answer is": one table, five rules). The
// frame engine keeps its ledger, tells it what it sends and what came, and acts on its judgement.
class AnswerLedger {
public:
    // Answers remembered, for a copy to be known by its bytes; earlier requests' answers kept as
    // owed at most.
    static constexpr std::size_t kRecentAnswers = 256;
    static constexpr int kMaxOwed = 8;

    // The request under way as the judgement sees it.
    struct Asking {
        bool awaiting = false;  // it has been sent and waits for its answer
        frame::Identity id;
        QByteArray read;  // a read's message (the same read asked again takes its answers)
        bool write = false;
        int sends = 0;
        // An answer it holds (sooner than the link answers), whether alike to another's, and a
        // second one alike to another's.
        const QByteArray* held = nullptr;
        bool heldAlike = false;
        const QByteArray* second = nullptr;
        // How long after its first send the answer under way began (-1: the time says nothing, the
        // host having been held or a gateway holding a new connection), and the soonest the link
        // has lately answered.
        std::int64_t sinceSendNs = -1;
        std::int64_t soonestNs = 0;
    };
    // Answers the sends of an earlier request may still bring, in the order they were asked, and
    // what they carry: dropped when they come. A request that could take one for its own waits
    // for it until holdUntilNs; after that, a read takes an answer either may be as its own, and
    // has the program read again. An answer to a later send (the unit answers in order) ends them.
    struct Owed {
        frame::Identity id;
        bool typed = true;         // may come of its type (not when the request was refused)
        bool mayReject = true;     // may come as a refusal (not when it was answered with its type)
        bool unanswered = false;   // its request ended without an answer: one that comes is late
        bool failedWrite = false;  // a write told as not confirmed
        bool firstOnConnection = false;
        std::uint64_t firstSend = 0;
        std::uint64_t lastSend = 0;
        std::vector<std::int64_t> sendNs;  // the sends whose answers have not come
        std::int64_t holdUntilNs = 0;
        QByteArray readMessage;  // a read's message: the same read asked again takes its answers
        QByteArray answer;       // the answer its request took: its other sends bring it alike
    };
    struct Whose {
        enum Kind { Request, Owed, Held, Second, Copy, Nobody } kind = Nobody;
        int index = -1;             // the owed answer, or the recent answer it is alike to
        bool mayBeOwed = false;     // the request's, though an owed answer no longer waited for may be it
        bool learns = false;        // the unit leaves the entry index out: learnt from this answer
        bool earlierWrite = false;  // a write's confirmation that may be an earlier write's
        bool alike = false;         // alike to another request's recent answer
    };

    // What a request sent and got, as what its sends may still owe sees it.
    struct Sent {
        frame::Identity id;
        bool write = false;
        std::uint64_t firstSend = 0;       // its first send's number (the sends are numbered in order)
        std::vector<std::int64_t> sendNs;  // when each send went
        // Its first send was the first over its connection: a gateway slow to take the connection
        // on holds it, and its time says nothing of the unit.
        bool firstOnConnection = false;
        bool answerBegun = false;
        int answerType = -1;     // the type of the answer taken
        QByteArray answer;       // the answer frame taken
        bool tookOwed = false;   // it took the answer an earlier send of the same read owed
        bool wentAgain = false;  // it went again for two alike answers, one its first send's
    };

    // A new link: nothing is owed, nothing remembered or learnt.
    void reset();
    // Whose this whole answer (a refusal: its first four bytes) is; before: its first byte came
    // before the request's first send.
    Whose whose(const Asking& asking, const std::uint8_t* frameBytes, int length, bool before,
                std::int64_t nowNs) const;
    // An answer no request takes, alike to the recent answer at alikeIndex, is the link's copy, not
    // the own answer of a read lately taken with one alike to another's.
    bool copy(const std::uint8_t* frameBytes, int length, int alikeIndex) const;
    int alikeRecent(const Asking& asking, const std::uint8_t* frameBytes, int length) const;
    // An owed answer could be taken for the request's own.
    bool clashes(const Owed& owed, const Asking& asking) const;
    // The same read's earlier sends' answer may come until then.
    bool owesRead(const QByteArray& read, std::int64_t nowNs) const;
    // The longest answer message of this type owed or lately asked (-1: none).
    int longestAwaited(std::uint8_t type) const;

    std::vector<Owed>& owed() { return owed_; }
    const std::vector<Owed>& owed() const { return owed_; }
    // A request was sent for the first time (a late or repeated answer is of a type asked lately).
    void asked(const frame::Identity& id) { recent_[recentNext_++ % recent_.size()] = id; }
    // The answers an ended request's sends may still bring are owed; true when something else may
    // come as well (the rest of a broken or cut answer, whatever a cancel left).
    bool owe(const Sent& sent, int status, const QByteArray& read, std::uint64_t lastSend, std::int64_t owedUntilNs,
             std::int64_t nowNs);
    // An answer of this type (a refusal: any) may come owed.
    bool owesType(std::uint8_t type) const;
    // What sends before this one still owed will not come; how many were given up.
    int retireBefore(std::uint64_t first);
    // The owed answer at index came: what was owed before it will not come, and this one's first
    // send owes no more. Returns that send's time (-1: none) and the owed as it stood.
    Owed pay(int index, const std::uint8_t* frameBytes, int length, std::int64_t& sentNs);
    // A request took an answer: remembered for its copies, alike to another's or not.
    void took(const Asking& asking, const std::uint8_t* frameBytes, int length, bool alike);
    // An answer came to no request: which of the last reads it fits brought which is not known.
    void cameToNoRequest(const std::uint8_t* frameBytes, int length);
    void copySeen();
    // The unit leaves the entry index out; true when first learnt.
    bool learnIndexOut(bool learns);
    bool leavesIndexOut() const { return leavesIndexOut_; }
    // The host was held this long: the holds run on.
    void shift(std::int64_t heldNs);

private:
    struct Answered {
        frame::Identity id;
        QByteArray bytes;
        QByteArray readMessage;
    };
    struct TookAlike {
        QByteArray read;
        QByteArray taken;
    };
    bool fits(const frame::Identity& id, frame::Belongs belongs) const;
    void remember(const frame::Identity& id, const std::uint8_t* frameBytes, int length, const QByteArray& read);

    std::vector<Owed> owed_;
    std::deque<Answered> answered_;
    // The last reads that took an answer alike to another's: their message, and what they took.
    std::deque<TookAlike> tookAlike_;
    std::array<frame::Identity, 8> recent_{};
    std::size_t recentNext_ = 0;
    bool leavesIndexOut_ = false;
    // Answers seen since the link opened, and their count when the link last showed a copy (0:
    // never): a copy among the last kRecentAnswers answers is the link's way lately.
    std::uint64_t answersSeen_ = 0;
    std::uint64_t copySeenAt_ = 0;
};
