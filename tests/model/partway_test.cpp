// Changes of the unit that end part way, against the emulated unit's message level: a write the
// unit did not confirm (23, answered at once here), a refusal, a leave's stop. What the unit then
// holds is read back where it can be, and the message says it, with what was not sent by name;
// the unit's journal shows nothing sent beyond what the change had sent.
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
};

}  // namespace

// The first of three edits goes and its answer is lost: it is read back and told as the unit
// holds it; the other two were never sent, stay pending (their boxes keep what was typed) and are
// named by their points.
TEST_F(PartWayTest, AWriteOfThreeEditsWhoseFirstIsNotConfirmedNamesTheTwoNotSent)
{
    struct Case {
        const char* what;
        bool taken;  // the unit took the first edit before its answer was lost
        const char* backlight;
        const char* told;
        int readBacks;  // the link tells a repeat during each: it may have been another point's
    };
    const Case cases[] = {
        {"taken", true, "True", "Read back, the unit holds Backlight Lock On as written.", 0},
        {"not taken", false, "False",
         "Read back, the unit holds Backlight Lock On as it was: the edit stays to be written again.", 0},
        {"read back on a link that repeats", true, "False",
         "Whether the unit took Backlight Lock On is not known: it could not be read back.", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::dialogs().clear();
        link.sent.clear();
        EditThree(c.backlight);
        (c.taken ? link.takeTypeThenFail : link.failTypeWith)[kWritePoint] = kNotConfirmed;
        link.onSend = [&](std::uint8_t type) {
            if (type == kReadPoint && c.readBacks > 0)
                linkrepeats::Seen();
        };
        engine->ExecuteCommandAndWait("WriteMain", "");
        link.onSend = nullptr;
        EXPECT_EQ(shown(), "Error writing to database\n" + linkText(kNotConfirmed) + "\n" + c.told +
                               "\nNot sent, kept to be written again: Black Tape Detect Volts (mV); Purge Time.");
        EXPECT_EQ(link.countType(kWritePoint), 1) << "nothing sent after the edit not confirmed";
        EXPECT_EQ(link.countType(kReadPoint), std::max(1, c.readBacks)) << "the edit not confirmed is read back";
        if (c.readBacks == 0)
            EXPECT_EQ(db->GetPointById(kBacklight)->IsModified(), !c.taken);
        EXPECT_EQ(db->GetPointText(kTapeVolts), "12.5");
        EXPECT_EQ(db->GetPointText(kPurgeTime), "45");
        EXPECT_EQ(db->LastWriteLeft().underWay, kBacklight);
        EXPECT_EQ(db->LastWriteLeft().notSent, (std::vector<int>{kTapeVolts, kPurgeTime}));
        const std::vector<FlowReport> failed = engine->TakeFailedReports();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].leftIfStopped, c.told);
        EXPECT_TRUE(failed[0].failed);
        db->DiscardEdits();
    }
}

// The Modbus page's list: the unit takes the header's clearing and its answer is lost; nothing
// after it goes, the header is read back and the message says the map is now empty and that
// writing the list again restores it.
TEST_F(PartWayTest, AModbusListWhoseClearedHeaderIsNotConfirmedSaysTheMapIsEmpty)
{
    ModbusList& list = db->GetModbusList();
    list.SelectMode(modmap::kEnron);
    list.AddPoint(db->GetPointById(kPurgeTime), 1);
    list.AddPoint(db->GetPointById(kTapeVolts), 3);
    list.RebuildImage();
    db->expressScan.SetPage(7, false, false);
    ASSERT_TRUE(db->SetPointTextChecked(kPurgeTime, "45"));
    link.takeTypeThenFail[kWriteModmapHeader] = kNotConfirmed;
    engine->ExecuteCommandAndWait("WriteMain", "");
    EXPECT_EQ(shown(), "Error writing to database\n" + linkText(kNotConfirmed) +
                           "\nThe unit's Modbus map is now empty: its header was cleared and the list was not all "
                           "written (0 of 2 records written). Writing the list again restores it.\nNot sent, kept "
                           "to be written again: Purge Time.");
    EXPECT_EQ(link.countType(kWriteModmapHeader), 1);
    EXPECT_EQ(link.countType(kWriteModmapEntry), 0);
    EXPECT_EQ(link.countType(kWritePoint), 0);
    EXPECT_EQ(link.countType(kReadModmapHeader), 1) << "the header is read back";

    // The same list written again restores the map.
    testenv::dialogs().clear();
    engine->ExecuteCommandAndWait("WriteMain", "");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(link.countType(kWriteModmapEntry), 2);
}

// The log configuration: the unit takes the first record and its answer is lost. The Part's own
// words come first; the six records are read back, and the unit is told to hold the first as
// written and the other five as they were, not sent.
TEST_F(PartWayTest, ALogConfigurationWhoseFirstRecordIsNotConfirmedIsReadBackAndTold)
{
    link.takeTypeThenFail[kWriteLogRecord] = kNotConfirmed;
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    const std::string left =
        "The unit holds a mixed log configuration: Log On Run as written, Log Hourly, Log "
        "Daily, Log Periodic 1, Log Periodic 2 and Log 6 as they were.\nNot sent: Log Hourly, "
        "Log Daily, Log Periodic 1, Log Periodic 2 and Log 6. Writing the log configuration "
        "again sends them.";
    EXPECT_EQ(shown(), "Write Log Config. error!\n" + linkText(kNotConfirmed) + "\n" + left);
    EXPECT_EQ(link.countType(kWriteLogRecord), 1);
    EXPECT_EQ(link.countType(kReadLogRecord), 6);
    const std::vector<FlowReport> failed = engine->TakeFailedReports();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].leftIfStopped, left);

    // A failure is told once: the next change of the unit drops its report.
    link.takeTypeThenFail[kWriteLogRecord] = kNotConfirmed;
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    EXPECT_TRUE(engine->TakeFailedReports().empty());
}

// A leave's stop during the log configuration's second record: nothing more is sent or read, no
// box is shown, and the stopped report says what the unit holds and what was not sent.
TEST_F(PartWayTest, ALogConfigurationStoppedByALeaveIsToldFromWhatWasAnswered)
{
    link.onSend = [this](std::uint8_t type) {
        if (type == kWriteLogRecord && link.countType(kWriteLogRecord) == 2)
            engine->StopFlows();
    };
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    link.onSend = {};
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(link.countType(kWriteLogRecord), 2);
    EXPECT_EQ(link.countType(kReadLogRecord), 0);
    const std::vector<FlowReport> stopped = engine->TakeStoppedReports();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].progress, "2 of 6 log records written");
    EXPECT_EQ(stopped[0].leftIfStopped,
              "The unit holds a mixed log configuration: Log On Run and Log Hourly as written, Log Daily, Log "
              "Periodic 1, Log Periodic 2 and Log 6 as they were.\nNot sent: Log Daily, Log Periodic 1, Log "
              "Periodic 2 and Log 6. Writing the log configuration again sends them.");
    EXPECT_TRUE(engine->TakeFailedReports().empty());
}
