/*
 * Checks that sequencer, timer and Modbus-map images make a full round trip between the model
 * classes and an emulated unit. EmulatedUnitLink passes each framed request to
 * UnitModel::handleMessage and copies the reply back. As a result, the CommDBPointFacade that
 * SetUp installs as the process-wide instance talks only to the emulation. Each test edits an
 * image, writes it to the unit and reads it back. It then compares the image's raw bytes
 * (recordBytes) with what the unit stores, and the list of request types the unit received with
 * the order the model must send them in.
 */
#include "blocklink.h"
#include "database.h"
#include "databasepoint.h"
#include "modbuslist.h"
#include "sequencer.h"
#include "statemgr.h"
#include "timerxmanager.h"
#include "unitmodel.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// The device messages straight into the emulated unit's message level.
class EmulatedUnitLink : public MessageLink {
public:
    explicit EmulatedUnitLink(UnitModel& unit) : unit_(unit) {}
    int SendReceive(const std::uint8_t* message, std::uint8_t* answer, int capacity, bool) override
    {
        // Byte 0 of a message is its length, so the whole framed request is handed over. A missing
        // reply is raised as kNoResponse. A reply longer than capacity is raised as
        // kUnexpectedResponse before any copy, so the answer buffer is never overrun.
        const auto reply = unit_.handleMessage(QByteArray(reinterpret_cast<const char*>(message), message[0]));
        if (!reply)
            throw CommStatusError(commstatus::kNoResponse);
        if (reply->size() > capacity)
            throw CommStatusError(commstatus::kUnexpectedResponse);
        std::memcpy(answer, reply->constData(), static_cast<std::size_t>(reply->size()));
        return static_cast<int>(reply->size());
    }

private:
    UnitModel& unit_;
};

// Gives each test a fresh UnitModel, a link onto it and up to 40 database points to place in
// Modbus maps.
class EmulatedUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The facade is built over this fixture's link, so every model class that uses the
        // process-wide instance reaches the emulated unit.
        CommDBPointFacade::InstallInstance(std::make_unique<CommDBPointFacade>(link));
        db = DataBase::Instance();
        // Skips indexes without a point and stops at 40; the Modbus test takes points[0] onward,
        // at most seven of them.
        for (int i = 0; i < db->GetPointCount() && points.size() < 40; ++i) {
            if (DatabasePoint* p = db->GetPointByIndex(i))
                points.push_back(p);
        }
    }
    // Releases the process-wide instances so the next test builds new ones over its own unit and
    // link.
    void TearDown() override
    {
        DataBase::ReleaseInstance();
        CommDBPointFacade::ReleaseInstance();
        StateMgr::ReleaseInstance();
    }

    // Byte 1 of each received message is its type; the cast through uint8_t keeps types above 0x7F
    // positive.
    std::vector<int> receivedTypes() const
    {
        std::vector<int> types;
        for (const QByteArray& m : unit.received())
            types.push_back(static_cast<std::uint8_t>(m[1]));
        return types;
    }

    // Declared before link, so it is constructed first; link keeps a reference to it.
    UnitModel unit;
    EmulatedUnitLink link{unit};
    DataBase* db = nullptr;
    std::vector<DatabasePoint*> points;
};

// The points of each register class, in group order.
std::map<int, std::vector<DatabasePoint*>> groupsOf(const ModbusList& list)
{
    std::map<int, std::vector<DatabasePoint*>> groups;
    // Absent groups get no key, so comparing two maps also compares which groups exist, not just
    // their registers.
    for (int code = 0; code <= 16; ++code) {
        if (MBGroup* group = list.GetCollection().FindByCode(static_cast<TMBGProfile>(code))) {
            for (const MBRegister& reg : group->GetRegisters())
                groups[code].push_back(reg.point);
        }
    }
    return groups;
}

}  // namespace

