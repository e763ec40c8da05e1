/*
 * Drives the emulated unit's model straight through handleMessage, with no line or link between,
 * and checks both the answers and what the model then holds. Requests are built as the unit's
 * messages: a length byte counting itself and the type, then the type and a little-endian payload.
 * A refusal is the two bytes 02 FF, and silence is an empty answer. The tests cover single and
 * multi reads, writes, blocks and records, memory reads and wipes, busy polls, reboots, per-type
 * faults, scenarios and their dumps, and memories generated as the unit writes them. Those
 * memories' frames are unescaped with the shared stored-frames reader and checked with a CRC
 * written out apart.
 */
#include "unitmodel.h"
#include "ridovaz.h"
#include "storedframes.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The length byte counts itself, the type and the payload: message(0x01, u16(5)) is 04 01 05 00.
QByteArray message(int type, const QByteArray& payload = {})
{
    QByteArray m;
    m.append(static_cast<char>(payload.size() + 2));
    m.append(static_cast<char>(type));
    m.append(payload);
    return m;
}

// Low byte first: u16(0x1234) gives the bytes 34 12.
QByteArray u16(int v)
{
    return QByteArray(1, static_cast<char>(v & 0xFF)) + QByteArray(1, static_cast<char>(v >> 8));
}

// Two u16 halves, the low half first, so the four bytes run from least to most significant.
QByteArray u32(quint32 v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}

// The answer every refused request is expected to get: length 2, type 0xFF, no payload.
QByteArray rejection()
{
    return hex("02ff");
}

// Sends a message and gives the answer (an empty array for silence).
QByteArray ask(UnitModel& unit, const QByteArray& m)
{
    // An empty answer and silence look alike here; tests that must tell them apart check has_value
    // on handleMessage itself.
    return unit.handleMessage(m).value_or(QByteArray());
}

QByteArray blockRequest(int type, quint32 offset, int count)
{
    // Offset as four bytes, then the count as one byte, so counts past the unit's 200-byte field
    // (such as 201) can be asked for.
    return message(type, u32(offset) + QByteArray(1, char(count)));
}

QByteArray writeImage(quint32 offset, const QByteArray& data)
{
    // The count byte gives the data's own length, while the data field is padded with zeros up to
    // 200 bytes.
    return message(0x2E, u32(offset) + QByteArray(1, char(data.size())) + data + QByteArray(200 - data.size(), '\0'));
}

// Entry indexes in the program's map, the form the messages carry; the point ids in the comments
// are what value, setValue and scenarios take, so value(10) reads the entry at kU16Index.
constexpr int kVersionIndex = 0;  // "Ridovaz Version", point 500
constexpr int kTextIndex = 2;     // "Unit ID", point 0
constexpr int kFloatIndex = 6;    // "Black Tape Detect Volts (mV)", point 12
constexpr int kU16Index = 8;      // "Purge Time", point 10
constexpr int kBoolIndex = 5;     // "Backlight Lock On", point 67
constexpr int kBaudIndex = 957;   // "Comm Port 1: Baud Rate", point 306

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE here ends only this helper; the calling test goes on and fails later on the
    // missing file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(UnitModel, EveryEntryAnswersASingleReadInItsTypesWidth)
{
    UnitModel unit;
    Ridovaz17041417 map;
    for (int i = 0; i < map.GetCount(); ++i) {
        SCOPED_TRACE(i);
        // A single read is type 0x01 with a two-byte index; the answer is
        // [length][0x02][index][value], its length byte equal to its whole size.
        const QByteArray a = ask(unit, message(0x01, u16(i)));
        ASSERT_GE(a.size(), 5);
        EXPECT_EQ(uchar(a[0]), a.size());
        EXPECT_EQ(uchar(a[1]), 0x02);
        EXPECT_EQ(a.mid(2, 2), u16(i));
        const int code = map.GetTypeCode(i);
        // Type code 13 answers an empty text as one length byte 0, five bytes in all; code 15 is
        // taken as one byte wide, the others as their map width.
        if (code == 13) {
            EXPECT_EQ(a.size(), 5);  // an empty text: its length byte only
            EXPECT_EQ(a[4], 0);
        } else {
            const int width = code == 15 ? 1 : map.GetValueSize(i);
            ASSERT_GT(width, 0);
            EXPECT_EQ(a.size(), 4 + width);
        }
    }
    // The unit serves the program's map version.
    EXPECT_EQ(ask(unit, message(0x01, u16(kVersionIndex))), message(0x02, u16(kVersionIndex) + u32(17041417)));
    // GetCount is one past the last index, so this read is refused.
    EXPECT_EQ(ask(unit, message(0x01, u16(map.GetCount()))), rejection());
    // A unit that leaves the index out of one answer in five: zeros in its place.
    unit.setLeavesEntryIndexOut(5);
    // With every fifth answer faulty, n = 5 and n = 10 carry 00 00 where the index goes; the value
    // is still sent.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(ask(unit, message(0x01, u16(kVersionIndex))),
                  message(0x02, (n % 5 ? u16(kVersionIndex) : u16(0)) + u32(17041417)))
            << n;
}

