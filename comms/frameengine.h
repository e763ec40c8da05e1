#pragma once

#include "answerjudge.h"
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
#include <limits>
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

// The frame engine: one request at a time, a state machine that its port's events and its alarm
// move on (docs/architecture.md "The frame engine"). Whose an answer is, its judge says; how long
// each wait lasts, LinkWaits. A request's end is set at its first send and nothing received moves
// it. The connection is kept: only a logoff, a Disconnect or the link itself ends it.
class FrameEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Holding, Connecting, Sending, Waiting };

    static constexpr std::int64_t kTickNs = frame::AnswerClock::kGrainNs;
    // A connection not up within this is given up; one refused is tried once more after a pause
    // (a gateway that takes one client refuses for a moment after a close).
    static constexpr std::int64_t kDeadLineNs = 2'600'000'000;
    static constexpr std::int64_t kRefusedPauseNs = 500'000'000;
    // A send unanswered this long (and longer than the link takes) is told before its time is over.
    static constexpr std::int64_t kTellSilentNs = 2'000'000'000;
    // An unanswered send's answer is awaited a request's least time after it, or its request's
    // time, and this much more.
    static constexpr std::int64_t kOwedBoundNs = 1'000'000'000;
    // A download's next tries at a block on a line silent since end this soon after its first
    // try's answers stop being awaited.
    static constexpr std::int64_t kSilentRepeatsNs = 40'000'000;
    // The alarm beats this often while a request is under way; run more than kHeldHostNs after
    // it, the host was held (a loaded machine, a stopped program): that time counts against no
    // wait and teaches the link nothing.
    static constexpr std::int64_t kBeatNs = 100'000'000;
    static constexpr std::int64_t kHeldHostNs = 150'000'000;
    // What is read from the port in one turn of the event loop at most: a flood leaves the window
    // answering.
    static constexpr int kReadPerTurn = 4096;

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
    // The link was closed or reset: the line's return to idle is not reported.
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

    // Forgets the bytes gathered so far (a gateway command starts afresh).
    void dropReceived() { reader_.clear(); }
    // The user's cancel: the request ends with 6, what was gathered or queued is dropped.
    void cancel();

    // Port events, and the clock's alarm.
    void portSent();
    void portBytesAvailable();
    void portOpened();
    void portClosed();
    void alarm();

    // Window messages for the main window (WM_COMMSTATE, WM_COMMPROGRESS, and WM_COMMREPEAT when
    // an answer taken may have been another request's: read again).
    std::function<void(int message, std::intptr_t wParam, std::intptr_t lParam)> windowMessage;
    // Starts opening a closed TCP or dial-up link for a request; false when it cannot. Unset: a
    // closed port ends the request with 5.
    std::function<bool()> reopen;
    // A gateway's text reply (after "CCI"), once the line has been quiet for a tick.
    std::function<void(const QByteArray& text)> gatewayText;
    // The status line's words: the unit not answering ("" once it answers again), an answer
    // repeated or out of turn, bytes that are no answer, answers later than the back-off waits.
    std::function<void(const QString& text)> statusText;

signals:
    // The request under way has ended; result() holds its status.
    void finished(int status);