TEST_F(EmulatedUnitTest, SequencerAndTimersRoundTripThroughTheUnit)
{
    // A repeating 0,1,2,3 pattern over all 228 bytes, so any byte read from the wrong place shows
    // in the comparison.
    QByteArray sequencerBytes(228, '\0');
    for (int i = 0; i < 228; ++i)
        sequencerBytes[i] = static_cast<char>(i % 4);
    unit.setSequencer(sequencerBytes);
    Sequencer sequencer;
    sequencer.ReadFromUnit();
    EXPECT_EQ(recordBytes(sequencer.GetImage()), sequencerBytes);
    SequencerConfiguration edited = sequencer.GetImage();
    edited.Enable = 1;
    edited.Manual[7].Sequence[7].Run = 5;  // the block's last byte
    sequencer.SetImage(edited);
    ASSERT_TRUE(sequencer.WriteToUnit());
    EXPECT_EQ(unit.sequencer(), recordBytes(edited));

    TimerXManager timers;
    timers.ReadFromUnit();
    TimerXConfiguration t = timers.GetImage();
    t.Timers[3].Analysis = 0x00ABCDEF;
    t.Timers[11].Sequencer = 0x01FF;
    timers.SetImage(t);
    // One answer of the wrong type to the timer write (0x42): the first WriteToUnit returns false
    // and the image stays dirty. The retry then succeeds and clears the dirty flag.
    unit.addFault({0x42, UnitModel::MessageFault::Kind::AnswerType});
    EXPECT_FALSE(timers.WriteToUnit());
    EXPECT_TRUE(timers.IsDirty());
    EXPECT_TRUE(timers.WriteToUnit());
    EXPECT_FALSE(timers.IsDirty());
    EXPECT_EQ(unit.timers(), recordBytes(t));
    // Sequencer read and write, timer read, then the failed timer write and its retry.
    EXPECT_EQ(receivedTypes(), (std::vector<int>{0x3C, 0x3E, 0x40, 0x42, 0x42}));
}

TEST_F(EmulatedUnitTest, TheModbusMapRoundTripsThroughTheUnitInEveryMode)
{
    struct Case {
        int mode;
        std::vector<TMBGProfile> codes;  // one point each, added in this order
        std::vector<int> uploadTypes;
        ModmapHeader header;
    };
    // Each mode adds one point per code, in order. Modes 0 and 1 expect a header write, five entry
    // writes and a second header write. Mode 2 expects seven entry writes followed by two header
    // writes.
    const std::vector<Case> cases = {
        {0, {3, 0, 1, 0, 2}, {0x16, 0x18, 0x18, 0x18, 0x18, 0x18, 0x16}, header(0, {{0, 2}, {2, 1}, {3, 1}, {4, 1}})},
        {1, {8, 6, 5, 7, 6}, {0x16, 0x18, 0x18, 0x18, 0x18, 0x18, 0x16}, header(1, {{1, 2}, {0, 1}, {3, 1}, {4, 1}})},
        {2,
         {16, 12, 10, 11, 9, 14, 13},
         {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x16, 0x16},
         header(2, {{1, 1}, {0, 1}, {2, 3}, {5, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        unit.clearReceived();
        ModbusList& list = db->GetModbusList();
        list.SelectMode(c.mode);
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            ASSERT_GE(list.AddPoint(points[i], c.codes[i]), 0);
        list.RebuildImage();
        list.UploadToUnit();
        // Then read back: its header and each entry.
        std::vector<int> types = c.uploadTypes;
        // After the upload the list reads back the header (0x12) and then one entry (0x14) per
        // point added.
        types.push_back(0x12);
        types.insert(types.end(), c.codes.size(), 0x14);
        EXPECT_EQ(receivedTypes(), types);

        ModmapImage expected = list.GetImage();
        // Only the header is checked against an independent value; the entries are taken from the
        // list's own image.
        expected.Header = c.header;
        EXPECT_EQ(unit.modmap().toHex(), recordBytes(expected).toHex());

        const auto uploaded = groupsOf(list);
        // Switching mode and resetting clears the list, so the mode and groups checked below can
        // only have come from the unit.
        list.SelectMode(modmap::kEnron);
        list.Reset();
        unit.clearReceived();
        list.LoadFromUnit();
        EXPECT_EQ(list.GetMode(), c.mode);
        EXPECT_EQ(groupsOf(list), uploaded);
        // A load sends one header read plus one entry read per point, and nothing else.
        EXPECT_EQ(static_cast<int>(unit.received().size()), 1 + static_cast<int>(c.codes.size()));
        EXPECT_EQ(unit.receivedCount(0x14), static_cast<int>(c.codes.size()));
        EXPECT_EQ(recordBytes(list.GetHeader()).toHex(), recordBytes(c.header).toHex());
    }
}