TEST(UnitModel, WritesStoreTheTypesWidthAndTextsTheirCharacters)
{
    UnitModel unit;
    // The value field is four bytes, but a two-byte entry keeps only 34 12 and the ffff is
    // dropped; the write answer is 02 05.
    EXPECT_EQ(ask(unit, message(0x04, u16(kU16Index) + hex("3412ffff"))), hex("0205"));
    EXPECT_EQ(unit.rawValue(kU16Index), hex("3412"));
    EXPECT_EQ(unit.value(10).toLongLong(), 0x1234);
    EXPECT_EQ(ask(unit, message(0x01, u16(kU16Index))), message(0x02, u16(kU16Index) + hex("3412")));

    // The baud entry keeps a single byte of the four sent.
    EXPECT_EQ(ask(unit, message(0x04, u16(kBaudIndex) + hex("05000000"))), hex("0205"));
    EXPECT_EQ(unit.rawValue(kBaudIndex), hex("05"));

    // A text write is type 0x06 with a length byte then the characters, answered 02 07; read back,
    // it comes with the same length byte.
    EXPECT_EQ(ask(unit, message(0x06, u16(kTextIndex) + hex("03") + "abc")), hex("0207"));
    EXPECT_EQ(unit.value(0).toString(), "abc");
    EXPECT_EQ(ask(unit, message(0x01, u16(kTextIndex))), message(0x02, u16(kTextIndex) + hex("03") + "abc"));

    // A text by the value message, a number by the text message, a read-only point, a length byte
    // that does not match: refused.
    EXPECT_EQ(ask(unit, message(0x04, u16(kTextIndex) + hex("41414141"))), rejection());
    EXPECT_EQ(ask(unit, message(0x06, u16(kU16Index) + hex("01") + "a")), rejection());
    EXPECT_EQ(ask(unit, message(0x04, u16(kVersionIndex) + hex("01000000"))), rejection());
    EXPECT_EQ(ask(unit, message(0x06, u16(kTextIndex) + hex("04") + "abc")), rejection());
    // The refused write to the read-only version point left 17041417 in place.
    EXPECT_EQ(unit.value(500).toLongLong(), 17041417);
}

TEST(UnitModel, MultiReadPacksTheValuesInRequestOrder)
{
    UnitModel unit;
    ASSERT_TRUE(unit.setValue(12, 1.5));
    ASSERT_TRUE(unit.setValue(10, 0x1234));
    ASSERT_TRUE(unit.setValue(67, true));
    // The field after the count byte is 40 bytes, room for 20 two-byte indexes, padded with zeros.
    QByteArray indexes = u16(kFloatIndex) + u16(kBoolIndex) + u16(kU16Index) + u16(kVersionIndex);
    indexes.append(QByteArray(40 - indexes.size(), '\0'));
    const QByteArray a = ask(unit, message(0x32, hex("04") + indexes));
    // Values come back in request order, each in its own width: 1.5 as the float bytes 00 00 c0
    // 3f, the flag as one byte, 0x1234 as 34 12, then the four-byte version.
    EXPECT_EQ(a, message(0x33, hex("04") + hex("0000c03f") + hex("01") + hex("3412") + u32(17041417)));

    // A count of 0, or of 0x15 = 21, one more than the 20 slots, is refused.
    EXPECT_EQ(ask(unit, message(0x32, hex("00") + QByteArray(40, '\0'))), rejection());
    EXPECT_EQ(ask(unit, message(0x32, hex("15") + QByteArray(40, '\0'))), rejection());
}

TEST(UnitModel, TheClockRunsFromItsScenarioAndFromEveryWriteOfIt)
{
    // indexOf turns point 388 into its entry index for the single and multi reads below.
    const int clockIndex = *UnitModel().indexOf(388);  // "Time (proprietary)"
    const auto reading = [&](UnitModel& unit) {
        const QByteArray a = ask(unit, message(0x01, u16(clockIndex)));
        quint32 token = 0;
        // The token sits after [length][0x02][index lo][index hi], at byte 4.
        std::memcpy(&token, a.constData() + 4, 4);
        return memoryframes::timeOf(token);
    };
    // One second before midnight, so the reading after 1.1 s has crossed into the next day.
    const QDateTime start(QDate(2030, 5, 6), QTime(23, 59, 59), Qt::UTC);

    UnitModel unit;
    QString error;
    ASSERT_TRUE(unit.applyScenario(QJsonObject{{"clock", "2030-05-06T23:59:59"}}, {}, &error)) << error.toStdString();
    EXPECT_LE(start.secsTo(reading(unit)), 1);
    // The clock advances in real time, so the test really sleeps.
    QThread::msleep(1100);
    const QDateTime later = reading(unit);
    EXPECT_GE(start.secsTo(later), 1) << "the clock runs, over midnight too";
    // The multi-read and the values seen from outside read the same clock.
    QByteArray indexes = u16(clockIndex);
    indexes.append(QByteArray(40 - indexes.size(), '\0'));
    const QByteArray multi = ask(unit, message(0x32, hex("01") + indexes));
    quint32 token = 0;
    // In the multi-read answer the token follows [length][0x33][count], at byte 3.
    std::memcpy(&token, multi.constData() + 3, 4);
    EXPECT_LE(later.secsTo(memoryframes::timeOf(token)), 1);
    EXPECT_LE(later.secsTo(memoryframes::timeOf(static_cast<quint32>(unit.value(388).toLongLong()))), 1);

    // Setting the clock: it runs on from the time written.
    const quint32 set = memoryframes::token(QDateTime(QDate(2012, 3, 7), QTime(14, 5, 9), Qt::UTC));
    // Writing the point answers 02 05, and the clock runs on from 14:05:09 of that day.
    EXPECT_EQ(ask(unit, message(0x04, u16(clockIndex) + u32(set))), hex("0205"));
    EXPECT_LE(QDateTime(QDate(2012, 3, 7), QTime(14, 5, 9), Qt::UTC).secsTo(reading(unit)), 1);
    // A token that is no date stops it there.
    EXPECT_EQ(ask(unit, message(0x04, u16(clockIndex) + u32(0))), hex("0205"));
    // After the token 0 the point reads back 0.
    EXPECT_EQ(unit.value(388).toLongLong(), 0);

    // "now" is the wall clock; without "clock" the point holds still.
    ASSERT_TRUE(unit.applyScenario(QJsonObject{{"clock", "now"}}, {}, &error));
    // The clock started by "now" reads within a second of wallClockNow.
    EXPECT_LE(std::abs(memoryframes::wallClockNow().secsTo(reading(unit))), 1);
    // Without a "clock" key the point is a plain stored value: the token written reads back
    // unchanged.
    UnitModel still;
    ASSERT_TRUE(still.setValue(388, set));
    EXPECT_EQ(still.value(388).toLongLong(), set);
    // The year must fit the token's six-bit range, 2000 to 2063, so 1999 is refused with this
    // text.
    EXPECT_FALSE(still.applyScenario(QJsonObject{{"clock", "1999-12-31T00:00:00"}}, {}, &error));
    EXPECT_EQ(error, "\"clock\" is \"now\" or a date and time of 2000 to 2063.");
}

