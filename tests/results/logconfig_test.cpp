// The log configuration rules without a window: what a drop does, each edit's record bytes, the
// frequency check; and the two CSV exports of a small fixed database.
#include "archivexmlfile.h"
#include "database.h"
#include "logconfigedit.h"
#include "logcsv.h"
#include "pointids.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

using namespace logcfg;

namespace {

// Builds log 3, enabled at 60, with the time stamp in slot 0 and the given points from slot 1 on;
// zeros count as slots, so {21, 0, 10, 0} gives ParametersInLog 5 and {} gives 1.
LogRecord logWith(std::initializer_list<std::uint16_t> points, std::uint8_t code = 9)
{
    LogRecord r{};
    r.LOG_NUMBER = 3;
    r.Enable = 1;
    r.Frequency = 60;
    r.LogIDCode = code;
    r.Parameters[0] = pid::TimeProprietary;
    int i = 1;
    for (std::uint16_t p : points)
        r.Parameters[i++] = p;
    // After the loop i is one past the last slot written, which is the time stamp plus every given
    // point.
    r.ParametersInLog = static_cast<std::uint8_t>(i);
    return r;
}

// Comparing whole records byte for byte checks the log number, code, count and every unused slot
// at once, so a slot left uncleared by an edit shows up as a difference.
std::vector<std::uint8_t> bytes(const LogRecord& r)
{
    std::vector<std::uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

}  // namespace

// Rows are numbered from 1 like the parameter slots: a log with n points shows rows 1..n, and row
// n+1 is the empty row below them.
TEST(LogConfigDrop, Verdicts)
{
    const LogRecord empty = logWith({});
    const LogRecord three = logWith({21, 10, 30});
    const LogRecord full = logWith({21, 10, 30, 31, 32, 33, 34});
    // Zero-initialised, so even the time stamp slot is 0; it must still be judged like an empty
    // log.
    LogRecord never{};  // a log never configured: ParametersInLog 0
    struct Case {
        const char* what;
        // A reference is enough because the judged records outlive the table.
        const LogRecord& record;
        std::optional<std::uint16_t> point;
        DropPlace place;
        int row;
        DropVerdict verdict;
    };
    const Case cases[] = {
        {"first point on the empty row", empty, 40, DropPlace::PointCell, 1, DropVerdict::Append},
        {"first point below", empty, 40, DropPlace::Below, 2, DropVerdict::Append},
        {"on a log never configured", never, 40, DropPlace::PointCell, 1, DropVerdict::Append},
        {"below the rows", three, 40, DropPlace::Below, 4, DropVerdict::Append},
        {"onto a point row", three, 40, DropPlace::PointCell, 2, DropVerdict::Replace},
        {"onto the item cell", three, 40, DropPlace::OtherCell, 2, DropVerdict::RefuseCell},
        {"a group", three, std::nullopt, DropPlace::Below, 4, DropVerdict::RefuseNoPoint},
        {"point already logged, below", three, 10, DropPlace::Below, 4, DropVerdict::RefuseDuplicate},
        {"point already logged, onto a row", three, 21, DropPlace::PointCell, 3, DropVerdict::RefuseDuplicate},
        {"the time stamp point", three, pid::TimeProprietary, DropPlace::Below, 4, DropVerdict::RefuseDuplicate},
        {"an eighth point", full, 40, DropPlace::Below, 8, DropVerdict::RefuseFull},
        {"replacing in a full log", full, 40, DropPlace::PointCell, 7, DropVerdict::Replace},
        {"the seventh point", logWith({21, 10, 30, 31, 32, 33}), 40, DropPlace::Below, 7, DropVerdict::Append},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeDrop(c.record, c.point, c.place, c.row), c.verdict) << c.what;
    // A duplicate passes the drag-over so the drop can report "already in this log", while a full
    // log or a group node is refused before any drop, which makes the window's drag leave again.
    EXPECT_TRUE(acceptsDragOver(DropVerdict::RefuseDuplicate));
    EXPECT_FALSE(acceptsDragOver(DropVerdict::RefuseFull));
    EXPECT_FALSE(acceptsDragOver(DropVerdict::RefuseNoPoint));
}

// Valid ids run from 1 to 65535 as plain decimal digits; zero, signs, spaces, fractions and
// anything past 16 bits give no id.
TEST(LogConfigDrop, PayloadIsTheDecimalPointId)
{
    EXPECT_EQ(pointPayload(1234), QByteArray("1234"));
    EXPECT_EQ(readPointPayload("1234"), std::optional<std::uint16_t>(1234));
    EXPECT_EQ(readPointPayload("65535"), std::optional<std::uint16_t>(65535));
    for (const char* bad : {"", "0", "65536", "-1", "12a", " 12", "999999", "1.5"})
        EXPECT_EQ(readPointPayload(bad), std::nullopt) << bad;
}

TEST(LogConfigEdit, RecordBytesAfterEachEdit)
{
    LogRecord r = logWith({21, 10});
    // Cleared so that the first comparison also proves each edit writes its log-number argument,
    // 3, back into the record.
    r.LOG_NUMBER = 0;

    appendPoint(r, 3, 30);
    EXPECT_EQ(bytes(r), bytes(logWith({21, 10, 30})));

    // Row 2 is Parameters[2]: {21, 10, 30} becomes {21, 40, 30}.
    ASSERT_TRUE(replacePoint(r, 3, 2, 40));
    EXPECT_EQ(bytes(r), bytes(logWith({21, 40, 30}))) << "in place, the count kept";

    // Row 3 taken out and put at row 1 shifts the rows between down: {21, 40, 30} becomes {30, 21,
    // 40}, and moving row 1 to row 2 then gives {21, 30, 40}.
    ASSERT_TRUE(movePoint(r, 3, 3, 1));
    EXPECT_EQ(bytes(r), bytes(logWith({30, 21, 40})));
    ASSERT_TRUE(movePoint(r, 3, 1, 2));
    EXPECT_EQ(bytes(r), bytes(logWith({21, 30, 40})));

    ASSERT_TRUE(removePoint(r, 3, 1));
    EXPECT_EQ(bytes(r), bytes(logWith({30, 40}))) << "later points move down, the freed slot is cleared";
    ASSERT_TRUE(removePoint(r, 3, 2));
    ASSERT_TRUE(removePoint(r, 3, 1));
    EXPECT_EQ(bytes(r), bytes(logWith({})));
    // Emptying the log still leaves the time stamp counted.
    EXPECT_EQ(r.ParametersInLog, 1);
}

// Row 0 is the time stamp and row 3 is past the two points, so each call returns false and the
// bytes stay as they were.
TEST(LogConfigEdit, TheTimeStampAndRowsPastTheLogAreNeverTouched)
{
    LogRecord r = logWith({21, 10});
    const auto before = bytes(r);
    EXPECT_FALSE(replacePoint(r, 3, 0, 40));
    EXPECT_FALSE(removePoint(r, 3, 0));
    EXPECT_FALSE(removePoint(r, 3, 3));
    EXPECT_FALSE(movePoint(r, 3, 0, 1));
    EXPECT_FALSE(movePoint(r, 3, 1, 3));
    EXPECT_EQ(bytes(r), before);

    LogRecord full = logWith({21, 10, 30, 31, 32, 33, 34});
    const auto fullBefore = bytes(full);
    // A log already holding seven points ignores an append without changing a byte.
    appendPoint(full, 3, 40);
    EXPECT_EQ(bytes(full), fullBefore);
}

// The record keeps five slots, but the grid shows only the two non-zero points, so the empty row
// is row 3, not row 5.
TEST(LogConfigEdit, ASlotHoldingZeroHasNoRowAndEachEditClosesTheGap)
{
    // Seven slots after the time stamp: 0 between two points, 0 after the last of them.
    const LogRecord gapped = logWith({21, 0, 10, 0});
    EXPECT_EQ(shownPoints(gapped), (std::vector<std::uint16_t>{21, 10}));
    EXPECT_EQ(pointCount(gapped), 2);
    EXPECT_EQ(judgeDrop(gapped, 40, DropPlace::PointCell, 3), DropVerdict::Append) << "row 3 is the empty row";

    struct Case {
        const char* what;
        void (*edit)(LogRecord&);
        LogRecord expected;
    };
    // Each edit also packs the points together, so the expected records carry no zero slots and a
    // smaller ParametersInLog, e.g. removing row 1 leaves {10} with count 2.
    const Case cases[] = {
        {"removing the first row keeps the last point", [](LogRecord& r) { removePoint(r, 3, 1); }, logWith({10})},
        {"removing the last row", [](LogRecord& r) { removePoint(r, 3, 2); }, logWith({21})},
        {"appending", [](LogRecord& r) { appendPoint(r, 3, 40); }, logWith({21, 10, 40})},
        {"replacing the second row", [](LogRecord& r) { replacePoint(r, 3, 2, 40); }, logWith({21, 40})},
        {"moving", [](LogRecord& r) { movePoint(r, 3, 2, 1); }, logWith({10, 21})},
    };
    for (const Case& c : cases) {
        LogRecord r = gapped;
        c.edit(r);
        EXPECT_EQ(bytes(r), bytes(c.expected)) << c.what;
    }

    // A full record with a gap still takes a seventh point.
    LogRecord nearlyFull = logWith({21, 10, 0, 30, 31, 32, 33});
    appendPoint(nearlyFull, 3, 40);
    EXPECT_EQ(bytes(nearlyFull), bytes(logWith({21, 10, 30, 31, 32, 33, 40})));
}

// Without a range the bound is 0..65535 and a minus sign is reported as negative; with a range, -1
// is simply out of range; every refusal leaves value 0.
TEST(LogConfigEdit, FrequencyChecks)
{
    const auto hours = std::make_optional(std::make_pair(0, 23));
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> range;
        FrequencyVerdict verdict;
        int value;
        const char* message;
    };
    const Case cases[] = {
        {"60", std::nullopt, FrequencyVerdict::Ok, 60, ""},
        {"65535", std::nullopt, FrequencyVerdict::Ok, 65535, ""},
        {"65536", std::nullopt, FrequencyVerdict::OutOfRange, 0, "The value is out of range."},
        {"99999999999", std::nullopt, FrequencyVerdict::OutOfRange, 0, "The value is out of range."},
        {"-1", std::nullopt, FrequencyVerdict::Negative, 0, "The value should be positive."},
        {"abc", std::nullopt, FrequencyVerdict::NotInteger, 0, "'abc' is not a valid integer value"},
        {"2.5", std::nullopt, FrequencyVerdict::NotInteger, 0, "'2.5' is not a valid integer value"},
        {"23", hours, FrequencyVerdict::Ok, 23, ""},
        {"24", hours, FrequencyVerdict::OutOfRange, 0, "The value is out of range."},
        {"-1", hours, FrequencyVerdict::OutOfRange, 0, "The value is out of range."},
    };
    for (const Case& c : cases) {
        const FrequencyCheck check = checkFrequency(QString::fromLatin1(c.text), c.range);
        EXPECT_EQ(check.verdict, c.verdict) << c.text;
        EXPECT_EQ(check.value, c.value) << c.text;
        EXPECT_EQ(frequencyMessage(check, QString::fromLatin1(c.text)), QString::fromLatin1(c.message)) << c.text;
    }
}

