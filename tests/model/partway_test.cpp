// Changes of the unit that end part way, against the emulated unit's message level: a write the
// unit did not confirm (23, answered at once here), a refusal, a leave's stop. The failure is told
// first, with what was not sent by name; everything the change sent is read back after it and told
// again; the change's report for a leave says the same. The unit's journal shows nothing sent
// beyond what the change had sent and the read-back. Then the one read-back of points itself: every
// point tried, a read that disagrees read once more, what could not be read back told as not known
// under a heading of its own, a link that stops answering, and a stop that reads nothing back.
#include "activeobjectengine.h"
#include "commandfixture.h"
#include "linkrepeats.h"
#include "logconfigcommands.h"
#include "writecommands.h"

namespace {

constexpr int kBacklight = 67;  // "Backlight Lock On", the first of the three in map order
constexpr int kTapeVolts = 12;  // "Black Tape Detect Volts (mV)"
constexpr int kPurgeTime = 10;  // "Purge Time"
constexpr std::uint8_t kWritePoint = 0x04;
constexpr std::uint8_t kReadPoint = 0x01;
constexpr std::uint8_t kMultiRead = 0x32;
constexpr std::uint8_t kWriteModmapHeader = 0x16;
constexpr std::uint8_t kWriteModmapEntry = 0x18;
constexpr std::uint8_t kReadModmapHeader = 0x12;
constexpr std::uint8_t kWriteLogRecord = 0x26;
constexpr std::uint8_t kReadLogRecord = 0x24;
constexpr int kNotConfirmed = 23;

// No page refuses its edits.
class WriteFrame : public RecordingFrame {
public:
    int GetInt(std::string key, void*) override { return key == "SendToDatabase" ? 0 : -1; }
};

class PartWayTest : public CommandFixture<WriteFrame> {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        link.values[0] = {0x09, 0x08, 0x04, 0x01};
        db->Connect();
        link.sent.clear();
        testenv::dialogs().clear();
        StateMgr::Instance()->SetLogOn();
    }

    static std::string shown() { return testenv::dialogs().texts().join(" | ").toStdString(); }
    static std::string linkText(int status) { return Communications::Instance()->GetErrorText(status).toStdString(); }

    // Three edits of the Global page, written by the tool bar's write.
    void EditThree(const char* backlight)
    {
        db->expressScan.SetPage(5, false, false);
        ASSERT_TRUE(db->SetPointTextChecked(kBacklight, backlight));
        ASSERT_TRUE(db->SetPointTextChecked(kTapeVolts, "12.5"));
        ASSERT_TRUE(db->SetPointTextChecked(kPurgeTime, "45"));
    }
    // A list of two points on the Modbus page, written by the tool bar's write.
    void ListOfTwo()
    {
        ModbusList& list = db->GetModbusList();
        list.SelectMode(modmap::kEnron);
        list.Reset();
        list.AddPoint(db->GetPointById(kPurgeTime), 1);
        list.AddPoint(db->GetPointById(kTapeVolts), 3);
        list.RebuildImage();
        db->expressScan.SetPage(7, false, false);
        ASSERT_TRUE(db->SetPointTextChecked(kPurgeTime, "45"));
    }
    // The link dies once the change's first request of the type has gone: its read-back fails.
    void DeadAfterFirst(std::uint8_t type)
    {
        link.onSend = [this, type](std::uint8_t sending) {
            if (sending != type && link.countType(type) > 0)
                link.failWithStatus = commstatus::kNoResponse;
        };
    }
};

}  // namespace

