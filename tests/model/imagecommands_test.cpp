// The firmware image commands against the emulated unit behind the real device messages: the
// blocks they send, the busy polls, the read-back file and their failures.
#include "imagecommands.h"
#include "commandfixture.h"
#include "formmain.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Byte 1 of every message the link records is its request type; blocks() and link.countType()
// match it against these to tell block writes, busy polls and read-back requests apart.
constexpr std::uint8_t kWriteBlock = 0x2E;
constexpr std::uint8_t kPoll = 0x30;
constexpr std::uint8_t kReadBlock = 0x3A;

// Fills the image with (i * 7 + 3) & 0xFF so neighbouring bytes differ and a byte written at the
// wrong offset shows: byte 0 is 3, byte 1 is 10, byte 37 is 262 & 0xFF = 6.
QByteArray imageBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

class ImageCommandTest : public CommandFixture<> {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // With no pause the busy polls run back to back, so the test that polls eighty times stays
        // fast; TearDown puts kPollPauseMs back so the zero does not outlive this fixture.
        WriteImageCommand::SetPollPause(0);
        writer = engine->Find<WriteImageCommand>("WriteImage");
        reader = engine->Find<ReadImageCommand>("ReadImage");
        readBack = SecurityChk::Instance()->DataFilePath(kReadBackFile);
        // A read-back file left by an earlier test would otherwise satisfy readBackBytes() and the
        // compare without this run writing anything.
        QFile::remove(readBack);
    }
    void TearDown() override
    {
        WriteImageCommand::SetPollPause(WriteImageCommand::kPollPauseMs);
        CommandFixture::TearDown();
    }

    // EXPECT_TRUE rather than ASSERT_TRUE because a fatal gtest assertion cannot be used in a
    // function returning a value; the path comes back either way. The QFile closes at the end of
    // scope, so the bytes are on disk before the path is used.
    QString imageFile(const QByteArray& bytes, const char* name = "image.bin")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Both commands take the same image path; the write runs to completion before the read-back
    // starts, and the read-back then fills readBack rather than the image file.
    void transfer(const QString& path)
    {
        writer->SetFileName(path);
        reader->SetFileName(path);
        engine->ExecuteCommandAndWait("WriteImage", "");
        engine->ExecuteCommandAndWait("ReadImage", "");
    }

    // The (offset, count) of every block request of a type, in order.
    std::vector<std::pair<std::uint32_t, int>> blocks(std::uint8_t type) const
    {
        // Bytes 2 to 5 hold the offset little-endian and byte 6 the count, so a request for 199
        // bytes at 200 carries C8 00 00 00 C7. The top byte is widened before its 24-bit shift so
        // a value of 0x80 or more cannot reach an int's sign bit.
        std::vector<std::pair<std::uint32_t, int>> out;
        for (const auto& m : link.sent)
            if (m[1] == type)
                out.emplace_back(m[2] | m[3] << 8 | m[4] << 16 | static_cast<std::uint32_t>(m[5]) << 24, m[6]);
        return out;
    }

    QByteArray readBackBytes() const
    {
        QFile file(readBack);
        // A missing file yields "<missing>" rather than an empty array, so a test expecting an
        // empty read-back file fails unless the file really exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    WriteImageCommand* writer = nullptr;
    ReadImageCommand* reader = nullptr;
    QString readBack;
};

}  // namespace

// Only size - 1 bytes are planned: fullBlocks = (size - 1) / 200, last = (size - 1) % 200 and
// requests = fullBlocks + 1, so a final request is made even when last is 0. For 450 bytes that is
// 449 bytes, 2 full blocks, last 49 and 3 requests; a 1-byte image gives no full block, last 0 and
// one request.
TEST(ImageTransferPlan, TheLastByteIsNeverSentAndTheFinalBlockAlwaysIs)
{
    struct Case {
        qint64 size, fullBlocks;
        int last;
        qint64 requests;
    };
    for (const Case& c : {Case{1, 0, 0, 1}, Case{2, 0, 1, 1}, Case{201, 1, 0, 2}, Case{400, 1, 199, 2},
                          Case{401, 2, 0, 3}, Case{450, 2, 49, 3}, Case{1001, 5, 0, 6}}) {
        SCOPED_TRACE(c.size);
        const ImageTransferPlan plan(c.size);
        EXPECT_EQ(plan.fullBlocks, c.fullBlocks);
        EXPECT_EQ(plan.last, c.last);
        EXPECT_EQ(plan.requests, c.requests);
        // The final request starts right after the full blocks, 200 bytes apiece.
        EXPECT_EQ(plan.offset(plan.fullBlocks), 200 * c.fullBlocks);
    }
}