namespace {

// Log 0 (one value, point 21) at times 1, 3, 5; log 1 (two values, points 10 and 30) at 2 and 4;
// log 3 enabled without records; log 2 disabled.
class LogCsv : public ::testing::Test {
protected:
    // Log 2 is disabled so its point 50 never becomes a column, and log 3 is enabled with no
    // records so P60 is still a column; the comma separator makes "1,5" a number, and the name
    // with a comma checks quoting.
    void SetUp() override
    {
        table[0] = logWith({21});
        table[1] = logWith({10, 30});
        table[2] = logWith({50});
        table[2].Enable = 0;
        table[3] = logWith({60});
        add(1, 0, {"1,5"});
        add(2, 1, {"20", "a,b"});
        add(3, 0, {"3,5"});
        add(4, 1, {"40", "say \"hi\""});
        add(5, 0, {"-5,25E-6"});
        db.DistributeRecords();
        format.decimalSeparator = ',';
        format.dateText = [](double t) { return QStringLiteral("t%1").arg(t); };
        format.nameOf = [](std::uint16_t id) {
            return id == 30 ? QStringLiteral("Flow, Sample") : QStringLiteral("P%1").arg(id);
        };
        for (auto& log : selection)
            log.fill(1);
    }

    // Each log's values sit at text slots log * 8 + j, so log 1's first value is slot 8.
    void add(int time, int log, std::vector<const char*> values)
    {
        auto r = std::make_unique<ALOGPOINTRECORD>();
        r->dateTime = time;
        r->rawTime = static_cast<std::uint32_t>(time);
        r->logIndex = log;
        for (std::size_t j = 0; j < values.size(); ++j)
            r->SetValueText(log * 8 + static_cast<int>(j), values[j]);
        db.AppendRecord(std::move(r));
    }