TEST(UnitModel, BlocksAndRecordsAreHeldWhole)
{
    UnitModel unit;
    // Sizes the unit takes whole: sequencer 228 bytes, timers 144, log header 17, log record 22.
    QByteArray sequencer(228, '\0'), timers(144, '\0'), header(17, '\0'), record(22, '\0');
    for (int i = 0; i < 228; ++i)
        sequencer[i] = char(i);
    for (int i = 0; i < 144; ++i)
        timers[i] = char(255 - i);
    header[0] = 2;
    header[3] = 1;
    // The record's first byte is its log number, 3 here, which is where it is read back and
    // stored.
    record[0] = 3;
    record[4] = 42;

    // Each write answers [02][its type + 1], and the matching read returns the block as written.
    EXPECT_EQ(ask(unit, message(0x3E, sequencer)), hex("023f"));
    EXPECT_EQ(ask(unit, message(0x3C)), message(0x3D, sequencer));
    EXPECT_EQ(ask(unit, message(0x42, timers)), hex("0243"));
    EXPECT_EQ(ask(unit, message(0x40)), message(0x41, timers));

    EXPECT_EQ(ask(unit, message(0x16, header)), hex("0217"));
    EXPECT_EQ(ask(unit, message(0x12)), message(0x13, header));
    // A module record is a two-byte index and five bytes; the answer echoes the index.
    EXPECT_EQ(ask(unit, message(0x18, u16(99) + hex("0005015c02"))), message(0x19, u16(99)));
    EXPECT_EQ(ask(unit, message(0x14, u16(99))), message(0x15, u16(99) + hex("0005015c02")));
    // Record n lies at 17 + 5n in the modmap, after the 17-byte header: record 99 at 512 is the
    // last five bytes, so the modmap holds 100 records and index 100 is refused.
    EXPECT_EQ(unit.modmap().mid(17 + 5 * 99), hex("0005015c02"));
    EXPECT_EQ(ask(unit, message(0x14, u16(100))), rejection());

    EXPECT_EQ(ask(unit, message(0x26, record)), hex("0227"));
    EXPECT_EQ(ask(unit, message(0x24, hex("03"))), message(0x25, record));
    EXPECT_EQ(unit.logRecord(3), record);
    // Byte 2 of each answer, after length and type, is the record's first byte, its log number;
    // records 0 to 5 exist and 6 is refused.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(uchar(ask(unit, message(0x24, QByteArray(1, char(n))))[2]), n);  // each record's log number
    EXPECT_EQ(ask(unit, message(0x24, hex("06"))), rejection());

    // A block of the wrong size is not taken.
    EXPECT_EQ(ask(unit, message(0x3E, sequencer.left(227))), rejection());
    // 227 bytes is one short of the sequencer, so the stored block stays as before.
    EXPECT_EQ(unit.sequencer(), sequencer);
}

