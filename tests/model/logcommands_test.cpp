/*
 * Drives the archive ("ReadALog") and event ("ReadAudit") memory downloads through the command
 * engine against the emulated unit. The tests check the block requests, the frame calls, the
 * dialogs, and what reaches the database and the log manager. Each download asks the memory
 * information (0x2A) before any block, then requests 200-byte blocks at rising offsets. Faults
 * installed on the unit model by request type make blocks silent, rejected, mistyped, short,
 * over-long or answered for another offset. SetUp routes engine failures into failures and empties
 * the log manager; TearDown releases that manager after the fixture.
 */
#include "logcommands.h"
#include "auditevent.h"
#include "commandfixture.h"
#include "logdbmgr.h"
#include "memoryframes.h"

#include <cstring>

// The memory downloads against the emulated unit's message level: archive and event memories
// built from valid frames, and the unit's faults on the block requests.
namespace {

using Fault = UnitModel::MessageFault;

// Request types matched against byte 1 of each sent message: archive blocks, event blocks and the
// memory information asked before any block.
constexpr std::uint8_t kArchiveBlock = 0x28;
constexpr std::uint8_t kEventBlock = 0x2C;
constexpr std::uint8_t kMemoryInfo = 0x2A;

// From the cases below, after is how many requests of the type are answered normally first, and
// times is how many attempts are then spoiled, 0 meaning every one. A block is tried three times
// before the download fails, so Reject after 2 for 3 gives 2 + 3 = 5 archive requests.
Fault fault(std::uint8_t type, Fault::Kind kind, int after, int times)
{
    Fault f;
    f.requestType = type;
    f.kind = kind;
    f.after = after;
    f.times = times;
    return f;
}

// Kind::Count answers with count data bytes instead of the amount asked; times defaults to a
// single spoiled answer.
Fault countFault(std::uint8_t type, int count, int after, int times = 1)
{
    Fault f = fault(type, Fault::Kind::Count, after, times);
    f.count = count;
    return f;
}

class LogCommandTest : public CommandFixture<> {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // Failures that leave a command go to this list instead of the engine's default reporter,
        // so tests can count them.
        engine->SetFailureReporter([this](const std::string& text) { failures.push_back(text); });
        // Records parsed by an earlier test would otherwise add to RecordCount().
        LogDBMgr::Instance()->Clear();
    }
    void TearDown() override
    {
        CommandFixture::TearDown();
        LogDBMgr::ReleaseInstance();
    }

    // Log 0 (id 0x11): Stream, Run Number, Stream 1: Gain. Log 1 (id 0xDE, stored escaped):
    // Time (proprietary) (type 19, four bytes), Purge Time (two bytes), Total Run Counter.
    // The same configuration in the unit and in the database, as "ReadLogConfig" leaves it.
    void configureLogs()
    {
        LogRecord records[2] = {{0, 1, 60, 0x11, 4, {0, 392, 393, 21}}, {1, 1, 60, 0xDE, 4, {0, 388, 10, 29}}};
        for (int k = 0; k < 2; ++k) {
            db->LogRecords()[static_cast<std::size_t>(k)] = records[k];
            QByteArray bytes(sizeof(LogRecord), '\0');
            // The unit receives the raw struct bytes, so its record matches the database entry
            // field for field.
            std::memcpy(bytes.data(), &records[k], sizeof(LogRecord));
            link.unit.setLogRecord(k, bytes);
        }
        // Point values the archive frames carry: 392 and 393 appear as "2" and "1" in the log
        // view, and 388 and 10 each hold 0xDE bytes, the same byte as log 1's id.
        link.unit.setValue(392, 1);
        link.unit.setValue(393, 0);
        link.unit.setValue(21, 1.5);
        link.unit.setValue(388, 0xDEDE1234);
        link.unit.setValue(10, 0xDEDE);
        link.unit.setValue(29, 77);
    }

    std::vector<std::pair<std::uint32_t, int>> blockRequests(std::uint8_t type) const
    {
        std::vector<std::pair<std::uint32_t, int>> out;
        // Same decoding as the image test: the offset little-endian in bytes 2 to 5, the count in
        // byte 6.
        for (const auto& m : link.sent)
            if (m[1] == type)
                out.emplace_back(m[2] | (m[3] << 8) | (m[4] << 16) | (std::uint32_t{m[5]} << 24), m[6]);
        return out;
    }

