#include "logconfigcommands.h"
#include "commandfixture.h"
#include "linkrepeats.h"
#include "securitychk.h"

#include <QFile>
#include <functional>

namespace {

class LogConfigFrame : public FrameComm {
public:
    std::vector<std::string> texts;
    bool loggingOn = false;
    void SetState(std::string, bool) override {}
    void SetInt(std::string key, int value) override { texts.push_back(key + "=" + std::to_string(value)); }
    void SetText(std::string, std::string value) override { texts.push_back(value); }
    bool GetBool(std::string key) override { return key == "LoggingOn" && loggingOn; }
    int GetInt(std::string, void*) override { return -1; }
    double GetDouble(std::string, int) override { return 0.0; }
};

QByteArray record(int log, std::uint8_t enable, std::uint8_t code, std::uint16_t firstParameter)
{
    LogRecord r{};
    r.LOG_NUMBER = static_cast<std::uint8_t>(log);
    r.Enable = enable;
    r.Frequency = static_cast<std::uint16_t>(60 * (log + 1));
    r.LogIDCode = code;
    r.ParametersInLog = 2;
    r.Parameters[0] = firstParameter;
    r.Parameters[1] = static_cast<std::uint16_t>(100 + log);
    const auto bytes = unitrecord::toBytes(r);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

class LogConfigCommandTest : public CommandFixture<LogConfigFrame> {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        for (int i = 0; i < logrecord::kLogs; ++i)
            link.unit.setLogRecord(i, record(i, 1, static_cast<std::uint8_t>(9 + 8 * i), 388));
        QFile::remove(SecurityChk::Instance()->DataFilePath("LogWrite.dbg"));
    }
    void TearDown() override
    {
        CommandFixture::TearDown();
        UniqueLogID::ReleaseInstance();
    }
    void fault(int type, UnitModel::MessageFault::Kind kind, int after)
    {
        UnitModel::MessageFault f;
        f.requestType = type;
        f.kind = kind;
        f.after = after;
        link.unit.addFault(f);
    }
};

}  // namespace

TEST_F(LogConfigCommandTest, ReadTakesTheSixRecordsAndExactlyTheirCodes)
{
    engine->ExecuteCommandAndWait("ReadLogConfig", "");
    for (int i = 0; i < logrecord::kLogs; ++i) {
        EXPECT_EQ(db->LogRecords()[i].LogIDCode, 9 + 8 * i);
        EXPECT_EQ(db->LogRecords()[i].Frequency, 60 * (i + 1));
        EXPECT_TRUE(UniqueLogID::Instance()->Contains(9 + 8 * i));
    }
    EXPECT_FALSE(UniqueLogID::Instance()->Contains(0));
    EXPECT_TRUE(engine->Find<ReadLogConfig>("ReadLogConfig")->Succeeded());
    EXPECT_EQ(frame.texts.front(), "Reading Log Config.");
    EXPECT_EQ(frame.texts[1], "localPBarMax=6") << "one exchange a record";
    EXPECT_EQ(frame.texts[frame.texts.size() - 2], "Read Log Config. Successful");
    EXPECT_EQ(frame.texts.back(), "");
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty());
}

TEST_F(LogConfigCommandTest, ALinkFailureOnLogThreeKeepsTheEarlierRecordsAndTheRestAsTheyWere)
{
    for (auto& r : db->LogRecords())
        r.LogIDCode = 200;
    fault(0x24, UnitModel::MessageFault::Kind::Silence, 3);
    engine->ExecuteCommandAndWait("ReadLogConfig", "");
    ASSERT_EQ(testenv::dialogs().texts(), QStringList{"Read Log Config. error!"});
    EXPECT_EQ(db->LogRecords()[2].LogIDCode, 25);
    EXPECT_EQ(db->LogRecords()[3].LogIDCode, 200);
    EXPECT_EQ(db->LogRecords()[5].LogIDCode, 200);
    EXPECT_TRUE(UniqueLogID::Instance()->Contains(25));
    EXPECT_FALSE(UniqueLogID::Instance()->Contains(33));
    EXPECT_FALSE(UniqueLogID::Instance()->Contains(200));
    EXPECT_FALSE(engine->Find<ReadLogConfig>("ReadLogConfig")->Succeeded());
    EXPECT_EQ(frame.texts.back(), "");
}

