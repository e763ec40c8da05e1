#pragma once

#include "frame.h"
#include "frameport.h"
#include "framereader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The settings the engine works with, handed over by the "Communications Setup" form whenever
// they change (loading, OK, connecting, an edit of a box).
struct FrameSettings {
    int retries = 2;       // sends of one request, first one included (at least 1)
    int backoffTicks = 5;  // the unit's time to answer one send, in ticks of 55 ms
    std::uint8_t station = frame::kAllStations;
    // A serial line's byte time at its configured rate; 0 over TCP, where the line behind (a
    // network, a serial server) is learnt from the answers instead.
    std::int64_t lineByteNs = 0;
    bool writeTraceAfterAnswer = false;  // "Write && Reset after success"
    bool appendTrace = false;            // "Append"
};

// The frame engine: one request at a time, carried as a state machine that the port's events
// and its alarm move on (Idle, Holding, Connecting, Sending, Waiting: docs/architecture.md "The
// frame engine", with the table of whose an answer is). The connection is kept: only a logoff, a
// Disconnect or the link itself ends it. Whose an answer is, is decided in one place (whose) from
// what it carries and when its first byte came. A doubt costs time, never a genuine answer: an
// answer that comes sooner than the link's own could is held until the request's own would be due,
// and taken then if nothing else came; timing never refuses an answer.
class FrameEngine : public QObject, private FrameReader::Judge {
    Q_OBJECT
public:
    enum class State { Idle, Holding, Connecting, Sending, Waiting };

    static constexpr std::int64_t kTickNs = frame::AnswerClock::kGrainNs;
    // A connection that does not come up within this time is given up.
    static constexpr std::int64_t kDeadLineNs = 2'600'000'000;
    // A refused connection is tried once more after this pause, when the request's time allows:
    // a gateway that takes one client refuses new connections for a moment after a close.
    static constexpr std::int64_t kRefusedPauseNs = 500'000'000;
    // A unit that sends nothing is told within this time of a request's start (or of the last
    // byte it sent, when it answered something while the request waited), beyond the time the
    // line needs to carry the request and its answer (unless the configured back-off times the
    // retries asks for longer). A hold before the first send adds to it.
    static constexpr std::int64_t kSilentToldNs = 2'700'000'000;
    // Over TCP a write is sent once, and its answer waited for this much longer: the transport
    // loses nothing, so an answer that has not come is late, and a write sent again would be
    // taken twice.
    static constexpr std::int64_t kWriteToldExtraNs = 300'000'000;
    // The slowest serial server taken into account behind a TCP link: 1200 baud with parity.
    static constexpr std::int64_t kSlowLineByteNs = frame::AnswerClock::kSlowLineByteNs;
    // A send to a link that has taught nothing yet over TCP waits at least this long (TCP's first
    // retransmission time-out), so a far site's first answer does not cross a second send.
    static constexpr std::int64_t kFirstContactNs = 1'000'000'000;
    // The tries at a block after the first on a line silent since it went unanswered are told
    // within this time after the first one's end (a download's three tries within a silent
    // unit's time): each is sent once, to see whether the line is back.
    static constexpr std::int64_t kSilentRepeatsNs = 40'000'000;
    // A send unanswered this long (and longer than the link has shown it takes) is told on the
    // status line even before its time is over.
    static constexpr std::int64_t kTellSilentNs = 2'000'000'000;
    // An answer still owed by an earlier request is waited for, by a request that could take it
    // for its own, until that request's time after its last send, and this much more.
    static constexpr std::int64_t kOwedBoundNs = 1'000'000'000;
    // After bytes nothing could place (the rest of a cut answer, an answer to no request), the
    // next request waits for the line to be quiet this long, at most kQuietBoundNs.
    static constexpr std::int64_t kQuietNs = 300'000'000;
    static constexpr std::int64_t kQuietBoundNs = 1'000'000'000;
    // While a request is under way the engine's alarm comes at least this often; coming more than
    // kHeldHostNs late, the host was held (a loaded machine, a stopped or suspended program): that
    // time counts against no request and teaches the link nothing.
    static constexpr std::int64_t kBeatNs = 100'000'000;
    static constexpr std::int64_t kHeldHostNs = 150'000'000;
    // Answers remembered, for a copy to be known by its bytes; earlier requests' answers kept as
    // owed at most.
    static constexpr std::size_t kRecentAnswers = 256;
    static constexpr int kMaxOwed = 8;

