// The Analog Input page alone against the point database: its lists, its alarm rows, and its
// calibration frames' captures as the main window receives them.
#include "analoginputpage.h"
#include "aicalibration.h"
#include "analoginputbindings.h"
#include "pagealone.h"
#include "pointids.h"
#include "testenv.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

using Writes = std::vector<std::pair<int, std::string>>;

// Drives the Analog Input page alone against the point database, with a recording host standing in
// for the main window and the unit. Point values arrive through announce() as if read from the
// unit, and the test checks what the host records as writes and what dialog texts are shown. The
// calibrating() helper must run before any capture: it fills a frame's five values and turns on
// its calibration switch, which enables the capture buttons. The tests cover the registered scan
// lists, the alarm boxes' points and bits, the live displays, and the captures, whether they are
// taken, refused or queued.
class AnalogInputPageTest : public PageAlone<TfrAnalogInputs> {
protected:
    // Finds a named child of any type; a missing widget is reported by name as a non-fatal failure
    // and the null pointer is still returned.
    template <typename T = QWidget>
    T* in(QWidget* parent, const char* name) const
    {
        T* w = parent->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Inputs are numbered from 1 as on screen, while Calibration() counts from 0.
    TTfraAICalibration* frame(int n) const { return page->Calibration(n - 1); }
    // Input n's calibration switched on, with the unit's values for its boxes.
    void calibrating(int n, const char* scaledZero, const char* scaledSpan, const char* rawZero, const char* rawSpan,
                     const char* raw)
    {
        // n must be 1 to 4, matching the four entries of kFrames that the tests use.
        const AIFramePoints& p = aipage::kFrames[static_cast<std::size_t>(n - 1)].points;
        announce(p.scaledZero, scaledZero);
        announce(p.scaledSpan, scaledSpan);
        announce(p.rawZero, rawZero);
        announce(p.rawSpan, rawSpan);
        announce(p.raw, raw);
        // The switch is what enables the capture buttons and scaled boxes, so the announced values
        // are in place before a capture reads them.
        in<QToolButton>(frame(n), "btnCalibrateAI1")->click();
    }
};

}  // namespace

TEST_F(AnalogInputPageTest, EnteringListsTheAlarmsTheFramesAndTheLinesAndPollsTheLiveValues)
{
    page->RegisterPoints();
    const std::vector<int>& main = db->expressScan.MainList();
    // The main list holds 81 points: 24 for the alarm rows, 12 for each of the four frames (48), 8
    // scaling factor and zero offset ids, and the stream count.
    ASSERT_EQ(main.size(), 8u * 3 + 4 * 12 + 8 + 1);
    EXPECT_EQ((std::vector<int>(main.begin(), main.begin() + 6)),
              (std::vector<int>{1443, 1444, 1445, 1446, 1447, 1448}));
    EXPECT_EQ((std::vector<int>(main.begin() + 12, main.begin() + 15)), (std::vector<int>{1455, 1456, 1457}));
    // Frame 1: description, minimum, maximum, value, raw zero, raw span, scaled zero, scaled
    // span, ratio, current, raw, units.
    EXPECT_EQ((std::vector<int>(main.begin() + 24, main.begin() + 36)),
              (std::vector<int>{1504, 1501, 1500, 1544, 1496, 1497, 1498, 1499, 1540, 1532, 1536, 1552}));
    EXPECT_EQ(main[60], 1531);  // frame 4's description
    EXPECT_EQ((std::vector<int>(main.begin() + 72, main.end())),
              (std::vector<int>{1502, 1503, 1511, 1512, 1520, 1521, 1529, 1530, pid::Streams}));
    // Only the four live values of each frame (value, ratio, current, raw) are polled, 16 points
    // in all.
    EXPECT_EQ(db->expressScan.AlternateList(), (std::vector<int>{1544, 1540, 1532, 1536, 1545, 1541, 1533, 1537, 1546,
                                                                 1542, 1534, 1538, 1547, 1543, 1535, 1539}));
    EXPECT_EQ(db->expressScan.GetPage(), 14);
    // Registering the points ends the page's first entry.
    EXPECT_FALSE(page->FirstEntry());
}

