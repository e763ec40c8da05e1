#include "frame.h"

#include <gtest/gtest.h>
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

// The time allowed for an answer, learnt from the exchanges' round trips per byte carried. Times
// in nanoseconds; 1,041,667 ns a byte is a 9600-baud line.
TEST(AnswerClock, FollowsTheLineBothWaysAndOneStallDoesNotRuleIt)
{
    constexpr std::int64_t ms = 1'000'000;
    constexpr std::uint8_t kRead = 0x32, kWriteBlock = 0x3E;
    frame::AnswerClock clock;
    EXPECT_EQ(clock.AllowNs(234, kWriteBlock), 0) << "nothing known: the back-off alone";
    EXPECT_EQ(clock.ExpectedAnswerBytes(kRead), 87) << "the multi-read's answer as the unit sends it";
    EXPECT_EQ(clock.ExpectedAnswerBytes(0x20), 6) << "an unknown type: an answer without payload";

    // Whole answers at 9600 baud: 47 + 85 bytes each way take 137.5 ms.
    for (int i = 0; i < 12; ++i)
        clock.Sample(137'500'000, 47, 85, kRead);
    EXPECT_EQ(clock.ExpectedAnswerBytes(kRead), 85);
    EXPECT_NEAR(clock.SmoothedByteNs(), 1'041'667, 20'000);
    // The sequencer block (234 bytes) is allowed at least its line time and its answer's.
    EXPECT_GE(clock.AllowNs(234, kWriteBlock), (234 + 6) * 1'041'667LL);

    // The line speeds up to a fast link: the time allowed shrinks from the first exchange on.
    const std::int64_t slow = clock.AllowNs(47, kRead);
    clock.Sample(1 * ms, 47, 85, kRead);
    EXPECT_LT(clock.AllowNs(47, kRead), slow);
    for (int i = 0; i < 15; ++i)
        clock.Sample(1 * ms, 47, 85, kRead);
    EXPECT_LT(clock.AllowNs(47, kRead), slow / 4);

    // One stall among fast answers lengthens the time for a while, then it is forgotten.
    clock.Sample(250 * ms, 47, 85, kRead);
    const std::int64_t stalled = clock.AllowNs(47, kRead);
    EXPECT_GT(stalled, 250 * ms);
    for (int i = 0; i < 16; ++i)
        clock.Sample(1 * ms, 47, 85, kRead);
    EXPECT_LT(clock.AllowNs(47, kRead), stalled / 10);

    clock.Reset();
    EXPECT_EQ(clock.AllowNs(47, kRead), 0);
}

}  // namespace
