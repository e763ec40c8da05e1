/*
 * Exercises the point database behind db and its link, both provided by DatabaseFixture. The tests
 * cover lookups, offline and online edits, logon and page reads, single and bulk writes with their
 * read-backs, and the write trace file. They also cover the timer and sequencer blocks and the log
 * ID codes, and test ExpressScan, AnalogOutputCollection and WriteTrace on their own. link records
 * every message sent as its bytes, with byte 1 the type the tests count and order by, and answers
 * reads from values by point index unless told to fail. Most tests first call goOnline, which
 * connects, lists the page's points in expressScan and clears the record.
 */
#include "analogoutputcollection.h"
#include "expressscan.h"
#include "writetrace.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include "pointfixture.h"

#include <gtest/gtest.h>

namespace {
class DataBaseTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // The choice collection is a singleton built from the point map; building it here and
        // releasing it in TearDown keeps one test's collection from reaching the next.
        AnalogOutputCollection::Instance()->Build();
    }
    void TearDown() override
    {
        AnalogOutputCollection::ReleaseInstance();
        DatabaseFixture::TearDown();
    }
    // Connected, with the given page's points listed and read.
    void goOnline(const std::vector<int>& pageIds, int page = 2)
    {
        // These bytes answer Connect's first read, of index 0; after it the version point 500
        // reads "17041417", as the logon test checks.
        link.values[0] = {0x09, 0x08, 0x04, 0x01};
        db->Connect();
        db->expressScan.Clear();
        for (int id : pageIds)
            db->expressScan.AddPoint(id);
        db->expressScan.SetPage(page, false, true);
        // Clearing after the logon and page set-up leaves link.sent holding only what the test
        // itself causes.
        link.sent.clear();
    }
};
}  // namespace

TEST_F(DataBaseTest, LookupsAndCounts)
{
    EXPECT_EQ(db->GetPointCount(), 1357);
    EXPECT_EQ(db->GetWatchPointCount(), 228);
    // Unknown ids and indexes fall back instead of throwing: name "0", type 0, a null point, and
    // the codes 31 from ReadPoint, 30 from WritePoint and 1 from AttachObserver. Index 1357 equals
    // the count, one past the last valid index 1356.
    EXPECT_EQ(db->GetPointName(12345), "0");
    EXPECT_EQ(db->GetPointName(500), "Ridovaz Version");
    EXPECT_EQ(db->GetPointNameByIndex(1356), "Diagnostics");
    EXPECT_EQ(db->GetPointNameByIndex(1357), "0");
    EXPECT_EQ(db->GetPointNameByIndex(-1), "0");
    EXPECT_EQ(db->GetPointType(12345), 0);
    EXPECT_EQ(db->GetPointType(0), 13);
    EXPECT_FALSE(db->IsPointWritable(12345));
    EXPECT_EQ(db->GetPointById(70000), nullptr);
    EXPECT_EQ(db->ReadPoint(12345), 31);
    EXPECT_EQ(db->WritePoint(12345), 30);
    EXPECT_EQ(db->AttachObserver(12345, nullptr), 1);
    EXPECT_TRUE(db->IsOffline());
    EXPECT_FALSE(db->IsModified());

    // The type ID is kept at exactly 25 characters: 33 characters are cut to 25, and "abc" is
    // padded with 22 spaces.
    db->SetDatabaseConfigFileTypeID(std::string(33, 'x'));
    EXPECT_EQ(db->GetDatabaseConfigFileTypeID(), std::string(25, 'x'));
    db->SetDatabaseConfigFileTypeID("abc");
    EXPECT_EQ(db->GetDatabaseConfigFileTypeID(), "abc" + std::string(22, ' '));
}

