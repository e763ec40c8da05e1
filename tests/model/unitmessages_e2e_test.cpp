// Every message type through the real libPortelle.so, over loopback TCP, against the emulated unit.
#include "commdbpointfacade.h"
#include "communications.h"
#include "librarybinder.h"
#include "testenv.h"
#include "unitemulator.h"
#include "unitmodel.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>

namespace {

// Drives each message type of the unit protocol from the program's CommDBPointFacade, through
// Communications and the library it binds, over loopback TCP to a UnitEmulator wrapping a
// UnitModel. Each test then checks both what the facade returns and what the model holds or
// received. The fixture starts the emulator, points the link's settings at its port, connects, and
// only then builds the facade; teardown undoes this in reverse. Tests set model values by point id
// and read them through the facade by entry index, and the constants here pair the two. Faults,
// busy counts and reboot silence are set on the model before the exchange they shape.
constexpr std::uint16_t kVersionIndex = 0;  // "Ridovaz Version", point 500
constexpr std::uint16_t kTextIndex = 2;     // "Unit ID", point 0
constexpr std::uint16_t kBoolIndex = 5;     // "Backlight Lock On", point 67
constexpr std::uint16_t kFloatIndex = 6;    // "Black Tape Detect Volts (mV)", point 12
constexpr std::uint16_t kU16Index = 8;      // "Purge Time", point 10
constexpr std::uint16_t kBaudIndex = 957;   // "Comm Port 1: Baud Rate", point 306

// Fills N bytes with seed, seed+3, seed+6 and so on, wrapping modulo 256 in the cast;
// pattern<5>(99) gives 99, 102, 105, 108, 111, so blocks made from different seeds differ.
template <std::size_t N>
std::array<std::uint8_t, N> pattern(int seed)
{
    std::array<std::uint8_t, N> a{};
    for (std::size_t i = 0; i < N; ++i)
        a[i] = static_cast<std::uint8_t>(seed + 3 * i);
    return a;
}

// Copies the bytes into a QByteArray of the same length so they can be compared with what the
// model stores.
template <std::size_t N>
QByteArray modmapBytesOf(const std::array<std::uint8_t, N>& a)
{
    return QByteArray(reinterpret_cast<const char*>(a.data()), static_cast<int>(N));
}

// Returns the status carried by a CommStatusError, or -1 when op returns normally, so -1 means
// success in the checks below; exceptions of other types pass through to the test.
int statusOf(const std::function<void()>& op)
{
    try {
        op();
    } catch (const CommStatusError& e) {
        return e.status;
    }
    return -1;
}

// The link to the emulated unit, as the program has it: Portelle's settings point at the
// unit's loopback port, Communications binds the library from the program's folder.
class UnitRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { start(std::make_unique<UnitModel>()); }

    // The raw pointer is taken before ownership moves to the emulator, so unit is valid only as
    // long as emulator lives.
    void start(std::unique_ptr<UnitModel> model)
    {
        unit = model.get();
        emulator = std::make_unique<UnitEmulator>(std::move(model));
        ASSERT_TRUE(emulator->start());
        // A unit takes a while to answer, as a real one does. Answering at once, the few answers
        // of a fresh link were timed by how late a loaded machine ran the test, and a write's
        // confirmation that came quickly after them looked too soon to be the write's.
        emulator->setTurnaroundMs(20);
        // Done after start() so the emulator's port is known, and before Communications is made
        // and connects.
        testenv::pointLinkAtLoopback(emulator->tcpPort());
        comms = std::make_unique<Communications>(LibraryBinder::programDir());
        ASSERT_TRUE(comms->IsLoaded());
        // Starts the link uncancelled; one test below sets the flag and clears it again.
        comms->SetUserCancel(false);
        ASSERT_EQ(comms->CommConnect(), 0);
        // The facade holds Communications by reference, so it must not outlive comms; TearDown
        // resets it first.
        facade = std::make_unique<CommDBPointFacade>(*comms);
    }

    void TearDown() override
    {
        // The facade goes before the Communications it refers to, the link is disconnected before
        // comms is destroyed, and the emulator, which owns the model, goes last.
        facade.reset();
        // comms is null when start() stopped at an assertion before creating it.
        if (comms)
            comms->CommDisconnect(false);
        comms.reset();
        emulator.reset();
    }

