// The commands that act on the unit, against the emulated unit's message level: the messages
// they send and the texts they show for success, rejection, silence and a busy unit.
#include "commandfixture.h"
#include "linkrepeats.h"
#include "maintenancecommands.h"
#include "timestamptoken.h"
#include "toolkitdate.h"
#include "unitactioncommands.h"
#include "writecommands.h"

#include <QTimer>
#include <algorithm>
#include <ctime>
#include <map>

namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

class FakeFrame : public RecordingFrame {
public:
    bool bypassDown = false;
    int sendToDatabase = 0;
    std::function<void(const std::string&)> onSetInt;  // sees "key=value"
    void SetInt(std::string key, int value) override
    {
        RecordingFrame::SetInt(key, value);
        if (onSetInt)
            onSetInt(calls.back());
    }
    bool GetBool(std::string key) override
    {
        return RecordingFrame::GetBool(key) || (key == "tbtnBypass" && bypassDown);
    }
    int GetInt(std::string key, void* argument) override
    {
        if (key == "SendToDatabase")
            return sendToDatabase;
        if (key == "DateToTimestampToken") {
            const auto token = timestamp::fromDateTime(*static_cast<const double*>(argument));
            return token ? static_cast<int>(*token) : -1;
        }
        return -1;
    }
    double GetDouble(std::string key, int argument) override
    {
        return key == "TimestampTokenToDate" ? timestamp::toDateTime(static_cast<std::uint32_t>(argument)) : 0.0;
    }
    // The status line's texts, in order.
    Texts status() const
    {
        Texts texts;
        for (const auto& c : calls)
            if (c.rfind("StatusLineSpecialPanel:", 0) == 0)
                texts.push_back(c.substr(23));
        return texts;
    }
};

class UnitCommandTest : public CommandFixture<FakeFrame> {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        link.values[0] = {0x09, 0x08, 0x04, 0x01};
        db->Connect();
        link.sent.clear();
        link.unit.clearReceived();
        testenv::dialogs().clear();
        StateMgr::Instance()->SetLogOn();
        WriteConfigCommand::SetPollDelay(1);
        DirectControlConfirmCommand::SetRetryDelay(1);
        IsDeviceAvaiableCommand::SetRetryDelay(0);
    }
    void TearDown() override
    {
        WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
        DirectControlConfirmCommand::SetRetryDelay(DirectControlConfirmCommand::kRetryMs);
        IsDeviceAvaiableCommand::SetRetryDelay(IsDeviceAvaiableCommand::kRetryMs);
        CommandFixture::TearDown();
    }

    // Runs the command and whatever it (or a message during its wait) queued behind it.
    void run(const char* name, const std::string& param = "")
    {
        engine->ExecuteCommandAndWait(name, param);
        engine->WaitUntilIdle();
    }
    // How the command's last run ended, as its callers learn it.
    bool succeeded(const char* name) const { return engine->FindCommand(name)->Succeeded(); }

    // The write of one entry, as the unit receives it.
    static Bytes write(int pointId, std::uint32_t value)
    {
        const std::uint16_t k = indexOf(pointId);
        return {8,
                0x04,
                static_cast<std::uint8_t>(k & 0xFF),
                static_cast<std::uint8_t>(k >> 8),
                static_cast<std::uint8_t>(value),
                static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 24)};
    }
    static Bytes read(int pointId)
    {
        const std::uint16_t k = indexOf(pointId);
        return {4, 0x01, static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>(k >> 8)};
    }
    static Bytes bare(std::uint8_t type) { return {2, type}; }
    // The read-back of one written point: a multi-read of its entry alone.
    static Bytes readBack(int pointId)
    {
        Bytes message(43, 0);
        const std::uint16_t k = indexOf(pointId);
        message[0] = 43;
        message[1] = 0x32;
        message[2] = 1;
        message[3] = static_cast<std::uint8_t>(k & 0xFF);
        message[4] = static_cast<std::uint8_t>(k >> 8);
        return message;
    }

    void fault(int type, UnitModel::MessageFault::Kind kind, int times = 1, int answerType = -1)
    {
        UnitModel::MessageFault f;
        f.requestType = type;
        f.kind = kind;
        f.times = times;
        f.answerType = answerType;
        link.unit.addFault(f);
    }

    QStringList shown() const { return testenv::dialogs().texts(); }
    // The last word a change left to stay on the status line.
    std::string changeWord() const
    {
        const std::string key = std::string(framecomm::kChangeWord) + ":";
        for (auto call = frame.calls.rbegin(); call != frame.calls.rend(); ++call)
            if (call->starts_with(key))
                return call->substr(key.size());
        return {};
    }
    static QString linkText(int status) { return Communications::Instance()->GetErrorText(status); }
};

using Kind = UnitModel::MessageFault::Kind;

}  // namespace

// --- unit actions ----------------------------------------------------------------------------