TEST_F(DataBaseTest, OfflineEditsAreKeptAndTranslated)
{
    // Offline, point 50 takes an ordinal into the analog output choices and stores that choice's
    // id, so text "2" reads back as the id of ordinal 2.
    const int choice2 = AnalogOutputCollection::Instance()->GetIdByOrdinal(2);
    ASSERT_GE(choice2, 0);
    EXPECT_TRUE(db->SetPointText(50, "2"));
    EXPECT_EQ(db->GetPointText(50), std::to_string(choice2));

    // Point 284 stores "2.5" as "2500", a factor of 1000; text that is not a number throws
    // ConversionError and keeps the old value.
    EXPECT_TRUE(db->SetPointText(284, "2.5"));
    EXPECT_EQ(db->GetPointText(284), "2500");
    EXPECT_THROW(db->SetPointText(284, "abc"), ConversionError);
    EXPECT_EQ(db->GetPointText(284), "2500");

    // An ordinal that names no choice is refused and changes nothing.
    const int count = AnalogOutputCollection::Instance()->GetCount();
    // count is one past the last ordinal, so it names no choice.
    EXPECT_THROW(db->SetPointText(50, std::to_string(count)), ConversionError);
    EXPECT_THROW(db->SetPointText(50, "x"), ConversionError);
    EXPECT_EQ(db->GetPointText(50), std::to_string(choice2));

    EXPECT_TRUE(db->SetPointText(1, "My site"));
    EXPECT_EQ(db->GetPointText(1), "My site");
    EXPECT_TRUE(db->IsModified());
    // The checked path takes only points read from the unit.
    EXPECT_FALSE(db->SetPointTextChecked(1, "Other"));
    EXPECT_EQ(db->GetPointText(1), "My site");
}

TEST_F(DataBaseTest, OnlineEditsNeedThePageAndAFreshPoint)
{
    goOnline({50});
    EXPECT_FALSE(db->IsOffline());
    // Online, only points on the current page can be edited: 50 is listed, 54 is not.
    EXPECT_TRUE(db->SetPointText(50, "1"));
    EXPECT_FALSE(db->SetPointText(54, "1"));  // not on the page
    // MarkAllStale puts the database offline again, after which 54 is editable as in the offline
    // case.
    db->MarkAllStale();
    EXPECT_TRUE(db->IsOffline());
    EXPECT_TRUE(db->SetPointText(54, "1"));
}

TEST_F(DataBaseTest, LogonReadsEveryUsedPointIn136Messages)
{
    link.values[0] = {0x09, 0x08, 0x04, 0x01};
    link.values[2] = {'U', 'n', 'i', 't'};
    // The read of all used points is 63 messages of type 0x32 and 73 of type 0x01, 136 in all.
    // Connect sends one more 0x01 first, for the version, hence 1 + 73.
    EXPECT_EQ(db->CountReadAllMessages(), 136);
    db->Connect();
    // The version point, then the read of all points.
    EXPECT_EQ(link.sent.front(), (std::vector<std::uint8_t>{4, 0x01, 0, 0}));
    EXPECT_EQ(link.countType(0x32), 63);
    EXPECT_EQ(link.countType(0x01), 1 + 73);
    EXPECT_EQ(db->GetPointText(0), "Unit");
    EXPECT_EQ(db->GetPointText(500), "17041417");
    EXPECT_TRUE(db->GetPointById(500)->IsFresh());
    EXPECT_FALSE(db->IsOffline());
    // A point with no usage flags is never read.
    EXPECT_FALSE(db->GetPointById(65535)->IsFresh());
}