TEST(UnitModel, MemoriesAreReadInBlocksAndWiped)
{
    UnitModel unit;
    QByteArray archive(450, '\0');
    for (int i = 0; i < archive.size(); ++i)
        archive[i] = char(i * 7);
    // Archive byte i is i * 7 modulo 256, so a wrong offset shows in the compare.
    unit.setArchive(archive);
    unit.setEvents(hex("0102030405"));
    unit.setMemoryInfoReserved(9);
    // Memory information is the reserved count, the archive size and the event size, each four
    // bytes: 9, 450, 5.
    EXPECT_EQ(ask(unit, message(0x2A)), message(0x2B, u32(9) + u32(450) + u32(5)));

    // A block answer is offset, count byte and a 200-byte data field; 200 bytes from offset 200
    // fill it.
    EXPECT_EQ(ask(unit, blockRequest(0x28, 200, 200)), message(0x29, u32(200) + hex("c8") + archive.mid(200, 200)));
    // The last block: the bytes that are left, the rest of the data field zero.
    EXPECT_EQ(ask(unit, blockRequest(0x28, 400, 50)),
              message(0x29, u32(400) + hex("32") + archive.mid(400, 50) + QByteArray(150, '\0')));
    // From offset 3 of five event bytes only 2 are left, so the count byte is 02 and 198 zeros
    // follow.
    EXPECT_EQ(ask(unit, blockRequest(0x2C, 3, 200)),
              message(0x2D, u32(3) + hex("02") + hex("0405") + QByteArray(198, '\0')));
    // An offset past the end gives count 0 and an all-zero field, not a refusal.
    EXPECT_EQ(ask(unit, blockRequest(0x2C, 1000, 10)), message(0x2D, u32(1000) + hex("00") + QByteArray(200, '\0')));
    // 201 is over the 200-byte field: refused.
    EXPECT_EQ(ask(unit, blockRequest(0x28, 0, 201)), rejection());

    // A wipe erases a memory and leaves its size: the memory information gives the same sizes.
    EXPECT_EQ(ask(unit, message(0x36)), hex("0237"));
    // Both wipes answer [02][type + 1]; afterwards each memory is 0xFF throughout at its old size,
    // the erased state the stored-frames reader skips.
    EXPECT_EQ(ask(unit, message(0x34)), hex("0235"));
    EXPECT_EQ(ask(unit, message(0x2A)), message(0x2B, u32(9) + u32(450) + u32(5)));
    EXPECT_EQ(unit.archive(), QByteArray(450, '\xFF'));
    EXPECT_EQ(ask(unit, blockRequest(0x2C, 0, 200)),
              message(0x2D, u32(0) + hex("05") + QByteArray(5, '\xFF') + QByteArray(195, '\0')));
    // Each wipe is counted once in the model's counters.
    EXPECT_EQ(unit.counters().archiveWipes, 1);
    EXPECT_EQ(unit.counters().eventWipes, 1);
}

TEST(UnitModel, FlashWriteAndFirmwareBlocksAnswerBusyForTheirCount)
{
    UnitModel unit;
    // The flash poll answers [03][0x0B][busy]; with no write pending, busy is 00.
    EXPECT_EQ(ask(unit, message(0x0A)), hex("030b00"));
    unit.setFlashBusyPolls(2);
    // After a flash write the next two polls answer busy 01 and the third 00, as
    // setFlashBusyPolls(2) asks.
    EXPECT_EQ(ask(unit, message(0x08)), hex("0209"));
    EXPECT_EQ(ask(unit, message(0x0A)), hex("030b01"));
    EXPECT_EQ(ask(unit, message(0x0A)), hex("030b01"));
    EXPECT_EQ(ask(unit, message(0x0A)), hex("030b00"));
    EXPECT_EQ(unit.counters().flashWrites, 1);

    unit.setImageBusyPolls(1);
    const QByteArray first(200, 'a'), last = "xyz";
    // An image write answers type 0x2F with the offset and the count taken, here 0xC8 = 200.
    EXPECT_EQ(ask(unit, writeImage(0, first)), message(0x2F, u32(0) + hex("c8")));
    // With one busy poll set, the block poll 0x30 answers 01 once, then 00.
    EXPECT_EQ(ask(unit, message(0x30)), hex("033101"));
    EXPECT_EQ(ask(unit, message(0x30)), hex("033100"));
    // The second block at offset 200 appends, so the image is 203 bytes.
    EXPECT_EQ(ask(unit, writeImage(200, last)), message(0x2F, u32(200) + hex("03")));
    EXPECT_EQ(unit.image(), first + last);
    // Read back as written.
    EXPECT_EQ(ask(unit, blockRequest(0x3A, 200, 3)),
              message(0x3B, u32(200) + hex("03") + last + QByteArray(197, '\0')));
    EXPECT_EQ(unit.counters().imageBlocksWritten, 2);

    // One byte goes wrong on the way back; the stored image stays as written.
    unit.setImageCorruptAt(201);
    // Offset 201 is the second byte of the block at 200: 'y' = 0x79 comes back as its complement
    // 0x86, and the block at 0 is untouched.
    EXPECT_EQ(ask(unit, blockRequest(0x3A, 200, 3)),
              message(0x3B, u32(200) + hex("03") + "x\x86z" + QByteArray(197, '\0')));
    EXPECT_EQ(ask(unit, blockRequest(0x3A, 0, 200)), message(0x3B, u32(0) + hex("c8") + first));
    EXPECT_EQ(unit.image(), first + last);
    unit.setImageCorruptAt(-1);
    EXPECT_EQ(ask(unit, blockRequest(0x3A, 200, 3)),
              message(0x3B, u32(200) + hex("03") + last + QByteArray(197, '\0')));

    // A block the unit never finishes storing keeps every poll busy.
    unit.setImageNeverStored(true);
    // With the image never stored, the write is still answered; only the polls stay busy.
    EXPECT_EQ(ask(unit, writeImage(0, first)), message(0x2F, u32(0) + hex("c8")));
    for (int poll = 0; poll < 100; ++poll)
        ASSERT_EQ(ask(unit, message(0x30)), hex("033101")) << poll;
    unit.setImageNeverStored(false);
    // Clearing the setting frees the very next poll.
    EXPECT_EQ(ask(unit, message(0x30)), hex("033100"));
}

