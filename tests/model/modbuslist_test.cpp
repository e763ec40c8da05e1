/*
 * Checks the database's Modbus list against a recording BlockLink by comparing the exact messages
 * the link holds with messages built by the helpers here. Points are added to mode-specific
 * groups, saved to and loaded from files, laid out into a ModmapImage by RebuildImage, uploaded to
 * the unit and read back. Each test gets a fresh DataBase, whose points are split into writable
 * and read-only pools, along with the ModbusList it owns and the ModmapAdapter that exposes the
 * rebuilt entries. An upload is expected to write a default header, the entries and the real
 * header, in an order that depends on the mode, and then to read the header and every entry back.
 * TearDown releases the database, facade and state manager singletons, so no list outlives its
 * test.
 */
#include "modbuslist.h"
#include "blocklink.h"
#include "database.h"
#include "databasepoint.h"
#include "statemgr.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace {

// Keeps every Respond call in order, so a test can check how many notifications a load sent and
// with what profile, index, property and value.
class RecordingMBObserver : public IMBObserver {
public:
    struct Call {
        TMBGProfile profile;
        int index;
        std::string propertyId;
        int value;
    };
    void Respond(TMBGProfile profile, int index, std::string propertyId, int value) override
    {
        calls.push_back({profile, index, std::move(propertyId), value});
    }
    std::vector<Call> calls;
};

// Builds the expected entry write: message type 0x18 carrying a two-byte entry index followed by
// the entry's record bytes.
QByteArray entryWrite(int index, const ModmapEntry& e)
{
    // Copies the low two bytes of the int as they lie in memory; on a little-endian host, index 5
    // becomes bytes 05 00.
    const QByteArray idx(reinterpret_cast<const char*>(&index), 2);  // little-endian host
    return unitMessage(0x18, idx + recordBytes(e));
}

// Builds the expected header write: type 0x16 carrying the whole header record.
QByteArray headerWrite(const ModmapHeader& h)
{
    return unitMessage(0x16, recordBytes(h));
}

// Builds the expected read of one entry: type 0x14 with the two-byte index and no record.
QByteArray entryRead(int index)
{
    return unitMessage(0x14, QByteArray(reinterpret_cast<const char*>(&index), 2));
}

// An upload's read-back: the header, then each of its entries.
void addReadBack(std::vector<QByteArray>& sent, int entries)
{
    // The read-back opens with a bare header read (0x12) and then reads entries 0 to entries-1, so
    // it adds entries+1 messages.
    sent.push_back(unitMessage(0x12));
    for (int i = 0; i < entries; ++i)
        sent.push_back(entryRead(i));
}