TEST_F(DataBaseTest, PageReadBatchesTwentyToAMessage)
{
    std::vector<int> ids;
    Ridovaz17041417 map;
    // Collects the first 45 points of type code 0 in map order, then adds ids 0 and 1, which are
    // read singly.
    for (int i = 0; i < map.GetCount() && ids.size() < 45; ++i)
        if (map.GetTypeCode(static_cast<std::uint16_t>(i)) == 0)
            ids.push_back(map.GetPointId(static_cast<std::uint16_t>(i)));
    ids.push_back(0);
    ids.push_back(1);
    goOnline(ids);
    db->MarkAllStale();
    // 45 numeric points at twenty a message need three multi-reads of 20, 20 and 5. Adding the two
    // single reads for ids 0 and 1 makes five messages.
    EXPECT_EQ(db->CountExpressReadMessages(), 5);
    db->ExpressRead(false);
    EXPECT_EQ(link.sent.size(), 5u);
    EXPECT_EQ(link.countType(0x01), 2);
    EXPECT_EQ(link.sent.back()[2], 5);  // the last multi-read holds the five left over
    for (int id : ids)
        EXPECT_TRUE(db->GetPointById(id)->IsFresh()) << id;

    // Exactly twenty numeric points: one multi-read.
    ids.resize(20);
    goOnline(ids);
    db->ExpressRead(false);
    EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(DataBaseTest, MultiReadUnpacksOnlyWhatTheAnswerHolds)
{
    MultiReadRequest request;
    request.count = 3;
    request.indexes = {6, 8, 5};  // float, unsigned short, boolean
    const float f = 1.25f;
    std::uint8_t values[7];
    std::memcpy(values, &f, 4);
    values[4] = 0x34;
    values[5] = 0x12;
    values[6] = 1;
    // The answer claims 20 values but its bytes reach only the first two.
    db->UnpackMultiRead(request, 20, values, 6, true);
    EXPECT_EQ(db->GetPointByIndex(6)->ToString(), "1.25");
    EXPECT_EQ(db->GetPointByIndex(8)->ToString(), "4660");
    EXPECT_TRUE(db->GetPointByIndex(8)->IsFresh());
    EXPECT_FALSE(db->GetPointByIndex(5)->IsFresh());
}

TEST_F(DataBaseTest, ReadFailureLeavesUnansweredPointsStale)
{
    goOnline({});
    db->MarkAllStale();
    db->expressScan.AddPoint(12);  // float
    db->expressScan.AddPoint(0);   // text, read singly first
    link.failWithStatus = 4;
    // Status 4 makes the exchange throw CommStatusError, and neither point is marked fresh.
    EXPECT_THROW(db->ExpressRead(false), CommStatusError);
    EXPECT_FALSE(db->GetPointById(0)->IsFresh());
    EXPECT_FALSE(db->GetPointById(12)->IsFresh());
}

TEST_F(DataBaseTest, WritesOnlyFreshModifiedWritablePoints)
{
    goOnline({4, 12, 500});
    db->SetPointText(4, "True");
    db->SetPointText(500, "1");  // read-only
    // WriteAll returns 0 and sends only point 4, which is on the page, fresh and modified; 500 is
    // read-only. Byte 2 of the write holds the point's index, the read-back follows as type 0x32,
    // and after it point 4 is no longer modified.
    EXPECT_EQ(db->WriteAll(), 0);
    // The write, then its read-back.
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[0][1], 0x04);
    EXPECT_EQ(link.sent[0][2], indexOf(4));
    EXPECT_EQ(link.sent[1][1], 0x32);
    EXPECT_FALSE(db->GetPointById(4)->IsModified());
    EXPECT_EQ(db->WritePoint(500), kWritePointRefused);

    // Edits made offline reach the unit only after the point was read again.
    db->MarkAllStale();
    // After MarkAllStale the offline edit stays modified, but neither WriteAll nor WritePoint
    // sends it; the record still holds just the two earlier messages.
    db->SetPointText(1, "offline edit");
    EXPECT_TRUE(db->GetPointById(1)->IsModified());
    EXPECT_EQ(db->WriteAll(), 0);
    EXPECT_EQ(db->WritePoint(1), kWritePointRefused);
    EXPECT_EQ(link.sent.size(), 2u);
}

TEST_F(DataBaseTest, CalibrationStreamsClampToTheStreamCount)
{
    goOnline({1614, 1615, 1618, 1622, 1626});
    for (int id : {1614, 1615, 1618, 1622, 1626})
        link.values[indexOf(id)] = {3};
    db->ExpressRead(false);
    // All five points read 3. Trimming to 1 brings 1614 and 1618 down to 1 while 1622 keeps 3;
    // trimming to 0 brings 1614 to 0 while 1626 keeps 3.
    db->TrimCalibrationStreams(1);
    EXPECT_EQ(db->GetPointText(1614), "1");
    EXPECT_EQ(db->GetPointText(1618), "1");
    EXPECT_EQ(db->GetPointText(1622), "3");
    db->TrimCalibrationStreams(2);
    EXPECT_EQ(db->GetPointText(1622), "3");
    db->TrimCalibrationStreams(0);
    EXPECT_EQ(db->GetPointText(1614), "0");
    EXPECT_EQ(db->GetPointText(1626), "3");
}