    QStringList dialogTexts() const { return testenv::dialogs().texts(); }

    std::vector<std::string> failures;
};

std::vector<std::pair<std::uint32_t, int>> expectedBlocks(std::size_t length)
{
    std::vector<std::pair<std::uint32_t, int>> out;
    // Blocks of 200 with the remainder last and nothing at all for length 0: 450 gives (0,200),
    // (200,200), (400,50) and 205 gives (0,200), (200,5).
    for (std::size_t offset = 0; offset < length; offset += 200)
        out.emplace_back(static_cast<std::uint32_t>(offset),
                         static_cast<int>(std::min<std::size_t>(200, length - offset)));
    return out;
}

}  // namespace

TEST_F(LogCommandTest, AWholeArchiveDownloadFilesEveryRecordInTimeOrder)
{
    configureLogs();
    memoryframes::Plan plan;
    plan.records = 60;
    plan.wrap = 17;  // the unit's ring memory has wrapped: the newest frames come first
    const QByteArray memory = link.unit.makeArchive(plan);
    ASSERT_TRUE(memory.contains(QByteArray("\xDE\xAD", 2)));
    link.unit.setArchive(memory);
    // A figure of the test's own, checked unchanged after the download, which leaves this length
    // alone.
    db->archiveMemoryLength = 123456;  // the logon's figure for the archive capacities

    engine->ExecuteCommandAndWait("ReadALog", "");

    const int length = static_cast<int>(memory.size());
    // The second localPBarMax is length / 200 rounded down, one less than the block count whenever
    // the length is not a multiple of 200.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"StatusLineSpecialPanel:Reading Log...", "localPBarMax=1",
                                                     "DisablePages=1", "localPBarMax=" + std::to_string(length / 200),
                                                     "StatusLineSpecialPanel:Read Log Successful", "UpdateLogView=1",
                                                     "SaveLogFile=1", "EnablePages=1", "StatusLineSpecialPanel:"}));
    EXPECT_EQ(blockRequests(kArchiveBlock), expectedBlocks(static_cast<std::size_t>(length)));
    // The memory information is asked exactly once per download.
    EXPECT_EQ(link.countType(kMemoryInfo), 1);
    EXPECT_TRUE(dialogTexts().isEmpty());
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(frame.waitShown);
    // The worker let go of the raw memory once it had parsed it.
    EXPECT_TRUE(db->archiveMemory.empty());
    EXPECT_EQ(db->archiveMemoryLength, 123456u);

    LogDBMgr* logs = LogDBMgr::Instance();
    // Sixty frames split evenly between the two logs and come out in time order despite the wrap:
    // record i sits at the plan's start plus 60 * i seconds.
    ASSERT_EQ(logs->RecordCount(), 60u);
    EXPECT_EQ(logs->Count(0), 30);
    EXPECT_EQ(logs->Count(1), 30);
    for (std::size_t i = 0; i < logs->RecordCount(); ++i) {
        const ALOGPOINTRECORD& r = logs->Record(i);
        EXPECT_EQ(r.rawTime, memoryframes::token(plan.start.addSecs(60 * static_cast<int>(i))));
        if (r.logIndex == 0) {
            EXPECT_EQ(r.ValueText(0), "2");  // stream and run shown from 1
            EXPECT_EQ(r.ValueText(1), "1");
            EXPECT_EQ(r.ValueText(2), "1.5");
        } else {
            // The four-byte point before it does not shift the later values.
            EXPECT_EQ(r.ValueText(8), std::to_string(0xDEDE1234u));
            EXPECT_EQ(r.ValueText(9), std::to_string(0xDEDE));
            EXPECT_EQ(r.ValueText(10), "77");
        }
    }
}