// A database of the real map over a recording unit, and its Modbus list.
class ModbusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The facade is built over this fixture's link and installed before the database, list and
        // adapter are fetched.
        CommDBPointFacade::InstallInstance(std::make_unique<CommDBPointFacade>(link));
        db = DataBase::Instance();
        // The scan stops once both pools are full. The 100 writable points are enough for the test
        // that fills the map, and null points are skipped.
        for (int i = 0; i < db->GetPointCount() && (writable.size() < 100 || readOnly.size() < 8); ++i) {
            DatabasePoint* p = db->GetPointByIndex(i);
            if (p)
                (p->IsWritable() ? writable : readOnly).push_back(p);
        }
        ASSERT_GE(writable.size(), 100u);
        ASSERT_GE(readOnly.size(), 8u);
        // The list belongs to the database, so this pointer is valid only until TearDown releases
        // the database.
        list = &db->GetModbusList();
        adapter = ModmapAdapter::Instance();
    }
    void TearDown() override
    {
        DataBase::ReleaseInstance();
        CommDBPointFacade::ReleaseInstance();
        StateMgr::ReleaseInstance();
    }

    // Dereferences FindByCode without a check, so it takes only codes that exist in the current
    // mode.
    int countOf(TMBGProfile code) const { return list->GetCollection().FindByCode(code)->GetCount(); }
    // Indexes the registers without a bound check, so position must be below the group's count.
    DatabasePoint* pointAt(TMBGProfile code, int position) const
    {
        return list->GetCollection().FindByCode(code)->GetRegisters()[position].point;
    }
    // Compares byte for byte, padding included, so two images match only if every stored byte
    // agrees.
    static bool sameImage(const ModmapImage& a, const ModmapImage& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // A failed ASSERT here ends only this helper, not the calling test.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    BlockLink link;
    DataBase* db = nullptr;
    std::vector<DatabasePoint*> writable, readOnly;
    ModbusList* list = nullptr;
    ModmapAdapter* adapter = nullptr;
    // Holds the files written by the tests and is removed along with the fixture.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ModbusTest, AListSavedAndLoadedBackKeepsModeGroupsAndOrder)
{
    // The list is built in MODICON16 with two registers in group 5, three in group 6 and the
    // read-only point in group 7.
    list->SelectMode(modmap::kModicon16);
    for (int i = 0; i < 2; ++i)
        list->AddPoint(writable[i], 5);
    for (int i = 2; i < 5; ++i)
        list->AddPoint(writable[i], 6);
    list->AddPoint(readOnly[0], 7);
    const QString path = dir.filePath("map.515mb");
    ASSERT_EQ(list->SaveToFile(path), 0);
    EXPECT_EQ(QFileInfo(path).size(), 517);

    list->SelectMode(modmap::kEnron);
    // The mode is switched and the list reset before loading, so the mode and counts checked below
    // can come only from the file.
    list->Reset();
    ASSERT_EQ(list->LoadFromFile(path), 0);
    EXPECT_EQ(list->GetMode(), modmap::kModicon16);
    EXPECT_EQ(countOf(5), 2);
    EXPECT_EQ(countOf(6), 3);
    EXPECT_EQ(countOf(7), 1);
    EXPECT_EQ(countOf(8), 0);
    EXPECT_EQ(pointAt(6, 2), writable[4]);
    // The adapter lists the entries in group order: the two of group 5, the three of group 6, then
    // the read-only point at index 5. Indices 6 and -1 lie outside and give null.
    EXPECT_EQ(adapter->GetEntryCount(), 6);
    EXPECT_EQ(adapter->GetEntryPoint(5), readOnly[0]);
    EXPECT_EQ(adapter->GetEntryPoint(6), nullptr);
    EXPECT_EQ(adapter->GetEntryPoint(-1), nullptr);

    // A file that is refused leaves mode, groups and image as they were.
    const ModmapImage before = list->GetImage();
    const QString bad = dir.filePath("bad.515mb");
    // A 100-byte file of one repeated byte is refused with code 3 and an error text.
    writeFile(bad, QByteArray(100, '\2'));
    EXPECT_EQ(list->LoadFromFile(bad), 3);
    EXPECT_FALSE(list->GetLastError().isEmpty());
    EXPECT_EQ(list->GetMode(), modmap::kModicon16);
    EXPECT_EQ(list->GetCollection().GetTotalCount(), 6);
    EXPECT_TRUE(sameImage(list->GetImage(), before));
}

TEST_F(ModbusTest, FileWritableFlagsComeFromTheEntries)
{
    // An ENRON entry marked read-only stays read-only for a writable point, and is saved so.
    ModmapImage image{};
    // Each block pair is an address and a size: block 0 covers entry 0 as group 0, and block 1
    // covers entries 1 and 2 as group 1.
    image.Header = header(0, {{0, 1}, {1, 2}, {3, 0}, {3, 0}});
    image.Entries[0] = entry(0, 8, 0, writable[0]->GetId());
    image.Entries[1] = entry(0, 5, 1, writable[1]->GetId());
    image.Entries[2] = entry(0, 5, 1, 12345);  // no such point: skipped
    const QString path = dir.filePath("enron.515mb");
    writeFile(path, recordBytes(image));
    ASSERT_EQ(list->LoadFromFile(path), 0);
    EXPECT_EQ(countOf(0), 1);
    EXPECT_EQ(countOf(1), 1);
    // After a file load, RebuildImage keeps each entry's own access byte: entry 0 stays 0 although
    // its point is writable. The unknown id leaves two entries.
    list->RebuildImage();
    EXPECT_EQ(adapter->GetEntry(0).ACCESS, 0);
    EXPECT_EQ(adapter->GetEntry(1).ACCESS, 1);
    EXPECT_EQ(adapter->GetEntryCount(), 2);
}

TEST_F(ModbusTest, ModiconSixteenUploadsEntriesBetweenTheTwoHeaders)
{
    // Group 5 entries are written with access 1, group 6 with access 0, and group 7 with a
    // different second field (5 instead of 8).
    list->SelectMode(modmap::kModicon16);
    for (int i = 0; i < 2; ++i)
        list->AddPoint(writable[i], 5);
    for (int i = 2; i < 5; ++i)
        list->AddPoint(writable[i], 6);
    list->AddPoint(writable[5], 7);
    list->RebuildImage();
    list->UploadToUnit();

    std::vector<QByteArray> expected = {headerWrite(ModmapHeader{})};
    for (int i = 0; i < 2; ++i)
        expected.push_back(entryWrite(i, entry(0, 8, 1, writable[i]->GetId())));
    for (int i = 2; i < 5; ++i)
        expected.push_back(entryWrite(i, entry(0, 8, 0, writable[i]->GetId())));
    expected.push_back(entryWrite(5, entry(0, 5, 0, writable[5]->GetId())));
    // Traced: entries 2 to 4 (group 6) give block 0 address 2 and size 3, entries 0 and 1 (group
    // 5) give block 1 address 0 and size 2, the group 7 entry gives block 2 address 5 and size 1,
    // and the empty last block starts at 6.
    expected.push_back(headerWrite(header(1, {{2, 3}, {0, 2}, {5, 1}, {6, 0}})));
    addReadBack(expected, 6);
    EXPECT_EQ(link.sent, expected);
}

TEST_F(ModbusTest, EnronUploadClearsTheHeaderFirst)
{
    // In ENRON the access byte follows the point: 1 for each writable point, 0 for the read-only
    // one.
    list->AddPoint(writable[0], 0);
    list->AddPoint(readOnly[0], 0);
    list->AddPoint(writable[1], 2);
    list->RebuildImage();
    list->UploadToUnit();
    std::vector<QByteArray> expected = {
        headerWrite(ModmapHeader{}),
        entryWrite(0, entry(0, 8, 1, writable[0]->GetId())),
        entryWrite(1, entry(0, 8, 0, readOnly[0]->GetId())),
        entryWrite(2, entry(0, 4, 1, writable[1]->GetId())),
        headerWrite(header(0, {{0, 2}, {2, 0}, {2, 1}, {3, 0}})),
    };
    addReadBack(expected, 3);
    EXPECT_EQ(link.sent, expected);
}

TEST_F(ModbusTest, ModiconThirtyTwoUploadsEntriesThenBothHeaders)
{
    // The codes are added out of order: code 13 before code 11.
    list->SelectMode(modmap::kModicon32);
    list->AddPoint(writable[0], 9);
    list->AddPoint(writable[1], 13);  // input float, listed after the input short below
    list->AddPoint(writable[2], 11);
    list->AddPoint(writable[3], 15);
    list->RebuildImage();
    list->UploadToUnit();
    // Entries are written in code order 9, 11, 13, 15 whatever the order of adding. The default
    // header comes only after them, followed by the real one.
    std::vector<QByteArray> expected = {
        entryWrite(0, entry(0, 8, 1, writable[0]->GetId())),
        entryWrite(1, entry(0, 2, 0, writable[2]->GetId())),
        entryWrite(2, entry(1, 0, 0, writable[1]->GetId())),
        entryWrite(3, entry(1, 1, 1, writable[3]->GetId())),
        headerWrite(ModmapHeader{}),
        headerWrite(header(2, {{1, 0}, {0, 1}, {1, 2}, {3, 1}})),
    };
    addReadBack(expected, 4);
    EXPECT_EQ(link.sent, expected);
}

TEST_F(ModbusTest, AFailedUploadStopsWhereItIs)
{
    list->SelectMode(modmap::kModicon16);
    for (int i = 0; i < 3; ++i)
        list->AddPoint(writable[i], 8);
    list->RebuildImage();
    // Three answers are given: one to the header write, one to the first entry write, then a 0x17
    // where the second entry write's answer is expected.
    link.answer(unitMessage(0x17));
    link.answer(unitMessage(0x19, QByteArray(2, '\0')));
    link.answer(unitMessage(0x17));  // not the entry write's answer
    try {
        list->UploadToUnit();
        FAIL() << "the upload went on";
    } catch (const PartWayError& e) {
        EXPECT_EQ(e.status, commstatus::kUnexpectedResponse);
        // The header cleared, one entry written: the map is empty, and the message says so, in
        // registers as the page lists them and the leave counts them.
        const std::string empty =
            "The unit's Modbus map is now empty: its header was cleared and the list was not all "
            "written (1 of 3 registers written). Writing the list again restores it.";
        EXPECT_EQ(e.held, empty);
        // Told first; the entry under way, which the unit may hold, is read back after: only the
        // header is read, and it says the same.
        EXPECT_EQ(link.sent.size(), 3u);
        // The read-back is left to the caller as a callable, and calling it sends the one header
        // read counted below.
        ASSERT_TRUE(e.readBack);
        EXPECT_EQ(e.readBack(), empty);
    }
    // Nothing more is written.
    ASSERT_EQ(link.sent.size(), 4u);
    // Byte 1 of a message is its type, so this checks that the fourth message is a header read.
    EXPECT_EQ(link.sent[3][1], 0x12);
}

TEST_F(ModbusTest, LoadFromUnitReadsTheBlocksTheHeaderNames)
{
    RecordingMBObserver observer;
    list->Attach(&observer);
    // Only block 2 is non-empty, so entries 10 to 13 are read and no others.
    link.modmapHeader = recordBytes(header(0, {{0, 0}, {0, 0}, {10, 4}, {0, 0}}));
    link.modmapEntries[10] = recordBytes(entry(0, 4, 1, writable[0]->GetId()));
    link.modmapEntries[11] = recordBytes(entry(0, 4, 0, readOnly[0]->GetId()));
    link.modmapEntries[12] = recordBytes(entry(0, 4, 1, 12345));  // no such point
    link.modmapEntries[13] = recordBytes(entry(0, 4, 0, writable[1]->GetId()));
    list->LoadFromUnit();

    const std::vector<QByteArray> expected = {unitMessage(0x12), entryRead(10), entryRead(11), entryRead(12),
                                              entryRead(13)};
    EXPECT_EQ(link.sent, expected);
    // The entry with the unknown id is dropped, leaving three registers in their read order.
    EXPECT_EQ(countOf(2), 3);
    EXPECT_EQ(pointAt(2, 0), writable[0]);
    EXPECT_EQ(pointAt(2, 1), readOnly[0]);
    EXPECT_EQ(pointAt(2, 2), writable[1]);
    // The register takes the point's own writable flag, not the unit's access byte.
    EXPECT_EQ(list->GetImage().Entries[2].ACCESS, 1);
    EXPECT_EQ(adapter->GetEntryCount(), 3);
    ASSERT_EQ(observer.calls.size(), 1u);
    EXPECT_EQ(observer.calls[0].profile, 0);
    EXPECT_EQ(observer.calls[0].index, 1);
    EXPECT_EQ(observer.calls[0].propertyId, "loadFromUnit");
    // One load sends one notification, with profile 0, index 1, property loadFromUnit and value 0.
    EXPECT_EQ(observer.calls[0].value, 0);
    const ModmapHeader stored = list->GetHeader();
    EXPECT_EQ(+stored.Blocks[2].Address, 10);
    EXPECT_EQ(+stored.Blocks[2].BlockSize, 4);
}

TEST_F(ModbusTest, LoadFromUnitReadsModiconBlocksInGroupOrderAndSortsRegisters)
{
    // Blocks are read in group order: block 1 at 0 for code 9, block 0 at 1 for code 10, then
    // block 2's four entries at 2 to 5. Block 3 is empty.
    link.modmapHeader = recordBytes(header(2, {{1, 1}, {0, 1}, {2, 4}, {6, 0}}));
    link.modmapEntries[0] = recordBytes(entry(0, 8, 1, writable[0]->GetId()));
    link.modmapEntries[1] = recordBytes(entry(0, 8, 0, writable[1]->GetId()));
    link.modmapEntries[2] = recordBytes(entry(1, 0, 0, writable[2]->GetId()));  // float
    link.modmapEntries[3] = recordBytes(entry(0, 2, 0, writable[3]->GetId()));  // short
    link.modmapEntries[4] = recordBytes(entry(0, 1, 0, writable[4]->GetId()));  // long without LSMS: dropped
    link.modmapEntries[5] = recordBytes(entry(1, 1, 0, writable[5]->GetId()));  // long
    list->LoadFromUnit();

    const std::vector<QByteArray> expected = {unitMessage(0x12), entryRead(0), entryRead(1), entryRead(2),
                                              entryRead(3),      entryRead(4), entryRead(5)};
    EXPECT_EQ(link.sent, expected);
    EXPECT_EQ(list->GetMode(), modmap::kModicon32);
    EXPECT_EQ(countOf(9), 1);
    EXPECT_EQ(countOf(10), 1);
    // Within block 2 each entry lands by its first two fields: (0,2) to code 11, (1,1) to code 12,
    // (1,0) to code 13.
    EXPECT_EQ(pointAt(11, 0), writable[3]);
    EXPECT_EQ(pointAt(12, 0), writable[5]);
    EXPECT_EQ(pointAt(13, 0), writable[2]);
    EXPECT_EQ(list->GetCollection().GetGroup(2)->GetCount(), 3);
}

TEST_F(ModbusTest, AHeaderNamingMoreThanTheImageIsCut)
{
    // The blocks name 133 entries, overlapping and partly past the image.
    link.modmapHeader = recordBytes(header(0, {{0, 90}, {90, 30}, {5, 10}, {200, 3}}));
    list->LoadFromUnit();
    // The header read plus 100 entry reads, each of indices 0 to 99 read once.
    ASSERT_EQ(link.sent.size(), 101u);
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(link.sent[static_cast<std::size_t>(i)], entryRead(i - 1));
    const ModmapHeader stored = list->GetHeader();
    // The stored header is cut to what was read: blocks 0 and 1 total exactly 100, and blocks 2
    // and 3 are stored empty.
    EXPECT_EQ(+stored.Blocks[0].BlockSize, 90);
    EXPECT_EQ(+stored.Blocks[1].BlockSize, 10);
    EXPECT_EQ(+stored.Blocks[2].BlockSize, 0);
    EXPECT_EQ(+stored.Blocks[3].BlockSize, 0);
}

TEST_F(ModbusTest, LoadFromImageLaysTheImageOutByTheStoredHeader)
{
    RecordingMBObserver observer;
    list->Attach(&observer);
    ModmapImage image{};
    image.Header = header(0, {{9, 9}, {9, 9}, {9, 9}, {9, 9}});  // replaced by the stored header
    image.Entries[0] = entry(0, 5, 1, writable[0]->GetId());
    image.Entries[1] = entry(0, 8, 0, writable[1]->GetId());
    image.Entries[2] = entry(0, 5, 0, writable[2]->GetId());
    // Under this MODICON16 header, block 0 at 1 with size 2 becomes group 6 and block 1 at 0 with
    // size 1 becomes group 5.
    list->SetHeader(header(1, {{1, 2}, {0, 1}, {3, 0}, {3, 0}}));
    list->LoadFromImage(image);
    EXPECT_EQ(list->GetMode(), modmap::kModicon16);
    EXPECT_EQ(countOf(5), 1);
    EXPECT_EQ(countOf(6), 2);
    EXPECT_EQ(pointAt(6, 1), writable[2]);
    EXPECT_EQ(adapter->GetEntryCount(), 3);
    EXPECT_EQ(observer.calls.size(), 1u);

    // Blocks beyond the image read nothing past it.
    list->SetHeader(header(0, {{95, 40}, {60000, 5}, {0, 0}, {0, 0}}));
    list->LoadFromImage(image);
    EXPECT_LE(list->GetCollection().GetTotalCount(), 5);
}

TEST_F(ModbusTest, OffsetsAndRegisterNumbersFollowPositions)
{
    list->SelectMode(modmap::kModicon32);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->AddPoint(writable[i], 15), 2 * i);
    MBGroup* longs = list->GetCollection().FindByCode(15);
    EXPECT_EQ(longs->GetRegisters()[3].offset, 6);
    list->RemovePoint(15, 2);
    EXPECT_EQ(longs->GetCount(), 3);
    // Removing position 2 shifts writable[3] down into it, and its offset is recomputed from 6 to
    // 4.
    EXPECT_EQ(longs->GetRegisters()[2].offset, 4);
    EXPECT_EQ(longs->GetRegisters()[2].point, writable[3]);
    list->RemovePoint(15, 5);  // no register there
    EXPECT_EQ(longs->GetCount(), 3);

    // Shorts come first in the holding range, then longs, then floats, two registers each.
    list->AddPoint(writable[10], 14);
    list->AddPoint(writable[11], 14);
    list->AddPoint(writable[12], 16);
    // Shorts start the holding range at 40001, so the second one is 40002.
    EXPECT_EQ(list->GetCollection().FindByCode(14)->GetRegisterNumber(1), 40002);
    EXPECT_EQ(longs->GetRegisterNumber(0), 40003);
    // Longs follow at 40003, two registers apiece: 40003, 40005, 40007. Floats then start at
    // 40009.
    EXPECT_EQ(longs->GetRegisterNumber(2), 40007);
    EXPECT_EQ(list->GetCollection().FindByCode(16)->GetRegisterNumber(0), 40009);
    EXPECT_EQ(list->GetCollection().FindByCode(9)->GetRegisterNumber(0), 1);

    list->SelectMode(modmap::kEnron);
    list->AddPoint(writable[0], 0);
    // In ENRON the first register of group 0 is numbered 1001.
    EXPECT_EQ(list->GetCollection().FindByCode(0)->GetRegisterNumber(0), 1001);
}