    UnitModel* unit = nullptr;
    std::unique_ptr<UnitEmulator> emulator;
    std::unique_ptr<Communications> comms;
    std::unique_ptr<CommDBPointFacade> facade;
};

}  // namespace

TEST_F(UnitRoundTrip, EntriesAreReadAndWrittenInTheirTypesWidth)
{
    // Values are set by point id: 12, 10, 67, 306 and 0 are the points behind kFloatIndex,
    // kU16Index, kBoolIndex, kBaudIndex and kTextIndex.
    ASSERT_TRUE(unit->setValue(12, -2.5));
    ASSERT_TRUE(unit->setValue(10, 65535));
    ASSERT_TRUE(unit->setValue(67, true));
    ASSERT_TRUE(unit->setValue(306, 5));
    ASSERT_TRUE(unit->setValue(0, QStringLiteral("Sentrel 7")));

    EXPECT_EQ(facade->ReadU32(kVersionIndex), 17041417u);
    EXPECT_FLOAT_EQ(facade->ReadFloat(kFloatIndex), -2.5f);
    EXPECT_EQ(facade->ReadU16(kU16Index), 65535);
    // The same two bytes read as signed: 65535 is 0xFFFF, which as a signed 16-bit value is -1.
    EXPECT_EQ(facade->ReadS16(kU16Index), -1);
    EXPECT_TRUE(facade->ReadBool(kBoolIndex));
    EXPECT_EQ(facade->ReadU8(kBaudIndex), 5);
    std::string text;
    // ReadString returns the text's length, 9 for "Sentrel 7".
    EXPECT_EQ(facade->ReadString(kTextIndex, text), 9);
    EXPECT_EQ(text, "Sentrel 7");

    facade->WriteFloat(kFloatIndex, 0.125f);
    facade->WriteU16(kU16Index, 300);
    facade->WriteBool(kBoolIndex, false);
    facade->WriteU8(kBaudIndex, 2);
    facade->WriteString(kTextIndex, "North");
    // Each write is checked in the model by point id, except the baud entry, which is checked as
    // its one raw byte by entry index.
    EXPECT_DOUBLE_EQ(unit->value(12).toDouble(), 0.125);
    EXPECT_EQ(unit->value(10).toLongLong(), 300);
    EXPECT_EQ(unit->value(67).toLongLong(), 0);
    EXPECT_EQ(unit->rawValue(kBaudIndex), QByteArray(1, '\x02'));
    EXPECT_EQ(unit->value(0).toString(), "North");
    // What reached the unit: the value field's unused bytes are zero.
    EXPECT_EQ(unit->received()[unit->received().size() - 2].toHex(), QByteArray("0804bd0302000000"));
    // The string write that came last: the index 2 as 0200, the length 5, then the five bytes of
    // North with no padding.
    EXPECT_EQ(unit->received().back().toHex(), QByteArray("0a06020005") + QByteArray("North").toHex());

    EXPECT_FLOAT_EQ(facade->ReadFloat(kFloatIndex), 0.125f);
    EXPECT_EQ(facade->ReadString(kTextIndex, text), 5);
    EXPECT_EQ(text, "North");

    // A read-only entry is refused by the unit: Portelle's status 3.
    EXPECT_EQ(statusOf([&] { facade->WriteU32(kVersionIndex, 1); }), commstatus::kRejected);
}

TEST_F(UnitRoundTrip, MultiReadReturnsTheValuesPackedInRequestOrder)
{
    ASSERT_TRUE(unit->setValue(12, 1.5));
    ASSERT_TRUE(unit->setValue(10, 0x1234));
    ASSERT_TRUE(unit->setValue(67, true));
    MultiReadRequest request;
    request.count = 4;
    request.indexes = {kFloatIndex, kBoolIndex, kU16Index, kVersionIndex};
    const MultiReadAnswer answer = facade->MultiRead(request);
    EXPECT_EQ(answer.count, 4);
    // The values come back to back in request order, each in its own width. Float 1.5 is 0000c03f
    // (0x3FC00000, low byte first), the bool is 01, 0x1234 is 3412, and the version 17041417
    // (0x01040809) is 09080401, so 4+1+2+4 gives 11 bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(answer.values.data()), 11).toHex(),
              QByteArray("0000c03f01341209080401"));
}