// The link may hand a log's read another read's answer: one naming another log is refused by its
// number, and a pass that the link told a repeat in may hold an earlier read's record of the same
// log. Either way all six are read again, at most twice more; only a read that ended clean stands
// as the unit's (a repair, a saved file).
TEST_F(LogConfigCommandTest, ARepeatOrAnotherLogsRecordReadsAllSixAgain)
{
    struct Case {
        const char* name;
        int repeatPasses;  // the first passes each told a repeat, log 4 an earlier read's record
        int misfitPasses;  // the first passes each hand log 3 the record of log 2
        int sent;
        DataBase::LogConfigRead read;
        QStringList boxes;
    };
    const Case cases[] = {
        // A pass that saw a repeat ends at its read's end (log 2's); the last is read whole.
        {"a repeat in one pass", 1, 0, 9, DataBase::LogConfigRead::Unit, {}},
        {"a repeat in every pass", 3, 0, 12, DataBase::LogConfigRead::RepeatingLink, {}},
        {"another log's record once", 0, 1, 10, DataBase::LogConfigRead::Unit, {}},
        {"another log's record in every pass", 0, 3, 12, DataBase::LogConfigRead::Unread, {"Read Log Config. error!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkrepeats::Reset();
        testenv::dialogs().clear();
        frame.texts.clear();
        link.sent.clear();
        int pass = 0;
        link.onSend = [&](std::uint8_t type) {
            if (type != 0x24)
                return;
            const int log = link.sent.back()[2];
            pass += log == 0;
            if (log == 3)
                link.unit.setLogRecord(3, pass <= c.misfitPasses ? record(2, 1, 25, 388) : record(3, 1, 33, 388));
            if (log == 4)
                link.unit.setLogRecord(4, pass <= c.repeatPasses ? record(4, 1, 99, 388) : record(4, 1, 41, 388));
            if (log == 2 && pass <= c.repeatPasses)
                linkrepeats::Seen();
        };
        engine->ExecuteCommandAndWait("ReadLogConfig", "");
        link.onSend = nullptr;
        EXPECT_EQ(link.countType(0x24), c.sent);
        EXPECT_EQ(db->LastLogConfigRead(), c.read);
        EXPECT_EQ(engine->Find<ReadLogConfig>("ReadLogConfig")->Succeeded(), c.read == DataBase::LogConfigRead::Unit);
        EXPECT_EQ(testenv::dialogs().texts(), c.boxes);
        if (c.read == DataBase::LogConfigRead::Unit) {
            for (int i = 0; i < logrecord::kLogs; ++i)
                EXPECT_EQ(db->LogRecords()[i].LogIDCode, 9 + 8 * i) << i;
            EXPECT_FALSE(UniqueLogID::Instance()->Contains(99));
            EXPECT_EQ(frame.texts.back(), "");
        }
        if (c.read == DataBase::LogConfigRead::RepeatingLink) {
            EXPECT_EQ(frame.texts.back(), linkrepeats::kStillRepeating);
        }
    }
}

TEST_F(LogConfigCommandTest, WriteForcesTheClockParameterAndSendsLogFiveDisabled)
{
    for (int i = 0; i < logrecord::kLogs; ++i) {
        auto& r = db->LogRecords()[i];
        r = unitrecord::fromBytes<LogRecord>(LogRecordBytes{});
        r.LOG_NUMBER = 0;  // forced to the record's position
        r.Enable = 1;
        r.LogIDCode = static_cast<std::uint8_t>(i + 1);
    }
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    EXPECT_EQ(link.countType(0x26), 6);
    for (int i = 0; i < logrecord::kLogs; ++i) {
        const QByteArray sent = link.unit.logRecord(i);
        EXPECT_EQ(static_cast<std::uint8_t>(sent[0]), i);
        EXPECT_EQ(static_cast<std::uint8_t>(sent[1]), i == 5 ? 0 : 1);
        EXPECT_EQ(static_cast<std::uint8_t>(sent[6]) | static_cast<std::uint8_t>(sent[7]) << 8, 388);
        EXPECT_EQ(db->LogRecords()[i].Parameters[0], 388);
    }
    EXPECT_EQ(db->LogRecords()[5].Enable, 0);
    EXPECT_TRUE(engine->Find<WriteLogConfig>("WriteLogConfig")->Succeeded());
    EXPECT_EQ(frame.texts[1], "localPBarMax=6");
    EXPECT_TRUE(QFile::exists(SecurityChk::Instance()->DataFilePath("LogWrite.dbg")));
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty());
}

// A record answered with another type is told "Fail" and the write goes on to the last record and
// the trace, whether the link hands that answer on or ends the record's request as unexpected
// (21); then the six are read back, and what the unit holds told by the records' names. A unit that
// confirms a record it does not take is told the same way.
TEST_F(LogConfigCommandTest, ARecordNotConfirmedOrNotTakenIsToldByNameAfterTheReadBack)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;  // record 2's write
        bool confirmed;
        QStringList told;
    };
    const QString mixed =
        "The unit holds a mixed log configuration: Log On Run, Log Hourly, Log Periodic 1, Log "
        "Periodic 2 and Log Periodic 3 as written, Log Daily as it was.";
    const Case cases[] = {
        {"taken, answered with another type",
         [&] { fault(0x26, UnitModel::MessageFault::Kind::AnswerType, 2); },
         false,
         {"Write Log Config. Fail", "The unit holds the whole log configuration as written."}},
        {"not taken, the link ending it as unexpected",
         [&] {
             int records = 0;
             link.onSend = [&, records](std::uint8_t type) mutable {
                 if (type == 0x26 && records++ == 2)
                     link.failTypeWith[0x26] = commstatus::kUnexpectedResponse;
             };
         },
         false,
         {"Write Log Config. Fail", mixed}},
        {"confirmed, not taken", [&] { fault(0x26, UnitModel::MessageFault::Kind::Drop, 2); }, true, {mixed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::dialogs().clear();
        frame.texts.clear();
        link.sent.clear();
        c.spoil();
        engine->ExecuteCommandAndWait("WriteLogConfig", "");
        link.onSend = nullptr;
        EXPECT_EQ(link.countType(0x26), 6);
        EXPECT_EQ(link.countType(0x24), 6) << "read back";
        std::vector<std::string> expected{"Writing Log Config.", "localPBarMax=6"};
        for (int i = 0; i < logrecord::kLogs; ++i)
            expected.push_back(i == 2 && !c.confirmed ? "Write Log Config. Fail" : "Write Log Config. Successful");
        // Cleared before the refusal's box, so that no "Successful" stands beside it.
        if (!c.confirmed)
            expected.push_back("");
        expected.push_back("");
        EXPECT_EQ(frame.texts, expected);
        EXPECT_TRUE(QFile::exists(SecurityChk::Instance()->DataFilePath("LogWrite.dbg")));
        // The status line moves on; the refusal and what the unit holds stay in front of the user.
        EXPECT_EQ(testenv::dialogs().texts(), c.told);
        EXPECT_FALSE(engine->Find<WriteLogConfig>("WriteLogConfig")->Succeeded());
        TearDown();
        SetUp();
    }
}

// Nothing but the records' own write is told of a write the unit took whole.
TEST_F(LogConfigCommandTest, AWriteTheUnitTookWholeIsToldNothingMore)
{
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    EXPECT_EQ(link.countType(0x24), 6) << "read back";
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty());
    EXPECT_TRUE(engine->Find<WriteLogConfig>("WriteLogConfig")->Succeeded());
}