TEST(ExpressScanTest, ListsFlagsAndPages)
{
    ExpressScan scan;
    scan.AddPoint(7);
    scan.AddPoint(7);
    // AddPoint ignores a repeat, but AddSecondary does not: two calls for 9 leave two entries.
    scan.AddSecondary(9);
    scan.AddSecondary(9);
    EXPECT_EQ(scan.MainList().size(), 1u);
    EXPECT_EQ(scan.AlternateList().size(), 2u);
    EXPECT_EQ(scan.GetPage(), 0);
    EXPECT_TRUE(scan.ShowsWaitOnRead());

    // With true as the second argument, Contains(id, true) looks at the alternate list and
    // PolledList is that list, while Contains(id, false) still finds 7. The third argument false
    // turns off ShowsWaitOnRead.
    scan.SetPage(14, true, false);
    EXPECT_FALSE(scan.Contains(7, true));
    EXPECT_TRUE(scan.Contains(7, false));
    EXPECT_TRUE(scan.Contains(9, true));
    EXPECT_EQ(&scan.PolledList(), &scan.AlternateList());
    EXPECT_FALSE(scan.ShowsWaitOnRead());

    // With false as the second argument, both lookups agree on 7, and 9 of the alternate list is
    // not found.
    scan.SetPage(2, false, true);
    EXPECT_EQ(scan.Contains(7, true), scan.Contains(7, false));
    EXPECT_FALSE(scan.Contains(9, true));

    // Clear puts the page back to 0 and empties both lists, and a later SetPage still follows its
    // arguments.
    scan.Clear();
    EXPECT_EQ(scan.GetPage(), 0);
    EXPECT_FALSE(scan.Contains(7, false));
    scan.SetPage(14, true, false);
    EXPECT_TRUE(scan.MainList().empty());  // flags kept, lists emptied
    EXPECT_FALSE(scan.ShowsWaitOnRead());
}

TEST_F(DataBaseTest, AnalogOutputChoices)
{
    auto* c = AnalogOutputCollection::Instance();
    const int count = c->GetCount();
    Ridovaz17041417 map;
    int expected = 0;
    for (int i = 0; i < map.GetCount(); ++i)
        expected += (map.GetUsageFlags(static_cast<std::uint16_t>(i)) & 0x08) != 0;
    EXPECT_EQ(count, expected);
    ASSERT_GT(count, 0);
    // Building again leaves the count unchanged, so Build does not add to earlier items.
    c->Build();
    EXPECT_EQ(c->GetCount(), count);
    // Items are indexed 0 to count - 1, and outside that GetItem gives null and GetIdByOrdinal
    // gives -1. Each item's ordinal equals its index, and an id that is not a choice maps to -1.
    EXPECT_EQ(c->GetItem(count), nullptr);
    EXPECT_EQ(c->GetItem(-1), nullptr);
    ASSERT_NE(c->GetItem(count - 1), nullptr);
    EXPECT_EQ(c->GetItem(count - 1)->ordinal, count - 1);
    EXPECT_EQ(c->GetIdByOrdinal(count), -1);
    const int id = c->GetIdByOrdinal(0);
    EXPECT_EQ(c->GetOrdinalById(id), 0);
    EXPECT_EQ(c->GetOrdinalById(12345), -1);
}

