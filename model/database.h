#pragma once

#include "commdbpointfacade.h"
#include "databasepoint.h"
#include "expressscan.h"
#include "logrecord.h"
#include "modbuslist.h"
#include "numbertext.h"
#include "sequencer.h"
#include "timerxmanager.h"
#include "unitholds.h"

#include <array>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The toolkit's conversion error: a text that is not the number a translation needs.
using ConversionError = numtext::ConversionError;

// What the commands drive.
class IDatabaseDriver {
public:
    virtual ~IDatabaseDriver() = default;
    virtual void SetDatabaseConfigFileTypeID(const std::string& text) = 0;
    virtual void SetStatus(std::uint16_t status) = 0;
    virtual int ReadPoint(int pointId) = 0;
    virtual int WritePoint(int pointId) = 0;
    virtual bool IsModified() const = 0;
    virtual int GetPointCount() const = 0;
    virtual int GetWatchPointCount() const = 0;
    virtual void ReadAll() = 0;
    virtual int WriteAll() = 0;
    virtual void Connect() = 0;
};

// What the data-aware controls reach, handed to them with the registration broadcast.
class IDatabaseGlue {
public:
    virtual ~IDatabaseGlue() = default;
    virtual std::string GetPointName(int pointId) const = 0;
    // 1 when the map has no such point, else 0.
    virtual int AttachObserver(int pointId, IDBPointObserver* observer) = 0;
    virtual void DetachObserver(int pointId, IDBPointObserver* observer) = 0;
    // False when the edit was not stored.
    virtual bool SetPointText(int pointId, const std::string& text) = 0;
    virtual bool IsPointWritable(int pointId) const = 0;
    virtual int GetPointType(int pointId) const = 0;
    // Whether the text, stored as the controls store it, would give the point a value other than
    // the unit's (true for a text it cannot take, and for an id the map does not hold).
    virtual bool DiffersFromUnit(int pointId, const std::string& text) const = 0;
};

// Point ids, without repeats, in the order of their first write since the list was emptied.
class WriteLogRecordsManager {
public:
    // Stands for the timer block; no point of the map has this id.
    static constexpr int kTimerBlockId = 0x10000;

    void Add(int pointId);
    void Clear() { ids_.clear(); }
    const std::vector<int>& Ids() const { return ids_; }
    bool Contains(int pointId) const;

private:
    std::vector<int> ids_;
};

// Status of WritePoint for a point the unit may not be sent (read-only, or not read since logon).
constexpr int kWritePointRefused = 32;
// Status of WritePoint for a value whose write was confirmed and whose read-back did not find it
// held as written (LastPointWrite().readBack says what it found).
constexpr int kWritePointNotHeld = 33;

// The process-wide point database: one point per register-map entry, found by entry index
// and by point id.
class DataBase : public IDatabaseDriver, public IDatabaseGlue {
public:
    // The express-scan page of the Modbus page: its write (WriteAll) sends the Modbus list.
    static constexpr int kModbusPage = 7;

    static DataBase* Instance();
    static void ReleaseInstance();

    // IDatabaseDriver
    void SetDatabaseConfigFileTypeID(const std::string& text) override;
    void SetStatus(std::uint16_t status) override { status_ = status; }
    int ReadPoint(int pointId) override;
    int WritePoint(int pointId) override;
    bool IsModified() const override;
    int GetPointCount() const override { return static_cast<int>(points_.size()); }
    int GetWatchPointCount() const override;
    void ReadAll() override;
    int WriteAll() override;
    void Connect() override;

    // IDatabaseGlue
    std::string GetPointName(int pointId) const override;
    int AttachObserver(int pointId, IDBPointObserver* observer) override;
    void DetachObserver(int pointId, IDBPointObserver* observer) override;
    // The controls' edit path.
    bool SetPointText(int pointId, const std::string& text) override;
    bool IsPointWritable(int pointId) const override;
    int GetPointType(int pointId) const override;
    bool DiffersFromUnit(int pointId, const std::string& text) const override;