// A zeroed record names no log: it is the unit's record of the log asked for.
TEST_F(LogConfigCommandTest, AZeroedRecordIsRead)
{
    link.unit.setLogRecord(3, QByteArray(22, '\0'));
    engine->ExecuteCommandAndWait("ReadLogConfig", "");
    EXPECT_TRUE(engine->Find<ReadLogConfig>("ReadLogConfig")->Succeeded());
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty());
    EXPECT_EQ(db->LogRecords()[3].Frequency, 0);
    EXPECT_EQ(db->LogRecords()[4].LogIDCode, 41);
}

TEST_F(LogConfigCommandTest, ALinkFailureStopsTheWriteWithoutTrace)
{
    fault(0x26, UnitModel::MessageFault::Kind::Silence, 1);
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    EXPECT_EQ(link.countType(0x26), 2);
    // Its own words first: what was not sent, and the records sent not known until read back (a
    // confirmation names no record); then what it holds, read back.
    EXPECT_EQ(link.countType(0x24), 6);
    const std::string notSent =
        "\nNot sent: Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3. Writing the log configuration "
        "again sends them.";
    EXPECT_EQ(testenv::dialogs().texts().join("|").toStdString(),
              "Write Log Config. error!\n" + Communications::Instance()->GetErrorText(4).toStdString() +
                  "\nThe unit holds Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. "
                  "Whether it took Log On Run and Log Hourly is not known yet: the log configuration is read back "
                  "next." +
                  notSent +
                  "|The unit holds a mixed log configuration: Log On Run as written, Log Hourly, Log Daily, "
                  "Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were." +
                  notSent);
    EXPECT_FALSE(QFile::exists(SecurityChk::Instance()->DataFilePath("LogWrite.dbg")));
    EXPECT_EQ(frame.texts.back(), "");
}

TEST_F(LogConfigCommandTest, LoggedOffNeitherCommandDoesAnything)
{
    frame.loggingOn = true;
    engine->ExecuteCommandAndWait("ReadLogConfig", "");
    engine->ExecuteCommandAndWait("WriteLogConfig", "");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(frame.texts.empty());
}