private:
    struct Request {
        bool active = false;
        std::uint64_t number = 0;
        std::array<std::uint8_t, frame::kFrameBufferSize> frame{};
        int frameLength = 0;
        std::uint8_t type = 0;
        frame::Identity id;
        QByteArray message;
        bool write = false;
        bool notify = false;
        bool silentRepeat = false;         // asked again on a line silent since: sent once
        std::uint64_t firstSend = 0;       // the engine's number of its first send
        std::vector<std::int64_t> sendNs;  // when each send went
        std::int64_t heldSinceSendNs = 0;  // the host held since the last send
        bool firstOnConnection = false;    // a gateway slow to take the connection on holds it
        bool answerBegun = false;          // bytes that may begin its answer are gathered
        std::int64_t beginNs = 0;          // ... since then, in this many chunks
        int chunks = 0;
        bool anyByte = false;    // something came since its first send
        bool otherType = false;  // an answer of another type came
        bool broken = false;     // an answer of its type came broken
        int garbage = 0;         // bytes that made no frame
        bool lineDropped = false;
        bool timedOut = false;  // a send's wait ran out with nothing come
        int connectTries = 0;
        std::int64_t submittedNs = 0;
        std::int64_t deadlineNs = 0;  // of the send, the hold or the connection under way
        std::int64_t endNs = 0;       // the whole request's, set at its first send
        std::int64_t tellNs = 0;      // when the send under way is told as unanswered
        int toldTry = 0;              // the try the status line names (0: none)
    };

    AnswerJudge::Asking asking() const;
    // How long the link takes to answer at most: what may still come of a send is awaited so long.
    std::int64_t answerTimeNs() const;
    LinkWaits::Shape shape() const
    {
        return {request_.frameLength, request_.type, request_.write, plannedSends(), request_.silentRepeat};
    }
    int sent() const { return static_cast<int>(request_.sendNs.size()); }
    // The request's answer as the link has taught its times: the bytes its beginning is timed by, the time it is allowed.
    int beginBytes() const { return clock_.BeginBytes(request_.frameLength, request_.type); }
    std::int64_t allowNs() const { return clock_.AllowNs(request_.frameLength, request_.type); }
    int plannedSends() const
    {
        return (request_.write && tcp()) || request_.silentRepeat ? 1 : std::max(settings_.retries, 1);
    }
    std::int64_t sendDeadline(std::int64_t fromNs) const;
    // Until when the request waits before a send (0: it goes now).
    std::int64_t holdUntilNs() const;
    void goOn();
    void waitUntil(State state, std::int64_t deadlineNs);
    void send();
    void retryOrEnd();
    void endRequest(int status);
    void takeOwn(const std::uint8_t* frameBytes, int length, bool proved);
    std::int64_t owedUntilNs() const;
    // What the line brought, one piece at a time, and each whole frame by the judge's decision.
    void readPieces();
    void handleFrame(const std::uint8_t* bytes, int length);
    void noteGarbage(int count)
    {
        judge_.noise(time_->nowNs());
        if (awaitingAnswer())
            request_.garbage += count;
    }
    void answerMayBegin(int type);
    FrameReader::Awaited awaited() const;
    // An answer came this long after its send, past its request (known by its last send).
    void adviseLate(std::int64_t lateNs, std::uint64_t request);
    void reconnect();
    void tellSilent(int tryNumber);
    void hostRan();
    // A time measured from sentNs says something of the link: the host was not held since.
    bool timed(std::int64_t sentNs) const { return sentNs > heldUntilNs_; }
    // What is read now came now, not while the host was held.
    bool readInTime() const { return time_->nowNs() - heldUntilNs_ >= kTickNs; }
    // Read by an idle engine, which has no beat to measure a hold by, that had not run for longer
    // than a busy host blurs times: it may have waited in the port since then.
    bool unmeasured() const { return !request_.active && time_->nowNs() - ranBeforeNs_ > AnswerJudge::kTimeBlurNs; }
    bool tcp() const { return settings_.lineByteNs == 0; }
    bool awaitingAnswer() const { return request_.active && !request_.sendNs.empty() && state_ != State::Connecting; }
    // The send under way has brought nothing that may be an answer yet: its silence may be told.
    bool silentSend() const
    {
        return (state_ == State::Sending || state_ == State::Waiting) && !request_.answerBegun && !judge_.holding();
    }
    void armAlarm();
    void trace(const QString& line) { port_.log().addString(line); }
    // Most lines are written for every frame: their text is made only while the log records.
    void trace(const char* line, qint64 number)
    {
        if (port_.log().isOn())
            trace(QString::fromLatin1(line).arg(number));
    }
    void tell(const char* text) { tell(QString::fromLatin1(text)); }
    void tell(const QString& text)
    {
        if (statusText)
            statusText(text);
    }
    void message(int message, std::intptr_t wParam, std::intptr_t lParam)
    {
        if (windowMessage)
            windowMessage(message, wParam, lParam);
    }
    // A take was another's: the status line and the program are told to read again.
    void tellReadAgain();

    FramePort& port_;
    std::unique_ptr<FrameClock> ownedClock_;
    FrameClock* time_ = nullptr;
    FrameSettings settings_;
    State state_ = State::Idle;
    Request request_;
    AnswerJudge judge_;
    frame::AnswerClock clock_;
    LinkWaits waits_{clock_};
    FrameReader reader_;
    std::uint64_t sends_ = 0;
    std::uint64_t requests_ = 0;
    std::uint64_t connectionFirstSend_ = 1;  // the next send is the connection's first
    // The back-off advice: the largest lateness shown, the requests answered late since the last
    // in time (and the last one's lateness), whether any came in time since the link opened.
    struct LateAdvice {
        std::int64_t mostNs = 0;
        int run = 0;
        std::uint64_t request = 0;
        std::int64_t ofRequestNs = 0;
        bool answeredInTime = false;
    } late_;
    // When the engine last ran (and the run before it) and asked its alarm for; when the host was
    // last held, from when.
    std::int64_t lastRunNs_ = 0;
    std::int64_t ranBeforeNs_ = 0;
    std::int64_t alarmNs_ = 0;
    // Never held yet: long before any clock's start.
    std::int64_t heldUntilNs_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t heldFromNs_ = heldUntilNs_;
    // A read that got nothing at all, while the line has brought nothing since, and until when
    // its sends' answers are awaited: asked again it is sent once, so a download's tries at a
    // block are told at once.
    QByteArray silentMessage_;
    std::int64_t silentUntilNs_ = 0;
    bool statusShown_ = false;  // the status line says the unit is not answering
    bool moreIn_ = false;       // the port holds more than one turn reads
    int result_ = 0;
    std::int64_t reopenFailedNs_ = -1;  // a connection for a request last failed (-1: not since it opened)
    std::int64_t quietDueNs_ = -1;      // the character timer: a tick after the last traffic
    std::array<std::uint8_t, frame::kReplyAreaSize> replyArea_{};
    int replyLength_ = 0;
    std::uint32_t packetCounter_ = 0;
};