TEST_F(UnitCommandTest, EachActionWritesItsRequestPointAndSaysSubmitted)
{
    struct Case {
        const char* name;
        bool bypassDown;
        int point;
        std::uint32_t value;
        Texts status;
    };
    const Case cases[] = {
        {"TapeAdvance", false, 331, 1, {"Tape Advance.", "Tape Advance Submitted", ""}},
        {"ResetLatches", false, 329, 1, {"Reset Latches.", "Reset Latche Submitted", ""}},
        {"SetBypass", true, 330, 1, {"Set Bypass.", "Bypass Submitted", ""}},
        {"SetBypass", false, 330, 0, {"Set Bypass.", "Bypass Submitted", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.bypassDown ? " down" : ""));
        link.sent.clear();
        frame.calls.clear();
        frame.bypassDown = c.bypassDown;
        // A request point need not have been read: the action marks it itself.
        db->GetPointById(c.point)->SetFresh(false);
        run(c.name);
        EXPECT_EQ(link.sent, std::vector<Bytes>{write(c.point, c.value)});
        EXPECT_EQ(frame.status(), c.status);
        EXPECT_EQ(db->GetPointText(c.point), c.value ? "True" : "False");
    }
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(UnitCommandTest, ARejectedOrUnansweredActionSaysSoAndNeverSubmitted)
{
    fault(0x04, Kind::Reject);
    run("TapeAdvance");
    EXPECT_EQ(frame.status(), (Texts{"Tape Advance.", ""}));
    EXPECT_EQ(shown(), QStringList{linkText(3)});

    frame.calls.clear();
    testenv::dialogs().clear();
    link.failWithStatus = 4;
    run("ResetLatches");
    EXPECT_EQ(frame.status(), (Texts{"Reset Latches.", ""}));
    EXPECT_EQ(shown(), QStringList{linkText(4)});
}

// A request the program cannot read back that the unit took and did not confirm (23): told as not
// confirmed, that the unit may have carried it out, never as submitted; its late answer is told as
// one that may have been carried out, not as one a read-back tells.
TEST_F(UnitCommandTest, ARequestNotConfirmedIsNeverSaidSubmitted)
{
    struct Case {
        const char* name;
        std::string param;
        std::uint8_t type;
        QString box;
        Texts status;
    };
    const QString notConfirmed = linkText(23);
    const Case cases[] = {
        {"Calibrate", "479", 0x04, notConfirmed, {"Calibrate...", ""}},
        {"TapeAdvance", "", 0x04, notConfirmed, {"Tape Advance.", ""}},
        {"SetBypass", "", 0x04, notConfirmed, {"Set Bypass.", ""}},
        {"ResetLatches", "", 0x04, notConfirmed, {"Reset Latches.", ""}},
        {"Reboot", "", 0x0E, " Reboot unit fail!\n" + notConfirmed, {"Reboot...", ""}},
    };
    link.unit.setRebootSilenceMs(0);
    frame.bypassDown = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.calls.clear();
        testenv::dialogs().clear();
        link.sent.clear();
        link.takeTypeThenFail[c.type] = 23;
        run(c.name, c.param);
        EXPECT_EQ(link.sent.size(), 1u) << "sent once, nothing read after it";
        EXPECT_EQ(shown(), QStringList{c.box});
        EXPECT_EQ(frame.status(), c.status);
        EXPECT_EQ(unitholds::ReachedWords(), unitholds::kRequestReached);
    }
    EXPECT_EQ(link.unit.value(479).toInt(), 1) << "the unit took the run request";
    EXPECT_EQ(link.unit.counters().reboots, 1) << "and the reboot";
}

TEST_F(UnitCommandTest, CalibrateAcceptsOnlyRunRequestPoints)
{
    run("Calibrate", "479");
    EXPECT_EQ(link.sent, std::vector<Bytes>{write(479, 1)});
    EXPECT_EQ(frame.status(), (Texts{"Calibrate...", "Calibrate 2 Submitted", ""}));

    link.sent.clear();
    frame.calls.clear();
    run("Calibrate", "1141");
    EXPECT_EQ(link.sent, std::vector<Bytes>{write(1141, 1)});
    EXPECT_EQ(frame.status(), (Texts{"Calibrate...", ""}));
    EXPECT_TRUE(shown().isEmpty());

    for (const char* param : {"12", "331", "", "abc", "479x", "-1", "66015"}) {
        SCOPED_TRACE(param);
        link.sent.clear();
        frame.calls.clear();
        testenv::dialogs().clear();
        run("Calibrate", param);
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(frame.status(), (Texts{"Calibrate...", ""}));
        EXPECT_EQ(shown(), QStringList{"Error sending data to unit."});
    }
}

TEST_F(UnitCommandTest, ZeroRefAndReferenceCannotWriteTheirReadOnlyPoints)
{
    for (const auto& [name, start] :
         {std::pair{"ZeroRef", "Zero Reference."}, std::pair{"Reference", "Reference..."}}) {
        SCOPED_TRACE(name);
        frame.calls.clear();
        testenv::dialogs().clear();
        run(name);
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(frame.status(), (Texts{start, ""}));
        EXPECT_EQ(shown(), QStringList{"Error sending data to unit."});
    }
}

TEST_F(UnitCommandTest, NothingHappensWhileNotLoggedOn)
{
    frame.loggingOn = true;
    auto* single = engine->Find<WriteSinglePointCommand>("WriteSinglePoint");
    single->SetPoint(331, "True");
    engine->Find<SyncClockCommand>("SyncClock")->SetToken(0x6A000000);
    for (const char* name : {"TapeAdvance", "SetBypass", "ResetLatches", "ZeroRef", "Reference", "WriteSinglePoint",
                             "WriteMain", "WriteConfig", "DirectControlConfirm", "SyncClock", "Reboot",
                             "SetDefaultConfig", "WipeAL", "WipeLog", "IsDeviceAvaiable", "LoadModbusList"})
        run(name);
    run("Calibrate", "479");
    run("WriteDirect", "3");
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(shown().isEmpty());
}

// --- writes ----------------------------------------------------------------------------------