    std::string GetPointNameByIndex(int index) const;
    // The point's name, or ridovaz::unknownPointName for an id the map does not hold.
    std::string GetPointNameOrUnknown(int pointId) const;
    // How the messages name a point: as the technician sees it on its page, told by the window
    // (the box's caption where a page shows the point: "Global: Tag"); the register map's name
    // for a point no page shows, or without a window.
    void SetShownNames(std::function<std::string(int pointId)> names) { shownNames_ = std::move(names); }
    std::string ShownName(const DatabasePoint& point) const;
    std::string ShownNameOrUnknown(int pointId) const;

    DatabasePoint* GetPointByIndex(int index) const;
    DatabasePoint* GetPointById(int pointId) const;
    std::string GetPointText(int pointId) const;
    // The commands' and pages' edit path: only points read from the unit take it.
    bool SetPointTextChecked(int pointId, const std::string& text);
    void MarkFresh(int pointId);
    void MarkAllStale();
    bool IsOffline() const { return offline_; }
    // Forgets every unsent edit and shows the unit's values again.
    void DiscardEdits();
    // Forgets the point's unsent value, if it has one, and shows the unit's value again.
    void DiscardEdit(DatabasePoint& point);

    // Reads the listed points of the page (the alternate list for a poll) and the page's block.
    void ExpressRead(bool alternateWanted);
    // Loads one multi-read answer into the points it names; at most the request's count, and
    // only as far as the answer's bytes reach.
    void UnpackMultiRead(const MultiReadRequest& request, int answerCount, const std::uint8_t* values, int valuesLength,
                         bool markFresh);
    int CountExpressReadMessages() const;
    int CountPollReadMessages() const;
    int CountReadAllMessages() const;
    // The exchanges of ReadAll and of ExpressRead: the points' messages and the blocks read with
    // them, the Modbus map's entries as its header now names them (the read corrects the count
    // when the unit's header says otherwise).
    int CountReadAllExchanges() const;
    int CountExpressReadExchanges(bool alternateWanted) const;
    int WriteDirect();
    // What the last WriteAll that ended part way left: the point under way as it ended (-1:
    // none), the points its report names by what their read-back found (or, after a stop, as
    // confirmed and not read back), and the edited points it did not send (they stay pending).
    struct WriteLeft {
        int underWay = -1;
        std::vector<int> named;
        std::vector<int> notSent;
        int written = 0;  // points answered as written
    };
    const WriteLeft& LastWriteLeft() const { return writeLeft_; }
    // What the last WriteDirect that ended part way left on the unit, in the technician's words
    // (the point under way read back where it could be); empty when it ended whole.
    const std::string& LastDirectLeft() const { return directLeft_; }
    void ClearDirectLeft() { directLeft_.clear(); }
    // Whose configuration WriteDirect sends, for its words: an opened file's, or the upgrade's old
    // configuration.
    void SetDirectIsFile(bool file) { directIsFile_ = file; }

    // The last single-point write (WritePoint, WriteRequest): its point, whether it went, and what
    // its read-back found (a request is not read back). A value sent is read back before the write
    // ends, whatever its exchange's status: the box then shows what the unit holds.
    struct PointWrite {
        int pointId = -1;
        unitholds::Hold hold = unitholds::Hold::NotTaken;  // NotTaken: not sent
        unitholds::ReadBack readBack = unitholds::ReadBack::NotTried;
        bool cancelled = false;    // the link's cancel ended it while awaited
        int status = 0;            // how its exchange ended (commstatus)
        int readFailure = 0;       // the status of its read-back's failed read; 0: none
        std::string written;       // the text sent
        std::uint64_t serial = 0;  // counts the single-point writes since start
    };
    const PointWrite& LastPointWrite() const { return pointWrite_; }
    // The last single-point write as the words take it.
    unitholds::Settled LastPointWriteSettled() const;
    // Writes a request point whose effect the unit shows only by doing it (a tape advance, a run
    // request, the clock): told as sent and confirmed, never read back. Results as WritePoint's.
    int WriteRequest(int pointId);

