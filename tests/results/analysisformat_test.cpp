/*
 * Checks the pure formatting helpers behind the analysis and I/O status pages: masked rounding,
 * C-style and whole-integer parsing, the decimal places file, and the mapping of raw point values
 * to texts, colours, stream numbers and register points. Most helpers take the text a point
 * delivers and return either a display string or an optional or TextUpdate that can say "keep what
 * is shown", so a value that cannot be read leaves the display alone. The point tables are checked
 * against the register names, so each stream and run type addresses the point its label names.
 */
#include "analysisformat.h"
#include "analysispoints.h"
#include "dispplacefile.h"
#include "iostatusformat.h"
#include "numbertext.h"
#include "registernames.h"
#include "resultnumbers.h"
#include "streamcount.h"
#include "testenv.h"
#include "timestamptoken.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using analysis::TextUpdate;

TEST(ResultNumbers, MaskedFormatRoundsHalfAwayOnFifteenDigits)
{
    struct Case {
        const char* mask;
        double value;
        char separator;
        const char* expected;
    } cases[] = {
        {"0.000", 12.3456, '.', "12.346"},
        {"0.000", 12.3456, ',', "12,346"},
        {"0", 12.3456, '.', "12"},
        {"0.00", 12.3456, '.', "12.35"},
        {"0.00", 12.345, '.', "12.35"},
        {"0.00", 1.005, '.', "1.01"},
        {"0.00", -0.001, '.', "0.00"},
        {"0.00", -1.5, '.', "-1.50"},
        {"0.00", 99.999, '.', "100.00"},
        {"0.0000", 0.00005, '.', "0.0001"},
        {"0", 0.5, '.', "1"},
        {"0", -2.5, '.', "-3"},
        {"0", 0.49, '.', "0"},
        {"0.00", 0, '.', "0.00"},
        {"0.00", 1e-20, '.', "0.00"},
        {"0.000", 123456789.5, '.', "123456789.500"},
        {"0.0", 1234567.0, '.', "1234567.0"},
        {"0.00", 0.006, '.', "0.01"},
        {"0.00", 0.004, '.', "0.00"},
    };
    // The mask and value are streamed after a failure so that the failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(resultnum::formatMasked(QString::fromLatin1(c.mask), c.value, QLatin1Char(c.separator)),
                  QString::fromLatin1(c.expected))
            << c.mask << " " << c.value;
}