namespace {
// Reads the whole trace file at its default path, or returns an empty array when it cannot be
// opened.
QByteArray readTrace()
{
    QFile f(WriteTrace::defaultPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST_F(DataBaseTest, WriteTraceLinesAndChangeList)
{
    // Removing the file first makes the trace hold only this test's write.
    QFile::remove(WriteTrace::defaultPath());
    const int longNameId = 12;  // "Black Tape Detect Volts (mV)", a float
    goOnline({longNameId});
    db->ExpressRead(false);
    link.sent.clear();
    db->SetPointText(longNameId, "1.5");
    db->WriteAll();
    const QList<QByteArray> lines = readTrace().split('\n');
    ASSERT_EQ(lines.size(), 3);  // separator, one point, and the empty rest after the last line feed
    EXPECT_EQ(lines[0], QByteArray(52, '-') + " ");
    const QByteArray line = lines[1];
    // Each point line has fixed columns: the id padded to 10, then the name padded to 60 from
    // column 10, then the new value padded to 35 from column 70. From column 105 come a date, a
    // time and milliseconds, ending in a space.
    EXPECT_EQ(line.left(10), QByteArray(std::to_string(longNameId).c_str()).leftJustified(10, ' '));
    EXPECT_EQ(line.mid(10, 60), QByteArray("Black Tape Detect Volts (mV)").leftJustified(60, ' '));
    EXPECT_EQ(line.mid(70, 35), QByteArray("1.5").leftJustified(35, ' '));
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2} \\d{1,3}ms $")
                    .match(QString::fromLatin1(line.mid(105)))
                    .hasMatch())
        << line.mid(105).toStdString();
    // The change list holds the ids written, here only 12.
    EXPECT_EQ(db->GetChangeList().Ids(), std::vector<int>{longNameId});
}

TEST_F(DataBaseTest, UnopenableTraceWarnsOnceAndStillWrites)
{
    goOnline({4, 11});
    db->ExpressRead(false);
    link.sent.clear();
    QFile::remove(WriteTrace::defaultPath());
    // A folder at the file's path makes the open fail. The test expects exactly one dialog though
    // two points are written, and both writes, two 0x04 messages, still go out.
    ASSERT_TRUE(QDir().mkpath(WriteTrace::defaultPath()));  // a folder where the file should be
    testenv::dialogs().clear();
    db->SetPointText(4, "True");
    db->SetPointText(11, "True");
    db->WriteAll();
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{"There was a problem opening the WriteLog file"});
    EXPECT_EQ(link.countType(0x04), 2);
    // Removing the folder lets later tests create the trace file again.
    QDir(WriteTrace::defaultPath()).removeRecursively();
}

TEST_F(DataBaseTest, SinglePointWriteTracesOnlyThatPoint)
{
    goOnline({4, 11});
    db->ExpressRead(false);
    QFile::remove(WriteTrace::defaultPath());
    db->SetPointText(4, "True");
    db->SetPointText(11, "True");
    // WritePoint sends only its own point. The trace has one point line, for 11 with its id
    // padded, the change list holds 11 only, and point 4 stays modified.
    EXPECT_EQ(db->WritePoint(11), 0);
    const QList<QByteArray> lines = readTrace().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("11 "));
    EXPECT_EQ(db->GetChangeList().Ids(), std::vector<int>{11});
    EXPECT_TRUE(db->GetPointById(4)->IsModified());
}

TEST(WriteTraceTest, FieldsAreCutOrPadded)
{
    // Pad fills with spaces up to the width or cuts to it: 70 characters become 60, and an empty
    // string becomes three spaces.
    EXPECT_EQ(WriteTrace::Pad("abc", 5), "abc  ");
    EXPECT_EQ(WriteTrace::Pad(std::string(70, 'n'), 60), std::string(60, 'n'));
    EXPECT_EQ(WriteTrace::Pad("", 3), "   ");
}

TEST_F(DataBaseTest, BlocksFollowTheLogonAndThePage)
{
    link.values[0] = {0x09, 0x08, 0x04, 0x01};
    db->Connect();
    EXPECT_EQ(link.countType(0x3C), 2);  // the sequencer, read twice on every connection
    EXPECT_EQ(link.countType(0x40), 1);
    EXPECT_EQ(link.countType(0x12), 1);

    struct Case {
        int page;
        std::uint8_t blockType;
        bool before;
    };
    // Each case gives a page, the block type it reads and whether that block comes before the
    // point reads. Page 16 reads 0x40 first, while pages 12 and 7 read 0x3C and 0x12 after the
    // points.
    for (const Case c : {Case{16, 0x40, true}, Case{12, 0x3C, false}, Case{7, 0x12, false}}) {
        db->expressScan.Clear();
        db->expressScan.AddPoint(12);
        db->expressScan.SetPage(c.page, false, true);
        link.sent.clear();
        db->ExpressRead(false);
        ASSERT_GE(link.sent.size(), 2u) << c.page;
        // block and points keep the last index of each type, so comparing them orders the last
        // block read against the last 0x32 message.
        std::size_t block = 0, points = 0;
        for (std::size_t k = 0; k < link.sent.size(); ++k) {
            if (link.sent[k][1] == c.blockType)
                block = k;
            if (link.sent[k][1] == 0x32)
                points = k;
        }
        EXPECT_EQ(block < points, c.before) << c.page;
        EXPECT_EQ(link.countType(c.blockType), 1) << c.page;
    }
}