    LogDBMgr db;
    logcsv::LogTable table{};
    LogSelection selection{};
    logcsv::Format format;
};

}  // namespace

// Every record gets its own line with blanks for the other logs' columns; "a,b" is not a number
// under the comma separator so it is quoted, and inner quotes are doubled.
TEST_F(LogCsv, LegalHasOneLinePerRecordQuotedWithPoints)
{
    const QByteArray expected =
        "TimeStamp,P21,P10,\"Flow, Sample\",P60\r"
        "t1,1.5,,,\r"
        "t2,,20,\"a,b\",\r"
        "t3,3.5,,,\r"
        "t4,,40,\"say \"\"hi\"\"\",\r"
        "t5,-5.25E-6,,,\r";
    EXPECT_EQ(logcsv::LegalCsv(db, table, selection, format), expected);
}

// Log 0 has three records against log 1's two, so its times make the lines; t1 takes log 1's next
// record (t2) and t3 takes t4, leaving t5 with blanks.
TEST_F(LogCsv, PacketHasTheBusiestLogFilledFromTheNextRecords)
{
    const QByteArray expected =
        "TimeStamp,P21,P10,\"Flow, Sample\",P60\r"
        "t1,1.5,20,\"a,b\",\r"
        "t3,3.5,40,\"say \"\"hi\"\"\",\r"
        "t5,-5.25E-6,,,\r";
    EXPECT_EQ(logcsv::PacketCsv(db, table, selection, format), expected);
    // Slot 8 is log 1's first value; record 0 belongs to log 0, so an empty slot shows the fill
    // was not written into the stored records.
    EXPECT_TRUE(db.Record(0).ValueText(8).empty()) << "the database is left as it was";
}

