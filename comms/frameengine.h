#pragma once

#include "frame.h"
#include "frameport.h"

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

// The frame engine: one request at a time, carried as a state machine that the port's events
// and its alarm move on. An answer completes the request it answers, whichever of the request's
// sends it answers; answers still owed by its other sends are received or waited out before a
// request goes out whose own answer could not be told from them, so a late answer is never taken
// for another request's.
//
//   Idle --submit--> Draining --owed answers in, or their time over--> Sending
//   Idle --submit, port closed (TCP)--> Connecting --opened--> Sending; --time over--> Idle (5)
//   Sending --port reports the frame sent--> Waiting
//   Waiting --answer--> Idle (0, 2, 3) with the other sends' answers owed
//   Waiting --time-out, nothing of an answer--> Sending again while sends are left, else Idle (4)
//   Waiting --time-out or drop, answer begun--> a read: Sending again; a write: Idle (cut)
//   any --cancel--> Idle (6)
class FrameEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Draining, Connecting, Sending, Waiting };

    static constexpr std::int64_t kTickNs = frame::AnswerClock::kGrainNs;
    // A connection that does not come up within this time is given up.
    static constexpr std::int64_t kDeadLineNs = 2'600'000'000;
    // A unit that sends nothing is told within this time of a request's first send, beyond the
    // time the line needs to carry the request and its answer (unless the configured back-off
    // times the retries asks for longer).
    static constexpr std::int64_t kSilentToldNs = 2'700'000'000;
    // Over TCP a write's answer may take this long to begin (beyond the back-off) before the
    // write goes again: the transport loses nothing, so a write unanswered for less is late, not
    // lost, and the unit would take it twice. Its request is given this much more time.
    static constexpr std::int64_t kWriteBeginNs = 2'000'000'000;
    static constexpr std::int64_t kWriteToldExtraNs = 500'000'000;
    // Over TCP the last send of a request waits at least this long for its answer to begin.
    static constexpr std::int64_t kLastSendLeastNs = 1'400'000'000;
    // The slowest serial server taken into account behind a TCP link: 1200 baud with parity.
    static constexpr std::int64_t kSlowLineByteNs = frame::AnswerClock::kSlowLineByteNs;
    // A send to a TCP link that has taught nothing yet waits at least this long (TCP's first
    // retransmission time-out), so a far site's first answer does not cross a second send.
    static constexpr std::int64_t kFirstContactNs = 1'000'000'000;
    // A send unanswered this long is told on the status line even before its time is over.
    static constexpr std::int64_t kTellSilentNs = 2'000'000'000;

    // clock null: the steady clock of the process and a timer of the engine's own.
    FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock = nullptr, QObject* parent = nullptr);
    ~FrameEngine() override;

    void setSettings(const FrameSettings& settings)
    {
        settings_ = settings;
        clock_.SetLineByteNs(settings.lineByteNs);
    }
    const FrameSettings& settings() const { return settings_; }
    // A new connection: what the last one learnt, and any answer it still owed, is forgotten.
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
    // Until when answers owed by earlier requests may still come (0: none).
    std::int64_t owedUntilNs() const;
    // Answers still owed by earlier requests.
    int owedAnswers() const;
    const frame::AnswerClock& answerClock() const { return clock_; }

    // Forgets the bytes gathered so far (a gateway command starts afresh).
    void dropReceived()
    {
        receiveCount_ = 0;
        skip_ = 0;
    }
    // The user's cancel: the request ends with 6, what was gathered or queued is dropped.
    void cancel();

    // Port events.
    void portSent();
    void portBytesAvailable();
    void portOpened();
    void portClosed();
    // The clock's alarm.
    void alarm();

    // Window messages for the program's main window (WM_COMMSTATE, WM_COMMPROGRESS).
    std::function<void(int message, std::intptr_t wParam, std::intptr_t lParam)> windowMessage;
    // Starts opening a closed TCP or dial-up link for a request; false when it cannot. Unset:
    // a closed port ends the request with 5.
    std::function<bool()> reopen;
    // A gateway's text reply (after "CCI"), once the line has been quiet for a tick.
    std::function<void(const QByteArray& text)> gatewayText;
    // The status line's text while the unit does not answer ("" once the request has ended).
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
        // The answer repeats these request bytes (a block's offset and count, a map entry's
        // index): message offset 2, echoLength bytes.
        int echoLength = 0;
        bool write = false;
        bool notify = false;
        int sends = 0;
        int timeouts = 0;
        bool answerBegun = false;
        std::int64_t beginNs = 0;  // when the answer under way began
        int answerChunks = 0;      // the chunks it came in
        bool lineDropped = false;
        bool tookOwed = false;  // answered by an earlier send of the same read
        std::int64_t submittedNs = 0;
        std::int64_t firstSendNs = 0;
        std::int64_t lastSendNs = 0;
        std::int64_t deadlineNs = 0;  // of the send under way (Sending, Waiting, Connecting)
        std::int64_t endNs = 0;       // the whole request's
        std::int64_t tellNs = 0;      // when the send under way is told as unanswered
        int toldTry = 0;              // the try the status line names (0: none)
        int answerType = -1;          // the type of the answer taken
        // A whole answer that came sooner than the link answers (a repeat of the last one, or an
        // answer a request before took another's for), held until heldUntilNs: a second whole
        // answer by then is the request's own.
        std::array<std::uint8_t, frame::kMaxFrame> held{};
        int heldLength = 0;
        std::int64_t heldNs = 0;
        std::int64_t heldUntilNs = 0;
        // The answer taken may not be its own send's: that one is owed as well.
        bool ownOwed = false;
    };
    // Answers earlier sends may still bring: how many, what they look like (a type, a rejection,
    // an echo), while they could still come, and until when they are still told apart.
    struct Owed {
        int count = 0;
        int type = -1;  // the answer's type; -1 when only a rejection can come
        bool mayReject = false;
        int echoLength = 0;
        std::array<std::uint8_t, 5> echo{};
        std::int64_t untilNs = 0;
        std::int64_t forgetNs = 0;
        std::int64_t lastSendNs = 0;
        bool failedWrite = false;  // a write told as unanswered
        // The request's message, for a read: its answer is the answer of the same read asked again.
        QByteArray readMessage;
    };

    void startSending();
    void send();
    void endRequest(int status);
    // The send under way had no answer in its time.
    void retryOrEnd();
    void reconnect();
    // When the send under way times out, counted from fromNs (the frame handed over or gone).
    std::int64_t sendDeadline(std::int64_t fromNs) const;
    void takeFrame(const std::uint8_t* bytes, int length);
    // The owed answers this frame may be (-1: none).
    int owedFor(const std::uint8_t* frameBytes, int length) const;
    // True when an owed answer could be the answer of the request under way.
    bool clashes(const Owed& owed) const;
    // When the owed answers the request under way cannot tell from its own stop coming (0: none).
    std::int64_t drainUntilNs() const;
    bool answersRequest(const std::uint8_t* frameBytes, int length) const;
    QByteArray requestMessage() const;
    bool silentRepeat() const;
    // The owed answers are those of the read under way, asked before.
    bool sameRead(const Owed& owed) const;
    void accept(const std::uint8_t* frameBytes, int length, bool timed = true);
    // True when this answer came too soon to be taken before the request's round trip is over.
    bool tooSoon(const std::uint8_t* frameBytes, int length) const;
    // The held answer, nothing else whole having come in its time, is taken.
    void takeHeld();
    void takeRejection();
    void dropOwed(int index, int length);
    void oweOtherSends(int status);
    // Keeps the answers o stands for, to the request under way's sends, as owed until untilNs.
    void owe(Owed o, std::int64_t untilNs);
    void clearSilentText();
    // A request is under way and its answer may come now.
    bool awaitingAnswer() const { return request_.active && (state_ == State::Waiting || state_ == State::Sending); }
    void judgeReceived();
    // Drops the bytes at the front that cannot begin a frame; true when some were dropped.
    bool skipToFrameStart();
    void tellSilent(int tryNumber);
    void judgeGatewayText();
    void drainDone();
    // How long the send of this index waits for its answer to begin.
    std::int64_t beginWaitNs(int sendIndex) const;
    // The least time a send after the first is given: the back-off, or the time its answer is
    // expected in.
    std::int64_t sendSpacingNs() const;
    // How long a begun answer may pause before it is taken as stopped, the rest of it still to come.
    std::int64_t endWaitNs(int restBytes) const;
    // A length (the frame's length byte) that no awaited answer of this type can have.
    bool impossibleLength(std::uint8_t length, std::uint8_t type) const;
    void noteLate(std::int64_t sentNs);
    // The configured back-off, and the time a serial line needs for bytes at its baud.
    std::int64_t backoffNs() const;
    std::int64_t lineNs(int bytes) const;
    std::int64_t expectedAnswerBytes() const;
    void armAlarm();
    void setState(State state);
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
    frame::AnswerClock clock_;
    // The message of a request that ended with nothing from the unit, while nothing has come
    // since: tried again, it is sent once, so a download's tries at a block are told at once.
    QByteArray silentMessage_;
    // The last answer taken and when: the same frame again right behind it is a repeat.
    std::array<std::uint8_t, frame::kMaxFrame> lastTaken_{};
    int lastTakenLength_ = 0;
    std::int64_t lastTakenNs_ = -1;
    // The status line says the unit is not answering.
    bool statusShown_ = false;
    int result_ = 0;
    // When a connection for a request last failed (-1: not since it last opened).
    std::int64_t reopenFailedNs_ = -1;
    std::array<std::uint8_t, frame::kReceiveBufferSize> receive_{};
    int receiveCount_ = 0;
    // Bytes still to come of a frame already judged (a rejection's rest).
    int skip_ = 0;
    std::int64_t quietDueNs_ = -1;  // the character timer: a tick after the last traffic
    std::array<std::uint8_t, frame::kReplyAreaSize> replyArea_{};
    int replyLength_ = 0;
    std::uint32_t packetCounter_ = 0;
};