TEST_F(DataBaseTest, StreamsChangeTrimsAndWritesTheSequencerBeforeThePoints)
{
    goOnline({20, 1614});
    link.values[indexOf(1614)] = {3};
    link.values[indexOf(20)] = {3};
    db->ExpressRead(false);
    db->expressScan.SetPage(5, false, true);
    link.sent.clear();
    // Both points read 3; setting 20 to 0 brings 1614 from 3 to 0 as well, and both are written.
    db->SetPointTextChecked(20, "0");
    db->WriteAll();
    std::vector<std::uint8_t> types;
    for (const auto& m : link.sent)
        types.push_back(m[1]);
    // Sequencer written and read back, then the two changed points (20, and 1614 clamped to 0),
    // read back in one message.
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0x3E, 0x3C, 0x04, 0x04, 0x32}));
    EXPECT_EQ(db->GetPointText(1614), "0");
}

TEST_F(DataBaseTest, DirtyTimersOnTheTimersPageAreTracedAndWritten)
{
    // Page 16 is the page on which changed timers are written.
    goOnline({20}, 16);
    db->ExpressRead(false);
    TimerXConfiguration timers = db->GetTimerXManager().GetImage();
    timers.Timers[0].ScheduleHour = 7;
    db->GetTimerXManager().SetImage(timers);
    QFile::remove(WriteTrace::defaultPath());
    link.sent.clear();
    db->WriteAll();
    EXPECT_EQ(link.countType(0x42), 1);
    // The change list holds kTimerBlockId, not a point id, for the block.
    EXPECT_EQ(db->GetChangeList().Ids(), std::vector<int>{WriteLogRecordsManager::kTimerBlockId});
    const QList<QByteArray> lines = readTrace().split('\n');
    // separator, "TimerXConfiguration", 12 timers, separator, and the empty rest
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[1], "TimerXConfiguration ");
    // Each timer line has its name padded to 10, then fields padded to 20 each, here showing
    // Schedule Hour=7.
    EXPECT_TRUE(lines[2].startsWith(
        QByteArray::fromStdString(WriteTrace::Pad("Timer 0", 10) + WriteTrace::Pad("Schedule Enable=0", 20) +
                                  WriteTrace::Pad("DayOfWeek=0", 20) + WriteTrace::Pad("Schedule Hour=7", 20))));
}

TEST_F(DataBaseTest, LogIdCodes)
{
    auto& records = db->LogRecords();
    const std::uint8_t unique[] = {7, 8, 9, 10, 11, 7};
    for (int i = 0; i < 6; ++i)
        records[static_cast<std::size_t>(i)].LogIDCode = unique[i];
    // With the codes 7, 8, 9, 10, 11, 7 the check passes; a 7 in the second record as well makes
    // it fail.
    EXPECT_TRUE(db->AreLogIdCodesUnique());
    records[1].LogIDCode = 7;
    EXPECT_FALSE(db->AreLogIdCodesUnique());
    records[0].LogIDCode = 250;
    records[1].LogIDCode = 0;
    // ShiftLogIdCodes turns 250 in the first record into 1 and 0 in the second into 6, and
    // UniqueLogID then holds 6. ResetLogIdCodes leaves the sixth record at 6.
    db->ShiftLogIdCodes();
    EXPECT_EQ(records[0].LogIDCode, 1);
    EXPECT_EQ(records[1].LogIDCode, 6);
    EXPECT_TRUE(UniqueLogID::Instance()->Contains(6));
    db->ResetLogIdCodes();
    EXPECT_EQ(records[5].LogIDCode, 6);
    // UniqueLogID is a singleton; releasing it keeps its contents out of later tests.
    UniqueLogID::ReleaseInstance();
}