TEST_F(LogCsv, PacketFillsTheFirstRecordFromTheSecond)
{
    // Log 1's only record is second: the record before it takes its values.
    LogDBMgr two;
    for (auto [time, log, value] : {std::tuple{1, 0, "1"}, {2, 1, "20"}, {3, 0, "3"}}) {
        auto r = std::make_unique<ALOGPOINTRECORD>();
        r->dateTime = time;
        r->logIndex = log;
        r->SetValueText(log * 8, value);
        two.AppendRecord(std::move(r));
    }
    // Unticking log 1's second value removes the "Flow, Sample" column from the header and from
    // each line.
    selection[1][1] = 0;
    EXPECT_EQ(logcsv::PacketCsv(two, table, selection, format),
              QByteArray("TimeStamp,P21,P10,P60\rt1,1,20,\rt3,3,,\r"));
}

// Only log 1's second value is chosen, so log 3's column goes too; with the record at t6 both logs
// have three, the tie picks log 0's times t1, t3 and t5, and each line is filled from t2, t4 and
// t6.
TEST_F(LogCsv, ChosenColumnsOnlyAndTiesGoToTheLowerLog)
{
    selection = logcsv::SelectionOf({{"", 0, 0, false}, {"", 1, 0, false}, {"", 1, 1, true}});
    add(6, 1, {"60", "x"});
    EXPECT_EQ(logcsv::PacketCsv(db, table, selection, format),
              QByteArray("TimeStamp,\"Flow, Sample\"\rt1,\"a,b\"\rt3,\"say \"\"hi\"\"\"\rt5,x\r"));
}