TEST_F(LogCommandTest, ArchiveBlocksFollowTheLength)
{
    struct Case {
        int length;
        int pbarMax;
    };
    // Bytes of 0x01 are not valid frames, yet each download reports success, so success follows
    // the blocks received. Zero length makes no request and a maximum of 0; 450 bytes make three
    // requests but a maximum of 2.
    for (const Case c : {Case{0, 0}, Case{200, 1}, Case{450, 2}}) {
        SCOPED_TRACE(c.length);
        link.sent.clear();
        frame.calls.clear();
        link.unit.setArchive(QByteArray(c.length, '\x01'));
        engine->ExecuteCommandAndWait("ReadALog", "");
        EXPECT_EQ(blockRequests(kArchiveBlock), expectedBlocks(static_cast<std::size_t>(c.length)));
        EXPECT_TRUE(frame.has("localPBarMax=" + std::to_string(c.pbarMax)));
        EXPECT_TRUE(frame.has("StatusLineSpecialPanel:Read Log Successful"));
        EXPECT_TRUE(frame.has("UpdateLogView=1"));
        EXPECT_TRUE(frame.has("SaveLogFile=1"));
        EXPECT_TRUE(dialogTexts().isEmpty());
    }
}

TEST_F(LogCommandTest, ArchiveBlockRetriesAndFailures)
{
    configureLogs();
    memoryframes::Plan plan;
    plan.records = 40;
    const QByteArray memory = link.unit.makeArchive(plan);
    // The memory must span more than three blocks and end in a partial one, so the last case can
    // spoil that short final block.
    ASSERT_GT(memory.size(), 600);
    const int fullBlocks = static_cast<int>(memory.size() / 200);
    ASSERT_NE(memory.size() % 200, 0);

    struct Case {
        const char* name;
        Fault fault;
        bool whole;
        const char* box;    // why the question says the log is partial
        int blockRequests;  // -1: every block once
    };
    // A silent block or wrong answer type is tried three times after the one good block, 1 + 3 =
    // 4; Reject after 2 gives 2 + 3 = 5; an over-long count on the partial final block gives
    // fullBlocks + 3. Two silent attempts still leave a third that succeeds, so that log is whole.
    const Case cases[] = {
        {"two silent attempts", fault(kArchiveBlock, Fault::Kind::Silence, 1, 2), true, nullptr, -1},
        {"a block that never answers", fault(kArchiveBlock, Fault::Kind::Silence, 1, 0), false,
         "read device memory fail.", 4},
        {"a wrong answer type", fault(kArchiveBlock, Fault::Kind::AnswerType, 1, 3), false, "read device memory fail.",
         4},
        {"a rejected block", fault(kArchiveBlock, Fault::Kind::Reject, 2, 3), false, "read device memory fail.", 5},
        {"a short count", countFault(kArchiveBlock, 50, 1), false, logdownload::kIncompleteText, -1},
        {"a count above the request", countFault(kArchiveBlock, 200, fullBlocks, 3), false, "read device memory fail.",
         fullBlocks + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        frame.calls.clear();
        testenv::dialogs().clear();
        link.unit.clearFaults();
        link.unit.setArchive(memory);
        link.unit.addFault(c.fault);
        // Answering No to the save question keeps a partial log from being saved, which the
        // SaveLogFile=1 check then shows.
        testenv::dialogs().answerButton(QMessageBox::No);
        engine->ExecuteCommandAndWait("ReadALog", "");

        EXPECT_EQ(frame.has("StatusLineSpecialPanel:Read Log Successful"), c.whole);
        // Whole or not, the viewer gets what was read and the window is restored; a partial log
        // is saved only when the technician says so.
        EXPECT_TRUE(frame.has("UpdateLogView=1"));
        EXPECT_EQ(frame.has("SaveLogFile=1"), c.whole);
        ASSERT_GE(frame.calls.size(), 2u);
        EXPECT_EQ(frame.calls[frame.calls.size() - 2], "EnablePages=1");
        EXPECT_EQ(frame.calls.back(), "StatusLineSpecialPanel:");
        EXPECT_FALSE(frame.waitShown);
        const auto requests = blockRequests(kArchiveBlock);
        // Retries add requests, so the -1 cases check only a lower bound of one request per block.
        if (c.blockRequests < 0)
            EXPECT_GE(requests.size(), expectedBlocks(static_cast<std::size_t>(memory.size())).size());
        else
            EXPECT_EQ(static_cast<int>(requests.size()), c.blockRequests);
        const QStringList texts = dialogTexts();
        if (c.whole) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
            EXPECT_EQ(LogDBMgr::Instance()->RecordCount(), 40u);
        } else {
            // One question: why, what was read, and whether to keep it.
            ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
            EXPECT_TRUE(texts[0].startsWith(QString(c.box) + " ")) << texts[0].toStdString();
            EXPECT_TRUE(texts[0].endsWith(" blocks): save them?")) << texts[0].toStdString();
            EXPECT_LT(LogDBMgr::Instance()->RecordCount(), 40u);
        }
    }
}