// Each change whose first request the unit took (or did not) and did not confirm: the failure is
// told at once, without a read in front of it; the read-back follows, and its finding is told
// and is the change's report for a leave.
TEST_F(PartWayTest, EachChangeNotConfirmedIsToldFirstThenReadBack)
{
    const std::string notSentEdits = "\nNot sent, kept to be written again: Black Tape Detect Volts (mV); Purge Time.";
    const std::string notSentLogs =
        "\nNot sent: Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3. Writing the log "
        "configuration again sends them.";
    const std::string mapAgain = " Writing the list again restores it.";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* command;
        std::uint8_t type;  // the change's first request
        bool taken;         // the unit took it before its answer was lost
        bool deadAfter;     // the link dies after it: the read-back fails
        std::uint8_t read;  // the read-back's request
        int reads;
        std::string first;  // the failure, told at once
        std::string found;  // what the read-back found: the second box and the leave's report
        // The link tells a repeat during each read-back request: what it read may be another
        // request's, so it is read again, at most twice, and tells nothing.
        bool repeats = false;
    };
    const std::string editsFirst = "Error writing to database\n" + linkText(kNotConfirmed) +
                                   "\nWhether the unit took Backlight Lock On is not known yet: it is read back next." +
                                   notSentEdits;
    const std::string logsFirst =
        "Write Log Config. error!\n" + linkText(kNotConfirmed) +
        "\nThe unit holds Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. "
        "Whether it took Log On Run is not known yet: the log configuration is read back next." +
        notSentLogs;
    const std::string mapFirst = "Error writing to database\n" + linkText(kNotConfirmed) +
                                 "\nThe unit's Modbus map may be empty (its header may have been cleared): it is read "
                                 "back next." +
                                 mapAgain + "\nNot sent, kept to be written again: Purge Time.";
    const std::vector<Case> cases = {
        {"edits, taken", [this] { EditThree("True"); }, "WriteMain", kWritePoint, true, false, kMultiRead, 1,
         editsFirst, "Read back, the unit holds Backlight Lock On as written."},
        // Differing, it is read once more before it is told.
        {"edits, not taken", [this] { EditThree("False"); }, "WriteMain", kWritePoint, false, false, kMultiRead, 2,
         editsFirst, "Read back, the unit holds Backlight Lock On as it was: the edit stays to be written again."},
        // The failed batch is tried point by point (a read of the entry alone) before it is told.
        {"edits, link dead", [this] { EditThree("False"); }, "WriteMain", kWritePoint, true, true, kMultiRead, 1,
         editsFirst, "Whether the unit took Backlight Lock On is not known: it could not be read back."},
        {"Modbus list, cleared", [this] { ListOfTwo(); }, "WriteMain", kWriteModmapHeader, true, false,
         kReadModmapHeader, 1, mapFirst,
         "The unit's Modbus map is now empty: its header was cleared and the list was not all written (0 of 2 "
         "registers written)." +
             mapAgain},
        {"Modbus list, link dead", [this] { ListOfTwo(); }, "WriteMain", kWriteModmapHeader, true, true,
         kReadModmapHeader, 1, mapFirst,
         "The unit's Modbus map may be empty (its header may have been cleared): it could not be read back." +
             mapAgain},
        {"log configuration, taken", [] {}, "WriteLogConfig", kWriteLogRecord, true, false, kReadLogRecord, 6,
         logsFirst,
         "The unit holds a mixed log configuration: Log On Run as written, Log Hourly, Log Daily, Log Periodic 1, "
         "Log Periodic 2 and Log Periodic 3 as they were." +
             notSentLogs},
        {"log configuration, link dead", [] {}, "WriteLogConfig", kWriteLogRecord, true, true, kReadLogRecord, 1,
         logsFirst,
         "The unit holds Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. "
         "Whether it took Log On Run is not known: the log configuration could not be read back." +
             notSentLogs},
        {"edits, read back through repeats", [this] { EditThree("False"); }, "WriteMain", kWritePoint, true, false,
         kMultiRead, 3, editsFirst, "Whether the unit took Backlight Lock On is not known: it could not be read back.",
         true},
        {"Modbus list, read back through repeats", [this] { ListOfTwo(); }, "WriteMain", kWriteModmapHeader, true,
         false, kReadModmapHeader, 3, mapFirst,
         "The unit's Modbus map may be empty (its header may have been cleared): it could not be read back." + mapAgain,
         true},
        // The first two passes end at their first read, which told a repeat; the last is read whole.
        {"log configuration, read back through repeats", [] {}, "WriteLogConfig", kWriteLogRecord, true, false,
         kReadLogRecord, 8, logsFirst,
         "The unit holds Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. "
         "Whether it took Log On Run is not known: the log configuration could not be read back." +
             notSentLogs,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        testenv::dialogs().clear();
        link.sent.clear();
        (c.taken ? link.takeTypeThenFail : link.failTypeWith)[c.type] = kNotConfirmed;
        if (c.deadAfter)
            DeadAfterFirst(c.type);
        if (c.repeats)
            link.onSend = [&c](std::uint8_t sending) {
                if (sending == c.read)
                    linkrepeats::Seen();
            };
        std::vector<std::size_t> sentAtBoxes;
        testenv::dialogs().whileShowing(
            [&](const ScriptedDialogService::Shown&) { sentAtBoxes.push_back(link.sent.size()); });
        engine->ExecuteCommandAndWait(c.command, "");
        testenv::dialogs().whileShowing({});
        link.onSend = {};

        EXPECT_EQ(shown(), c.first + " | " + c.found);
        ASSERT_EQ(sentAtBoxes.size(), 2u);
        EXPECT_EQ(sentAtBoxes[0], 1u) << "the failure is told before anything more is sent";
        EXPECT_EQ(link.countType(c.type), 1) << "nothing more of the change is sent";
        EXPECT_EQ(link.countType(c.read), c.reads) << "what the unit may hold is read back";
        const std::vector<FlowReport> failed = engine->TakeFailedReports();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].leftIfStopped, c.found);
        EXPECT_TRUE(failed[0].failed);
        db->DiscardEdits();
    }
    // The write of the edits keeps the edits not sent pending and says which point was under way.
    EXPECT_EQ(db->LastWriteLeft().underWay, -1) << "the last case was no write of the edits";
}

