// The analog input calibration's arithmetic and checks, without a window.
#include "aicalmath.h"

#include "floatformat.h"
#include "writesinturn.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Checks the analog input calibration's arithmetic and the checks made on it. These cover the gain
// and offset of the line through two captured points, held in single precision, and the plan that
// turns four box texts into six point writes or one refusal. They also cover the live ratio and
// current texts, and the report WritesInTurn gives when a calibration stops part way. kPoints
// supplies the six point ids the plan writes to.
constexpr aicalmath::Points kPoints{1498, 1499, 1496, 1497, 1502, 1503};

// Widens the float to double before formatting, so the text shows the single-precision value with
// its rounding error.
std::string text(float value)
{
    return floatfmt::toolkitText(static_cast<double>(value));
}

}  // namespace

TEST(AICalMath, TheLineThroughTwoCapturedPointsIsHeldInSinglePrecision)
{
    struct Case {
        double rawZero, rawSpan, scaledZero, scaledSpan;
        const char* gain;
        const char* offset;  // null: checked apart
    };
    // Gain is (scaledSpan-scaledZero)/(rawSpan-rawZero), which is 16/39321 in the first case. The
    // offset is 4 - 13107*16/39321, about -1.3333. Captured the other way round, it is taken from
    // 20 - gain*52428 and rounds differently.
    const Case cases[] = {
        {13107, 52428, 4, 20, "0.000406907260185108", "-1.33333349227905"},
        {10000, 50000, 4, 20, "0.00039999998989515", nullptr},
        // Captured the other way round: the same line, its offset taken from the other end.
        {52428, 13107, 20, 4, "0.000406907260185108", "-1.33333384990692"},
        {0, 65535, 0, 20, "0.000305180437862873", "0"},
    };
    for (const Case& c : cases) {
        const std::optional<aicalmath::Line> line = aicalmath::line(c.rawZero, c.rawSpan, c.scaledZero, c.scaledSpan);
        ASSERT_TRUE(line) << c.rawZero << " " << c.rawSpan;
        EXPECT_EQ(text(line->gain), c.gain) << c.rawZero << " " << c.rawSpan;
        // A null offset is skipped here, because the second case's offset is a rounding residue
        // and is checked below.
        if (c.offset) {
            EXPECT_EQ(text(line->offset), c.offset) << c.rawZero << " " << c.rawSpan;
        }
    }
    // 0.0004 is not a single-precision number: the offset comes out near 1E-7, not 0.
    const auto off = aicalmath::line(10000, 50000, 4, 20);
    // 16/40000 stored as a float is not 0.0004, so 4 - gain*10000 leaves a residue under 1E-6
    // instead of 0.
    EXPECT_NE(off->offset, 0.0f);
    EXPECT_LT(std::fabs(off->offset), 1e-6f);

    // Equal raw values would divide by zero, so line returns no value instead.
    EXPECT_FALSE(aicalmath::line(20000, 20000, 4, 20)) << "one point gives no line";
}

TEST(AICalMath, APlanSendsBothPairsThenTheLineInTheUnitsOrder)
{
    // Box texts are trimmed, so " 20 " is written as "20". The writes use kPoints's ids in their
    // declared order: the four boxes first, then gain and offset.
    const aicalmath::Plan plan = aicalmath::plan({"4", " 20 ", "13107", "52428"}, kPoints);
    ASSERT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
    ASSERT_EQ(plan.writes.size(), 6u);
    const std::pair<int, std::string> expected[] = {{1498, "4"},
                                                    {1499, "20"},
                                                    {1496, "13107"},
                                                    {1497, "52428"},
                                                    {1502, "0.000406907260185108"},
                                                    {1503, "-1.33333349227905"}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(plan.writes[i].pointId, expected[i].first) << i;
        EXPECT_EQ(plan.writes[i].text, expected[i].second) << i;
    }
}