TEST_F(LogCommandTest, ArchiveMemoryInformationFailureLeavesTheCommand)
{
    link.unit.setArchive(QByteArray(400, '\0'));
    link.unit.addFault(fault(kMemoryInfo, Fault::Kind::Silence, 0, 1));
    engine->ExecuteCommandAndWait("ReadALog", "");

    // The archive download shows one Cancel-only box, reports one failure, requests no block and
    // ends at EnablePages without clearing the status line.
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u) << dialogTexts().join("|").toStdString();
    EXPECT_EQ(testenv::dialogs().shown()[0].text, "Read memory has exception");
    EXPECT_EQ(testenv::dialogs().shown()[0].buttons, QMessageBox::Cancel);
    EXPECT_EQ(failures.size(), 1u);  // the failure left the command
    EXPECT_EQ(link.countType(kArchiveBlock), 0);
    EXPECT_FALSE(frame.waitShown);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"StatusLineSpecialPanel:Reading Log...", "localPBarMax=1",
                                                     "DisablePages=1", "EnablePages=1"}));
}

TEST_F(LogCommandTest, NotLoggedOnOnlyTheFileLoadRuns)
{
    // With loggingOn set, the two downloads from the unit neither call the frame nor send;
    // ReadALog2, which loads a file, still runs its full frame sequence.
    frame.loggingOn = true;
    engine->ExecuteCommandAndWait("ReadALog", "");
    engine->ExecuteCommandAndWait("ReadAudit", "");
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_TRUE(link.sent.empty());

    engine->ExecuteCommandAndWait("ReadALog2", "");
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"StatusLineSpecialPanel:Reading Log from file...", "localPBarMax=1",
                                        "DisablePages=1", "ReadALog2=1", "EnablePages=1", "StatusLineSpecialPanel:"}));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_FALSE(frame.waitShown);
}

TEST_F(LogCommandTest, AWholeEventDownloadCopiesTheMemoryForTheEventPage)
{
    memoryframes::Plan plan;
    plan.records = 120;
    plan.wrap = 33;
    plan.interval = 1;
    // The event memory is copied whole into db->eventMemory, and parsing that copy gives the 120
    // records in time order, one second apart, despite the wrap at 33.
    const QByteArray memory = memoryframes::events(plan);
    link.unit.setEvents(memory);

    engine->ExecuteCommandAndWait("ReadAudit", "");

    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"StatusLineSpecialPanel:Reading Event Log...", "localPBarMax=1",
                                        "DisablePages=1", "localPBarMax=" + std::to_string(memory.size() / 200),
                                        "StatusLineSpecialPanel:Processing Event Data...", "AuditFinish=1",
                                        "EnablePages=1", "StatusLineSpecialPanel:"}));
    EXPECT_EQ(blockRequests(kEventBlock), expectedBlocks(static_cast<std::size_t>(memory.size())));
    ASSERT_EQ(db->eventMemory.size(), static_cast<std::size_t>(memory.size()));
    EXPECT_EQ(0, std::memcmp(db->eventMemory.data(), memory.constData(), db->eventMemory.size()));

    TAuditParser parser;
    parser.Parse(db->eventMemory.data(), db->eventMemory.size());
    ASSERT_EQ(parser.RecordCount(), 120u);
    for (std::size_t i = 0; i < parser.RecordCount(); ++i)
        EXPECT_EQ(parser.Record(i).token, memoryframes::token(plan.start.addSecs(static_cast<int>(i))));
}