    // clock null: the steady clock of the process and a timer of the engine's own.
    FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock = nullptr, QObject* parent = nullptr);
    ~FrameEngine() override;

    void setSettings(const FrameSettings& settings)
    {
        settings_ = settings;
        clock_.SetLineByteNs(settings.lineByteNs);
    }
    const FrameSettings& settings() const { return settings_; }
    // A new link (Connect): what the last one learnt, and any answer it still owed, is forgotten.
    void resetLink();
    // The link was closed or reset: the line's return to idle a tick after its last traffic is
    // not reported, as it would show a link that is down as connected.
    void linkDown() { quietDueNs_ = -1; }

    // Starts a request (message of 1..255 bytes); false when one is still under way.
    bool submit(const std::uint8_t* message, int length, bool notify);
    bool busy() const { return request_.active; }
    State state() const { return state_; }
    // The status of the last request, and its answer message when the status is 0.
    int result() const { return result_; }
    const std::uint8_t* reply() const { return replyArea_.data(); }
    int replyLength() const { return replyLength_; }
    std::uint32_t packetCount() const { return packetCounter_; }
    // When the request under way (or the last one) runs out of time.
    std::int64_t requestEndNs() const { return request_.endNs; }
    const frame::AnswerClock& answerClock() const { return clock_; }
    // This link's unit has shown that it leaves an entry's index out of its answers (zero).
    bool leavesIndexOut() const { return leavesIndexOut_; }
    // The host was last found held up until this time of the engine's clock (-1: never).
    std::int64_t hostHeldUntilNs() const { return heldUntilNs_; }

    // Forgets the bytes gathered so far (a gateway command starts afresh).
    void dropReceived() { reader_.clear(); }
    // The user's cancel: the request ends with 6, what was gathered or queued is dropped.
    void cancel();

    // Port events.
    void portSent();
    void portBytesAvailable();
    void portOpened();
    void portClosed();
    // The clock's alarm.
    void alarm();

    // Window messages for the program's main window (WM_COMMSTATE, WM_COMMPROGRESS, and
    // WM_COMMREPEAT when an answer taken may have been another request's: read again).
    std::function<void(int message, std::intptr_t wParam, std::intptr_t lParam)> windowMessage;
    // Starts opening a closed TCP or dial-up link for a request; false when it cannot. Unset:
    // a closed port ends the request with 5.
    std::function<bool()> reopen;
    // A gateway's text reply (after "CCI"), once the line has been quiet for a tick.
    std::function<void(const QByteArray& text)> gatewayText;
    // The status line's text while the unit does not answer ("" once the unit answers again), and
    // what the link has shown (an answer repeated, or one later than the back-off waits).
    std::function<void(const QString& text)> statusText;

signals:
    // The request under way has ended; result() holds its status.
    void finished(int status);