// A single-point write reads its point back before it ends, whatever its exchange's status: only
// the read-back names the point (a refusal says that the unit refused a write, not which); one that
// disagrees is read once more before it is told.
TEST_F(UnitCommandTest, ASinglePointWriteSaysOnePointWriteOnlyWhenTheUnitTookIt)
{
    auto* single = engine->Find<WriteSinglePointCommand>("WriteSinglePoint");
    single->SetPoint(10, "45");  // "Purge Time", a writable 16-bit point
    run("WriteSinglePoint");
    EXPECT_EQ(link.sent, (std::vector<Bytes>{write(10, 45), readBack(10)}));
    EXPECT_EQ(frame.status(), (Texts{"Writing...", "One Point Write", ""}));
    EXPECT_EQ(link.unit.value(10).toInt(), 45);

    struct Case {
        const char* what;
        int point;
        std::function<void()> arrange;
        QString text;
        std::size_t sends;  // the write, its read-back and, differing, the read again
    };
    const QString asItWas = "\nRead back, the unit holds Purge Time as it was.";
    const Case cases[] = {
        {"rejected", 10, [this] { fault(0x04, Kind::Reject); },
         linkText(3) + "\nThe unit refused a write of this change." + asItWas, 3},
        {"silent", 10, [this] { fault(0x04, Kind::Silence); }, linkText(4) + asItWas, 3},
        {"confirmed, not carried out", 10, [this] { fault(0x04, Kind::Drop); }, asItWas.mid(1), 3},
        {"read-only", 500, [] {}, "Error sending data to unit.", 0},
        {"not read since logon", 10, [this] { db->GetPointById(10)->SetFresh(false); }, "Error sending data to unit.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        frame.calls.clear();
        testenv::dialogs().clear();
        c.arrange();
        single->SetPoint(static_cast<std::uint16_t>(c.point), "46");
        run("WriteSinglePoint");
        EXPECT_EQ(link.sent.size(), c.sends);
        EXPECT_EQ(frame.status(), (Texts{"Writing...", ""}));
        EXPECT_EQ(shown(), QStringList{c.text});
    }
    EXPECT_EQ(link.unit.value(10).toInt(), 45);

    // A text the point cannot take (no analog-output choice) is not sent.
    link.sent.clear();
    frame.calls.clear();
    testenv::dialogs().clear();
    ASSERT_TRUE(db->GetPointById(50)->IsFresh());
    single->SetPoint(50, "9999");
    run("WriteSinglePoint");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(frame.status(), (Texts{"Writing...", ""}));
}

TEST_F(UnitCommandTest, SinglePointWritesQueuedDuringAnotherCommandEachWriteTheirOwnPoint)
{
    auto* single = engine->Find<WriteSinglePointCommand>("WriteSinglePoint");
    struct Queuer : Command {
        std::function<void()> body;
        void Execute() override { body(); }
    };
    auto queuer = std::make_unique<Queuer>();
    queuer->body = [&] {
        single->SetPoint(10, "7");
        engine->ExecuteCommandAndWait("WriteSinglePoint", "");
        single->SetPoint(331, "True");
        engine->ExecuteCommandAndWait("WriteSinglePoint", "");
    };
    engine->RegisterCommand("Queuer", std::move(queuer));
    run("Queuer");
    EXPECT_EQ(link.sent, (std::vector<Bytes>{write(10, 7), readBack(10), write(331, 1), readBack(331)}));
}

TEST_F(UnitCommandTest, WriteMainWritesTheEditsAndRestoresTheWindow)
{
    ASSERT_TRUE(db->SetPointTextChecked(10, "33"));
    run("WriteMain");
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[0], write(10, 33));
    EXPECT_EQ(link.sent[1][1], 0x32) << "read back";
    EXPECT_TRUE(succeeded("WriteMain"));
    // The write counts its own exchanges once the pages have given their values: one point and
    // its read-back.
    EXPECT_EQ(frame.calls,
              (Texts{"StatusLineSpecialPanel:Writing...", "localPBarMax=1", "DisablePages=1", "localPBarMax=2",
                     "StatusLineSpecialPanel:Write Successful", "EnablePages=1", "StatusLineSpecialPanel:"}));
    EXPECT_FALSE(frame.waitShown);
    EXPECT_FALSE(frame.busy);

    // What follows an accepted write runs in its order.
    ASSERT_TRUE(db->SetPointTextChecked(10, "34"));
    link.sent.clear();
    run("WriteMain", "WriteConfig,ExpressRead");
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(link.sent.front(), write(10, 34));
    EXPECT_TRUE(succeeded("WriteConfig"));
}

TEST_F(UnitCommandTest, WriteMainSendsNothingWhenAPageRefuses)
{
    ASSERT_TRUE(db->SetPointTextChecked(10, "33"));
    frame.sendToDatabase = 1;
    // The permanent write's flash write and read follow only a write no page refused.
    run("WriteMain", "WriteConfig,ExpressRead");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(db->GetPointText(10), "33");
    EXPECT_FALSE(succeeded("WriteMain"));
    EXPECT_EQ(frame.calls, (Texts{"StatusLineSpecialPanel:Writing...", "localPBarMax=1", "DisablePages=1",
                                  "EnablePages=1", "StatusLineSpecialPanel:"}));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(frame.waitShown);
}

TEST_F(UnitCommandTest, AFailedBulkWriteShowsWhyAndRestoresTheWindow)
{
    ASSERT_TRUE(db->SetPointTextChecked(10, "33"));
    fault(0x04, Kind::Reject);
    run("WriteMain");
    EXPECT_FALSE(succeeded("WriteMain"));
    // The refusal names no point: the read-back, told after the failure, says which.
    EXPECT_EQ(shown(), (QStringList{"Error writing to database\n" + linkText(3) +
                                        "\nThe unit refused a write of this change.\n"
                                        "Whether the unit took Purge Time is not known yet: it is read back next.",
                                    "Read back, the unit holds Purge Time as it was: the edit stays to be written "
                                    "again."}));
    EXPECT_TRUE(db->GetPointById(10)->IsModified()) << "kept to be written again";
    EXPECT_EQ(frame.status(), (Texts{"Writing...", ""}));
    EXPECT_FALSE(frame.waitShown);
    EXPECT_FALSE(frame.busy);
    EXPECT_EQ(frame.calls.at(frame.calls.size() - 2), "EnablePages=1");
}