// The write of the edits keeps what it did not send: the point under way as its report tells it,
// the others pending for the next write. A failure is told once: the next change drops its report.
TEST_F(PartWayTest, AWriteOfEditsKeepsWhatItDidNotSendAndAFailureIsToldOnce)
{
    EditThree("True");
    link.takeTypeThenFail[kWritePoint] = kNotConfirmed;
    engine->ExecuteCommandAndWait("WriteMain", "");
    EXPECT_FALSE(db->GetPointById(kBacklight)->IsModified()) << "read back as written";
    EXPECT_EQ(db->GetPointText(kTapeVolts), "12.5");
    EXPECT_EQ(db->GetPointText(kPurgeTime), "45");
    EXPECT_EQ(db->LastWriteLeft().underWay, kBacklight);
    EXPECT_EQ(db->LastWriteLeft().notSent, (std::vector<int>{kTapeVolts, kPurgeTime}));
    EXPECT_TRUE(engine->Find<WriteMainCommand>("WriteMain")->UnitMayHoldFailedWrite());

    // Written whole this time: no box, and the report of the failure is gone.
    testenv::dialogs().clear();
    engine->ExecuteCommandAndWait("WriteMain", "");
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(engine->TakeFailedReports().empty());

    // A list written again restores the map.
    ListOfTwo();
    link.takeTypeThenFail[kWriteModmapHeader] = kNotConfirmed;
    engine->ExecuteCommandAndWait("WriteMain", "");
    link.sent.clear();
    testenv::dialogs().clear();
    engine->ExecuteCommandAndWait("WriteMain", "");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(link.countType(kWriteModmapEntry), 2);
}