TEST_F(LogCommandTest, EventBlocksFollowTheLength)
{
    struct Case {
        int length;
        int pbarMax;
    };
    // 205 bytes take two requests, (0,200) and (200,5), while the progress maximum rounds down to
    // 1; zero length still reaches AuditFinish.
    for (const Case c : {Case{0, 0}, Case{1000, 5}, Case{205, 1}}) {
        SCOPED_TRACE(c.length);
        link.sent.clear();
        frame.calls.clear();
        link.unit.setEvents(QByteArray(c.length, '\x07'));
        engine->ExecuteCommandAndWait("ReadAudit", "");
        EXPECT_EQ(blockRequests(kEventBlock), expectedBlocks(static_cast<std::size_t>(c.length)));
        EXPECT_TRUE(frame.has("localPBarMax=" + std::to_string(c.pbarMax)));
        EXPECT_TRUE(frame.has("AuditFinish=1"));
        EXPECT_EQ(db->eventMemory, std::vector<std::uint8_t>(static_cast<std::size_t>(c.length), 0x07));
    }
}

TEST_F(LogCommandTest, EventBytesLandAtTheirBlocksOffset)
{
    QByteArray memory(450, '\0');
    for (int i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<char>(1 + i % 250);
    link.unit.setEvents(memory);
    // times 1 spoils only the first answer, yet the first 200 bytes stay zero, so the empty answer
    // is kept rather than asked again; the pattern never holds 0, so the zeros can only come from
    // that block.
    link.unit.addFault(countFault(kEventBlock, 0, 0));  // the first block carries nothing
    engine->ExecuteCommandAndWait("ReadAudit", "");

    ASSERT_EQ(db->eventMemory.size(), 450u);
    EXPECT_EQ(std::count(db->eventMemory.begin(), db->eventMemory.begin() + 200, 0), 200);
    EXPECT_EQ(0, std::memcmp(db->eventMemory.data() + 200, memory.constData() + 200, 250));
    EXPECT_TRUE(frame.has("AuditFinish=1"));
}

TEST_F(LogCommandTest, EventDownloadFailures)
{
    // A block that fails three times: the box, no further request, no event page.
    link.unit.setEvents(QByteArray(1000, '\x05'));
    // after 2, times 3: two blocks arrive, then the third fails three times, 5 requests in all,
    // and only their 400 bytes hold 5.
    link.unit.addFault(fault(kEventBlock, Fault::Kind::AnswerType, 2, 3));
    engine->ExecuteCommandAndWait("ReadAudit", "");
    EXPECT_EQ(dialogTexts(), QStringList{"read device memory fail."});
    EXPECT_EQ(link.countType(kEventBlock), 5);
    EXPECT_FALSE(frame.has("AuditFinish=1"));
    EXPECT_FALSE(frame.has("StatusLineSpecialPanel:Processing Event Data..."));
    EXPECT_EQ(frame.calls[frame.calls.size() - 2], "EnablePages=1");
    EXPECT_EQ(frame.calls.back(), "StatusLineSpecialPanel:");
    EXPECT_EQ(std::count(db->eventMemory.begin(), db->eventMemory.end(), 5), 400);

    // A count above the request is refused, attempt after attempt.
    testenv::dialogs().clear();
    link.sent.clear();
    link.unit.clearFaults();
    link.unit.setEvents(QByteArray(205, '\x05'));
    // Block 1 asks for 5 bytes and is answered with 200 each time: three refusals after block 0
    // make 4 requests, and block 0's 200 bytes are kept.
    link.unit.addFault(countFault(kEventBlock, 200, 1, 3));
    engine->ExecuteCommandAndWait("ReadAudit", "");
    EXPECT_EQ(dialogTexts(), QStringList{"read device memory fail."});
    EXPECT_EQ(link.countType(kEventBlock), 4);
    EXPECT_EQ(std::count(db->eventMemory.begin(), db->eventMemory.end(), 5), 200);

    // The memory information fails: no box, the failure leaves the command, pages enabled.
    testenv::dialogs().clear();
    frame.calls.clear();
    link.sent.clear();
    link.unit.clearFaults();
    link.unit.addFault(fault(kMemoryInfo, Fault::Kind::Silence, 0, 1));
    engine->ExecuteCommandAndWait("ReadAudit", "");
    EXPECT_TRUE(dialogTexts().isEmpty());
    // failures is never cleared in this test, so its single entry also shows that the two block
    // failures above went to a box, not to the failure reporter.
    EXPECT_EQ(failures.size(), 1u);
    // The failed memory information leaves no event bytes, not even those of the previous
    // download.
    EXPECT_TRUE(db->eventMemory.empty());
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"StatusLineSpecialPanel:Reading Event Log...", "localPBarMax=1",
                                                     "DisablePages=1", "EnablePages=1"}));
}