TEST(UnitModel, RebootAnswersThenStaysSilentForAWhile)
{
    UnitModel unit;
    // Silent for 1000 ms after the reboot request.
    unit.setRebootSilenceMs(1000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ask(unit, message(0x0E)), hex("020f"));
    EXPECT_TRUE(unit.rebooting());
    // While rebooting, the model gives no answer at all, not a refusal.
    EXPECT_FALSE(unit.handleMessage(message(0x2A)).has_value());
    // Polls in real time with a 10 s ceiling, so a model that never ends its silence fails rather
    // than hangs.
    while (unit.rebooting() && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_TRUE(unit.handleMessage(message(0x2A)).has_value());
    EXPECT_EQ(unit.counters().reboots, 1);
    EXPECT_EQ(unit.receivedCount(0x2A), 2);  // heard, though not answered
}

TEST(UnitModel, FactoryDefaultsBringBackTheScenariosConfiguration)
{
    UnitModel unit;
    // The scenario's value for point 10 is 30; that value and the sequencer are what factory
    // defaults restore.
    ASSERT_TRUE(unit.applyScenario(QJsonObject{{"values", QJsonObject{{"10", 30}}}}));
    const QByteArray sequencer = unit.sequencer();
    ask(unit, message(0x04, u16(kU16Index) + hex("63000000")));
    ask(unit, message(0x3E, QByteArray(228, '\x01')));
    // The event memory is set outside the scenario, and factory defaults leave it.
    unit.setEvents("kept");
    // 0x0C answers 02 0D and brings point 10 back from the 99 written to 30.
    EXPECT_EQ(ask(unit, message(0x0C)), hex("020d"));
    EXPECT_EQ(unit.value(10).toLongLong(), 30);
    EXPECT_EQ(unit.sequencer(), sequencer);
    EXPECT_EQ(unit.events(), QByteArray("kept"));
    EXPECT_EQ(unit.counters().factoryDefaults, 1);
}

TEST(UnitModel, MalformedAndUnknownMessagesAreRejected)
{
    UnitModel unit;
    EXPECT_EQ(ask(unit, hex("0301")), rejection());               // length byte says 3, two bytes came
    EXPECT_EQ(ask(unit, message(0x01, hex("00"))), rejection());  // index cut
    // 0x02 is an answer type, not a request.
    EXPECT_EQ(ask(unit, message(0x02)), rejection());
    // No request has type 0x50.
    EXPECT_EQ(ask(unit, message(0x50)), rejection());
    // One byte alone, no type.
    EXPECT_EQ(ask(unit, hex("01")), rejection());
    // All five are recorded as received, though each was refused.
    EXPECT_EQ(unit.received().size(), 5u);
}

TEST(UnitModel, FaultsApplyPerMessageTypeAfterAndForTheirCount)
{
    UnitModel unit;
    UnitModel::MessageFault silence;
    silence.requestType = 0x24;
    // The fault lets two 0x24 requests through, silences the next two, then stops: only the third
    // and fourth go unanswered.
    silence.after = 2;
    silence.times = 2;
    unit.addFault(silence);
    EXPECT_TRUE(unit.handleMessage(message(0x24, hex("00"))).has_value());
    EXPECT_TRUE(unit.handleMessage(message(0x24, hex("01"))).has_value());
    EXPECT_FALSE(unit.handleMessage(message(0x24, hex("02"))).has_value());
    EXPECT_FALSE(unit.handleMessage(message(0x24, hex("02"))).has_value());
    EXPECT_TRUE(unit.handleMessage(message(0x24, hex("02"))).has_value());
    EXPECT_TRUE(unit.handleMessage(message(0x3C)).has_value());  // other types untouched

    UnitModel::MessageFault type;
    type.requestType = 0x0E;
    type.kind = UnitModel::MessageFault::Kind::AnswerType;
    // The reboot is answered 02 10 instead of 02 0F; left at its default count the fault hits one
    // answer, so the second reboot is answered right.
    unit.addFault(type);
    // No silence after the reboot, so the next request is answered at once.
    unit.setRebootSilenceMs(0);
    EXPECT_EQ(ask(unit, message(0x0E)), hex("0210"));
    EXPECT_EQ(unit.counters().reboots, 1);  // carried out all the same
    EXPECT_EQ(ask(unit, message(0x0E)), hex("020f"));

    UnitModel::MessageFault cut;
    cut.requestType = 0x3C;
    cut.kind = UnitModel::MessageFault::Kind::Length;
    // The answer is forced to 100 bytes with a matching length byte; times 0 keeps the fault on
    // for good.
    cut.length = 100;
    cut.times = 0;  // every time
    unit.addFault(cut);
    for (int i = 0; i < 3; ++i) {
        const QByteArray a = ask(unit, message(0x3C));
        EXPECT_EQ(a.size(), 100);
        EXPECT_EQ(uchar(a[0]), 100);
    }

    UnitModel::MessageFault reject;
    reject.requestType = 0x3E;
    reject.kind = UnitModel::MessageFault::Kind::Reject;
    // A reject fault answers 02 FF, and the sequencer write is not carried out.
    unit.addFault(reject);
    EXPECT_EQ(ask(unit, message(0x3E, QByteArray(228, '\x05'))), rejection());
    EXPECT_EQ(unit.sequencer(), QByteArray(228, '\0'));  // not carried out
}

TEST(UnitModel, ScenarioSetsTheUnitAndTheDumpReadsBackTheSame)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("events.bin"), hex("aabbcc"));
    // Values are keyed by point id; "13": -1 writes the entry at index 10 as two's complement, and
    // hex texts fill the blocks, 456 '1' characters giving 228 bytes of 0x11.
    const QJsonObject scenario{
        {"values",
         QJsonObject{
             {"0", "Unit 7"}, {"12", 2.25}, {"10", 65535}, {"67", true}, {"306", 4}, {"500", 17041418}, {"13", -1}}},
        {"sequencer", QString(456, '1')},
        {"timers", QString(288, '2')},
        {"logConfig", QJsonArray{QString("00 01 3c00 01 02 8401") + QString(28, '0')}},
        {"archive", QJsonObject{{"length", 300}}},
        {"events", QJsonObject{{"file", "events.bin"}}},
        {"image", "0102"},
        {"imageCorruptAt", 1},
        {"imageNeverStored", true},
        {"memoryInfoReserved", 7},
        {"flashBusyPolls", 3},
        {"rebootSilenceMs", 50},
        {"faults", QJsonArray{QJsonObject{{"type", "0x2A"}, {"kind", "reject"}, {"times", 1}}}},
        {"dump", "end.json"},
    };
    // The events file is named relative to the scenario, which is written beside it.
    writeFile(dir.filePath("unit.json"), QJsonDocument(scenario).toJson());

    QJsonObject dumped;
    {
        UnitModel unit;
        QString error;
        ASSERT_TRUE(unit.loadScenario(dir.filePath("unit.json"), &error)) << error.toStdString();
        EXPECT_EQ(unit.value(0).toString(), "Unit 7");
        EXPECT_DOUBLE_EQ(unit.value(12).toDouble(), 2.25);
        EXPECT_EQ(unit.value(10).toLongLong(), 65535);
        EXPECT_EQ(unit.value(67).toLongLong(), 1);
        EXPECT_EQ(unit.rawValue(kBaudIndex), hex("04"));
        EXPECT_EQ(unit.value(500).toLongLong(), 17041418);
        EXPECT_EQ(unit.rawValue(10), hex("ffff"));  // point 13, a 16-bit set: -1 as two's complement
        EXPECT_EQ(unit.sequencer(), QByteArray(228, '\x11'));
        EXPECT_EQ(unit.logRecord(0).left(8), hex("00013c0001028401"));
        EXPECT_EQ(unit.archive().size(), 300);
        // Byte 299 of the generated archive reads 299 & 0xFF = 43.
        EXPECT_EQ(uchar(unit.archive()[299]), 299 & 0xFF);
        EXPECT_EQ(unit.events(), hex("aabbcc"));
        // The image 01 02 with the corrupt offset 1 reads back as 01 FD, 0x02 complemented.
        EXPECT_EQ(ask(unit, blockRequest(0x3A, 0, 2)), message(0x3B, u32(0) + hex("02 01 fd") + QByteArray(198, '\0')));
        EXPECT_EQ(ask(unit, message(0x30)), hex("033101"));
        // The reject fault has times 1: only the first memory-information request is refused.
        EXPECT_EQ(ask(unit, message(0x2A)), rejection());
        // Reserved 7, archive 300 and the three event bytes from events.bin.
        EXPECT_EQ(ask(unit, message(0x2A)), message(0x2B, u32(7) + u32(300) + u32(3)));
        ask(unit, message(0x06, u16(kTextIndex) + hex("02") + "hi"));
        // dump is taken here; the file named by "dump" is checked only after the unit is gone.
        dumped = unit.dump();
    }
    // The dump is written when the unit ends, with what it received.
    QFile end(dir.filePath("end.json"));
    ASSERT_TRUE(end.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(end.readAll()).object();
    EXPECT_EQ(written.value("values").toObject().value("0").toString(), "hi");
    EXPECT_EQ(written.value("received").toArray().size(), 5);
    // 07 06 0200 02 6869 is the fifth message received, the text write of "hi" to entry 2.
    EXPECT_EQ(written.value("received").toArray()[4].toString(), "07060200026869");

    // A dump is itself a scenario: a unit given it holds the same.
    QJsonObject again = dumped;
    // Counters and received tell what happened to the unit, which a fresh copy has not seen, so
    // both are removed before applying and comparing.
    for (const char* key : {"counters", "received"})
        again.remove(key);
    UnitModel copy;
    QString error;
    ASSERT_TRUE(copy.applyScenario(again, {}, &error)) << error.toStdString();
    QJsonObject copyDump = copy.dump();
    QJsonObject dumpedNoLog = dumped;
    for (const char* key : {"counters", "received"}) {
        copyDump.remove(key);
        dumpedNoLog.remove(key);
    }
    // Everything else round-trips: the copy's dump equals the original's.
    EXPECT_EQ(copyDump, dumpedNoLog);
}