// While a Modbus list is written, a leave's question counts the registers the page lists, not the
// header writes, and says before each request what a stop would leave: the map emptied while its
// header is cleared and the registers go, empty or whole while its own header goes (still a
// question there: the registers counted are not all it sends). An opened file's write says it
// within the whole.
TEST_F(PartWayTest, WhileAListIsWrittenAStopIsToldWhatItLeavesInRegisters)
{
    const std::string again = " Writing the list again restores it.";
    const std::string emptied =
        "Stopped now, the unit's Modbus map may be left empty: the unit confirmed the clearing of its header, and ";
    const std::string unread = "; a stop reads nothing back.";
    std::vector<FlowReport> asked;
    link.onSend = [&](std::uint8_t type) {
        if (type == kWriteModmapHeader || type == kWriteModmapEntry)
            asked.push_back(engine->FlowsUnderWay().front());
    };
    ListOfTwo();
    engine->ExecuteCommandAndWait("WriteMain", "");
    ASSERT_EQ(asked.size(), 4u);
    const std::pair<std::string, std::string> expected[] = {
        {"0 of 2 registers written",
         "Stopped now, the unit's Modbus map is left empty: its header is being cleared, and the list's 2 registers "
         "are written after it." +
             again},
        {"0 of 2 registers written", emptied + "0 of 2 registers written" + unread + again},
        {"1 of 2 registers written", emptied + "1 of 2 registers written" + unread + again},
        {"2 of 2 registers written",
         "Stopped now, the unit's Modbus map is empty, or holds the whole list if it takes its header, under way" +
             unread + again},
    };
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked[i].progress, expected[i].first);
        EXPECT_EQ(asked[i].leftIfStopped, expected[i].second);
        EXPECT_TRUE(asked[i].asksAtOnce);
    }

    asked.clear();
    db->SetDirectIsFile(true);
    engine->ExecuteCommandAndWait("WriteDirect", "1");
    link.onSend = {};
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[1].leftIfStopped,
              "The unit holds the file's points, not stored. " + emptied + "0 of 2 registers written" + unread + again +
                  "\nThe timers were not sent. Not sent: its log configuration and sequencer. Nothing of the file is "
                  "stored, and the unit was not rebooted: it keeps its stored configuration until a permanent write. "
                  "Opening the file again and answering Yes writes it whole.");
}