namespace {

// The unit's memory information claims 4 GiB for both memories.
class HugeLengthLink : public TableLink {
public:
    // Rewrites bytes 6 to 13 of each memory information answer of at least 14 bytes with 0xFF;
    // every other exchange is the table link's own.
    int SendReceive(const std::uint8_t* message, std::uint8_t* answer, int capacity, bool notify) override
    {
        const int n = TableLink::SendReceive(message, answer, capacity, notify);
        if (message[1] == kMemoryInfo && n >= 14)
            std::memset(answer + 6, 0xFF, 8);
        return n;
    }
};

}  // namespace

TEST_F(LogCommandTest, ReportedLengthsAreCappedAt64MiB)
{
    HugeLengthLink huge;
    // Installs a facade over the huge link so both downloads below talk to it instead of the
    // fixture's link.
    CommDBPointFacade::InstallInstance(std::make_unique<CommDBPointFacade>(huge));
    huge.unit.addFault(fault(kArchiveBlock, Fault::Kind::Silence, 0, 0));
    huge.unit.addFault(fault(kEventBlock, Fault::Kind::Silence, 0, 0));
    // (64 << 20) / 200 = 67108864 / 200 = 335544, rounded down.
    const std::string pbarMax = "localPBarMax=" + std::to_string((64 << 20) / 200);

    engine->ExecuteCommandAndWait("ReadAudit", "");
    EXPECT_TRUE(frame.has(pbarMax));
    // The event buffer takes the capped length although no block arrives; with every block silent,
    // block 0 is tried three times and no more.
    EXPECT_EQ(db->eventMemory.size(), std::size_t{64} << 20);
    EXPECT_EQ(huge.countType(kEventBlock), 3);

    frame.calls.clear();
    testenv::dialogs().clear();
    engine->ExecuteCommandAndWait("ReadALog", "");
    EXPECT_TRUE(frame.has(pbarMax));
    // 67108864 bytes are 335544 full blocks and 64 bytes over, so 335545 blocks.
    const std::size_t blocks = (std::size_t{64} << 20) / 200 + 1;
    // The question is built by logdownload::SaveQuestion from the failure text, the records held,
    // 0 and the capped block count; the archive buffer is emptied after the failure.
    EXPECT_EQ(dialogTexts(), QStringList{logdownload::SaveQuestion("read device memory fail.",
                                                                   LogDBMgr::Instance()->RecordCount(), 0, blocks)});
    EXPECT_TRUE(db->archiveMemory.empty());
    EXPECT_EQ(huge.countType(kArchiveBlock), 3);
}

// A block answer naming another offset (a late answer to the block before) is not this block's:
// it is dropped and the block asked again, and the download is whole with every record.
TEST_F(LogCommandTest, ABlockAnswerForAnotherOffsetIsDroppedAndTheBlockAskedAgain)
{
    configureLogs();
    memoryframes::Plan plan;
    plan.records = 60;
    const QByteArray memory = link.unit.makeArchive(plan);
    link.unit.setArchive(memory);
    Fault late = fault(kArchiveBlock, Fault::Kind::Offset, 1, 1);
    link.unit.addFault(late);  // block 1 answered as block 0
    link.unit.addFault(late);  // after block 1 asked again, block 2 answered as block 1

    engine->ExecuteCommandAndWait("ReadALog", "");

    const auto blocks = expectedBlocks(static_cast<std::size_t>(memory.size()));
    ASSERT_GE(blocks.size(), 4u);
    // Expected order: block 0, block 1, block 1 again, block 2, block 2 again, then every later
    // block once, with no box and all 60 records filed.
    auto requests = blocks;
    requests.insert(requests.begin() + 2, blocks[1]);
    requests.insert(requests.begin() + 4, blocks[2]);
    EXPECT_EQ(blockRequests(kArchiveBlock), requests);
    EXPECT_TRUE(dialogTexts().isEmpty()) << dialogTexts().join(" | ").toStdString();
    EXPECT_TRUE(frame.has("SaveLogFile=1"));
    EXPECT_EQ(LogDBMgr::Instance()->RecordCount(), 60u);
}