TEST_F(AnalogInputPageTest, AlarmRowsAndFramesCarryTheirOwnPoints)
{
    struct Case {
        const char* name;
        int point;
        int bit;
    } cases[] = {
        {"ckAlarmAIHLEanble1", 1443, -1}, {"ckAlarmAILLEanble4", 1464, -1}, {"ckAlarmAIHLimitR11", 1445, 0},
        {"ckAlarmAILLimitR32", 1460, 2},  {"ckAlarmAILLimitS22", 1460, 9},  {"ckAlarmAILLimitS84", 1466, 15},
        {"ckAlarmAIHLimitR64", 1454, 5},
    };
    for (const Case& c : cases) {
        auto* box = in<TQCheckBox>(page.get(), c.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->DbId(), c.point) << c.name;
        // A bit of -1 marks a box bound to the whole point; the others each watch one bit of a
        // mask point.
        EXPECT_EQ(static_cast<int>(box->WatchBitNumber()), c.bit) << c.name;
    }
    EXPECT_EQ(in<TQEdit>(page.get(), "edAlarmAILLimit2")->DbId(), 1459);
    EXPECT_EQ(in<TQEdit>(page.get(), "edAlarmAILLimit2")->DataType(), dbctl::dtFloat);

    // Bits 6 and 7 have no box: a mask with them shows only its own bits.
    announce(1460, std::to_string((1 << 2) | (1 << 6) | (1 << 9)));
    EXPECT_TRUE(in<TQCheckBox>(page.get(), "ckAlarmAILLimitR32")->isChecked());
    EXPECT_TRUE(in<TQCheckBox>(page.get(), "ckAlarmAILLimitS22")->isChecked());
    // R12 shares point 1460, but its bit is not set in the mask.
    EXPECT_FALSE(in<TQCheckBox>(page.get(), "ckAlarmAILLimitR12")->isChecked());

    EXPECT_EQ(in<QGroupBox>(frame(3), "QGroupBox1")->title(), "Analog Input #3");
    EXPECT_EQ(in<QToolButton>(frame(3), "btnCalibrateAI1")->text(), "Calibrate AI3");
    EXPECT_EQ(in<QGroupBox>(frame(3), "gbScaling")->title(), "Analog Input 3 Calibration");
    EXPECT_EQ(in<TQLabeledEdit>(frame(3), "edAIDesc1")->DbId(), 1522);
    // These ids match the scaling factor and zero offset pair that frame 3 contributes to the end
    // of the main list.
    EXPECT_EQ(frame(3)->ScalingFactorId, 1520);
    EXPECT_EQ(frame(3)->ZeroOffsetId, 1521);
}

TEST_F(AnalogInputPageTest, LiveRatioCurrentAndStreamCount)
{
    // A ratio of 0.999 shows as 99, not 100: the percentage is cut off rather than rounded.
    announce(1541, "0.999000012874603");
    EXPECT_EQ(in<TQLabeledEdit>(frame(2), "ledCalPercent")->Text(), "99");
    announce(1541, "1");
    EXPECT_EQ(in<TQLabeledEdit>(frame(2), "ledCalPercent")->Text(), "100");
    announce(1533, "12.3459997177124");
    // The current is shown with two decimals: 12.346 becomes 12.35.
    EXPECT_EQ(in<TQLabeledEdit>(frame(2), "edAI")->Text(), "12.35");

    announce(pid::Streams, "1");
    EXPECT_EQ(host.streamDisplay, "2-STREAMS");
    announce(pid::Streams, "7");
    // A stream count of 7 leaves the display at 2-STREAMS, and the page's label reads Stream 2.
    EXPECT_EQ(host.streamDisplay, "2-STREAMS");
    EXPECT_EQ(in<QLabel>(page.get(), "streams")->text(), "Stream 2");
}