TEST_F(UnitRoundTrip, BlocksRecordsAndTheModbusMapGoOutAndComeBack)
{
    // The sequencer and timer configurations are fixed blocks of 228 and 144 bytes, written whole
    // and expected back byte for byte.
    const SequencerBytes sequencer = pattern<228>(1);
    const TimerBytes timers = pattern<144>(2);
    EXPECT_TRUE(facade->WriteSequencerConfig(sequencer));
    EXPECT_TRUE(facade->WriteTimerConfig(timers));
    EXPECT_EQ(facade->ReadSequencerConfig(), sequencer);
    EXPECT_EQ(facade->ReadTimerConfig(), timers);

    const ModmapHeaderBytes header = pattern<17>(3);
    EXPECT_TRUE(facade->WriteModmapHeader(header));
    // WriteModmapEntry returns the index the unit acknowledged, which must equal the one sent.
    for (std::uint16_t i : {0, 1, 99})
        EXPECT_EQ(facade->WriteModmapEntry(i, pattern<5>(i)), i);
    EXPECT_EQ(facade->ReadModmapHeader(), header);
    const ModmapEntryAnswer entry = facade->ReadModmapEntry(99);
    EXPECT_EQ(entry.index, 99);
    EXPECT_EQ(entry.entry, pattern<5>(99));
    // The model's map begins with the 17 header bytes.
    EXPECT_EQ(unit->modmap().left(17), modmapBytesOf(header));

    for (int n = 0; n < 6; ++n) {
        LogRecordBytes record = pattern<22>(10 * n);
        // Byte 0 is replaced by the record number n, so the read-back compares byte 0 with n and
        // only bytes 1 to 21 with the pattern.
        record[0] = static_cast<std::uint8_t>(n);
        EXPECT_TRUE(facade->WriteLogRecord(record));
    }
    for (int n = 0; n < 6; ++n) {
        const LogRecordBytes record = facade->ReadLogRecord(static_cast<std::uint8_t>(n));
        EXPECT_EQ(record[0], n);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record.data()) + 1, 21),
                  modmapBytesOf(pattern<22>(10 * n)).mid(1));
    }
}

TEST_F(UnitRoundTrip, MemoriesAreReadInBlocksAndWiped)
{
    // 450 bytes take three reads of at most 200 bytes: 200, 200 and 50. The i*13 fill makes a
    // block read from the wrong offset show.
    QByteArray archive(450, '\0');
    for (int i = 0; i < archive.size(); ++i)
        archive[i] = static_cast<char>(i * 13);
    unit->setArchive(archive);
    unit->setEvents(QByteArray(205, 'e'));
    const MemoryInfo info = facade->ReadMemoryInfo();
    EXPECT_EQ(info.archiveLength, 450u);
    EXPECT_EQ(info.eventLength, 205u);

    QByteArray read;
    for (std::uint32_t offset = 0; offset < info.archiveLength; offset += 200) {
        // count fits the uint8_t because it is at most 200; the last read asks for 450-400 = 50.
        const auto count = static_cast<std::uint8_t>(std::min<std::uint32_t>(200, info.archiveLength - offset));
        const MemoryBlock block = facade->ReadArchiveBlock(offset, count);
        EXPECT_EQ(block.offset, offset);
        ASSERT_EQ(block.count, count);
        read.append(reinterpret_cast<const char*>(block.data.data()), block.count);
    }
    EXPECT_EQ(read, archive);
    // The event memory holds 205 bytes, so offset 200 with count 5 reaches its last byte; data[5],
    // beyond count, is expected to be zero.
    const MemoryBlock last = facade->ReadEventBlock(200, 5);
    EXPECT_EQ(last.count, 5);
    EXPECT_EQ(last.data[4], 'e');
    EXPECT_EQ(last.data[5], 0);

    facade->WipeArchive();
    facade->WipeEventLog();
    // Erased, the memories keep their sizes.
    const MemoryInfo wiped = facade->ReadMemoryInfo();
    EXPECT_EQ(wiped.archiveLength, 450u);
    EXPECT_EQ(wiped.eventLength, 205u);
    // A wiped memory reads as 0xFF, checked at the first and last byte of a 200-byte block.
    const MemoryBlock erased = facade->ReadArchiveBlock(0, 200);
    EXPECT_EQ(erased.count, 200);
    EXPECT_EQ(erased.data[0], 0xFF);
    EXPECT_EQ(erased.data[199], 0xFF);
}