TEST_F(ModbusTest, PointsMoveWithinAndAcrossGroups)
{
    for (int i = 0; i < 3; ++i)
        list->AddPoint(writable[i], 0);
    // Moving position 0 to 2 in [w0,w1,w2] gives [w1,w2,w0] and returns the new position, 2.
    EXPECT_EQ(list->MovePoint(0, 0, 0, 2), 2);
    EXPECT_EQ(pointAt(0, 0), writable[1]);
    EXPECT_EQ(pointAt(0, 2), writable[0]);
    EXPECT_EQ(list->MovePoint(0, 2, 0, 1), 1);
    EXPECT_EQ(pointAt(0, 1), writable[0]);

    // Across groups: from is the offset in the first group, to the position in the second.
    list->AddPoint(writable[5], 1);
    // Offset 1 of group 0 is writable[0]. It goes before writable[5] in group 1, leaving group 0
    // as [w1,w2].
    EXPECT_EQ(list->MovePoint(0, 1, 1, 0), 0);
    EXPECT_EQ(pointAt(1, 0), writable[0]);
    EXPECT_EQ(pointAt(1, 1), writable[5]);
    EXPECT_EQ(countOf(0), 2);
    // A source offset past the group, or an unknown target code, gives -1.
    EXPECT_EQ(list->MovePoint(0, 7, 0, 0), -1);
    EXPECT_EQ(list->MovePoint(0, 0, 12, 0), -1);
}