// A unit that confirms a write it does not carry out: the read-back after the write finds it, tells
// that point by name, and keeps its edit to be written again; the points it took are not told and
// are no edits any more. The next write sends only the edit kept.
TEST_F(UnitCommandTest, AWriteConfirmedButNotTakenIsToldByNameAndKeptToWriteAgain)
{
    const std::map<int, std::string> edits = {{4, "True"}, {10, "33"}, {12, "2.5"}};
    std::vector<int> order;
    for (const auto& [id, text] : edits) {
        ASSERT_TRUE(db->SetPointTextChecked(id, text));
        order.push_back(id);
    }
    std::sort(order.begin(), order.end(), [](int a, int b) { return indexOf(a) < indexOf(b); });
    UnitModel::MessageFault drop;
    drop.requestType = 0x04;
    drop.kind = Kind::Drop;
    drop.after = 1;
    link.unit.addFault(drop);
    run("WriteMain");
    const int dropped = order[1];
    const std::string name = db->GetPointName(dropped);
    EXPECT_FALSE(succeeded("WriteMain"));
    EXPECT_EQ(shown(), QStringList{QString::fromStdString(
                           "Error writing to database\nRead back, the unit holds " + name +
                           " as it was: the edit stays to be written again.\nRead back, the unit holds the other 2 "
                           "points written as written.")});
    EXPECT_EQ(link.countType(0x32), 2) << "the three read back in one message, the one that differed once more";
    for (const int id : order) {
        SCOPED_TRACE(id);
        EXPECT_EQ(db->GetPointById(id)->IsModified(), id == dropped);
        EXPECT_EQ(db->GetPointText(id), edits.at(id));
    }

    testenv::dialogs().clear();
    link.sent.clear();
    run("WriteMain");
    EXPECT_TRUE(succeeded("WriteMain"));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(link.countType(0x04), 1);
    EXPECT_FALSE(db->IsModified());
}

// The same in an opened file's write: nothing after its points is sent (least of all a store of
// what the unit does not hold), and the point is told by name.
TEST_F(UnitCommandTest, AConfigurationPointConfirmedButNotTakenEndsTheWriteByName)
{
    // The first unsigned short configuration point past the fortieth entry write, edited.
    int sentBefore = 0;
    DatabasePoint* dropped = nullptr;
    for (int i = 0; i < db->GetPointCount() && !dropped; ++i) {
        DatabasePoint* p = db->GetPointByIndex(i);
        // Counted as the unit's faults count them: the entry writes (texts go as another message).
        if (!p || !(p->GetUsageFlags() & ridovaz::kUseAny) || !(p->GetUsageFlags() & ridovaz::kUseConfig) ||
            !p->IsWritable() || p->GetUnitIndex() < 0 || p->GetTypeName() == "text")
            continue;
        if (sentBefore >= 40 && p->GetTypeName() == "unsigned short")
            dropped = p;
        else
            ++sentBefore;
    }
    ASSERT_NE(dropped, nullptr);
    dropped->SetPending(dropped->ToString() == "7" ? "8" : "7");
    UnitModel::MessageFault drop;
    drop.requestType = 0x04;
    drop.kind = Kind::Drop;
    drop.after = sentBefore;
    link.unit.addFault(drop);
    run("WriteDirect", "5");
    EXPECT_FALSE(succeeded("WriteDirect"));
    EXPECT_EQ(link.countType(0x16), 0) << "the Modbus map not sent";
    const std::string prefix = "Error writing to database\n";
    EXPECT_EQ(shown(),
              QStringList{QString::fromStdString(
                  prefix + "The unit holds the file's " + std::to_string(db->CountPoints([](const DatabasePoint& p) {
                      return (p.GetUsageFlags() & ridovaz::kUseAny) && (p.GetUsageFlags() & ridovaz::kUseConfig) &&
                             p.IsWritable();
                  })) +
                  " points, not stored, but for these:\nRead back, the unit holds " + dropped->GetName() +
                  " as it was: the edit stays to be written again. Not sent: its Modbus map, timers, log "
                  "configuration and sequencer.")});
    EXPECT_EQ(prefix + db->LastDirectLeft(), shown().value(0).toStdString());
    EXPECT_TRUE(dropped->IsModified()) << "kept to be written again";
}

TEST_F(UnitCommandTest, WriteDirectTakesItsProgressMaximumFromTheParameter)
{
    run("WriteDirect", "5");
    EXPECT_EQ(frame.calls.at(1), "localPBarMax=5");
    EXPECT_GT(link.countType(0x04), 100) << "every configuration point, modified or not";
    EXPECT_EQ(frame.status(), (Texts{"Writing Parameters...", "Write Successful", ""}));
    EXPECT_TRUE(succeeded("WriteDirect"));

    // Not a number: nothing is written, and the engine reports it.
    link.sent.clear();
    frame.calls.clear();
    testenv::dialogs().clear();
    run("WriteDirect", "five");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_FALSE(succeeded("WriteDirect"));
    EXPECT_EQ(frame.status(), Texts{"Writing Parameters..."});
    EXPECT_EQ(shown(), QStringList{"'five' is not a valid integer value"});
}

TEST_F(UnitCommandTest, WriteConfigPollsTheFlashUntilItIsDone)
{
    link.unit.setFlashBusyPolls(2);
    run("WriteConfig");
    EXPECT_TRUE(succeeded("WriteConfig"));
    EXPECT_EQ(link.sent, (std::vector<Bytes>{bare(0x08), bare(0x0A), bare(0x0A), bare(0x0A)}));
    EXPECT_EQ(frame.status(), (Texts{"Writing to Flash...", "Writing to Flash...", "Writing to Flash...",
                                     "Write Flash Finished.", ""}));
    EXPECT_EQ(frame.calls.front(), "DisablePages=1");
    EXPECT_EQ(frame.calls.at(frame.calls.size() - 2), "EnablePages=1");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(link.unit.counters().flashWrites, 1);
}

