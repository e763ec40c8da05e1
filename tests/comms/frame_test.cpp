#include "frame.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

std::vector<std::uint8_t> framed(std::uint8_t station, std::vector<std::uint8_t> message)
{
    std::vector<std::uint8_t> out(frame::kFrameBufferSize);
    out.resize(static_cast<std::size_t>(frame::build(station, message.data(), int(message.size()), out.data())));
    return out;
}

TEST(Frame, RebootRequestToStationSevenAndToAll)
{
    EXPECT_EQ(framed(7, {0x02, 0x0E}), (std::vector<std::uint8_t>{0x07, 0x12, 0x02, 0x0E, 0x21, 0xF1}));
    const auto all = framed(0xFF, {0x02, 0x0E});
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], 0xFF);
    EXPECT_EQ(frame::checkCrc(6, all.data()), 4);
}

TEST(Frame, CheckCrc)
{
    const std::uint8_t good[] = {0x07, 0x12, 0x02, 0x0E, 0x21, 0xF1};
    EXPECT_EQ(frame::checkCrc(6, good), 4);
    const std::uint8_t bad[] = {0x07, 0x12, 0x02, 0x0E, 0xF1, 0x21};
    EXPECT_EQ(frame::checkCrc(6, bad), -1);
    // Too short to carry a CRC: returned unchanged and counted as good.
    EXPECT_EQ(frame::checkCrc(3, bad), 3);
    EXPECT_EQ(frame::checkCrc(0, bad), 0);
}

struct JudgeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    frame::Verdict verdict;
};

class FrameJudge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(FrameJudge, Verdict)
{
    const JudgeCase& c = GetParam();
    EXPECT_EQ(frame::judge(c.bytes.data(), int(c.bytes.size())), c.verdict);
}

const std::vector<std::uint8_t> kAnswer = framed(1, {0x02, 0x0F});

std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& v, std::size_t n)
{
    return {v.begin(), v.begin() + long(n)};
}

std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> v, std::uint8_t b)
{
    v.push_back(b);
    return v;
}