TEST_F(ImageCommandTest, BlocksGoToTheUnitAndComeBackIntoTheReadBackFile)
{
    using Blocks = std::vector<std::pair<std::uint32_t, int>>;
    // Each list is the (offset, count) of every request, shared by the writes and the read-backs;
    // 201 ends in a zero-count block at 200 because its 200 payload bytes fill one block exactly.
    const std::vector<std::pair<int, Blocks>> cases = {
        {201, {{0, 200}, {200, 0}}},
        {400, {{0, 200}, {200, 199}}},
        {401, {{0, 200}, {200, 200}, {400, 0}}},
        {450, {{0, 200}, {200, 200}, {400, 49}}},
        {1001, {{0, 200}, {200, 200}, {400, 200}, {600, 200}, {800, 200}, {1000, 0}}},
    };
    for (const auto& [size, expected] : cases) {
        SCOPED_TRACE(size);
        // Link messages, frame calls and the unit's stored image are reset per case, so the counts
        // and contents belong to this size only.
        link.sent.clear();
        frame.calls.clear();
        link.unit.setImage({});
        const QByteArray bytes = imageBytes(size);
        const QString path = imageFile(bytes);
        transfer(path);
        EXPECT_EQ(blocks(kWriteBlock), expected);
        EXPECT_EQ(blocks(kReadBlock), expected);
        // The default unit reports each block stored at its first poll, so polls equal requests,
        // the zero-count final block included.
        EXPECT_EQ(link.countType(kPoll), static_cast<int>(expected.size()))
            << "one poll per block when the unit is quick";
        // Both the unit's image and the read-back file lack the image's last byte, which is never
        // sent.
        EXPECT_EQ(link.unit.image(), bytes.left(size - 1));
        EXPECT_EQ(readBackBytes(), bytes.left(size - 1));
        EXPECT_TRUE(TFormMain::CompareImageFiles(path, readBack));
        EXPECT_EQ(writer->Outcome(), ImageOutcome::Done);
        EXPECT_EQ(reader->Outcome(), ImageOutcome::Done);
        EXPECT_EQ(reader->ImageLength(), size);
        const int requests = static_cast<int>(expected.size());
        // The shared bar spans write and read-back: for 1001 bytes, 6 requests each make a maximum
        // and final value of 12, while localPBarMax carries one command's 6.
        EXPECT_EQ(frame.upgradeMaximum, 2 * requests);
        EXPECT_EQ(frame.upgradeValue, 2 * requests) << "the write fills one half, the read-back the other";
        EXPECT_TRUE(frame.has("localPBarMax=" + std::to_string(requests)));
    }
    // The write's own texts and states, in order, for the last image.
    const std::vector<std::string> head(frame.calls.begin(), frame.calls.begin() + 4);
    // The loop leaves the 1001-byte case's calls in frame.calls, hence localPBarMax=6; the status
    // text is set again once the pages are disabled.
    EXPECT_EQ(head, (std::vector<std::string>{"StatusLineSpecialPanel:Writing Image...", "localPBarMax=6",
                                              "DisablePages=1", "StatusLineSpecialPanel:Writing Image..."}));
    EXPECT_TRUE(frame.has("StatusLineSpecialPanel:Write Image Finished."));
    EXPECT_TRUE(frame.has("StatusLineSpecialPanel:Read Image Finished."));
    EXPECT_EQ(frame.calls.back(), "StatusLineSpecialPanel:");
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty());
}