TEST_F(UnitCommandTest, AFlashStillBusyAfterSeventyPollsIsReported)
{
    link.unit.setFlashBusyPolls(1000);
    run("WriteConfig");
    EXPECT_FALSE(succeeded("WriteConfig"));
    EXPECT_EQ(link.countType(0x0A), 70);
    const Texts status = frame.status();
    EXPECT_EQ(Texts(status.end() - 2, status.end()), (Texts{"Write Flash fail!", ""}));
    EXPECT_EQ(shown(),
              QStringList{"Write Flash fail!\nThe unit still reported its flash busy after 70 status requests.\n"
                          "The unit took the permanent write; whether its configuration was stored is not "
                          "known. The permanent configuration write again makes sure it is."});
    EXPECT_FALSE(frame.waitShown);
}

TEST_F(UnitCommandTest, WriteConfigFailuresShowTheLinkText)
{
    fault(0x08, Kind::Reject);
    run("WriteConfig");
    EXPECT_FALSE(succeeded("WriteConfig"));
    EXPECT_EQ(link.sent, std::vector<Bytes>{bare(0x08)});
    // A refusal may be another request's: the permanent write cannot be read back, so whether the
    // unit stores its configuration is not known.
    EXPECT_EQ(shown(), QStringList{" Write Config. fail!\n" + linkText(3) +
                                   "\nThe unit may be storing its configuration. The values written are in its working "
                                   "configuration; the permanent configuration write again makes sure they are "
                                   "stored."});
    EXPECT_TRUE(frame.status().empty());
    EXPECT_EQ(frame.calls.back(), "EnablePages=1");

    link.sent.clear();
    frame.calls.clear();
    testenv::dialogs().clear();
    link.unit.setFlashBusyPolls(5);
    fault(0x0A, Kind::Silence, 1);
    run("WriteConfig");
    EXPECT_EQ(link.countType(0x0A), 1);
    EXPECT_FALSE(succeeded("WriteConfig"));
    EXPECT_EQ(shown(), QStringList{"Write Flash fail!\n" + linkText(4) +
                                   "\nThe unit took the permanent write; whether its configuration was stored is "
                                   "not known. The permanent configuration write again makes sure it is."});
    EXPECT_EQ(frame.status().back(), "Write Flash fail!") << "the failure stays in the status line";
    EXPECT_FALSE(frame.busy);

    // The user's cancel while polling: no box, the failure stays in the status line.
    frame.calls.clear();
    testenv::dialogs().clear();
    link.unit.setFlashBusyPolls(5);
    frame.onSetInt = [this](const std::string& call) {
        if (call == "localPBarMax=35")  // the flash write was taken; the polls follow
            link.failWithStatus = 6;
    };
    run("WriteConfig");
    frame.onSetInt = {};
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(frame.status().back(), "Write Flash fail!");
}

TEST_F(UnitCommandTest, TheWindowStaysResponsiveBetweenFlashPollsWithoutStartingASecondCommand)
{
    WriteConfigCommand::SetPollDelay(30);
    link.unit.setFlashBusyPolls(3);
    bool ticked = false;
    frame.onSetInt = [&](const std::string& call) {
        if (call != "localPBarMax=35")
            return;
        // Fires during the pause after the first poll.
        QTimer::singleShot(0, [&] {
            ticked = true;
            EXPECT_TRUE(engine->IsRunning());
            run("TapeAdvance");  // only queued behind the flash write
        });
    };
    run("WriteConfig");
    frame.onSetInt = {};
    EXPECT_TRUE(ticked);
    const Texts status = frame.status();
    const auto finished = std::find(status.begin(), status.end(), "Write Flash Finished.");
    const auto tape = std::find(status.begin(), status.end(), "Tape Advance.");
    ASSERT_NE(finished, status.end());
    ASSERT_NE(tape, status.end());
    EXPECT_LT(finished, tape);
    EXPECT_EQ(link.sent.back(), write(331, 1));
}

// --- direct control confirmation --------------------------------------------------------------

TEST_F(UnitCommandTest, DirectControlIsConfirmedByTheUnit)
{
    ASSERT_TRUE(link.unit.setValue(333, true));
    run("DirectControlConfirm");
    EXPECT_EQ(link.sent, std::vector<Bytes>{read(333)});
    EXPECT_EQ(frame.status(), (Texts{"Control Confirmed.", ""}));
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(UnitCommandTest, AnUnconfirmedDirectControlTimesOutAfterThreeReads)
{
    fault(0x01, Kind::Silence, 1);  // a failed read counts as unconfirmed too
    run("DirectControlConfirm");
    EXPECT_EQ(link.sent, (std::vector<Bytes>{read(333), read(333), read(333)}));
    EXPECT_EQ(frame.status(), (Texts{"Please Wait...", "Please Wait...", "Please Wait...", ""}));
    EXPECT_EQ(shown(), QStringList{"Direct Control Confirm Timeout, please check device."});
    EXPECT_EQ(testenv::dialogs().shown().front().buttons, QMessageBox::Ok);

    frame.calls.clear();
    testenv::dialogs().clear();
    link.failWithStatus = 6;  // the user cancelled
    run("DirectControlConfirm");
    EXPECT_TRUE(frame.status().empty());
    EXPECT_TRUE(shown().isEmpty());
}

// --- clock -----------------------------------------------------------------------------------

TEST_F(UnitCommandTest, TheClockCorrectionCarriesThroughTheWholeDateTime)
{
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return toolkitdate::fromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    };
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.5 / 86400000.0; };
    // A write of 3 ms adds 5.97 ms, truncated to 5.
    EXPECT_TRUE(
        same(SyncClockCommand::CorrectedMoment(at(2024, 5, 6, 10, 15, 20, 995), 0, 3), at(2024, 5, 6, 10, 15, 21, 0)));
    // Two seconds add 3.98 s: past midnight into the next day, and the next year.
    EXPECT_TRUE(same(SyncClockCommand::CorrectedMoment(at(2024, 12, 31, 23, 59, 58, 0), 0, 2000),
                     at(2025, 1, 1, 0, 0, 1, 980)));
    // The time since the first write is added as it is.
    EXPECT_TRUE(same(SyncClockCommand::CorrectedMoment(at(2024, 2, 28, 23, 59, 59, 900), 250, 0),
                     at(2024, 2, 29, 0, 0, 0, 150)));

    EXPECT_EQ(SyncClockCommand::DayOfWeek(at(2024, 5, 5, 12, 0, 0, 0)), 1);  // a Sunday
    EXPECT_EQ(SyncClockCommand::DayOfWeek(at(2024, 5, 11, 0, 0, 0, 0)), 7);  // a Saturday
    EXPECT_EQ(SyncClockCommand::DayOfWeek(std::nan("")), 0);
}