TEST(UnitModel, AFaultyScenarioIsRefusedWithItsReasonAndChangesNothing)
{
    // Each case comes with the exact refusal text, or empty where only a non-empty reason is
    // checked.
    const std::vector<std::pair<QJsonObject, QString>> cases = {
        {{{"values", QJsonObject{{"9999", 1}}}}, "no point has the id \"9999\"."},
        {{{"values", QJsonObject{{"0", 5}}}}, "point 0 cannot take the value [5]."},
        {{{"values", QJsonObject{{"10", 1.5}}}}, "point 10 cannot take the value [1.5]."},
        {{{"sequencer", "00"}}, "\"sequencer\" holds 1 bytes instead of 228."},
        {{{"timers", "zz"}}, "\"timers\" must be a hex text."},
        {{{"faults", QJsonArray{QJsonObject{{"type", 60}, {"kind", "explode"}}}}}, "unknown fault kind \"explode\"."},
        {{{"archive", QJsonObject{{"file", "/no/such/file"}}}}, ""},
        {{{"colour", "red"}}, "unknown key \"colour\"."},
    };
    for (const auto& [scenario, reason] : cases) {
        UnitModel unit;
        QString error;
        // A valid scenario first sets point 10 to 5; the faulty one after it must fail and leave
        // that 5, so a refused scenario changes nothing.
        EXPECT_FALSE(unit.applyScenario(QJsonObject{{"values", QJsonObject{{"10", 5}}}}, {}, &error) &&
                     unit.applyScenario(scenario, {}, &error));
        if (!reason.isEmpty())
            EXPECT_EQ(error, reason);
        else
            EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(unit.value(10).toLongLong(), 5);
    }

    QTemporaryDir dir;
    writeFile(dir.filePath("broken.json"), "{ \"values\": ");
    // makeUnitHandler throws for a file that is no JSON, with a message that names the file; with
    // no file it gives a handler.
    try {
        makeUnitHandler(dir.filePath("broken.json"));
        ADD_FAILURE() << "a broken scenario was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
    }
    EXPECT_NE(makeUnitHandler(), nullptr);
}