// Three busy answers before the stored one give four polls per block; 401 bytes make three blocks
// and so twelve polls.
TEST_F(ImageCommandTest, TheUnitIsPolledUntilItHasStoredEachBlockAndNoLonger)
{
    link.unit.setImageBusyPolls(3);
    const QString path = imageFile(imageBytes(401));
    writer->SetFileName(path);
    engine->ExecuteCommandAndWait("WriteImage", "");
    EXPECT_EQ(writer->Outcome(), ImageOutcome::Done);
    EXPECT_EQ(link.countType(kWriteBlock), 3);
    EXPECT_EQ(link.countType(kPoll), 3 * 4);
    // Each poll follows its block: no block is sent while the unit is still storing one.
    int pollsSinceBlock = 0;
    for (const auto& m : link.sent) {
        if (m[1] == kWriteBlock) {
            // The first message has no polls before it, which the address check against front()
            // allows; every later block must follow exactly four polls, so none is sent while one
            // is still being stored.
            EXPECT_TRUE(&m == &link.sent.front() || pollsSinceBlock == 4);
            pollsSinceBlock = 0;
        } else if (m[1] == kPoll) {
            ++pollsSinceBlock;
        }
    }
}

TEST_F(ImageCommandTest, AUnitThatNeverStoresTheBlockIsPolledEightyTimesThenTheWriteStops)
{
    // The unit never reports the first block stored: after 80 polls the write gives up, sends no
    // second block and tells the failure only in the status line, so FailureShown() stays false.
    link.unit.setImageNeverStored(true);
    const QString path = imageFile(imageBytes(401));
    writer->SetFileName(path);
    engine->ExecuteCommandAndWait("WriteImage", "");
    EXPECT_EQ(link.countType(kWriteBlock), 1) << "no further block";
    EXPECT_EQ(link.countType(kPoll), 80);
    EXPECT_EQ(writer->Outcome(), ImageOutcome::Failed);
    EXPECT_FALSE(writer->FailureShown());
    const std::vector<std::string> tail(frame.calls.end() - 4, frame.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"StatusLineSpecialPanel:Writing Image...", "localPBarMax=1",
                                              "StatusLineSpecialPanel:Write Image fail!", "EnablePages=1"}));
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty()) << "the status line tells it";
}

TEST_F(ImageCommandTest, LinkFailuresEndTheTransferWithTheirTexts)
{
    const QString path = imageFile(imageBytes(401));
    writer->SetFileName(path);
    reader->SetFileName(path);

    // The block itself cannot be sent.
    link.failWithStatus = 4;
    // Status 4 fails the first block's send outright, so no poll follows, and the box counts the
    // three requests of a 401-byte image: none stored, block 1 unconfirmed, two never sent.
    engine->ExecuteCommandAndWait("WriteImage", "");
    EXPECT_EQ(testenv::dialogs().texts().join("|").toStdString(),
              " Write Image fail!\nThe unit holds an incomplete firmware image: 0 of 3 firmware blocks stored, "
              "block 1 not confirmed stored and the 2 after it not sent. Writing the image again sends it whole.");
    EXPECT_EQ(link.countType(kPoll), 0);
    EXPECT_TRUE(writer->FailureShown());
    EXPECT_EQ(frame.calls.back(), "EnablePages=1");

    // A poll fails.
    testenv::dialogs().clear();
    link.sent.clear();
    // A fault on the poll type leaves the block's send alone: one block goes out, and the failure
    // shows in the status line with the outcome Failed.
    UnitModel::MessageFault silence;
    silence.requestType = kPoll;
    link.unit.addFault(silence);
    engine->ExecuteCommandAndWait("WriteImage", "");
    EXPECT_EQ(link.countType(kWriteBlock), 1);
    EXPECT_TRUE(frame.has("localPBarMax=0"));
    EXPECT_TRUE(frame.has("StatusLineSpecialPanel:Write Image fail!"));
    EXPECT_EQ(writer->Outcome(), ImageOutcome::Failed);

    // A block cannot be read back: the rest are not asked for, and the file is incomplete.
    link.sent.clear();
    UnitModel::MessageFault reject;
    reject.requestType = kReadBlock;
    reject.kind = UnitModel::MessageFault::Kind::Reject;
    // after = 1 lets the first block come back; the second is rejected and the third never asked,
    // so there are two read requests and a read-back file that fails the compare.
    reject.after = 1;
    link.unit.addFault(reject);
    engine->ExecuteCommandAndWait("ReadImage", "");
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{" Read Image fail!"});
    EXPECT_EQ(link.countType(kReadBlock), 2);
    EXPECT_EQ(reader->Outcome(), ImageOutcome::Failed);
    EXPECT_FALSE(TFormMain::CompareImageFiles(path, readBack));
}