// The unit's clock knows no zone: a moment near or inside the hour this machine skips for
// daylight saving is corrected as the wall-clock time it is.
TEST_F(UnitCommandTest, TheClockCorrectionIgnoresTheMachinesDaylightSaving)
{
    struct Zone {
        QByteArray saved = qgetenv("TZ");
        bool had = qEnvironmentVariableIsSet("TZ");
        Zone()
        {
            qputenv("TZ", "Europe/Berlin");
            tzset();
        }
        ~Zone()
        {
            if (had)
                qputenv("TZ", saved);
            else
                qunsetenv("TZ");
            tzset();
        }
    } berlin;
    const auto at = [](int h, int mi, int s, int ms) {
        return toolkitdate::fromDateTime(QDate(2026, 3, 29), QTime(h, mi, s, ms));  // 02:00-03:00 skipped
    };
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.5 / 86400000.0; };
    EXPECT_TRUE(same(SyncClockCommand::CorrectedMoment(at(1, 59, 59, 0), 1500, 0), at(2, 0, 0, 500)));
    EXPECT_TRUE(same(SyncClockCommand::CorrectedMoment(at(2, 30, 0, 0), 0, 0), at(2, 30, 0, 0)));
}

TEST_F(UnitCommandTest, SyncClockWritesOnlyTheClockAndTheDayOfWeek)
{
    ASSERT_TRUE(db->SetPointTextChecked(10, "33"));  // an edit that must stay pending
    const std::uint32_t token = *timestamp::fromDateAndTime(QDate(2024, 5, 4), QTime(23, 59, 59));  // a Saturday
    engine->Find<SyncClockCommand>("SyncClock")->SetToken(token);
    run("SyncClock");
    // Written, then read back: the unit's clock points show whether the sync took.
    ASSERT_EQ(link.sent.size(), 5u);
    EXPECT_EQ(link.sent[0], write(388, token));
    // The second write is the same moment or, on a slow machine, a second or two later.
    const std::uint32_t second = link.sent[1][4] | link.sent[1][5] << 8 | link.sent[1][6] << 16 |
                                 static_cast<std::uint32_t>(link.sent[1][7]) << 24;
    const Bytes clockWrite = write(388, 0);
    EXPECT_EQ(Bytes(link.sent[1].begin(), link.sent[1].begin() + 4), Bytes(clockWrite.begin(), clockWrite.begin() + 4));
    EXPECT_GE(second, token);
    const auto fields = timestamp::unpack(second);
    const bool nextDay = fields.day == 5;
    EXPECT_EQ(link.sent[2], read(460));
    EXPECT_EQ(link.sent[3], write(460, nextDay ? 1 : 7));
    EXPECT_EQ(link.sent[4][1], 0x32) << "the clock and the day read back together";
    EXPECT_EQ(frame.calls.front(), "localPBarMax=6");
    EXPECT_EQ(frame.status(), (Texts{"SyncClock...", "SyncClock Submitted", ""}));
    EXPECT_TRUE(changeWord().starts_with("Read back as set: the unit's clock, 5/4/2024 11:59:")) << changeWord();
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" | ").toStdString();
    EXPECT_FALSE(db->GetPointById(388)->IsModified()) << "nothing left to write again";
    EXPECT_TRUE(db->GetPointById(10)->IsModified()) << "other edits wait for their own write";

    // A unit that answers the writes and keeps its old time: its read-back says so, twice read.
    link.sent.clear();
    frame.calls.clear();
    const std::uint32_t earlier = *timestamp::fromDateAndTime(QDate(2024, 5, 4), QTime(22, 59, 59));
    link.onSend = [this, earlier](std::uint8_t type) {
        if (type == 0x32)
            link.unit.setValue(388, static_cast<double>(earlier));
    };
    run("SyncClock");
    link.onSend = nullptr;
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].startsWith("Read back, the unit's clock shows ")) << shown()[0].toStdString();
    EXPECT_TRUE(shown()[0].endsWith(", not the time set: the sync did not take.")) << shown()[0].toStdString();
    EXPECT_EQ(changeWord(), "Not taken, read back as it was: the unit's clock.");
    EXPECT_FALSE(db->GetPointById(388)->IsModified()) << "the point shows what the unit holds";
}

TEST_F(UnitCommandTest, AFailedClockWriteSaysSo)
{
    engine->Find<SyncClockCommand>("SyncClock")->SetToken(*timestamp::fromDateAndTime(QDate(2024, 5, 4), QTime(8, 0)));
    link.failWithStatus = 4;
    run("SyncClock");
    // The clock write alone: the unit shows its clock by running it, and a request is not read back.
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(frame.status(), (Texts{"SyncClock...", ""}));
    EXPECT_EQ(shown(), QStringList{linkText(4)});

    // A clock point that was not read since logon is not written.
    link.sent.clear();
    frame.calls.clear();
    testenv::dialogs().clear();
    db->GetPointById(388)->SetFresh(false);
    run("SyncClock");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(shown(), QStringList{"Error sending data to unit."});
}