    // What the read-back of the points a write sent found, point by point in the order given, and
    // the status of its last failed read (0: none). A point read back holding another value keeps
    // the value sent pending (an edit to write again); one not read back keeps it too.
    struct PointsReadBack {
        std::vector<unitholds::ReadBack> found;
        int failure = 0;
    };
    // Failed reads in a row after which the read-back takes the link for gone and tries no more.
    static constexpr int kDeadLinkReads = 3;
    // The one read-back of written points: every point is tried (a failed batch point by point), and
    // one that disagrees with the value sent is read once more before it is told.
    PointsReadBack ReadBackPoints(const std::vector<DatabasePoint*>& sent);
    // The block whose write is under way, for its read-back should the write fail.
    struct BlockUnderWay {
        std::string name;  // "the sequencer configuration"
        std::function<bool()> readBack;
    };
    // A block's read-back after its write (readBack: true when held as written); a failed read is
    // Failed, its status in *failure.
    static unitholds::ReadBack ReadBackBlock(const std::function<bool()>& readBack, int* failure);
    // What a block's read-back found, in the words: "Read back, the unit holds the sequencer
    // configuration as it was.".
    static std::string OfBlock(const std::string& block, unitholds::ReadBack found);
    // The findings as the words take them, by the points' names.
    std::vector<unitholds::Settled> Findings(const std::vector<DatabasePoint*>& sent,
                                             const PointsReadBack& readBack) const;
    // The points as the messages name them (ShownName).
    std::vector<std::string> ShownNames(const std::vector<DatabasePoint*>& points) const;
    // How many points the test picks out.
    int CountPoints(const std::function<bool(const DatabasePoint&)>& which) const;
    void TrimCalibrationStreams(int streams);

    // Appends a separator, then one line per point being written to the write trace (all configuration points when
    // direct, else the points a main write sends, or only the one given) and records them in the
    // change list. 2 when the trace failed; the write goes on either way.
    int TracePoints(bool direct, const DatabasePoint* only = nullptr);

    // "-1" when the translation does not apply to the point; throws ConversionError for a text
    // that is not a number, and for an ordinal that names no analog-output choice.
    static std::string TranslateAnalogOutputText(int pointId, const std::string& text);
    static std::string TranslateBypassTimeoutText(int pointId, const std::string& text);

    const std::string& GetDatabaseConfigFileTypeID() const { return configFileTypeId_; }
    std::uint16_t GetStatus() const { return status_; }
    WriteLogRecordsManager& GetChangeList() { return changeList_; }
    ModbusList& GetModbusList() { return modbusList_; }
    Sequencer& GetSequencer() { return sequencer_; }
    TimerXManager& GetTimerXManager() { return timers_; }

    // The six log configuration records, record i for log number i.
    std::array<LogRecord, logrecord::kLogs>& LogRecords() { return logRecords_; }
    // How the last read of the unit's log configuration ended: the six records read on a link
    // that told no repeat in their pass (Unit); read the most times while the link kept repeating
    // answers, so that a record may be another read's (RepeatingLink: nothing is repaired or
    // written from them); or not all read (Unread: the read failed, or none ran yet).
    enum class LogConfigRead { Unread, Unit, RepeatingLink };
    LogConfigRead LastLogConfigRead() const { return lastLogConfigRead_; }
    void SetLastLogConfigRead(LogConfigRead read) { lastLogConfigRead_ = read; }
    // True when no two of logs 0 to 4 share an id code (the sixth is not compared).
    bool AreLogIdCodesUnique() const;
    void ResetLogIdCodes();
    void ShiftLogIdCodes();

    // Block dumps of the write trace.
    void TraceSequencerConfig();
    void TraceModbusList();
    void TraceLogConfig();