// With no records each export is its header line alone.
TEST_F(LogCsv, AnEmptyDatabaseGivesTheHeaderAlone)
{
    LogDBMgr none;
    EXPECT_EQ(logcsv::LegalCsv(none, table, selection, format), QByteArray("TimeStamp,P21,P10,\"Flow, Sample\",P60\r"));
    EXPECT_EQ(logcsv::PacketCsv(none, table, selection, format),
              QByteArray("TimeStamp,P21,P10,\"Flow, Sample\",P60\r"));
}

// One item per value of each enabled log in log order: P21, P10, P30, P60; index counts from 0
// within the log.
TEST_F(LogCsv, ColumnItemsAreTheEnabledLogsValues)
{
    const auto items = logcsv::ColumnItems(table, format.nameOf);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2].name, "Flow, Sample");
    EXPECT_EQ(items[2].log, 1);
    EXPECT_EQ(items[2].index, 1);
    EXPECT_TRUE(items[2].enabled);
    EXPECT_EQ(items[3].log, 3);
}

// With ',' as separator a single comma marks a decimal number and is turned into a point; "1,2,3"
// is not a number, so it is quoted whole, as is any text holding a carriage return or line feed.
TEST(LogCsvField, NumbersTakeAPointAndOnlyNumbers)
{
    EXPECT_EQ(logcsv::Field("2,25", ','), "2.25");
    EXPECT_EQ(logcsv::Field("9,99999974737875E-6", ','), "9.99999974737875E-6");
    EXPECT_EQ(logcsv::Field("12", ','), "12");
    EXPECT_EQ(logcsv::Field("NAN", ','), "NAN");
    EXPECT_EQ(logcsv::Field("1,2,3", ','), "\"1,2,3\"");
    EXPECT_EQ(logcsv::Field("a\rb", '.'), "\"a\rb\"");
    EXPECT_EQ(logcsv::Field("a\nb", '.'), "\"a\nb\"");
}

TEST(LogCsvFile, ReplacesTheFileWholeAndReportsWhatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    QString error;
    // Writing a shorter text second shows the file is truncated rather than overwritten in place,
    // since no tail of the old contents remains.
    ASSERT_TRUE(logcsv::SaveFile(path, "old contents that are longer", &error));
    ASSERT_TRUE(logcsv::SaveFile(path, "new", &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));

    // A folder that does not exist makes the save fail and fills the error text.
    EXPECT_FALSE(logcsv::SaveFile(dir.filePath("missing/out.csv"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LogPointNames, AnIdTheMapLacksHasOneNameInTheGridTheArchiveFileAndTheCsv)
{
    const DataBase& db = *DataBase::Instance();
    // Both the archive file and the CSV name an id missing from the map the same way, while a
    // known id keeps its map name.
    EXPECT_EQ(ArchiveXmlFile::RegisterMapName(db, 60000), "unknown point 60000");
    EXPECT_EQ(logcsv::registerMapName(db, 60000), "unknown point 60000");
    EXPECT_EQ(logcsv::registerMapName(db, pid::Streams), "Streams");
    DataBase::ReleaseInstance();
}