TEST_F(DataBaseTest, ASinglePointWriteThatFailsLeavesNothingPending)
{
    goOnline({4, 12});
    // Refused by the link: the point keeps the unit's value, and no later write sends the text.
    ASSERT_TRUE(db->SetPointTextChecked(4, "True"));
    link.failWithStatus = 4;
    EXPECT_THROW(db->WritePoint(4), CommStatusError);
    // After the thrown status 4 the point is no longer modified, so the later WriteAll has no text
    // of it to send.
    EXPECT_FALSE(db->GetPointById(4)->IsModified());
    // Refused by the database: a point the unit may not be sent.
    ASSERT_TRUE(db->SetPointTextChecked(500, "1"));
    EXPECT_EQ(db->WritePoint(500), kWritePointRefused);
    EXPECT_FALSE(db->GetPointById(500)->IsModified());
    link.sent.clear();
    // WriteAll returns 0 and sends no message, as neither refused point is still pending.
    EXPECT_EQ(db->WriteAll(), 0);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(DataBaseTest, MinusZeroIsWrittenAsZero)
{
    goOnline({12});  // a float
    db->GetPointById(12)->Receive("1.5");
    // "-0" is stored as 0. A float -0 has its sign bit set, so its four bytes would not all be
    // zero; +0's are, which bytes 4 to 7 of the write message show.
    ASSERT_TRUE(db->SetPointText(12, "-0"));
    EXPECT_EQ(db->GetPointText(12), "0");
    EXPECT_EQ(db->WriteAll(), 0);
    ASSERT_EQ(link.sent.size(), 2u);  // the write and its read-back
    const std::vector<std::uint8_t>& message = link.sent[0];
    ASSERT_GE(message.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(message.begin() + 4, message.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// A single-point write names its point by its read-back alone, whatever its exchange's status (a
// refusal or a confirmation may be another request's): the point is read before the write ends,
// the box shows what the unit holds, and a point not read back is left stale, nothing pending.
TEST_F(DataBaseTest, ASinglePointWriteIsNamedByItsReadBackWhateverItsStatus)
{
    using unitholds::ReadBack;
    struct Case {
        int status;      // how the write's exchange ended (0: confirmed)
        bool took;       // the unit holds the value sent
        bool readFails;  // its read-back gets no answer
        ReadBack found;
        int result;  // WritePoint's, when it returns
    };
    // Each case gives the write's status, whether the unit holds 45, whether the read-back fails,
    // what the read-back finds and WritePoint's return for status 0.
    const Case cases[] = {
        {0, true, false, ReadBack::AsWritten, 0},
        {0, false, false, ReadBack::AsItWas, kWritePointNotHeld},  // confirmed and dropped
        {0, true, true, ReadBack::Failed, kWritePointNotHeld},
        {3, false, false, ReadBack::AsItWas, 0},
        {3, true, false, ReadBack::AsWritten, 0},  // the refusal was another request's
        {2, true, false, ReadBack::AsWritten, 0},
        {4, false, false, ReadBack::AsItWas, 0},
        {21, true, false, ReadBack::AsWritten, 0},
        {23, true, true, ReadBack::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.took ? " took" : " not taken") + (c.readFails ? " unread" : ""));
        // Each case starts over: point 10 is read as 30, edited to 45 and the record is cleared.
        goOnline({10});
        link.values[indexOf(10)] = {30};
        db->ExpressRead(false);
        ASSERT_TRUE(db->SetPointTextChecked(10, "45"));
        link.sent.clear();
        // The unit drops a confirmed write: its answer comes, the value stays.
        link.unit.clearFaults();
        if (c.status == 0 && !c.took)
            link.unit.addFault({0x04, UnitModel::MessageFault::Kind::Drop});
        // onSend runs as each message goes out. For the write, 0x04, a nonzero status becomes the
        // exchange's failure, after 45 is put in the unit's value if the case says the unit took
        // it. For any other message it fails with 4 when readFails is set.
        link.onSend = [&](std::uint8_t type) {
            if (type == 0x04) {
                // A failed exchange never reaches the unit here: one it took is put in its place.
                if (c.status != 0 && c.took)
                    link.values[indexOf(10)] = {45};
                if (c.status != 0)
                    link.failWithStatus = c.status;
            } else if (c.readFails) {
                link.failWithStatus = 4;
            }
        };
        int result = -1;
        // A nonzero status makes WritePoint throw, so result is checked only for status 0.
        if (c.status != 0) {
            EXPECT_THROW(db->WritePoint(10), CommStatusError);
        } else {
            result = db->WritePoint(10);
        }
        // The hook is dropped before the checks, so it cannot act on later messages.
        link.onSend = {};
        if (c.status == 0) {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(db->LastPointWrite().readBack, c.found);
        // At least one read, 0x32 or 0x01, must have gone out, whichever way the write ended.
        EXPECT_GE(link.countType(0x32) + link.countType(0x01), 1) << "read back before the write ended";
        EXPECT_FALSE(db->GetPointById(10)->IsModified()) << "nothing left pending";
        EXPECT_EQ(db->GetPointById(10)->IsFresh(), c.found != ReadBack::Failed) << "not read back, it is stale";
        if (c.found != ReadBack::Failed) {
            EXPECT_EQ(db->GetPointText(10), c.found == ReadBack::AsWritten ? "45" : "30");
        }
    }
}

// A block the unit did not confirm (its answer of another type) is read back and, not held, fails the
// write, named, and the points after it are not sent; one whose read-back fails is told as not
// known.
TEST_F(DataBaseTest, ARefusedBlockOrAFailedReadBackEndsTheWriteNamed)
{
    goOnline({20}, 16);
    db->ExpressRead(false);
    TimerXConfiguration timers = db->GetTimerXManager().GetImage();
    timers.Timers[0].ScheduleHour = 7;
    db->GetTimerXManager().SetImage(timers);
    // The timer block write, 0x42, is answered with a message of another type, so the unit does
    // not confirm it. The read-back then finds the old timers, and the write fails with
    // BlockNotConfirmed.
    link.wrongAnswerTo = 0x42;
    try {
        db->WriteAll();
        ADD_FAILURE() << "a refused timer block was taken for written";
    } catch (const BlockNotConfirmed& e) {
        // Read back after all: the unit holds the timers it held.
        EXPECT_STREQ(e.what(),
                     "The unit did not confirm the timer configuration: it may have taken it.\nRead back, "
                     "the unit holds the timer configuration as it was.");
    }
    EXPECT_TRUE(db->GetTimerXManager().IsDirty()) << "the timers the unit never took are kept as unsent";
    // Reset so the next steps get normal answers.
    link.wrongAnswerTo = -1;

    goOnline({20}, 12);
    db->ExpressRead(false);
    SequencerConfiguration sequence = db->GetSequencer().GetImage();
    sequence.ManualEnable = 1;  // the unit's is 0
    db->GetSequencer().SetImage(sequence);
    link.wrongAnswerTo = 0x3E;
    // The sequencer is written before the points, so its refusal stops the write before any 0x04
    // point message.
    EXPECT_THROW(db->WriteAll(), BlockNotConfirmed);
    EXPECT_EQ(link.countType(0x04), 0);
    link.wrongAnswerTo = -1;

    link.sent.clear();
    // The refused sequencer is still unsent, so this WriteAll writes it once more. Failing its
    // read-back, 0x3C, with status 5 ends the write with NotReadBack carrying 5.
    link.failTypeWith[0x3C] = 5;
    try {
        db->WriteAll();
        ADD_FAILURE() << "the read-back's failure was not told";
    } catch (const NotReadBack& e) {
        EXPECT_STREQ(e.what(),
                     "Whether the unit took the sequencer configuration is not known: it could not be read back.");
        EXPECT_EQ(e.status, 5);
    }
    EXPECT_EQ(link.countType(0x3E), 1);
}