    // Estimates from the pending values of the points and the blocks held here; nothing is sent
    // to the unit but the read of the tape remaining. A point text that is not a number throws
    // ConversionError.
    //
    // Seconds per measurement run (H2S or total sulphur) of one pass through the automatic
    // sequence; leaves the pass's sample time in GetSequenceTime.
    float ComputeCycleTime();
    float GetSequenceTime() const { return sequenceTime_; }
    // Whole days the tape on the unit lasts at this stain width per analysis, from the remaining
    // length the point holds: a caller that wants it fresh has it read through the command engine
    // first, as nothing reaches the unit from outside a command. -1 for a width of 0.
    int GetTapeDaysRemaining(float stainWidth);
    // Whole days until the tape-length alarm limit is reached; 0 while the alarm is disabled,
    // -1 for a width of 0.
    int GetTapeAlarmDays(float stainWidth);
    // Shares the archive memory among logs 0 to 4 and keeps, per log, the records it holds and
    // the days the memory lasts as text; returns the sum of the record counts.
    std::int64_t ComputeLogCapacities();
    int GetLogRecordCount(int log) const;
    std::string GetLogDurationText(int log) const;

    ExpressScan expressScan;

    // Raw memories downloaded from the unit; the download commands fill and replace them.
    std::vector<std::uint8_t> archiveMemory;
    std::vector<std::uint8_t> eventMemory;
    std::uint32_t archiveFillPosition = 0;
    std::uint32_t archiveMemoryLength = 0;

private:
    DataBase();
    ~DataBase() override;

    bool StoreTranslated(DatabasePoint* point, const std::string& text);
    static std::string Translated(int pointId, const std::string& text);
    template <typename Selected>
    void ReadBatched(Selected selected);
    int CountMessages(const std::vector<int>& ids) const;
    static bool IsReadSingly(const DatabasePoint& point);
    static std::string TraceValueText(const DatabasePoint& point);
    void TraceTimerBlock(class WriteTrace& trace, bool direct);
    static bool HasUsage(const DatabasePoint& point) { return point.GetUsageFlags() & ridovaz::kUseAny; }
    // WritePoint (readBack: a value, read back before it ends) and WriteRequest (a request).
    int WriteOnePoint(int pointId, bool readBack);
    // WriteAll's blocks and points; *sending is the point under way when an exchange fails.
    void WriteAllSteps(const std::function<bool(const DatabasePoint&)>& edited, DatabasePoint** sending,
                       std::vector<DatabasePoint*>* sent, BlockUnderWay* underWay);
    // Sends the points picked out, *sending the one under way, each sent that changes the unit's
    // value listed in *sent for its read-back (each sent counted in *count); nothing sent is taken
    // as the unit's before it is read back. before: told each point before it is sent.
    void SendPoints(const std::function<bool(const DatabasePoint&)>& which, DatabasePoint** sending,
                    std::vector<DatabasePoint*>* sent, int* count = nullptr,
                    const std::function<void(const DatabasePoint&)>& before = {});
    // Reads back the points a write whose every request was confirmed sent: nothing when the unit
    // holds them all as written (or a leave stopped the work); else NotHeldAsWritten when it holds
    // one as it was, NotReadBack when it could only not read some back.
    void ReadBackWhole(const std::vector<DatabasePoint*>& sent);
    // Each value of a multi-read answer as its point's text, with its place in the request.
    void ForEachMultiReadValue(const MultiReadRequest& request, int answerCount, const std::uint8_t* values,
                               int valuesLength,
                               const std::function<void(int, DatabasePoint&, const std::string&)>& take);

    std::vector<std::unique_ptr<DatabasePoint>> points_;
    // Point id to entry index, -1 where the map has no such id.
    std::vector<std::int32_t> idToIndex_;
    std::uint16_t status_ = 0;
    std::string configFileTypeId_ = std::string(25, ' ');
    WriteLogRecordsManager changeList_;
    std::array<LogRecord, logrecord::kLogs> logRecords_{};
    LogConfigRead lastLogConfigRead_ = LogConfigRead::Unread;
    ModbusList modbusList_;
    Sequencer sequencer_;
    TimerXManager timers_;
    bool streamsModified_ = false;
    WriteLeft writeLeft_;
    std::string directLeft_;
    bool directIsFile_ = true;
    PointWrite pointWrite_;
    std::function<std::string(int)> shownNames_;
    float sequenceTime_ = 0;
    std::array<int, logrecord::kLogs> logRecordCounts_{};
    std::array<std::string, logrecord::kLogs> logDurationTexts_;
    bool offline_ = true;
};