TEST_F(UnitRoundTrip, FirmwareBlocksAreStoredWithABusyCountAndReadBack)
{
    // The unit reports busy twice after each block, so FinishImageWrite returns true twice and
    // then false; polls starts at 1 for that last call and ends at 3.
    unit->setImageBusyPolls(2);
    QByteArray image(401, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 5 + 1);
    // Whole blocks, then a last one: what the firmware transfer sends.
    for (int offset = 0; offset < image.size(); offset += 200) {
        MemoryBlock block;
        block.offset = static_cast<std::uint32_t>(offset);
        // 401 bytes go as 200, 200 and a last block of 1.
        block.count = static_cast<std::uint8_t>(std::min(200, int(image.size()) - offset));
        std::memcpy(block.data.data(), image.constData() + offset, block.count);
        const BlockHeader ack = facade->WriteImageBlock(block);
        EXPECT_EQ(ack.offset, block.offset);
        EXPECT_EQ(ack.count, block.count);
        int polls = 1;
        while (facade->FinishImageWrite())
            ++polls;
        EXPECT_EQ(polls, 3);
    }
    EXPECT_EQ(unit->image(), image);
    const MemoryBlock back = facade->ReadImageBlock(400, 1);
    EXPECT_EQ(back.count, 1);
    EXPECT_EQ(back.data[0], static_cast<std::uint8_t>(image[400]));
}

TEST_F(UnitRoundTrip, FlashWriteFactoryDefaultsAndReboot)
{
    // With one busy poll, FlashStatus reports busy once and then done.
    unit->setFlashBusyPolls(1);
    facade->WriteFlash();
    EXPECT_TRUE(facade->FlashStatus());
    EXPECT_FALSE(facade->FlashStatus());
    EXPECT_EQ(unit->counters().flashWrites, 1);

    facade->WriteU16(kU16Index, 42);
    // Factory defaults undo the 42 just written, so the U16 entry reads back 0.
    facade->SetFactoryDefaults();
    EXPECT_EQ(facade->ReadU16(kU16Index), 0);
    EXPECT_EQ(unit->counters().factoryDefaults, 1);

    // The unit answers the reboot, then hears nothing while it starts again.
    unit->setRebootSilenceMs(2500);  // far longer than the two sends of the next exchange
    facade->Reboot();
    // The first exchange after the reboot falls inside the 2500 ms of silence and ends as no
    // response.
    EXPECT_EQ(statusOf([&] { facade->ReadMemoryInfo(); }), commstatus::kNoResponse);
    QElapsedTimer clock;
    clock.start();
    // Waits at most ten seconds for the model to finish rebooting, after which a read succeeds
    // again.
    while (unit->rebooting() && clock.elapsed() < 10000)
        QThread::msleep(50);
    EXPECT_EQ(statusOf([&] { facade->ReadMemoryInfo(); }), -1);
    EXPECT_EQ(unit->counters().reboots, 1);
}

TEST_F(UnitRoundTrip, WrongAnswersReachTheCallerAsTheirStatus)
{
    // An answer of another type is no answer to the request: a reboot over TCP goes once and is
    // told as not confirmed; a read is asked again and takes its own answer.
    UnitModel::MessageFault fault;
    fault.requestType = 0x0E;
    fault.kind = UnitModel::MessageFault::Kind::AnswerType;  // 0x10 for a reboot
    unit->addFault(fault);
    // With no reboot silence, the requests that follow are answered at once.
    unit->setRebootSilenceMs(0);
    EXPECT_EQ(statusOf([&] { facade->Reboot(); }), commstatus::kAnswerCut);
    EXPECT_EQ(unit->counters().reboots, 1);

    // Only requestType changes, so the fault keeps kind AnswerType, and the timer read, asked
    // again, succeeds.
    fault.requestType = 0x40;
    unit->addFault(fault);
    EXPECT_EQ(statusOf([&] { facade->ReadTimerConfig(); }), -1);
    EXPECT_EQ(comms->GetErrorText(commstatus::kUnexpectedResponse), "Unexpected response type received.");

    fault.requestType = 0x3C;
    // The answer to request 0x3C carries length 100, which reaches the caller as
    // kUnexpectedResponse.
    fault.kind = UnitModel::MessageFault::Kind::Length;
    fault.length = 100;
    unit->addFault(fault);
    EXPECT_EQ(statusOf([&] { facade->ReadSequencerConfig(); }), commstatus::kUnexpectedResponse);

    // Silent on both sends: no response; silent on the first only: the retry is answered.
    fault.requestType = 0x2A;
    fault.kind = UnitModel::MessageFault::Kind::Silence;
    // times counts the sends the fault silences; with 2, both the send and its retry go
    // unanswered.
    fault.times = 2;
    unit->addFault(fault);
    EXPECT_EQ(statusOf([&] { facade->ReadMemoryInfo(); }), commstatus::kNoResponse);
    EXPECT_EQ(comms->GetErrorText(commstatus::kNoResponse), "No Response from unit.");
    // Still the Silence fault on 0x2A, now for one send only, so the retry is answered.
    fault.times = 1;
    unit->addFault(fault);
    EXPECT_EQ(statusOf([&] { facade->ReadMemoryInfo(); }), -1);
}