TEST_F(AnalogInputPageTest, TheCalibrateSwitchOpensOnlyTheCaptureButtonsAndScaledBoxes)
{
    auto* button = in<QToolButton>(frame(1), "btnCalibrateAI1");
    QWidget* controls[] = {in(frame(1), "btnCaptureZero"), in(frame(1), "btnCaptureSpan"), in(frame(1), "edScaledZero"),
                           in(frame(1), "edScaledSpan")};
    for (QWidget* w : controls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    button->click();
    for (QWidget* w : controls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    button->click();
    for (QWidget* w : controls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Switching calibration on and off only changes which controls are enabled; nothing is
    // written.
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(AnalogInputPageTest, CaptureSpanSendsBothPairsAndTheLineThroughThem)
{
    // The zero pair (13107, 4) is already set; the live raw count of 52428 becomes the raw span.
    calibrating(1, "4", "20", "13107", "0", "52428");
    in<QToolButton>(frame(1), "btnCaptureSpan")->click();
    EXPECT_EQ(in<TQLabeledEdit>(frame(1), "edRawSpan")->Text(), "52428");
    // The writes go in this order: the scaled pair, the raw pair, then the line. Slope = 16 /
    // (52428 − 13107) = 16/39321 ≈ 0.000406907. Offset = 4 − 13107 × 16/39321 = 4 − 16/3 ≈
    // −1.3333335 in float.
    EXPECT_EQ(host.writes, (Writes{{1498, "4"},
                                   {1499, "20"},
                                   {1496, "13107"},
                                   {1497, "52428"},
                                   {1502, "0.000406907260185108"},
                                   {1503, "-1.33333349227905"}}));
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
}

TEST_F(AnalogInputPageTest, ARefusedCaptureSendsNothingAndKeepsTheUnitsRawCount)
{
    // Capture Zero with the span still at the same count: one point, no line.
    calibrating(2, "4", "20", "100", "30000", "30000");
    in<QToolButton>(frame(2), "btnCaptureZero")->click();
    EXPECT_TRUE(host.writes.empty());
    // After a refusal the raw zero box keeps the unit's count instead of the captured one.
    EXPECT_EQ(in<TQLabeledEdit>(frame(2), "edRawZero")->Text(), "100");
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith("Analog Input #2: The raw zero and the raw span are both 30000"))
        << shownTexts()[0].toStdString();

    // A scaled box that is no number.
    testenv::dialogs().clear();
    auto* scaledSpan = in<TQLabeledEdit>(frame(2), "edScaledSpan");
    // The second character is the letter O, so the box fails to parse as a float.
    scaledSpan->setText("2O");
    in<QToolButton>(frame(2), "btnCaptureSpan")->click();
    EXPECT_TRUE(host.writes.empty());
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith("Analog Input #2: Scaled Span: '2O' is not a valid floating point value."))
        << shownTexts()[0].toStdString();

    // No live raw count yet (nothing read) to capture.
    testenv::dialogs().clear();
    in<TQLabeledEdit>(frame(2), "edAIRaw")->setText("");
    in<QToolButton>(frame(2), "btnCaptureSpan")->click();
    EXPECT_TRUE(host.writes.empty());
    // This message carries no input prefix, unlike the others.
    EXPECT_EQ(shownTexts(), QStringList{"'' is not a valid integer value"});
}

TEST_F(AnalogInputPageTest, AWriteTheUnitDoesNotTakeStopsTheRestAndSaysWhatArrived)
{
    calibrating(4, "4", "20", "13107", "0", "52428");
    // The host accepts three writes; the fourth, the raw span, fails. It is still recorded, which
    // is why four writes are counted.
    host.accepting = 3;
    in<QToolButton>(frame(4), "btnCaptureSpan")->click();
    EXPECT_EQ(host.writes.size(), 4u) << "nothing is sent after the failed raw span";
    // Then what the unit holds now, by the values' names in their frame.
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(
        shownTexts()[0].startsWith("The calibration of Analog Input #4 was not completed.\n"
                                   "Written: Scaled Zero, Scaled Span, Raw Zero.\n"
                                   "Not written: Raw Span, Scaling Factor, Zero Offset.\n"
                                   "New in the unit: Scaled Zero; Scaled Span; Raw Zero.\n"
                                   "Still the old: Raw Span; Scaling Factor; Zero Offset."))
        << shownTexts()[0].toStdString();
}

TEST_F(AnalogInputPageTest, ACaptureWhileAnotherCommandRunsWaitsForItThenWritesInOrder)
{
    calibrating(1, "4", "20", "13107", "0", "52428");
    // While the host reports another command running, the capture is held back.
    host.running = true;
    in<QToolButton>(frame(1), "btnCaptureSpan")->click();
    QTest::qWait(120);
    EXPECT_TRUE(host.writes.empty());
    host.running = false;
    // Once the command ends, all six writes follow in their usual order, ending with the zero
    // offset.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.writes.size() == 6; }, 2000));
    EXPECT_EQ(host.writes.back(), (std::pair<int, std::string>{1503, "-1.33333349227905"}));
}

TEST_F(AnalogInputPageTest, EnterInAScaledBoxWritesThatBoxAlone)
{
    calibrating(3, "4", "20", "13107", "52428", "0");
    auto* scaledZero = in<TQLabeledEdit>(frame(3), "edScaledZero");
    scaledZero->Edit()->selectAll();
    QTest::keyClicks(scaledZero->Edit(), "4.5");
    QTest::keyClick(scaledZero->Edit(), Qt::Key_Return);
    // Only the edited box is written, to frame 3's scaled zero point; the capture pairs and the
    // line are left alone.
    EXPECT_EQ(host.writes, (Writes{{1516, "4.5"}}));

    // Outside the box's range: the box says why, nothing is sent.
    scaledZero->Edit()->selectAll();
    QTest::keyClicks(scaledZero->Edit(), "40");
    QTest::keyClick(scaledZero->Edit(), Qt::Key_Return);
    // A value of 40 lies outside the box's range, so the count stays at the one earlier write.
    EXPECT_EQ(host.writes.size(), 1u);
}
TEST_F(AnalogInputPageTest, FitsATabOfTheMainWindowAtItsDefaultSize)
{
    page->resize(testenv::kTabSize);
    page->show();
    QTest::qWait(50);
    auto* scroll = page->findChild<QScrollArea*>("sbAnalogInputs");
    ASSERT_NE(scroll, nullptr);
    // Both scroll bars stay hidden, meaning the content fits the tab size in both directions.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

// The limit's row caption is also its enable box's: its column's head follows it.
TEST_F(AnalogInputPageTest, ARefusedAlarmLimitIsNamedByItsRowAndItsColumn)
{
    enter();
    auto* limit = find<TQEdit>("edAlarmAIHLimit1");
    limit->setText("1e");
    // Marking the box as edited is what makes sendToDatabase pick up its text.
    limit->MarkEdited();
    // The one edited box is refused, so the call reports 1.
    EXPECT_EQ(sendToDatabase(page.get()), 1);
    EXPECT_EQ(shownTexts(), QStringList{"Analog Input 1 > Limit (Limit): '1e' is not a valid floating point value."});
}

// Four inputs show boxes of the same captions: each is named by its input's frame and its caption.
TEST_F(AnalogInputPageTest, EachInputsBoxesAreNamedByTheirInputsFrame)
{
    enter();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        for (const char* name : {"edAIMin1", "edAIRange1"}) {
            testenv::dialogs().clear();
            auto* box = in<TQLabeledEdit>(frame(n), name);
            // A comma is not accepted as a decimal point here.
            box->setText("1,5");
            box->MarkEdited();
            EXPECT_EQ(sendToDatabase(page.get()), 1);
            const QString caption = QString(name) == "edAIMin1" ? "Minimum" : "Range";
            EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Analog Input #%1: %2: '1,5' is not a valid floating "
                                                               "point value.")
                                                    .arg(n)
                                                    .arg(caption)});
            // Reverting leaves only one edited box for each pass, so each pass expects exactly one
            // message.
            box->RevertEdit();
        }
    }
}