TEST_F(ModbusTest, AddsThatTheMapCannotHoldAreRefused)
{
    EXPECT_EQ(list->AddPoint(writable[0], 12), -1) << "no MODICON32 class in ENRON";
    EXPECT_EQ(list->AddPoint(writable[0], 4), -1) << "the archive group holds no points";
    EXPECT_EQ(list->GetCollection().GetTotalCount(), 0);
    // Codes cycle through 0 to 3, so each group gets 25 points and the map reaches its 100-entry
    // limit.
    for (int i = 0; i < 100; ++i)
        ASSERT_GE(list->AddPoint(writable[static_cast<std::size_t>(i)], static_cast<TMBGProfile>(i % 4)), 0);
    // A 101st point is refused even though its group exists.
    EXPECT_EQ(list->AddPoint(writable[0], 1), -1);
    list->RebuildImage();
    EXPECT_EQ(adapter->GetEntryCount(), 100);
}

TEST_F(ModbusTest, ResetEmptiesEveryGroupAndTheImage)
{
    list->SelectMode(modmap::kModicon32);
    list->AddPoint(writable[0], 9);
    list->AddPoint(writable[1], 12);
    list->AddPoint(writable[2], 16);
    list->RebuildImage();
    list->Reset();
    EXPECT_EQ(list->GetCollection().GetTotalCount(), 0);
    // Every MODICON32 code from 9 to 16 must exist and be empty after Reset.
    for (TMBGProfile code = 9; code <= 16; ++code)
        EXPECT_EQ(countOf(code), 0) << int(code);
    EXPECT_TRUE(sameImage(list->GetImage(), ModmapImage{}));
    EXPECT_EQ(adapter->GetEntryCount(), 0);
}

TEST_F(ModbusTest, AnUnknownModeLeavesAListThatExchangesNothing)
{
    // Mode 7 yields no groups, so adds are refused and RebuildImage and UploadToUnit send nothing.
    list->SelectMode(7);
    EXPECT_EQ(list->GetCollection().GetGroupCount(), 0);
    EXPECT_EQ(list->AddPoint(writable[0], 0), -1);
    list->RebuildImage();
    list->UploadToUnit();
    EXPECT_TRUE(link.sent.empty());

    link.modmapHeader = recordBytes(header(9, {{0, 5}}));
    list->LoadFromUnit();
    // A load still reads the header, but it reads no entries for the block the header names.
    EXPECT_EQ(link.sent, std::vector<QByteArray>{unitMessage(0x12)});
    EXPECT_EQ(adapter->GetEntryCount(), 0);
}