TEST_F(UnitRoundTrip, ErrorTextsComeFromTheLibraryBelowTwenty)
{
    // Statuses 0 to 6 map to these texts in order; 7 gives an empty string, and 20 and 22 are
    // checked apart.
    const char* texts[] = {"Success.",
                           "Currently waiting for response to communication.",
                           "Invalid response was received.",
                           "The unit has reported an error with the request that was sent.",
                           "No Response from unit.",
                           "Com port not open.",
                           "Cancelled by user."};
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(comms->GetErrorText(s), texts[s]);
    EXPECT_EQ(comms->GetErrorText(7), "");
    EXPECT_EQ(comms->GetErrorText(20), "Entry index of response doesn't match request.");
    EXPECT_EQ(comms->GetErrorText(22), "unknown error");
}

TEST_F(UnitRoundTrip, ACancelledLinkRaisesSixUntilCleared)
{
    // While the flag is set the read ends in kCancelled. Once it is cleared the same read
    // succeeds, so the failed call does not reset the flag.
    comms->SetUserCancel(true);
    EXPECT_EQ(statusOf([&] { facade->ReadU16(kU16Index); }), commstatus::kCancelled);
    comms->SetUserCancel(false);
    EXPECT_EQ(statusOf([&] { facade->ReadU16(kU16Index); }), -1);
}

TEST(UnitScenario, AScenarioSetsTheUnitAndItsDumpShowsWhatItReceived)
{
    // The scenario holds values keyed by point id, the events as five hex bytes, and the name of a
    // dump file that is looked for in the same folder.
    QTemporaryDir dir;
    const QJsonObject scenario{
        {"values", QJsonObject{{"0", "From file"}, {"10", 77}}}, {"events", "0102030405"}, {"dump", "after.json"}};
    QFile file(dir.filePath("unit.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    file.close();

    {
        // The emulator is built from the scenario file rather than a UnitModel, and no fixture is
        // used, so the link settings are written here directly.
        auto emulator = std::make_unique<UnitEmulator>(makeUnitHandler(file.fileName()));
        ASSERT_TRUE(emulator->start());
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Desktop515");
        settings.setValue("Comm/ConnectType", 3);
        settings.setValue("WinSock/Address", "127.0.0.1");
        settings.setValue("WinSock/Port", QString::number(emulator->tcpPort()));
        settings.sync();
        Communications comms(LibraryBinder::programDir());
        ASSERT_EQ(comms.CommConnect(), 0);
        CommDBPointFacade facade(comms);
        std::string text;
        facade.ReadString(kTextIndex, text);
        EXPECT_EQ(text, "From file");
        EXPECT_EQ(facade.ReadU16(kU16Index), 77);
        EXPECT_EQ(facade.ReadMemoryInfo().eventLength, 5u);
        facade.WriteU16(kU16Index, 78);
        comms.CommDisconnect(false);
    }
    // The dump is read only after the scope above has disconnected and destroyed the emulator.
    QFile after(dir.filePath("after.json"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QJsonObject dump = QJsonDocument::fromJson(after.readAll()).object();
    EXPECT_EQ(dump.value("values").toObject().value("10").toInt(), 78);
    const QJsonArray received = dump.value("received").toArray();
    // Four messages reached the unit; the last is the write of 78 to entry 8, with its index as
    // 0800 and its value as 4e000000.
    ASSERT_EQ(received.size(), 4);
    EXPECT_EQ(received[3].toString(), "080408004e000000");
}
