#pragma once

#ifdef KVT_NEW_LINK
#include "linkengine.h"
#else

#include "answerledger.h"
#include "frame.h"
#include "frameport.h"
#include "framereader.h"
#include "linkwaits.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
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

// The frame engine: one request at a time, carried as a state machine that the port's events and
// its alarm move on (Idle, Holding, Connecting, Sending, Waiting: docs/architecture.md "The frame
// engine"). The connection is kept: only a logoff, a Disconnect or the link itself ends it. Whose
// an answer is, its ledger judges (AnswerLedger::whose); how long each wait lasts, LinkWaits. A
// doubt costs time, never a genuine answer: timing never refuses an answer.
class FrameEngine : public QObject, private FrameReader::Judge {
    Q_OBJECT
public:
    enum class State { Idle, Holding, Connecting, Sending, Waiting };

    static constexpr std::int64_t kTickNs = frame::AnswerClock::kGrainNs;
    // A connection that does not come up within this time is given up.
    static constexpr std::int64_t kDeadLineNs = 2'600'000'000;
    // A refused connection is tried once more after this pause (a gateway that takes one client
    // refuses new connections for a moment after a close).
    static constexpr std::int64_t kRefusedPauseNs = 500'000'000;
    // A download's next tries at a block on a line silent since are told this soon after the
    // first's end, each sent once to see whether the line is back.
    static constexpr std::int64_t kSilentRepeatsNs = 40'000'000;
    // A send unanswered this long (and longer than the link takes) is told before its time is over.
    static constexpr std::int64_t kTellSilentNs = 2'000'000'000;
    // An owed answer is waited for, by a request that could take it for its own, until its
    // request's time (and a request's least time after its last send) and this much more.
    static constexpr std::int64_t kOwedBoundNs = 1'000'000'000;
    // After bytes nothing could place, the next request waits for the line to be quiet this long,
    // at most kQuietBoundNs.
    static constexpr std::int64_t kQuietNs = 300'000'000;
    static constexpr std::int64_t kQuietBoundNs = 1'000'000'000;
    // The engine's alarm beats at least this often while a request is under way; running more
    // than kHeldHostNs after it, the host was held (a loaded machine, a stopped or suspended
    // program): that time counts against no request and teaches the link nothing.
    static constexpr std::int64_t kBeatNs = 100'000'000;
    static constexpr std::int64_t kHeldHostNs = 150'000'000;