// A leave's stop during the log configuration's second record: nothing more is sent or read, no
// box is shown, and the stopped report says what was not sent and that the records sent are not
// known (a stop reads nothing back), however each was answered: confirmed, refused or not
// confirmed. A record the unit refused is not counted written.
TEST_F(PartWayTest, ALogConfigurationStoppedByALeaveIsToldFromWhatWasAnswered)
{
    struct Case {
        const char* what;
        bool notConfirmed;
        const char* left;
        bool firstRefused = false;  // the unit answers Log On Run with another type
        const char* progress = nullptr;
    };
    const char* left =
        "The unit holds Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. Whether it took "
        "Log On Run and Log Hourly is not known: a stop reads nothing back.\nNot sent: Log Daily, Log Periodic 1, "
        "Log Periodic 2 and Log Periodic 3. Writing the log configuration again sends them.";
    const Case cases[] = {
        {"between two records, Log On Run refused", false, left, true, "1 of 6 log records written"},
        {"between two records", false, left},
        {"its record not confirmed", true, left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::dialogs().clear();
        link.sent.clear();
        link.onSend = [&](std::uint8_t type) {
            if (c.firstRefused)
                link.wrongAnswerTo = type == kWriteLogRecord && link.countType(kWriteLogRecord) == 1 ? type : -1;
            if (type == kWriteLogRecord && link.countType(kWriteLogRecord) == 2) {
                engine->StopFlows();
                if (c.notConfirmed)
                    link.failWithStatus = kNotConfirmed;
            }
        };
        engine->ExecuteCommandAndWait("WriteLogConfig", "");
        link.onSend = {};
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(link.countType(kWriteLogRecord), 2);
        EXPECT_EQ(link.countType(kReadLogRecord), 0);
        const std::vector<FlowReport> stopped = engine->TakeStoppedReports();
        ASSERT_EQ(stopped.size(), 1u);
        // The count agrees with the words: a record refused is not counted written.
        EXPECT_EQ(stopped[0].progress, c.progress       ? c.progress
                                       : c.notConfirmed ? "1 of 6 log records written"
                                                        : "2 of 6 log records written");
        EXPECT_EQ(stopped[0].leftIfStopped, c.left);
        EXPECT_TRUE(engine->TakeFailedReports().empty());
    }
}

namespace {

// The one read-back of the points a write sent: three edits of the Global page in map order, a text
// read on its own and two read together.
class ReadBackTest : public PartWayTest {
protected:
    static constexpr int kUnitSite = 1;  // "Unit Site", a text: read on its own
    static constexpr std::uint8_t kWriteText = 0x06;

    void SetUp() override
    {
        PartWayTest::SetUp();
        link.values[indexOf(kPurgeTime)] = {30};
        db->ReadPoint(kPurgeTime);
        db->expressScan.SetPage(5, false, false);
        link.sent.clear();
    }

    int reads() const { return link.countType(kReadPoint) + link.countType(kMultiRead); }
    // Values other than the unit's, whatever an earlier round left on it.
    void EditSiteBacklightAndPurge()
    {
        for (const int id : {kUnitSite, kBacklight, kPurgeTime})
            db->ReadPoint(id);
        link.sent.clear();
        ++round_;
        ASSERT_TRUE(db->SetPointTextChecked(kUnitSite, "Site " + std::to_string(round_)));
        ASSERT_TRUE(db->SetPointTextChecked(kBacklight, round_ % 2 ? "True" : "False"));
        ASSERT_TRUE(db->SetPointTextChecked(kPurgeTime, std::to_string(40 + round_)));
        ASSERT_TRUE(db->IsModified());
    }
    bool succeeded() const { return engine->FindCommand("WriteMain")->Succeeded(); }

private:
    int round_ = 0;
};

}  // namespace

// Every write confirmed, one read of the read-back fails: the others are still read, a failed
// batch is read point by point, and only what could not be read back is told as not known, under
// a heading that says the read-back failed, not the write. Its edit stays to be written again.
TEST_F(ReadBackTest, OneFailedReadDoesNotEndTheReadBackAndIsToldAsNotKnown)
{
    struct Case {
        const char* what;
        std::uint8_t lost;  // the first read of this type gets no answer, on both sends
        std::string told;   // empty: every point read back as written
        bool siteKept;
    };
    const Case cases[] = {
        {"the batch's answer lost", kMultiRead, "", false},
        {"the text's answer lost", kReadPoint,
         "The unit confirmed every write; reading the values back failed.\n" + linkText(4) +
             "\nWhether the unit took Unit Site is not known: it could not be read back.\nRead back, the unit holds "
             "the other 2 points written as written.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditSiteBacklightAndPurge();
        testenv::dialogs().clear();
        link.sent.clear();
        link.failTypeWith[c.lost] = commstatus::kNoResponse;
        engine->ExecuteCommandAndWait("WriteMain", "");
        EXPECT_EQ(shown(), c.told);
        EXPECT_EQ(succeeded(), c.told.empty());
        // The text on its own, the batch of two, and the batch's two on their own when it failed.
        EXPECT_EQ(reads(), c.lost == kMultiRead ? 4 : 2);
        EXPECT_EQ(db->GetPointById(kUnitSite)->IsModified(), c.siteKept);
        EXPECT_FALSE(db->GetPointById(kBacklight)->IsModified()) << "read back as written";
        EXPECT_FALSE(db->GetPointById(kPurgeTime)->IsModified()) << "read back as written";
        db->DiscardEdits();
    }
}

// A gateway that answers a read-back once with the point's earlier answer: the read that disagrees
// is read once more, and the value the unit took is not told as not taken (nor sent again). A unit
// that really holds the old value is told so after the second read.
TEST_F(ReadBackTest, AReadThatDisagreesIsReadOnceMoreBeforeItIsTold)
{
    for (const bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "one stale answer" : "the unit dropped the write");
        link.values[indexOf(kPurgeTime)] = {30};
        db->ReadPoint(kPurgeTime);
        ASSERT_TRUE(db->SetPointTextChecked(kPurgeTime, "45"));
        testenv::dialogs().clear();
        link.sent.clear();
        link.unit.clearFaults();
        if (!stale)
            link.unit.addFault({kWritePoint, UnitModel::MessageFault::Kind::Drop});
        link.onSend = [&, first = true](std::uint8_t type) mutable {
            // The unit answers the first read with the value it held before; the next sees its own.
            if (type == kMultiRead && first && stale) {
                first = false;
                link.unit.setValue(kPurgeTime, 30);
                link.values[indexOf(kPurgeTime)] = {45};
            }
        };
        engine->ExecuteCommandAndWait("WriteMain", "");
        link.onSend = {};
        EXPECT_EQ(link.countType(kMultiRead), 2) << "read once more";
        EXPECT_EQ(link.countType(kWritePoint), 1);
        if (stale) {
            EXPECT_EQ(shown(), "");
            EXPECT_TRUE(succeeded());
            EXPECT_EQ(db->GetPointText(kPurgeTime), "45");
            EXPECT_FALSE(db->GetPointById(kPurgeTime)->IsModified());
        } else {
            EXPECT_EQ(shown(),
                      "Error writing to database\nRead back, the unit holds Purge Time as it was: the edit "
                      "stays to be written again.");
            EXPECT_FALSE(succeeded());
            EXPECT_TRUE(db->GetPointById(kPurgeTime)->IsModified()) << "kept to be written again";
        }
        db->DiscardEdits();
    }
}

// A link that stops answering the read-back: after three failed reads in a row nothing more is
// tried, each read costing its whole wait, and every point not read back is told as not known.
TEST_F(ReadBackTest, ALinkThatStopsAnsweringEndsTheReadBackAfterThreeFailedReads)
{
    EditSiteBacklightAndPurge();
    link.onSend = [this](std::uint8_t type) {
        if (type == kReadPoint || type == kMultiRead)
            link.failWithStatus = commstatus::kNoResponse;
    };
    engine->ExecuteCommandAndWait("WriteMain", "");
    link.onSend = {};
    // The text, the batch, and the batch's first point on its own.
    EXPECT_EQ(reads(), DataBase::kDeadLinkReads);
    EXPECT_EQ(shown(), "The unit confirmed every write; reading the values back failed.\n" + linkText(4) +
                           "\nWhether the unit took Unit Site is not known: it could not be read back.\nWhether the "
                           "unit took Backlight Lock On is not known: it could not be read back.\nWhether the unit "
                           "took Purge Time is not known: it could not be read back.");
    for (const int id : {kUnitSite, kBacklight, kPurgeTime})
        EXPECT_TRUE(db->GetPointById(id)->IsModified()) << id << " kept to be written again";
}

// A leave's stop reads nothing back: the points the unit confirmed are named as not known, the one
// whose exchange the stop let end too, and nothing is sent or read after it.
TEST_F(ReadBackTest, AStopReadsNothingBackAndClaimsNothingConfirmed)
{
    struct Case {
        const char* what;
        bool secondNotConfirmed;  // the write under way at the stop ends unconfirmed
        const char* left;
    };
    const Case cases[] = {
        {"between two writes", false,
         "The unit confirmed Unit Site and Backlight Lock On; a stop reads nothing back, so whether it holds them is "
         "not known."},
        {"the write under way not confirmed", true,
         "The unit confirmed Unit Site; a stop reads nothing back, so whether it holds it is not known.\nWhether the "
         "unit took Backlight Lock On is not known: it was not read back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditSiteBacklightAndPurge();
        testenv::dialogs().clear();
        link.sent.clear();
        link.onSend = [&](std::uint8_t type) {
            if (type == kWritePoint && link.countType(kWritePoint) == 1) {
                engine->StopFlows();
                if (c.secondNotConfirmed)
                    link.takeTypeThenFail[kWritePoint] = 23;
            }
        };
        engine->ExecuteCommandAndWait("WriteMain", "");
        link.onSend = {};
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(link.countType(kWriteText) + link.countType(kWritePoint), 2) << "nothing after the stop";
        EXPECT_EQ(reads(), 0) << "a stop reads nothing back";
        const std::vector<FlowReport> stopped = engine->TakeStoppedReports();
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0].leftIfStopped, c.left);
        db->DiscardEdits();
    }
}