private:
    // The request under way.
    struct Request {
        bool active = false;
        std::array<std::uint8_t, frame::kFrameBufferSize> frame{};
        int frameLength = 0;
        std::uint8_t type = 0;
        frame::Identity id;
        QByteArray message;  // the request's message: the same read asked again takes its answers
        bool write = false;
        bool notify = false;
        int sends = 0;
        bool answerBegun = false;
        std::int64_t beginNs = 0;  // when the answer under way began
        int answerChunks = 0;      // the chunks it came in
        bool anyByte = false;      // something came from the unit since the first send
        bool lineDropped = false;
        // Its first send was the first over its connection: a gateway slow to take the
        // connection on holds it, and its time says nothing of the unit.
        bool firstOnConnection = false;
        int connectTries = 0;
        bool tookOwed = false;   // it took the answer an earlier send of the same read owed
        bool otherType = false;  // an answer of another type came while it waited
        // An answer that came sooner than the link's own could, held until heldDueNs; heldAlike:
        // it was alike to another request's recent answer.
        QByteArray held;
        bool heldAlike = false;
        bool heldLearns = false;
        QByteArray second;       // a second answer alike to another's, held with it
        bool wentAgain = false;  // it went again for the two
        std::int64_t heldBeginNs = 0;
        bool heldWhole = true;
        std::int64_t heldDueNs = 0;
        std::int64_t submittedNs = 0;
        std::uint64_t firstSend = 0;       // its first send's number (the sends are numbered in order)
        std::vector<std::int64_t> sendNs;  // when each send went
        std::int64_t deadlineNs = 0;       // of the send, the hold or the connection under way
        std::int64_t endNs = 0;            // the whole request's
        std::int64_t tellNs = 0;           // when the send under way is told as unanswered
        int toldTry = 0;                   // the try the status line names (0: none)
        int answerType = -1;               // the type of the answer taken
        QByteArray answer;                 // the answer frame taken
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
    // The last whole answers judged, for a link that repeats them.
    struct Answered {
        frame::Identity id;
        QByteArray bytes;
        QByteArray readMessage;
    };
    struct Whose {
        enum Kind { Request, Owed, Held, Second, Copy, Nobody } kind = Nobody;
        int index = -1;             // the owed answer, or the recent answer it is alike to
        bool mayBeOwed = false;     // the request's, though an owed answer no longer waited for may be it
        bool learns = false;        // the unit leaves the entry index out: learnt from this answer
        bool earlierWrite = false;  // a write's confirmation that may be an earlier write's
        bool alike = false;         // alike to another request's recent answer
    };

    // The one judgement of whose an answer is (docs/architecture.md, "Whose an answer is").
    Whose whose(const std::uint8_t* frameBytes, int length, bool before) const;
    void takeFrame(const std::uint8_t* bytes, int length, bool before) override;
    // An answer that fits the request and is taken: its refusal (3) or its answer (0).
    void takeOwn(const std::uint8_t* bytes, int length, std::int64_t beginNs, bool whole, bool mayBeOwed, bool alike);
    void takeHeld();
    // The unit was found to leave the entry index out of its answers.
    void learnIndexOut(bool learns);
    // How an answer stands to what a request repeats, by this link's unit.
    bool fits(const frame::Identity& id, frame::Belongs belongs) const;
    // An answer's first byte came sooner after the request's first send than the link's answers
    // can (one alike to another's: at any time on a link copying lately).
    bool sooner(bool alike) const;
    // The recent answer of another request alike to this one (-1: none).
    int alikeRecent(const std::uint8_t* frameBytes, int length) const;
    // An answer no request takes, alike to the recent answer at alikeIndex, is the link's copy,
    // not the own answer of a read lately taken with one alike to another's.
    bool copy(const std::uint8_t* frameBytes, int length, int alikeIndex) const;
    // An owed answer of its type could be taken for the request's own.
    bool clashes(const Owed& owed) const;
    // Until when the request waits before it goes (0: it goes now).
    std::int64_t holdUntilNs() const;
    // Sends the request once nothing holds it (connecting first where the link is down).
    void goOn();
    void send();
    void endRequest(int status);
    // The send under way had no answer in its time.
    void retryOrEnd();
    void reconnect();
    // The request's time from now: a silent unit is told within it.
    std::int64_t toldNs() const;
    // Sends this request is given: a write over TCP goes once.
    int plannedSends() const;
    // When the send under way times out, counted from fromNs (the frame handed over or gone).
    std::int64_t sendDeadline(std::int64_t fromNs) const;
    bool silentRepeat() const;
    // An answer an earlier send of the same read still owes may come now.
    bool owedOwnAnswer() const;
    bool sameRead(const QByteArray& readMessage) const;
    void remember(const frame::Identity& id, const std::uint8_t* frameBytes, int length, const QByteArray& readMessage);
    void dropOwed(int index, const std::uint8_t* frameBytes, int length);
    void copySeen(int length);
    // An answer came to no request: a request may have taken it in place of its own.
    void answerToNoRequest(const std::uint8_t* frameBytes, int length);
    // A request may have taken another's answer: the program is told to read again.
    void readAgain();
    // An answer came at least this long after its send: the waits rise to it (the answer clock's).
    void noteLate(std::int64_t sinceNs);
    // An answer came this long after its send, past its request: the back-off that waits for it.
    void adviseLate(std::int64_t lateNs);
    // A time measured from sentNs says something of the link: the host was not held since.
    bool timed(std::int64_t sentNs) const { return sentNs > heldUntilNs_; }
    // The engine runs: a gap since it last ran while a request was under way was the host's.
    void hostRan();
    // Something came that nothing placed: the next request waits for a quiet line.
    void unsure();
    // An answer to send number first has come: what sends before it still owed will not come.
    void retireBefore(std::uint64_t first);
    void oweOtherSends(int status);
    // Until when the answers the request's sends owe are waited for, were it to end now unanswered.
    std::int64_t owedUntilNs() const;
    void tell(const QString& text);
    // A request is under way and has been sent: its answer may come now, also while it waits
    // for its next send.
    bool awaitingAnswer() const override
    {
        return request_.active && request_.sends > 0 &&
               (state_ == State::Waiting || state_ == State::Sending || state_ == State::Holding);
    }
    // A byte that can begin the answer of the request under way begins it.
    void answerMayBegin(int type) override;
    // A frame whose CRC failed: the request's answer, broken, unless an owed one may be it.
    void judgeDamaged(std::uint8_t type, bool before) override;
    void note(const char* line, qint64 number) override;
    void tellSilent(int tryNumber);
    // How long the send of this index waits for its answer to begin (withLate: raised by a late
    // answer), the least time between two sends, and how long a begun answer may pause.
    std::int64_t beginWaitNs(int sendIndex, bool withLate = true) const;
    std::int64_t sendSpacingNs() const;
    std::int64_t endWaitNs(int restBytes) const;
    // The longest answer message an answer of this type may have: the request's, a refusal, one
    // owed or of a request lately asked (-1: no such answer may come).
    int longestAwaited(std::uint8_t type) const override;
    // The configured back-off, and the time a serial line needs for bytes at its baud.
    std::int64_t backoffNs() const;
    std::int64_t lineNs(int bytes) const;
    bool tcp() const { return settings_.lineByteNs == 0; }
    void armAlarm();
    void trace(const QString& line);
    void trace(const char* line, qint64 number);
    void message(int message, std::intptr_t wParam, std::intptr_t lParam);

    FramePort& port_;
    std::unique_ptr<FrameClock> ownedClock_;
    FrameClock* time_ = nullptr;
    FrameSettings settings_;
    State state_ = State::Idle;
    Request request_;
    std::vector<Owed> owed_;
    // Bytes came that nothing placed: the next request waits for a quiet line first.
    bool unsure_ = false;
    std::int64_t unsureNs_ = 0;
    frame::AnswerClock clock_;
    std::uint64_t sends_ = 0;
    // The connection opened at this send number: the next send is its first.
    std::uint64_t connectionFirstSend_ = 1;
    std::deque<Answered> answered_;
    // The last reads that took an answer alike to another's: their message, and what they took.
    struct TookAlike {
        QByteArray read;
        QByteArray taken;
    };
    std::deque<TookAlike> tookAlike_;
    // Answers seen since the link opened, and their count when the link last showed a copy (0:
    // never): a copy among the last kRecentAnswers answers is the link's way lately.
    std::uint64_t answersSeen_ = 0;
    std::uint64_t copySeenAt_ = 0;
    // The last requests sent: a late or repeated answer is of a type asked lately.
    std::array<frame::Identity, 8> recent_{};
    std::size_t recentNext_ = 0;
    bool leavesIndexOut_ = false;
    // The largest lateness an answer past its request has shown since the link opened.
    std::int64_t mostLateNs_ = 0;
    // When the engine last ran, when it asked its alarm for, and when the host was last found
    // held up.
    std::int64_t lastRunNs_ = 0;
    std::int64_t alarmNs_ = 0;
    std::int64_t heldUntilNs_ = -1;
    // The message of a request that ended with nothing from the unit, while nothing has come
    // since: tried again, it is sent once, so a download's tries at a block are told at once.
    QByteArray silentMessage_;
    // When the first of those tries ran out of time, and until when its sends' answers are owed.
    std::int64_t silentEndNs_ = 0;
    std::int64_t silentHoldNs_ = 0;
    // When the unit last sent anything (-1: not since the link opened).
    std::int64_t lastByteNs_ = -1;
    // The status line says the unit is not answering.
    bool statusShown_ = false;
    int result_ = 0;
    // When a connection for a request last failed (-1: not since it last opened).
    std::int64_t reopenFailedNs_ = -1;
    FrameReader reader_;
    std::int64_t quietDueNs_ = -1;  // the character timer: a tick after the last traffic
    std::array<std::uint8_t, frame::kReplyAreaSize> replyArea_{};
    int replyLength_ = 0;
    std::uint32_t packetCounter_ = 0;
};