    // clock null: the steady clock of the process and a timer of the engine's own.
    FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock = nullptr, QObject* parent = nullptr);
    ~FrameEngine() override;

    void setSettings(const FrameSettings& settings)
    {
        settings_ = settings;
        clock_.SetLineByteNs(settings.lineByteNs);
        waits_.set(settings.backoffTicks, settings.retries, settings.lineByteNs);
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
    bool leavesIndexOut() const { return ledger_.leavesIndexOut(); }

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
    using Whose = AnswerLedger::Whose;
    // The request under way (and what it sent and got).
    struct Request : AnswerLedger::Sent {
        bool active = false;
        std::array<std::uint8_t, frame::kFrameBufferSize> frame{};
        int frameLength = 0;
        std::uint8_t type = 0;
        QByteArray message;
        bool notify = false;
        int sends = 0;
        std::int64_t beginNs = 0;  // when the answer under way began
        int answerChunks = 0;      // the chunks it came in
        bool anyByte = false;      // something came from the unit since the first send
        bool lineDropped = false;
        int connectTries = 0;
        bool otherType = false;  // an answer of another type came while it waited
        // An answer sooner than the link's own could, held until heldDueNs (its bytes, alike to
        // another's or not, when it began, whole or not, whether it showed the index left out); a
        // second one alike to another's, held with it.
        QByteArray held;
        bool heldAlike = false;
        std::int64_t heldBeginNs = 0;
        bool heldWhole = true;
        bool heldLearns = false;
        std::int64_t heldDueNs = 0;
        QByteArray second;
        std::int64_t submittedNs = 0;
        std::int64_t deadlineNs = 0;  // of the send, the hold or the connection under way
        std::int64_t endNs = 0;       // the whole request's
        std::int64_t tellNs = 0;      // when the send under way is told as unanswered
        int toldTry = 0;              // the try the status line names (0: none)
    };

    // The request under way as the ledger's judgement sees it.
    AnswerLedger::Asking asking() const;
    void takeFrame(const std::uint8_t* bytes, int length, bool before) override;
    // An answer that fits the request and is taken: its refusal (3) or its answer (0).
    void takeOwn(const std::uint8_t* bytes, int length, std::int64_t beginNs, bool whole, bool mayBeOwed, bool alike);
    void takeHeld();
    void learnIndexOut(bool learns)
    {
        if (ledger_.learnIndexOut(learns))
            trace(QStringLiteral("The unit leaves the entry index out of its answers."));
    }
    // Until when the request waits before it goes (0: it goes now).
    std::int64_t holdUntilNs() const;
    // Sends the request once nothing holds it (connecting first where the link is down).
    void goOn();
    void send();
    void endRequest(int status);
    // The send under way had no answer in its time.
    void retryOrEnd();
    void reconnect();
    // The request under way as its waits see it.
    LinkWaits::Shape shape() const;
    // Sends this request is given: a write over TCP goes once.
    int plannedSends() const;
    // When the send under way times out, counted from fromNs (the frame handed over or gone).
    std::int64_t sendDeadline(std::int64_t fromNs) const;
    bool silentRepeat() const;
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
    // The engine runs: running long after its alarm, the host was held.
    void hostRan();
    // Something came that nothing placed: the next request waits for a quiet line.
    void unsure() { unsure_ = true, unsureNs_ = time_->nowNs(); }
    // An answer to send number first has come: what sends before it still owed will not come.
    void retireBefore(std::uint64_t first)
    {
        if (const int n = ledger_.retireBefore(first))
            trace("%1 answers owed before it will not come.", n);
    }
    void oweOtherSends(int status);
    // Until when the answers the request's sends owe are waited for, were it to end now unanswered.
    std::int64_t owedUntilNs() const;
    void tell(const QString& text)
    {
        if (statusText)
            statusText(text);
    }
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
    void note(const char* line, qint64 number) override
    {
        number < 0 ? trace(QString::fromLatin1(line)) : trace(line, number);
    }
    void tellSilent(int tryNumber);
    // The longest answer message an answer of this type may have: the request's, a refusal, one
    // owed or of a request lately asked (-1: no such answer may come).
    int longestAwaited(std::uint8_t type) const override;
    bool tcp() const { return settings_.lineByteNs == 0; }
    void armAlarm();
    void trace(const QString& line) { port_.log().addString(line); }
    // Most lines are written for every frame: their text is made only while the log records.
    void trace(const char* line, qint64 number);
    // How long after its first send an answer held waits for the request's own.
    std::int64_t heldWaitNs() const;
    void message(int message, std::intptr_t wParam, std::intptr_t lParam)
    {
        if (windowMessage)
            windowMessage(message, wParam, lParam);
    }

    FramePort& port_;
    std::unique_ptr<FrameClock> ownedClock_;
    FrameClock* time_ = nullptr;
    FrameSettings settings_;
    State state_ = State::Idle;
    Request request_;
    AnswerLedger ledger_;
    // Bytes came that nothing placed: the next request waits for a quiet line first.
    bool unsure_ = false;
    std::int64_t unsureNs_ = 0;
    frame::AnswerClock clock_;
    LinkWaits waits_{clock_};
    std::uint64_t sends_ = 0;
    // The connection opened at this send number: the next send is its first.
    std::uint64_t connectionFirstSend_ = 1;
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

#endif
