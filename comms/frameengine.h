#pragma once

#include "frame.h"
#include "frameport.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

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
// sends it answers; answers still owed by its other sends are received or waited out before the
// next request goes out, so a late answer is never taken for another request's.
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

    static constexpr std::int64_t kTickNs = 55'000'000;
    // The longest one request waits for its answer, its sends together, beyond the time the line
    // needs to carry it and its answer (unless the configured back-off times the retries is
    // longer): a dead line is told within 3 s of the click.
    static constexpr std::int64_t kDeadLineNs = 2'600'000'000;
    // The slowest serial server taken into account behind a TCP link: 1200 baud with parity.
    static constexpr std::int64_t kSlowLineByteNs = 11 * 1'000'000'000LL / 1200;

    // clock null: the steady clock of the process and a timer of the engine's own.
    FrameEngine(FramePort& port, std::unique_ptr<FrameClock> clock = nullptr, QObject* parent = nullptr);
    ~FrameEngine() override;

    void setSettings(const FrameSettings& settings) { settings_ = settings; }
    const FrameSettings& settings() const { return settings_; }
    // A new connection: what the last one learnt, and any answer it still owed, is forgotten.
    void resetLink();

    // Starts a request (message of 1..255 bytes); false when one is still under way.
    bool submit(const std::uint8_t* message, int length, bool notify);
    bool busy() const { return request_.active; }
    State state() const { return state_; }
    // The status of the last request, and its answer message when the status is 0.
    int result() const { return result_; }
    const std::uint8_t* reply() const { return replyArea_.data(); }
    int replyLength() const { return replyLength_; }
    std::uint32_t packetCount() const { return packetCounter_; }
    // Answers still owed by earlier requests.
    int owedAnswers() const { return owed_.count; }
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
        bool lineDropped = false;
        std::int64_t submittedNs = 0;
        std::int64_t firstSendNs = 0;
        std::int64_t lastSendNs = 0;
        std::int64_t deadlineNs = 0;  // of the send under way (Sending, Waiting, Connecting)
        std::int64_t endNs = 0;       // the whole request's
    };
    // Answers earlier requests may still send: how many, of which type and echo, until when.
    struct Owed {
        int count = 0;
        int type = -1;
        int echoLength = 0;
        std::array<std::uint8_t, 5> echo{};
        std::int64_t untilNs = 0;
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
    bool isOwedAnswer(const std::uint8_t* frameBytes, int length) const;
    bool answersRequest(const std::uint8_t* frameBytes, int length) const;
    void accept(const std::uint8_t* frameBytes, int length);
    void dropOwed(int length);
    void judgeReceived();
    void judgeGatewayText();
    void drainDone();
    std::int64_t sendWaitNs(int sendIndex) const;
    // The configured back-off, and the time a serial line needs for bytes at its baud.
    std::int64_t backoffNs() const;
    std::int64_t lineNs(int bytes) const;
    std::int64_t expectedAnswerBytes() const;
    // The round trip the answers have taught for the request under way (0 while none has).
    std::int64_t learntRoundTripNs() const;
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
    Owed owed_;
    frame::AnswerClock clock_;
    // Karn's rule: the back-offs of an exchange answered after a retry are kept, doubling the
    // time allowed, until an exchange answered at its first send gives a clean sample.
    int keptBackoffs_ = 0;
    bool learnt_ = false;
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