TEST(ResultNumbers, LeadingNumberReadsLikeTheCLibrary)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"12.3456", 12.3456}, {"abc", 0}, {"12,5", 12}, {"  -3.5e2x", -350}, {"", 0}, {"+7", 7},
                 {"+-7", 0},           {"-", 0},   {".5", 0.5},  {"1e999", HUGE_VAL}};
    for (const auto& c : cases)
        EXPECT_EQ(numtext::cStrtod(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// Unlike cStrtod, the whole text apart from surrounding blanks must be an integer. A fraction,
// trailing letters or a doubled sign gives no value, not a partial one.
TEST(ResultNumbers, WholeIntegerTakesOnlyWholeNumbers)
{
    EXPECT_EQ(numtext::tryStrToInt64(" 42 "), 42);
    EXPECT_EQ(numtext::tryStrToInt64("-3"), -3);
    EXPECT_EQ(numtext::tryStrToInt64("+3"), 3);
    EXPECT_FALSE(numtext::tryStrToInt64(""));
    EXPECT_FALSE(numtext::tryStrToInt64("1.5"));
    EXPECT_FALSE(numtext::tryStrToInt64("12abc"));
    EXPECT_FALSE(numtext::tryStrToInt64("+-3"));
}

// formatWith rewrites or deletes dispPlace.cfg in a temporary directory, reads it back through
// DispPlaceFile, and formats 12.3456 with the mask that results.
TEST(AnalysisFormat, LastResultsFollowTheDecimalPlacesFile)
{
    QTemporaryDir dir;
    const DispPlaceFile file(dir.path());
    EXPECT_EQ(file.Path(), dir.path() + "/dispPlace.cfg");
    auto formatWith = [&](const char* content) {
        // The file is removed first, so a null content leaves no file at all, which is the
        // missing-file case.
        QFile::remove(file.Path());
        if (content) {
            QFile f(file.Path());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        return analysis::lastResultText("12.3456", analysis::displayFormatFor(file.Read()));
    };
    EXPECT_EQ(formatWith("3"), "12.346");
    EXPECT_EQ(formatWith("0"), "12");
    EXPECT_EQ(formatWith("4"), "12.3456");
    // A missing file, 7, a non-number and an empty file all fall back to two decimal places.
    EXPECT_EQ(formatWith(nullptr), "12.35");
    EXPECT_EQ(formatWith("7"), "12.35");
    EXPECT_EQ(formatWith("x"), "12.35");
    EXPECT_EQ(formatWith(""), "12.35");
    // Surrounding blanks and the line ending are ignored, and "03 x" reads as 3 from its leading
    // digits, as the leading-number parse does.
    EXPECT_EQ(formatWith(" 1\r\n"), "12.3");
    EXPECT_EQ(formatWith("03 x"), "12.346");
    // A result that is not a number is shown as zero in the mask, not left as text.
    EXPECT_EQ(analysis::lastResultText("abc", "0.00"), "0.00");
}

// Only 0, 1 and 2 change the colour of the last result. Any other schedule value, including an
// empty one, yields no colour, so the current colour stays.
TEST(AnalysisFormat, ScheduleColoursTheLastResult)
{
    EXPECT_EQ(analysis::scheduleColour("0"), analysis::kScheduleOff);
    EXPECT_EQ(analysis::scheduleColour("1"), 0x0000FFFFu);
    EXPECT_EQ(analysis::scheduleColour("2"), 0x00FFFF00u);
    for (const char* keep : {"3", "-1", "", "yes"})
        EXPECT_FALSE(analysis::scheduleColour(keep)) << keep;
}

TEST(AnalysisFormat, ValueTexts)
{
    // The unit's active stream value is zero-based, so 0 shows stream 1 and 2 shows stream 3. 7
    // and an empty value give no stream.
    EXPECT_EQ(analysis::activeStreamOf("0"), 1);
    EXPECT_EQ(analysis::activeStreamOf("2"), 3);
    EXPECT_FALSE(analysis::activeStreamOf("7"));
    EXPECT_FALSE(analysis::activeStreamOf(""));
    EXPECT_EQ(analysis::streamBannerText(3), "Stream 3 Active");

    // Some states have their own text, 12 and -1 show the raw value, and text that is no number
    // keeps what is displayed.
    const struct {
        const char* value;
        TextUpdate expected;
    } states[] = {{"0", TextUpdate::set("Calibrate")},      {"3", TextUpdate::set("Tape Advance Halt")},
                  {"11", TextUpdate::set("No Stream Run")}, {"12", TextUpdate::showValue()},
                  {"-1", TextUpdate::showValue()},          {"abc", TextUpdate::keep()}};
    for (const auto& c : states)
        EXPECT_EQ(analysis::analysisStateText(c.value), c.expected) << c.value;

    // Values 3 to 10 name manual sequencers 1 to 8, so the sequencer number is the value minus 2.
    // 11 and an empty value keep the display.
    const struct {
        const char* value;
        TextUpdate expected;
    } sequencer[] = {{"0", TextUpdate::set("Sequencer Off")},
                     {"1", TextUpdate::set("Automatic Sequencer On")},
                     {"2", TextUpdate::set("Manual Sequencer On")},
                     {"3", TextUpdate::set("Manual Sequencer 1 On")},
                     {"10", TextUpdate::set("Manual Sequencer 8 On")},
                     {"11", TextUpdate::keep()},
                     {"", TextUpdate::keep()}};
    for (const auto& c : sequencer)
        EXPECT_EQ(analysis::sequencerStateText(c.value), c.expected) << c.value;

    // The run value is zero-based and shown plus one, capped at the total: 4 of 10 shows 5, and 12
    // of 10 shows 10. A total that is empty or not a number removes the cap. A run that is no
    // number keeps the display.
    const struct {
        const char* run;
        const char* total;
        TextUpdate expected;
    } runs[] = {{"4", "10", TextUpdate::set("5")},   {"10", "10", TextUpdate::set("10")},
                {"12", "10", TextUpdate::set("10")}, {"3", "", TextUpdate::set("4")},
                {"3", "n/a", TextUpdate::set("4")},  {"x", "10", TextUpdate::keep()}};
    for (const auto& c : runs)
        EXPECT_EQ(analysis::runNumberText(c.run, c.total), c.expected) << c.run << " of " << c.total;

    // The stream count value is zero-based too: 0 gives 1-STREAM, the plural starts at two
    // streams, and 4 or an empty value gives nothing.
    EXPECT_EQ(streamcount::displayText("0", streamcount::Words::Count), QString("1-STREAM"));
    EXPECT_EQ(streamcount::displayText("1", streamcount::Words::Count), QString("2-STREAMS"));
    EXPECT_EQ(streamcount::displayText("3", streamcount::Words::Count), QString("4-STREAMS"));
    EXPECT_FALSE(streamcount::displayText("4", streamcount::Words::Count));
    EXPECT_FALSE(streamcount::displayText("", streamcount::Words::Count));

    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(analysis::resultLabel(n), QString("Stream %1 Result: ").arg(n));
    // Alarm text appears only for the two listed points and only when the value is true. A false
    // value, or another point, gives an empty string.
    EXPECT_EQ(analysis::alarmText(407, true), " System Alarm");
    EXPECT_EQ(analysis::alarmText(473, true), " Max Tape Adv. Alarm");
    EXPECT_EQ(analysis::alarmText(407, false), "");
    EXPECT_EQ(analysis::alarmText(408, true), "");
}

TEST(AnalysisFormat, UnitClockText)
{
    // The token is built from a local date and time, and it must exist before it is dereferenced.
    const auto token = timestamp::fromDateAndTime(QDate(2026, 12, 11), QTime(15, 4, 5));
    ASSERT_TRUE(token);
    EXPECT_EQ(analysis::unitDateTimeText(QString::number(*token)), TextUpdate::set("December 11, 2026 3:04:05 pm"));
    // A token of a year from 2032 on no longer fits a signed 32-bit integer.
    const auto late = timestamp::fromDateAndTime(QDate(2040, 1, 2), QTime(0, 0, 1));
    EXPECT_EQ(analysis::unitDateTimeText(QString::number(*late)), TextUpdate::set("January 2, 2040 12:00:01 am"));
    // Empty text shows the start of 2000, while text that is not a number keeps what is displayed.
    EXPECT_EQ(analysis::unitDateTimeText(""), TextUpdate::set("January 1, 2000 12:00:00 am"));
    EXPECT_EQ(analysis::unitDateTimeText("noon"), TextUpdate::keep());
}

// The run type value indexes the six run types from 0. Stream 2 with value 1 is therefore that
// stream's Total Sulphur name point, 636. Stream 0, run type 6 and a non-number give no point.
TEST(AnalysisFormat, CurrentAnalysisNamesThePointOfStreamAndRunType)
{
    EXPECT_EQ(analysis::currentAnalysisNamePoint(2, "1"), 636);
    EXPECT_EQ(registerName(636), "Stream 2: Total Sulphur: Name");
    EXPECT_EQ(analysis::currentAnalysisNamePoint(4, "5"), 871);
    EXPECT_FALSE(analysis::currentAnalysisNamePoint(0, "1"));
    EXPECT_FALSE(analysis::currentAnalysisNamePoint(2, "6"));
    EXPECT_FALSE(analysis::currentAnalysisNamePoint(2, "H2S"));
}

TEST(AnalysisPoints, TablesNameTheirPointsInTheRegisterMap)
{
    // The run type names are listed in the order of the table columns. For every stream, the name,
    // schedule and last-result tables, plus the gain, zero and units points, must carry the
    // register map's name for that stream and run type.
    const char* runTypes[] = {"H2S", "Total Sulphur", "Reference 1", "Reference 2", "Zero", "Calibration"};
    for (int s = 0; s < analyzer::kStreams; ++s) {
        const std::string stream = "Stream " + std::to_string(s + 1) + ": ";
        for (int r = 0; r < analyzer::kRunTypes; ++r) {
            EXPECT_EQ(registerName(analysis::kNamePoint[s][r]), stream + runTypes[r] + ": Name");
            EXPECT_EQ(registerName(analysis::kSchedulePoint[s][r]), stream + runTypes[r] + " Run");
            EXPECT_EQ(registerName(analysis::kLastResultPoint[s][r]), stream + runTypes[r] + " Reading");
        }
        EXPECT_EQ(registerName(analysis::kGainPoint[s]), stream + "Gain");
        EXPECT_EQ(registerName(analysis::kZeroOffsetPoint[s]), stream + "Zero");
        EXPECT_EQ(registerName(analysis::kUnitsPoint[s]), stream + "Analysis Units");
    }
}

TEST(IOStatusFormat, AnalogValuesAndLamps)
{
    // Analog text has three decimals and a point separator. A value that does not parse reads as
    // 0, and 12,5 stops at the comma, so it shows 12.000.
    EXPECT_EQ(iostatus::analogText("12.3456"), "12.346");
    EXPECT_EQ(iostatus::analogText("abc"), "0.000");
    EXPECT_EQ(iostatus::analogText("12,5"), "12.000");
    EXPECT_EQ(iostatus::analogText("4"), "4.000");
    EXPECT_EQ(resultnum::formatMasked("0.000", 12.3456, QLatin1Char(',')), "12,346");

    // A true state maps to lamp index 2 and a false one to 3, for both the ordinary lamps and the
    // system alarm lamp.
    EXPECT_EQ(iostatus::lampIndex(true), 2);
    EXPECT_EQ(iostatus::lampIndex(false), 3);
    EXPECT_EQ(iostatus::systemAlarmIndex(true), 2);
    EXPECT_EQ(iostatus::systemAlarmIndex(false), 3);
    // powerLamp takes a label and a flag. True gives index 3 with "Disconnected"; false gives
    // index 2 with "Connected".
    const auto off = iostatus::powerLamp("DC", true);
    EXPECT_EQ(off.index, 3);
    EXPECT_EQ(off.text, "DC Power Disconnected");
    const auto on = iostatus::powerLamp("AC", false);
    EXPECT_EQ(on.index, 2);
    EXPECT_EQ(on.text, "AC Power Connected");
}