namespace {

// CRC-16/MODBUS written out bit by bit, apart from the program's routine.
quint16 crcModbus(const QByteArray& bytes)
{
    // Start 0xFFFF, reflected polynomial 0xA001, no final XOR; the frames carry the result low
    // byte first.
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

using storedframes::eventFrameSize;
using storedframes::logFrameSize;
using storedframes::unescapedFrames;

quint32 tokenOf(int year, int month, int day, int hour, int minute, int second)
{
    // Fields from the top: year - 2000 in six bits (so 2000 to 2063), month four, day five, hour
    // five, minute six, second six. 00:02:45 gives 2 << 6 | 45 = 0xAD as the low byte, the first
    // one stored.
    return (quint32(year - 2000) << 26) | (quint32(month) << 22) | (quint32(day) << 17) | (quint32(hour) << 12) |
           (quint32(minute) << 6) | quint32(second);
}

}  // namespace

TEST(UnitModel, GeneratedMemoriesHoldValidFramesAsTheUnitWritesThem)
{
    // Log 0 (id 0xDE): Purge Time (two bytes), Stream 1: Gain (float); log 1 disabled.
    const QString log0 = "00 01 3c00 de 03 0000 0a00 1500 0000 0000 0000 0000 0000";
    const QString log1 = "01 00 3c00 22 02 0000 0a00 0000 0000 0000 0000 0000 0000";
    UnitModel unit;
    QString error;
    // Point 10 is 57054 = 0xDEDE and point 21 is 0.5, so each payload holds two start-byte values
    // to escape; five records every 10 s from 23:59:30 cross into a new year, and wrap 2 puts the
    // last two first.
    ASSERT_TRUE(unit.applyScenario(QJsonDocument::fromJson(R"({
        "values": {"10": 57054, "21": 0.5},
        "logConfig": [")" + log0.toUtf8() + R"(", ")" + log1.toUtf8() +
                                                           R"("],
        "archive": {"records": 5, "start": "2026-12-31T23:59:30", "interval": 10, "wrap": 2},
        "events": {"records": 3, "start": "2026-03-01T00:02:44", "interval": 1},
        "faults": [{"type": 40, "kind": "count", "count": 3}]
    })")
                                       .object(),
                                   {}, &error))
        << error.toStdString();