// --- maintenance -----------------------------------------------------------------------------

TEST_F(UnitCommandTest, MaintenanceRequestsSendTheirMessageAndSayWhatHappened)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        Texts status;
    };
    const Case cases[] = {
        {"Reboot", 0x0E, {"Reboot...", "Reboot Submitted", ""}},
        {"SetDefaultConfig", 0x0C, {"Set Default Config.", "Reset Factory Default Submitted", ""}},
        {"WipeAL", 0x36, {"Wipe Archive.", ""}},
        {"WipeLog", 0x34, {"Wipe Event Log.", ""}},
    };
    link.unit.setRebootSilenceMs(0);
    link.unit.setArchive(QByteArray(600, '\x11'));
    // A configuration point away from its factory default, as the program read it.
    ASSERT_TRUE(link.unit.setValue(10, 77));
    ASSERT_EQ(db->ReadPoint(10), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        frame.calls.clear();
        run(c.name);
        ASSERT_FALSE(link.sent.empty());
        EXPECT_EQ(link.sent.front(), bare(c.type));
        EXPECT_EQ(link.countType(c.type), 1);
        EXPECT_EQ(frame.status(), c.status);
        if (std::string(c.name) == "SetDefaultConfig") {
            EXPECT_TRUE(changeWord().ends_with(" changed: the unit's factory defaults.")) << changeWord();
            EXPECT_EQ(db->GetPointById(10)->ToString(), link.unit.value(10).toString().toStdString());
        }
    }
    // The factory defaults are read back by every point; a wipe and the reboot, which the unit
    // shows only by doing them, are not (a wipe leaves its memory's size as it was).
    EXPECT_EQ(link.countType(0x2A), 0) << "no memory information read";
    EXPECT_EQ(changeWord(), "Confirmed, not read back: the wipe of the event log.");
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" | ").toStdString();
    const auto counters = link.unit.counters();
    EXPECT_EQ(counters.reboots, 1);
    EXPECT_EQ(counters.factoryDefaults, 1);
    EXPECT_EQ(counters.archiveWipes, 1);
    EXPECT_EQ(counters.eventWipes, 1);
}

// A wipe erases a memory and leaves its size, which is all the memory information gives: a wipe
// the unit confirmed is told as confirmed, not read back, and one it did not confirm as one it may
// have carried out. A memory that keeps its size is never told "did not take".
TEST_F(UnitCommandTest, AWipeIsToldByItsConfirmationAndNotReadBack)
{
    link.unit.setArchive(QByteArray(600, '\x11'));
    struct Case {
        const char* what;
        int status;  // the wipe's exchange ends so, the unit having taken it (0: confirmed)
        QStringList told;
        std::string word;
    };
    const Case cases[] = {
        {"confirmed", 0, {}, "Confirmed, not read back: the wipe of the archive."},
        {"not confirmed",
         23,
         {" Wipe Archive fail!\n" + linkText(23)},
         "Not confirmed, maybe carried out: the wipe of the archive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::dialogs().clear();
        frame.calls.clear();
        link.sent.clear();
        if (c.status != 0)
            link.takeTypeThenFail[0x36] = c.status;  // taken, its answer lost
        run("WipeAL");
        EXPECT_EQ(shown(), c.told);
        EXPECT_EQ(changeWord(), c.word);
        EXPECT_EQ(link.sent, std::vector<Bytes>{bare(0x36)}) << "nothing read after it";
    }
    EXPECT_EQ(link.unit.archive(), QByteArray(600, '\xFF'));
    EXPECT_EQ(link.unit.archive().size(), 600);
}

// A request that went and was not confirmed (refused, answered with another type, not answered:
// the unit may have carried it out) shows its box with the reason, never its "Submitted" text, and
// leaves the word that it may have been carried out.
TEST_F(UnitCommandTest, AFailedMaintenanceRequestShowsItsBoxAndNoSubmittedText)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        Kind kind;
        int status;
        QString box;
        Texts statusLine;
        std::string word;
    };
    const Case cases[] = {
        {"Reboot", 0x0E, Kind::AnswerType, 21, " Reboot unit fail!", {"Reboot...", ""}, "the reboot"},
        {"SetDefaultConfig",
         0x0C,
         Kind::Reject,
         3,
         "Reset Factory Default fail!",
         {"Set Default Config.", ""},
         "the reset to factory defaults"},
        {"WipeAL", 0x36, Kind::Reject, 3, " Wipe Archive fail!", {"Wipe Archive.", ""}, "the wipe of the archive"},
        {"WipeLog",
         0x34,
         Kind::Silence,
         4,
         " Wipe Event Log fail!",
         {"Wipe Event Log.", ""},
         "the wipe of the event log"},
    };
    // A reboot carried out leaves the unit silent a while: the next cases are answered at once.
    link.unit.setRebootSilenceMs(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.calls.clear();
        testenv::dialogs().clear();
        fault(c.type, c.kind);
        run(c.name);
        EXPECT_EQ(shown(), QStringList{c.box + "\n" + linkText(c.status)});
        EXPECT_EQ(frame.status(), c.statusLine);
        EXPECT_EQ(changeWord(), "Not confirmed, maybe carried out: " + c.word + ".");
        EXPECT_EQ(unitholds::ReachedWords(), unitholds::kRequestReached) << "its late answer is not read back";
    }
}