TEST_F(ImageCommandTest, MissingEmptyAndOneByteImagesSendNothing)
{
    // Each refusal comes before any message, and both commands refuse with the same text, hence
    // two entries per case. A one-byte file is refused as too short even though the plan would
    // still make one empty request for it.
    const std::vector<std::pair<QString, QString>> cases = {
        {dir.filePath("none.bin"), "Image file doesn't exist!\n"},
        {imageFile({}, "empty.bin"), "Image file length is zero!"},
        {imageFile("x", "one.bin"), "Image file is too short!"},
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        testenv::dialogs().clear();
        // A read-back left from before is replaced by an empty one, whatever the image.
        QFile old(readBack);
        // Stale bytes written first show that the commands truncate the read-back file rather than
        // leave it.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();
        transfer(path);
        EXPECT_EQ(testenv::dialogs().texts(), (QStringList{text, text}));
        EXPECT_EQ(link.sent.size(), 0u);
        EXPECT_EQ(writer->Outcome(), ImageOutcome::Refused);
        EXPECT_EQ(reader->Outcome(), ImageOutcome::Refused);
        EXPECT_EQ(readBackBytes(), QByteArray());
        // Only the missing file is a warning.
        EXPECT_EQ(testenv::dialogs().shown()[0].caption == "Warning", text.startsWith("Image file doesn't"));
    }
}

TEST_F(ImageCommandTest, NothingIsTransferredWhileLoggedOff)
{
    // With loggingOn set, neither command sends a message or calls the frame, and the write's
    // outcome stays NotRun.
    frame.loggingOn = true;
    transfer(imageFile(imageBytes(401)));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_EQ(writer->Outcome(), ImageOutcome::NotRun);
}

TEST_F(ImageCommandTest, ACorruptedReadBackByteFailsTheCompare)
{
    const QByteArray bytes = imageBytes(450);
    const QString path = imageFile(bytes);
    // Corruption at 333 touches the read-back only: the read still ends Done with 449 bytes, and a
    // second read-back alone, with the corruption off, matches without writing again, so the
    // unit's stored image was intact.
    link.unit.setImageCorruptAt(333);
    transfer(path);
    EXPECT_EQ(reader->Outcome(), ImageOutcome::Done);
    EXPECT_EQ(readBackBytes().size(), 449);
    EXPECT_FALSE(TFormMain::CompareImageFiles(path, readBack));
    link.unit.setImageCorruptAt(-1);
    engine->ExecuteCommandAndWait("ReadImage", "");
    EXPECT_TRUE(TFormMain::CompareImageFiles(path, readBack));
}

TEST_F(ImageCommandTest, TheCompareWantsTheImageOneByteLongerAndIgnoresItsLastByte)
{
    // The image is "abcdX": a read-back of exactly its first four bytes matches, and any other
    // size or content does not.
    const QString image = imageFile("abcdX", "a.bin");
    const auto compare = [&](const QByteArray& back) {
        return TFormMain::CompareImageFiles(image, imageFile(back, "back.tmp"));
    };
    EXPECT_TRUE(compare("abcd"));
    // back.tmp still holds "abcd" from the call above, and a different final image byte, Y instead
    // of X, still matches.
    EXPECT_TRUE(TFormMain::CompareImageFiles(imageFile("abcdY", "b.bin"), dir.filePath("back.tmp")));
    EXPECT_FALSE(compare("abcdX")) << "equal sizes";
    EXPECT_FALSE(compare("abc")) << "two bytes shorter";
    EXPECT_FALSE(compare("abce"));
    EXPECT_FALSE(TFormMain::CompareImageFiles(image, dir.filePath("nothing.tmp")));
}

TEST_F(ImageCommandTest, UpgradeLogonRefusedLeavesTheUserOffLine)
{
    // Without its library the link refuses every connection.
    QTemporaryDir empty;
    // A Communications built on an empty directory has no library to load and refuses every
    // connection; the instance is released before the checks so it does not outlive the command.
    Communications::InstallInstance(std::make_unique<Communications>(empty.path()));
    testenv::dialogs().clear();
    engine->ExecuteCommandAndWait("UpgradeCommand", "");
    Communications::ReleaseInstance();
    ASSERT_FALSE(testenv::dialogs().texts().isEmpty());
    EXPECT_EQ(testenv::dialogs().texts().back(), "Logon cancelled.");
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"StatusLineSpecialPanel:Logon...", "DisablePages=1", "EnablePages=1"}));
    EXPECT_TRUE(link.sent.empty()) << "no point is read";
}