    const QList<QByteArray> logFrames = unescapedFrames(unit.archive(), logFrameSize);
    ASSERT_EQ(logFrames.size(), 5);
    // Wrapped: the two newest frames first.
    const int order[] = {3, 4, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
        const QByteArray& f = logFrames[i];
        // A log frame is id, length byte 0x0C, four-byte token, the two values and the CRC: 14
        // bytes, the length byte plus 2.
        ASSERT_EQ(f.size(), 2 + 4 + 2 + 4 + 2);
        const QByteArray covered = f.left(f.size() - 2);
        EXPECT_EQ(crcModbus(covered),
                  static_cast<quint8>(f[f.size() - 2]) | (static_cast<quint8>(f[f.size() - 1]) << 8));
        EXPECT_EQ(covered.left(2), hex("de0c"));
        // order[i] is the record's place in time: frame 0 is record 3, at 00:00:00 of the next
        // year.
        const QDateTime t = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30), Qt::UTC).addSecs(10 * order[i]);
        EXPECT_EQ(covered.mid(2, 4), u32(tokenOf(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                                 t.time().minute(), t.time().second())));
        // 0xDEDE stored low byte first, then 0.5 as the float bytes 00 00 00 3f.
        EXPECT_EQ(covered.mid(6), hex("dede") + hex("0000003f"));
    }

    const QList<QByteArray> eventFrames = unescapedFrames(unit.events(), eventFrameSize);
    ASSERT_EQ(eventFrames.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray& f = eventFrames[i];
        ASSERT_EQ(f.size(), 9);
        // 00:02:45 makes the token's first byte 0xAD, right after the frame's start byte.
        EXPECT_EQ(f.left(4), u32(tokenOf(2026, 3, 1, 0, 2, 44 + i)));
        const char fields[] = {char(1 + i), char(i), char(i % 2)};
        EXPECT_EQ(f.mid(4, 3), QByteArray(fields, 3));
        EXPECT_EQ(crcModbus(f.left(7)), static_cast<quint8>(f[7]) | (static_cast<quint8>(f[8]) << 8));
    }

    // The count fault: the block answer carries three bytes, zeros after them.
    const QByteArray a = ask(unit, blockRequest(0x28, 0, 20));
    // The count fault on type 40 = 0x28 makes the answer carry 3 bytes though 20 were asked: 2 for
    // length and type, 5 for offset and count byte, 200 for the data field.
    ASSERT_EQ(a.size(), 2 + 5 + 200);
    EXPECT_EQ(static_cast<quint8>(a[6]), 3);
    EXPECT_EQ(a.mid(7, 3), unit.archive().left(3));
    EXPECT_EQ(a.mid(10), QByteArray(197, '\0'));
    // The fault acts once: the next request gets its 20 bytes.
    EXPECT_EQ(static_cast<quint8>(ask(unit, blockRequest(0x28, 0, 20))[6]), 20);

    // Refused: a key "every" where "interval" is taken, a start before 2000, and a count over the
    // 200-byte field.
    EXPECT_FALSE(
        unit.applyScenario(QJsonDocument::fromJson(R"({"events": {"records": 3, "every": 1}})").object(), {}, &error));
    EXPECT_FALSE(unit.applyScenario(
        QJsonDocument::fromJson(R"({"events": {"records": 3, "start": "1999-01-01T00:00:00"}})").object(), {}, &error));
    EXPECT_FALSE(unit.applyScenario(
        QJsonDocument::fromJson(R"({"faults": [{"type": 40, "kind": "count", "count": 201}]})").object(), {}, &error));
}

TEST(UnitModel, TheLogsScenarioHoldsAWrappedArchiveAndEventLog)
{
    UnitModel unit;
    QString error;
    ASSERT_TRUE(unit.loadScenario(QStringLiteral(EMU_SCENARIO_DIR "/logs.json"), &error)) << error.toStdString();
    const QList<QByteArray> logFrames = unescapedFrames(unit.archive(), logFrameSize);
    EXPECT_EQ(logFrames.size(), 2000);
    // Each of the 2000 frames is checked with the CRC written out apart.
    for (const QByteArray& f : logFrames)
        ASSERT_EQ(crcModbus(f.left(f.size() - 2)),
                  static_cast<quint8>(f[f.size() - 2]) | (static_cast<quint8>(f[f.size() - 1]) << 8));
    EXPECT_EQ(unescapedFrames(unit.events(), eventFrameSize).size(), 500);
}

TEST(UnitModel, TheDemonstrationUnitIsRecentAndHoldsEveryLogAndEvent)
{
    UnitModel unit;
    QString error;
    ASSERT_TRUE(unit.loadScenario(QStringLiteral(EMU_SCENARIO_DIR "/demo.json"), &error)) << error.toStdString();
    EXPECT_EQ(unit.value(0).toString(), QStringLiteral("515-0042"));
    EXPECT_EQ(unit.value(500).toLongLong(), UnitModel::kMapVersion);
    EXPECT_EQ(static_cast<quint8>(unit.sequencer()[0]), 1) << "the sequencer runs";
    const QDateTime clock = memoryframes::timeOf(static_cast<quint32>(unit.value(388).toLongLong()));
    EXPECT_TRUE(clock.isValid());
    EXPECT_LE(std::abs(memoryframes::wallClockNow().secsTo(clock)), 2) << "the clock runs from now";

    // The token's fields run from year down to second, so tokens in range compare as their times
    // do and a plain compare finds frames newer than an hour ago.
    const std::uint32_t hourAgo = memoryframes::token(memoryframes::wallClockNow().addSecs(-3600));
    std::set<int> logIds;
    std::uint32_t newest = 0;
    for (const QByteArray& f : unescapedFrames(unit.archive(), logFrameSize)) {
        // A log frame starts with its log id, then its length byte; the token follows at byte 2.
        logIds.insert(static_cast<quint8>(f[0]));
        std::uint32_t token = 0;
        std::memcpy(&token, f.constData() + 2, 4);
        newest = std::max(newest, token);
    }
    EXPECT_EQ(logIds, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_GE(newest, hourAgo);

    std::set<int> eventTypes;
    newest = 0;
    for (const QByteArray& f : unescapedFrames(unit.events(), eventFrameSize)) {
        // Byte 4, right after the token, is the field counted here as the event's type.
        eventTypes.insert(static_cast<quint8>(f[4]));
        std::uint32_t token = 0;
        std::memcpy(&token, f.constData(), 4);
        newest = std::max(newest, token);
    }
    // Twelve distinct types among the events.
    EXPECT_EQ(eventTypes.size(), 12u);
    EXPECT_GE(newest, hourAgo);

    // "end" and "start" together are refused.
    EXPECT_FALSE(unit.applyScenario(
        QJsonDocument::fromJson(R"({"events": {"records": 3, "start": "2026-01-01T00:00:00", "end": "now"}})").object(),
        {}, &error));
}