std::vector<std::uint8_t> spoilt(std::vector<std::uint8_t> v)
{
    v.back() ^= 0x01;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameJudge,
    ::testing::Values(JudgeCase{"Empty", {}, frame::Verdict::NeedMore},
                      JudgeCase{"TwoBytes", {0x01, 0x12}, frame::Verdict::NeedMore},
                      JudgeCase{"HeaderOnly", prefix(kAnswer, 3), frame::Verdict::NeedMore},
                      JudgeCase{"AllButLast", prefix(kAnswer, 5), frame::Verdict::NeedMore},
                      JudgeCase{"Complete", kAnswer, frame::Verdict::Complete},
                      JudgeCase{"OneTooMany", withByte(kAnswer, 0), frame::Verdict::TooLong},
                      JudgeCase{"BadCrc", spoilt(kAnswer), frame::Verdict::BadCrc},
                      // A rejection is known from its fourth byte; the rest is not awaited.
                      JudgeCase{"RejectedAtFourthByte", {0x01, 0x12, 0x02, 0xFF}, frame::Verdict::Rejected},
                      JudgeCase{"Gateway", {'C', 'C', 'I'}, frame::Verdict::Gateway},
                      JudgeCase{"GatewayList", {'C', 'C', 'I', 'C', 'g', ','}, frame::Verdict::Gateway},
                      JudgeCase{"UnframedWaitsForFourthByte", {0x01, 0x13, 0x02}, frame::Verdict::NeedMore},
                      JudgeCase{"Unframed", {0x01, 0x13, 0x02, 0x0F}, frame::Verdict::Unframed},
                      JudgeCase{"UnframedRejection", {0x01, 0x13, 0x02, 0xFF}, frame::Verdict::Rejected}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

// The time allowed for an answer: a fixed part and a part per byte carried, learnt from the
// exchanges' round trips. Times in nanoseconds; 2,291,667 ns a byte is a 4800-baud line.
constexpr std::int64_t ms = 1'000'000;
constexpr std::uint8_t kRead = 0x32, kReadEntry = 0x01, kWriteEntry = 0x04, kBlock = 0x28, kWriteBlock = 0x3E;

// What tells an answer as a request's: its type always; a block's offset (its count no larger than
// asked); a map entry's index; an entry read's index and a multi-read's count only once the unit
// has shown that it repeats them. A refusal names nothing.
TEST(Frame, AnAnswerBelongsToARequestByWhatItCarries)
{
    using frame::Belongs;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> answer;
        Belongs belongs;
    };
    const std::vector<std::uint8_t> block{0x07, 0x28, 0x90, 0x01, 0, 0, 200};
    const std::vector<Case> cases{
        {"write answered", {0x08, 0x04, 0x15, 0x00, 1, 0, 0, 0}, {0x02, 0x05}, Belongs::Its},
        {"write, a read's answer", {0x08, 0x04, 0x15, 0x00, 1, 0, 0, 0}, {0x06, 0x02, 0x15, 0x00, 1, 0}, Belongs::No},
        {"refusal", {0x02, 0x0E}, {0x02, 0xFF}, Belongs::Refusal},
        {"entry read, its index", {0x04, 0x01, 0x15, 0x00}, {0x06, 0x02, 0x15, 0x00, 7, 0}, Belongs::Its},
        {"entry read, another index", {0x04, 0x01, 0x15, 0x00}, {0x06, 0x02, 0x16, 0x00, 7, 0}, Belongs::No},
        {"entry read, another index's high byte",
         {0x04, 0x01, 0x15, 0x00},
         {0x06, 0x02, 0x15, 0x01, 7, 0},
         Belongs::No},
        {"entry read, index left out", {0x04, 0x01, 0x15, 0x00}, {0x06, 0x02, 0x00, 0x00, 7, 0}, Belongs::LeftOut},
        {"entry 0's read, its index", {0x04, 0x01, 0x00, 0x00}, {0x06, 0x02, 0x00, 0x00, 7, 0}, Belongs::Its},
        {"entry read, too short to carry its index", {0x04, 0x01, 0x15, 0x00}, {0x03, 0x02, 0x15}, Belongs::No},
        {"block, its offset", block, {0x07, 0x29, 0x90, 0x01, 0, 0, 200}, Belongs::Its},
        {"block, its offset, fewer bytes", block, {0x07, 0x29, 0x90, 0x01, 0, 0, 120}, Belongs::Its},
        {"block, its offset, more bytes", block, {0x07, 0x29, 0x90, 0x01, 0, 0, 201}, Belongs::No},
        {"block, another offset", block, {0x07, 0x29, 0xC8, 0x00, 0, 0, 200}, Belongs::No},
        {"block, offset and count left out", block, {0x07, 0x29, 0, 0, 0, 0, 0}, Belongs::LeftOut},
        {"block, the first block's", block, {0x07, 0x29, 0, 0, 0, 0, 200}, Belongs::No},
        {"image write, another count",
         {0x07, 0x2E, 0x90, 0x01, 0, 0, 200},
         {0x07, 0x2F, 0x90, 0x01, 0, 0, 100},
         Belongs::No},
        {"map entry, its index", {0x04, 0x14, 0x03, 0x00}, {0x09, 0x15, 0x03, 0x00, 1, 2, 3, 4, 5}, Belongs::Its},
        {"map entry, another index", {0x04, 0x14, 0x03, 0x00}, {0x09, 0x15, 0x04, 0x00, 1, 2, 3, 4, 5}, Belongs::No},
        {"map entry, index left out",
         {0x04, 0x14, 0x03, 0x00},
         {0x09, 0x15, 0x00, 0x00, 1, 2, 3, 4, 5},
         Belongs::LeftOut},
        {"map entry write, another index",
         {0x09, 0x18, 0x03, 0x00, 1, 2, 3, 4, 5},
         {0x04, 0x19, 0x04, 0x00},
         Belongs::No},
        {"log record, its log", {0x03, 0x24, 2}, {0x05, 0x25, 2, 9, 9}, Belongs::Its},
        {"log record, another log", {0x03, 0x24, 2}, {0x05, 0x25, 3, 9, 9}, Belongs::No},
        {"log record, zeroed", {0x03, 0x24, 2}, {0x05, 0x25, 0, 0, 0}, Belongs::LeftOut},
        {"multi-read, another count", {0x2B, 0x32, 20}, {0x05, 0x33, 7, 1, 2}, Belongs::No},
        {"multi-read, its count", {0x2B, 0x32, 7}, {0x05, 0x33, 7, 1, 2}, Belongs::Its},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const frame::Identity id = frame::identityOf(c.request.data(), int(c.request.size()));
        const auto answer = framed(0x01, c.answer);
        EXPECT_EQ(frame::belongs(id, answer.data(), int(answer.size())), c.belongs);
    }
    // Two requests' answers are told apart by type, or by what both name.
    const std::vector<std::uint8_t> read5{0x04, 0x01, 0x05, 0x00}, read6{0x04, 0x01, 0x06, 0x00};
    const std::vector<std::uint8_t> write5{0x08, 0x04, 0x05, 0x00, 1, 0, 0, 0},
        write6{0x08, 0x04, 0x06, 0x00, 2, 0, 0, 0};
    const auto id = [](const std::vector<std::uint8_t>& m) { return frame::identityOf(m.data(), int(m.size())); };
    EXPECT_TRUE(frame::toldApart(id(read5), id(write5)));
    EXPECT_TRUE(frame::toldApart(id(read5), id(read6)));
    EXPECT_FALSE(frame::toldApart(id(read5), id(read5)));
    EXPECT_FALSE(frame::toldApart(id(write5), id(write6))) << "a write's empty answer names nothing";
}

TEST(AnswerClock, AFarLinksDelayIsFixedNotSpreadOverTheBytes)
{
    frame::AnswerClock clock;
    EXPECT_EQ(clock.AllowNs(234, kWriteBlock), 0) << "nothing known: the back-off alone";
    EXPECT_EQ(clock.ExpectedAnswerBytes(kRead), 87) << "the multi-read's answer as the unit sends it";
    EXPECT_EQ(clock.ExpectedAnswerBytes(0x20), 6) << "an unknown type: an answer without payload";
    // Archive blocks (11 + 211 bytes) over a network 400 ms away, then a short write: its answer
    // is as far away as theirs, not a twentieth of it.
    for (int i = 0; i < 30; ++i)
        clock.Sample(400 * ms, 11, 211, true, kBlock);
    EXPECT_TRUE(clock.SizeUnknown());
    EXPECT_GE(clock.ExpectNs(12 + 6), 400 * ms);
    // A steady link keeps a margin: the variation does not decay below an eighth of the time.
    EXPECT_GE(clock.AllowNs(12, kWriteEntry), 600 * ms);
    // Exchanges of other sizes at the same delay part the fixed time from the bytes' share.
    for (int i = 0; i < 30; ++i) {
        clock.Sample(400 * ms, 8, 29, true, kReadEntry);
        clock.Sample(400 * ms, 11, 211, true, kBlock);
    }
    EXPECT_FALSE(clock.SizeUnknown());
    EXPECT_NEAR(clock.FixedNs(), 400 * ms, 5 * ms);
    EXPECT_LT(clock.ByteNs(), 50'000);
    EXPECT_GE(clock.AllowNs(12, kWriteEntry), 600 * ms);
    EXPECT_LT(clock.AllowNs(12, kWriteEntry), 800 * ms);
    clock.Reset();
    EXPECT_EQ(clock.AllowNs(47, kRead), 0);
}

TEST(AnswerClock, ASerialServersPaceIsPerByte)
{
    constexpr std::int64_t byte4800 = 11 * 1'000'000'000LL / 4800;
    frame::AnswerClock clock;
    // Reads of several sizes through a 4800-baud server that packs whole answers (5 ms its own).
    for (int i = 0; i < 10; ++i)
        for (auto [request, answer, type] :
             {std::tuple{8, 29, kReadEntry}, std::tuple{47, 85, kRead}, std::tuple{11, 211, kBlock}})
            clock.Sample(5 * ms + (request + answer) * byte4800, request, answer, true, type);
    EXPECT_NEAR(clock.ByteNs(), byte4800, byte4800 / 20);
    // The sequencer block's write (234 bytes) is allowed at least its own line time and its answer's.
    EXPECT_GE(clock.AllowNs(234, kWriteBlock), (234 + 6) * byte4800);

    // On a serial port the baud is known: only the unit's own time is learnt.
    frame::AnswerClock serial;
    serial.SetLineByteNs(byte4800);
    // Its answers trickle in: their first byte waits for the request alone.
    serial.Sample(20 * ms + 8 * byte4800, 8, 29, false, kReadEntry);
    EXPECT_EQ(serial.ByteNs(), byte4800);
    EXPECT_NEAR(serial.FixedNs(), 20 * ms, ms);
    EXPECT_FALSE(serial.Whole());
    EXPECT_GE(serial.AllowNs(234, kWriteBlock), 20 * ms + 234 * byte4800);
    // How soon answers begin, learnt of long requests only: a short request's answer may begin as
    // much sooner as its bytes take less of the line (a longer one's is no later for it).
    frame::AnswerClock longOnes;
    longOnes.SetLineByteNs(byte4800);
    for (int i = 0; i < 3; ++i)
        longOnes.Sample(20 * ms + 47 * byte4800, 47, 85, false, kRead);
    EXPECT_EQ(longOnes.SoonestNs(8), 20 * ms + 8 * byte4800);
    EXPECT_EQ(longOnes.SoonestNs(234), 20 * ms + 47 * byte4800);
}

// One slow answer among fast ones is not fitted: it would stretch every later wait (a long one
// re-fitting the link as all per byte). It raises the least wait at once, kept until an answer
// comes in time again.
TEST(AnswerClock, OneLateAnswerRaisesTheWaitUntilAnAnswerInTime)
{
    frame::AnswerClock clock;
    for (int i = 0; i < 16; ++i) {
        clock.Sample(1 * ms, 8, 29, true, kReadEntry);
        clock.Sample(1 * ms, 8, 10, true, kReadEntry);
    }
    const std::int64_t fast = clock.AllowNs(11, kBlock);
    EXPECT_LT(fast, 100 * ms);
    EXPECT_FALSE(clock.Sample(2000 * ms, 11, 211, true, kBlock)) << "a late answer teaches nothing";
    EXPECT_EQ(clock.AllowNs(11, kBlock), fast);
    EXPECT_LT(clock.AllowNs(12, kWriteEntry), 100 * ms);
    EXPECT_EQ(clock.LateNs(), 2000 * ms) << "but the link is at least that slow";
    clock.NoteLate(500 * ms);
    EXPECT_EQ(clock.LateNs(), 2000 * ms);
    EXPECT_TRUE(clock.Sample(1 * ms, 8, 29, true, kReadEntry));
    EXPECT_EQ(clock.LateNs(), 0) << "an answer in time";
    // Jitter keeps its spread: answers at 0.2 to 1.2 s from the start are allowed more than the
    // slowest, the fitted ones and those above them together.
    frame::AnswerClock jittery;
    for (int i = 0; i < 60; ++i)
        jittery.Sample((200 + (i * 37) % 1000) * ms, 8, 29, true, kReadEntry);
    EXPECT_GT(std::max(jittery.AllowNs(12, kWriteEntry), jittery.LateNs()), 1200 * ms);
}

}  // namespace