TEST(AICalMath, AValueThatCannotBeWrittenRefusesTheWholeCalibration)
{
    struct Case {
        aicalmath::Boxes boxes;
        const char* refusal;
    };
    // Each case has one bad box, and the refusal names it first; for values out of range, only
    // that prefix is checked.
    const Case cases[] = {
        {{"abc", "20", "13107", "52428"}, "Scaled Zero: 'abc' is not a valid floating point value."},
        {{"4", "", "13107", "52428"}, "Scaled Span: "},
        {{"4", "30", "13107", "52428"}, "Scaled Span: "},  // outside the box's 3 to 23
        {{"4", "20", "1.5", "52428"}, "Raw Zero: '1.5' is not a valid integer value."},
        {{"4", "20", "13107", "70000"}, "Raw Span: "},  // beyond the point's 16 bits
        {{"4", "20", "13107", "-1"}, "Raw Span: "},
        {{"4", "20", "20000", "20000"}, "The raw zero and the raw span are both 20000"},
    };
    for (const Case& c : cases) {
        const aicalmath::Plan plan = aicalmath::plan(c.boxes, kPoints);
        // A refusal writes nothing, not even the valid boxes before the bad one.
        EXPECT_TRUE(plan.writes.empty()) << c.refusal;
        EXPECT_TRUE(plan.refusal.startsWith(QString::fromLatin1(c.refusal))) << plan.refusal.toStdString();
        EXPECT_TRUE(plan.refusal.endsWith("The calibration was not written.")) << plan.refusal.toStdString();
    }
}

TEST(AICalMath, LiveRatioAndCurrentTexts)
{
    // The ratio is shown as a whole percent cut down, not rounded, so 0.999 gives 99; empty or NAN
    // text gives no value.
    EXPECT_EQ(aicalmath::ratioPercentText("0.999"), QString("99"));
    EXPECT_EQ(aicalmath::ratioPercentText("1"), QString("100"));
    EXPECT_EQ(aicalmath::ratioPercentText("0"), QString("0"));
    EXPECT_FALSE(aicalmath::ratioPercentText(""));
    EXPECT_FALSE(aicalmath::ratioPercentText("NAN"));

    // Current is shown rounded to two decimals, and unreadable or empty text shows 0.00.
    EXPECT_EQ(aicalmath::currentText("12.346"), "12.35");
    EXPECT_EQ(aicalmath::currentText("4"), "4.00");
    EXPECT_EQ(aicalmath::currentText(""), "0.00");
    EXPECT_EQ(aicalmath::currentText("abc"), "0.00");
}

// A calibration that ended part way says by the values' names in its frame which went in and which
// did not, names the value its read-back found as it was, and what the unit holds.
TEST(AICalMath, APartWrittenCalibrationNamesWhatArrivedAndWhatDidNot)
{
    const aicalmath::Plan plan = aicalmath::plan({"4", "20", "13107", "52428"}, kPoints);
    std::vector<WritesInTurn::Write> writes;
    std::vector<std::string> names;
    for (const aicalmath::Write& write : plan.writes) {
        writes.push_back({write.pointId, write.text, QString::fromLatin1(write.what)});
        names.push_back(std::string("AI 2: ") + write.what);
    }
    WritesInTurn::Outcome outcome;
    // held 2 means the first two writes went in; the third was under way and read back as it was,
    // so it is listed with the unwritten and the old.
    outcome.held = 2;
    outcome.underWay = {names[2], unitholds::Hold::MayHold, unitholds::ReadBack::AsItWas};
    EXPECT_EQ(WritesInTurn::Told("The calibration of Analog Input #2", writes, names, outcome, {}),
              "The calibration of Analog Input #2 was not completed.\n"
              "Written: Scaled Zero, Scaled Span.\n"
              "Not written: Raw Zero, Raw Span, Scaling Factor, Zero Offset.\n"
              "Read back, the unit holds AI 2: Raw Zero as it was.\n"
              "New in the unit: AI 2: Scaled Zero; AI 2: Scaled Span.\n"
              "Still the old: AI 2: Raw Zero; AI 2: Raw Span; AI 2: Scaling Factor; AI 2: Zero Offset.\n"
              "Until it is calibrated again, the unit works by a calibration made of both.");
    // Nothing held, and the first write's read-back failed, so it is listed as not known and in
    // neither the new nor the old. The error text leads the report, and with nothing new the
    // closing sentence about a mixed calibration is absent.
    outcome.held = 0;
    outcome.underWay = {names[0], unitholds::Hold::MayHold, unitholds::ReadBack::Failed};
    EXPECT_EQ(
        WritesInTurn::Told("The calibration of Analog Input #1", writes, names, outcome, "No Response from unit."),
        "No Response from unit.\n"
        "The calibration of Analog Input #1 was not completed.\n"
        "Written: nothing.\n"
        "Not known: Scaled Zero.\n"
        "Not written: Scaled Span, Raw Zero, Raw Span, Scaling Factor, Zero Offset.\n"
        "Whether the unit took AI 2: Scaled Zero is not known: it could not be read back.\n"
        "Still the old: AI 2: Scaled Span; AI 2: Raw Zero; AI 2: Raw Span; AI 2: Scaling Factor; AI 2: Zero "
        "Offset.");
}