TEST_F(UnitCommandTest, IsDeviceAvaiableWaitsForTheUnitToAnswer)
{
    fault(0x01, Kind::Silence, 2);
    run("IsDeviceAvaiable");
    EXPECT_EQ(link.sent, (std::vector<Bytes>{read(500), read(500), read(500)}));
    EXPECT_EQ(frame.status(), (Texts{"Please Wait...", "Please Wait...", "Device is avaiable.", ""}));
    EXPECT_TRUE(shown().isEmpty());

    link.sent.clear();
    frame.calls.clear();
    fault(0x01, Kind::Silence, 0);
    run("IsDeviceAvaiable");
    EXPECT_EQ(link.sent.size(), 100u);
    const Texts status = frame.status();
    EXPECT_EQ(status.back(), "");
    EXPECT_EQ(std::count(status.begin(), status.end(), "Device is avaiable."), 0);
    EXPECT_EQ(shown(), QStringList{"Wait Device Avaiable Timeout, please check device."});
}

TEST_F(UnitCommandTest, IsDeviceAvaiableFindsTheUnitAgainAfterItsReboot)
{
    link.unit.setRebootSilenceMs(150);
    IsDeviceAvaiableCommand::SetRetryDelay(20);
    run("Reboot");
    ASSERT_TRUE(link.unit.rebooting());
    frame.calls.clear();
    run("IsDeviceAvaiable");
    EXPECT_FALSE(link.unit.rebooting());
    EXPECT_GE(link.countType(0x01), 2);
    const Texts status = frame.status();
    EXPECT_EQ(status.front(), "Please Wait...");
    EXPECT_EQ(Texts(status.end() - 2, status.end()), (Texts{"Device is avaiable.", ""}));
    EXPECT_TRUE(shown().isEmpty());
}

// --- Modbus list -----------------------------------------------------------------------------

TEST_F(UnitCommandTest, LoadModbusListReadsTheMapOrSaysItFailed)
{
    run("LoadModbusList");
    EXPECT_EQ(link.sent.front(), bare(0x12));
    EXPECT_EQ(frame.status(), (Texts{"Reading Modbus List.", "Load Modbus Successful", ""}));

    frame.calls.clear();
    link.failWithStatus = 4;
    run("LoadModbusList");
    EXPECT_EQ(frame.status(), (Texts{"Reading Modbus List.", "Load Modbus fail."}));
    EXPECT_TRUE(shown().isEmpty());
}

// What a read acts on stands only from a pass the link told no repeat in: the Modbus map is read
// again (at most twice more, then the status line says the link kept repeating), and a direct
// control confirmation read through a repeat confirms nothing.
TEST_F(UnitCommandTest, ReadsThatShowOrActOnWhatTheyReadReadAgainAfterARepeat)
{
    ASSERT_TRUE(link.unit.setValue(333, true));
    struct Case {
        const char* command;
        std::uint8_t type;  // a repeat is told during each of its requests of this type
        int repeats;        // that many times
        int sent;
        Texts status;
    };
    const Case cases[] = {
        {"LoadModbusList", 0x12, 1, 2, {"Reading Modbus List.", "Load Modbus Successful", ""}},
        {"LoadModbusList", 0x12, 3, 3, {"Reading Modbus List.", linkrepeats::kStillRepeating}},
        {"DirectControlConfirm", 0x01, 1, 2, {"Control Confirmed.", ""}},
        // Three attempts of three reads each, none of which confirms.
        {"DirectControlConfirm", 0x01, 9, 9, {"Please Wait...", "Please Wait...", "Please Wait...", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.repeats));
        linkrepeats::Reset();
        frame.calls.clear();
        testenv::dialogs().clear();
        link.sent.clear();
        int told = 0;
        link.onSend = [&](std::uint8_t type) {
            if (type == c.type && told < c.repeats) {
                ++told;
                linkrepeats::Seen();
            }
        };
        run(c.command);
        link.onSend = nullptr;
        EXPECT_EQ(link.countType(c.type), c.sent);
        EXPECT_EQ(frame.status(), c.status);
    }
    EXPECT_EQ(shown(), QStringList{"Direct Control Confirm Timeout, please check device."});
}

TEST_F(UnitCommandTest, NewModbusListEmptiesTheListInTheChosenModeWithoutTheUnit)
{
    frame.loggingOn = true;
    auto* fresh = engine->Find<NewModbusListCommand>("NewModbusList");
    fresh->SetMode(1);
    run("NewModbusList");
    EXPECT_EQ(db->GetModbusList().GetMode(), 1);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(frame.calls.empty());
}

// A block the unit answers with another type is read back: taken all the same, the write goes on;
// a block whose read-back fails is told as not known under a heading of its own, no write having
// failed.
TEST_F(UnitCommandTest, AWriteTellsARefusedBlockAndAFailedReadBackAsThey)
{
    struct Case {
        int page;
        int faultType;
        Kind kind;
        QString text;  // empty: the write succeeded
    };
    const Case cases[] = {
        {16, 0x42, Kind::AnswerType, {}},
        {12, 0x3E, Kind::AnswerType, {}},
        {12, 0x3C, Kind::Silence,
         "The unit confirmed every write; reading the values back failed.\n" + linkText(4) +
             "\nWhether the unit took the sequencer configuration is not known: it could not be read back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faultType);
        db->expressScan.Clear();
        db->expressScan.AddPoint(20);
        db->expressScan.SetPage(c.page, false, true);
        db->ExpressRead(false);
        if (c.page == 16) {
            TimerXConfiguration timers = db->GetTimerXManager().GetImage();
            timers.Timers[0].ScheduleHour = 7;
            db->GetTimerXManager().SetImage(timers);
        }
        testenv::dialogs().clear();
        frame.calls.clear();
        fault(c.faultType, c.kind);
        run("WriteMain");
        EXPECT_EQ(succeeded("WriteMain"), c.text.isEmpty());
        EXPECT_EQ(shown(), c.text.isEmpty() ? QStringList{} : QStringList{c.text});
        EXPECT_EQ(frame.status(),
                  c.text.isEmpty() ? (Texts{"Writing...", "Write Successful", ""}) : (Texts{"Writing...", ""}));
        if (c.page == 16) {
            EXPECT_FALSE(db->GetTimerXManager().IsDirty()) << "read back as written";
        }
    }
}
