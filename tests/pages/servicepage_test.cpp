// The service page and its analog output calibration frames alone, against the point database,
// with a host that records what they send; the calibration arithmetic and the page's read order.
#include "aocalibration.h"
#include "aocalrules.h"
#include "boardtester.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "lamps.h"
#include "pagealone.h"
#include "servicebindings.h"

#include <QLineEdit>
#include <QTest>
#include <set>

namespace {

using Write = std::pair<int, std::string>;
using ServiceWrites = std::vector<Write>;

// Each test drives the page without a main window: enter(), announce() and goOnline() come from
// PageAlone, and the expectations read host.writes (point id and text) and host.queued (command
// names), which a test clears before the step it checks so that only that step's traffic is
// compared.
class ServicePageTest : public PageAlone<TfraBoardTester> {
protected:
    void SetUp() override
    {
        PageAlone::SetUp();
        // The frame is taken only after the base SetUp has run; every fixture test works on the
        // first calibration frame unless it asks page for another.
        frame = page->Calibration(0);
    }
    // Entered, direct control on and the first frame's calibrate switch down.
    void calibrating()
    {
        enter();
        // The Yes answer is queued before the check, because the direct-control warning is shown
        // from inside setChecked and would otherwise find no answer.
        testenv::dialogs().answerButton(QMessageBox::Yes);
        page->DirectControlEnable()->setChecked(true);
        frame->CalibrateButton()->setChecked(true);
        ASSERT_TRUE(frame->CalibrateButton()->isChecked());
        // The enabling write of 332 and its ExpressRead are dropped here, so each test's expected
        // writes start with its own first point.
        host.writes.clear();
        host.queued.clear();
        testenv::dialogs().clear();
    }
    QLineEdit* line(const char* name) const
    {
        QWidget* box = frame->findChild<QWidget*>(name);
        EXPECT_NE(box, nullptr) << name;
        // A name may belong to a labelled edit or to a bare QLineEdit; both give back the
        // QLineEdit. A missing name is recorded as a failure and a null pointer is returned.
        if (auto* labeled = qobject_cast<TQLabeledEdit*>(box))
            return labeled->Edit();
        return qobject_cast<QLineEdit*>(box);
    }
    void type(const char* name, const QString& text) const { line(name)->setText(text); }
    void click(const char* name) const { frame->findChild<QAbstractButton*>(name)->click(); }
    // The arrows are found by the name "QUpDown" plus n: in these tests arrows(1) steps the scaled
    // zero count and arrows(4) the raw zero current.
    ArrowButtons* arrows(int n) const { return frame->findChild<ArrowButtons*>(QStringLiteral("QUpDown%1").arg(n)); }

    TfraAOCalibration* frame = nullptr;
};

}  // namespace

TEST(AOCalRules, ArrowsStepTheBoxOrTakeWhatWasTyped)
{
    struct Case {
        std::int64_t box;
        int position;  // after the toolkit's step
        int offset;
        aocal::ArrowClick expected;
    };
    // With offset 32768 the box 1000 sits at position 1000 - 32768. A position one step from there
    // is taken as a click, its text being position + offset (1001 or 999). Box 2000 against
    // position -31767 is more than a step away, so the arrow takes the box: 2000 - 32768, not
    // stepped, no text. At -32768 the step could not move, yet the click still counts.
    const Case cases[] = {
        {1000, 1000 - 32768 + 1, 32768, {1000 - 32768 + 1, true, "1001"}},  // in step: arrow up
        {1000, 1000 - 32768 - 1, 32768, {1000 - 32768 - 1, true, "999"}},   // in step: arrow down
        {2000, 1000 - 32768 + 1, 32768, {2000 - 32768, false, ""}},         // typed since the click
        {0, -32768, 32768, {-32768, true, "0"}},                            // at the bottom, held there
        {12, 5, 0, {12, false, ""}},                                        // a current typed, offset 0
        {4, 5, 0, {5, true, "5"}},
    };
    for (const Case& c : cases) {
        const aocal::ArrowClick got = aocal::arrowClick(c.box, c.position, c.offset);
        EXPECT_EQ(got.position, c.expected.position) << c.box;
        EXPECT_EQ(got.stepped, c.expected.stepped) << c.box;
        EXPECT_EQ(got.text, c.expected.text) << c.box;
    }
}

TEST(AOCalRules, AutoCalibrationCountsAreWholeConverterCounts)
{
    // The count is raw current times count over the meter reading: 4.0 * 10000 / 5 = 8000, and 4.0
    // * 10000 / 3 = 13333.3 is cut to 13333.
    EXPECT_EQ(aocal::autoCalCount(4.0, 5, 10000), 8000);
    EXPECT_EQ(aocal::autoCalCount(4.0, 3, 10000), 13333);  // cut toward zero
    // 20 * 65535 / 19.99 is just above 65535, so it is refused. A zero or negative reading is
    // refused as well, and 1e-320 overflows the division to infinity.
    EXPECT_EQ(aocal::autoCalCount(20, 19.99, 65535), std::nullopt) << "beyond 65535";
    EXPECT_EQ(aocal::autoCalCount(4, -1, 10000), std::nullopt) << "below 0";
    EXPECT_EQ(aocal::autoCalCount(4, 0, 10000), std::nullopt);
    EXPECT_EQ(aocal::autoCalCount(4, 1e-320, 10000), std::nullopt) << "not finite";
    EXPECT_EQ(aocal::fractionText(50), "0.5");
    EXPECT_EQ(aocal::fractionText(0), "0");
    EXPECT_EQ(aocal::fractionText(100), "1");
    // The test current is zero plus the fraction of the span: 4 + 0.5 * (20 - 4) = 12.
    EXPECT_DOUBLE_EQ(aocal::testCurrent(4, 20, 0.5), 12);
}

TEST(ServicePageScan, HoldsEveryIdOnceInTheUnitsOrder)
{
    const std::vector<int> ids = servicepage::scanList();
    // A set built from the list is as long as the list only if no id appears twice.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ((std::vector<int>(ids.begin(), ids.begin() + 3)), (std::vector<int>{334, 332, 335}));
    EXPECT_EQ(ids.back(), 20);
    // Frame 1: its edits, then its own ids; then the count and the unit's names.
    const auto at = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_EQ(at(280) + 1, at(281));
    EXPECT_EQ(at(544) + 1, at(342));
    EXPECT_EQ(at(343) + 1, at(288));
    EXPECT_LT(at(1074), at(327));
    EXPECT_LT(at(327), at(0));
    EXPECT_EQ(at(0) + 2, at(2));
    // 1 + 14 + 72 + 1 + 3 + 1 gives 92 ids in all, twelve for each of six frames.
    EXPECT_EQ(ids.size(), 1u + 14u + 6u * 12u + 1u + 3u + 1u);
}

TEST_F(ServicePageTest, DirectControlGivesTheOutputsToTheUserAfterTheWarning)
{
    enter();
    QCheckBox* relay2 = page->OutputBox(1);
    EXPECT_FALSE(relay2->isEnabled());
    EXPECT_FALSE(frame->CalibrateButton()->isEnabled());

    // Without direct control a box only sets its lamp's state.
    relay2->setChecked(true);
    // The box is disabled, yet setChecked still goes through; the page only moves its lamp and
    // sends nothing to the unit.
    EXPECT_TRUE(host.writes.empty());

    testenv::dialogs().answerButton(QMessageBox::Yes);
    page->DirectControlEnable()->setChecked(true);
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_TRUE(testenv::dialogs().texts()[0].startsWith(
        "You have selected Direct Board Control Mode. In this mode WARNING light will blink.\n"));
    EXPECT_TRUE(testenv::dialogs().texts()[0].endsWith("Do you wish to continue?\n"));
    // Agreeing sends exactly one write, 332 True, followed by an ExpressRead that refreshes the
    // page.
    EXPECT_EQ(host.writes, (ServiceWrites{{332, "True"}}));
    EXPECT_EQ(host.queued, (std::vector<std::string>{"ExpressRead"}));
    EXPECT_TRUE(relay2->isEnabled());
    EXPECT_TRUE(frame->CalibrateButton()->isEnabled());

    // The write, the confirmation, the read-back of the written point, in this order.
    host.writes.clear();
    host.queued.clear();
    // Solenoid boxes start at index 6 (the main-window test clicks OutputBox(6) for solenoid 1),
    // so 6 + 7 is the eighth.
    page->OutputBox(6 + 7)->setChecked(true);  // solenoid 8
    EXPECT_EQ(host.writes, (ServiceWrites{{1058, "True"}}));
    EXPECT_EQ(host.queued, (std::vector<std::string>{"DirectControlConfirm", "ReadSinglePoint 1058"}));
}

TEST_F(ServicePageTest, RefusingTheWarningEndsDirectControlAsUncheckingDoes)
{
    enter();
    testenv::dialogs().answerButton(QMessageBox::No);
    page->DirectControlEnable()->setChecked(true);
    EXPECT_FALSE(page->DirectControlEnable()->isChecked());
    // A refusal writes False instead of writing nothing, so the unit is left out of direct control
    // whatever it held before.
    EXPECT_EQ(host.writes, (ServiceWrites{{332, "False"}}));
    EXPECT_EQ(host.queued, (std::vector<std::string>{"ExpressRead"}));
    EXPECT_FALSE(page->OutputBox(0)->isEnabled());
}

TEST_F(ServicePageTest, BeforeTheFirstEntryTheUnitsDirectControlIsTakenWithoutAWarning)
{
    goOnline({});
    // Before the first entry the unit's own 332 True is accepted without a dialog and written back
    // once. The box click then adds nothing, so the size stays 1.
    announce(332, "True");
    EXPECT_TRUE(page->DirectControlEnable()->isChecked());
    EXPECT_TRUE(testenv::dialogs().shown().empty());
    EXPECT_EQ(host.writes, (ServiceWrites{{332, "True"}}));
    page->OutputBox(0)->setChecked(true);
    EXPECT_EQ(host.writes.size(), 1u) << "a box writes nothing before the page was entered";
}

TEST_F(ServicePageTest, LampsFollowTheUnitAndShowRedOnlyUnderDirectControl)
{
    enter();
    TQImage* lamp = page->OutputLamp(2);
    announce(336, "True");
    EXPECT_TRUE(page->OutputBox(2)->isChecked());
    // Without direct control the lamp stays grey even though the box follows the unit's True.
    EXPECT_EQ(lamp->pixmap().toImage(), lamps::alarm(lamps::AlarmGrey).toImage());
    EXPECT_TRUE(host.writes.empty());

    testenv::dialogs().answerButton(QMessageBox::Yes);
    page->DirectControlEnable()->setChecked(true);
    host.writes.clear();
    // Under direct control the point goes False and then True, so the box changes state again
    // before the lamp is checked for red.
    announce(336, "False");
    announce(336, "True");
    EXPECT_EQ(lamp->pixmap().toImage(), lamps::alarm(lamps::AlarmRed).toImage());
    EXPECT_TRUE(page->OutputBox(2)->isChecked());
}

TEST_F(ServicePageTest, CalibrateSwitchesWorkOnlyUnderDirectControl)
{
    enter();
    QAbstractButton* calibrate = frame->CalibrateButton();
    calibrate->click();
    EXPECT_FALSE(calibrate->isChecked());
    // Enabling the switch by hand is not enough: the frame still refuses to be checked while
    // direct control is off.
    calibrate->setEnabled(true);
    calibrate->setChecked(true);
    EXPECT_FALSE(calibrate->isChecked()) << "refused without direct control";
    EXPECT_FALSE(line("edScaledZero")->isEnabled());

    testenv::dialogs().answerButton(QMessageBox::Yes);
    page->DirectControlEnable()->setChecked(true);
    calibrate->click();
    EXPECT_TRUE(calibrate->isChecked());
    EXPECT_TRUE(line("edScaledZero")->isEnabled());
    EXPECT_TRUE(arrows(1)->isEnabled());

    // Ending direct control releases the switch and its controls.
    page->DirectControlEnable()->setChecked(false);
    EXPECT_FALSE(calibrate->isChecked());
    EXPECT_FALSE(calibrate->isEnabled());
    EXPECT_FALSE(line("edScaledZero")->isEnabled());
    EXPECT_FALSE(arrows(1)->isEnabled());
    // Only the last write is compared; ending direct control may send other points first.
    EXPECT_TRUE(host.writes.back() == (Write{332, "False"}));
}

TEST_F(ServicePageTest, DrivingAndCapturingWriteTheirPointsInOrder)
{
    calibrating();
    type("edScaledZero", "6000");
    click("btnOutputZero");
    // Driving the zero turns the test bypass 447 off and the raw bypass 342 on before the count
    // 446 is written.
    EXPECT_EQ(host.writes, (ServiceWrites{{447, "False"}, {342, "True"}, {446, "6000"}}));

    host.writes.clear();
    type("edRawZero", "4");
    type("edRawSpan", "20");
    type("edScaledSpan", "30000");
    type("edFailSafeCurrent", "3.5");
    type("edFailSafePos", "5000");
    click("btnCaptureCalibration");
    // The last two are derived: 282 is span minus zero, 30000 - 6000 = 24000, and 409 is the
    // scaled zero, 6000. Both bypasses are released first.
    EXPECT_EQ(host.writes, (ServiceWrites{{447, "False"},
                                          {342, "False"},
                                          {280, "4"},
                                          {281, "20"},
                                          {278, "6000"},
                                          {279, "30000"},
                                          {544, "3.5"},
                                          {275, "5000"},
                                          {282, "24000"},
                                          {409, "6000"}}));
    EXPECT_FALSE(frame->RawBypassOn());
    EXPECT_FALSE(frame->FactoryBypassOn());
}

TEST_F(ServicePageTest, ACaptureThatCannotBeStoredWholeWritesNothing)
{
    calibrating();
    type("edRawZero", "4");
    type("edRawSpan", "20");
    type("edFailSafeCurrent", "3.5");
    type("edFailSafePos", "5000");
    struct Case {
        const char* zero;
        const char* span;
        const char* said;
    };
    const Case cases[] = {
        {"6000", "6000", "The Raw Span Value must differ from the Raw Zero Value.\nThe calibration was not captured."},
        {"6000", "70000", "Please enter a value between 0 and 65535."},
        {"", "30000", "Please enter a value."},
    };
    // Each bad pair must show exactly one dialog and write no point, not even the bypass releases
    // that a good capture sends first.
    for (const Case& c : cases) {
        testenv::dialogs().clear();
        type("edScaledZero", c.zero);
        type("edScaledSpan", c.span);
        click("btnCaptureCalibration");
        EXPECT_TRUE(host.writes.empty()) << c.said;
        EXPECT_EQ(testenv::dialogs().texts(), QStringList{c.said});
    }
}

TEST_F(ServicePageTest, AutoCalibrationDrivesTheCountOneReadingGives)
{
    calibrating();
    type("edRawZero", "4.0");
    type("edScaledZero", "10000");
    type("labMeterReadingZero", "5");
    click("btnAutoCalZero");
    // 4.0 mA * 10000 / 5 mA = 8000 replaces the typed 10000 and is then driven like a zero output.
    EXPECT_EQ(line("edScaledZero")->text(), "8000");
    EXPECT_EQ(host.writes, (ServiceWrites{{447, "False"}, {342, "True"}, {446, "8000"}}));

    struct Case {
        const char* meter;
        const char* said;
    };
    const Case refused[] = {
        {"0",
         "Please input Meter Reading.\nAnd make sure the Meter Reading field not zero.\n"
         "This gives user a automatic calibration.\n"},
        {"", "Please enter a value."},
        {"0.1",
         "The Raw Value this Meter Reading gives is outside 0 to 65535.\n"
         "Please check the Meter Reading and the Scaled Value."},
    };
    // Each refusal leaves the scaled zero at 8000. For 0.1 the count would be 4 * 8000 / 0.1 =
    // 320000, far beyond 65535.
    for (const Case& c : refused) {
        host.writes.clear();
        testenv::dialogs().clear();
        type("labMeterReadingZero", c.meter);
        click("btnAutoCalZero");
        EXPECT_TRUE(host.writes.empty()) << c.meter;
        EXPECT_EQ(testenv::dialogs().texts(), QStringList{c.said});
        EXPECT_EQ(line("edScaledZero")->text(), "8000");
    }
}

TEST_F(ServicePageTest, RawArrowsAlignWithTheBoxThenDriveItsCount)
{
    calibrating();
    ArrowButtons* arrow = arrows(1);
    type("edScaledZero", "1000");
    arrow->Step(true);  // typed since the last click: the arrow takes the box
    EXPECT_EQ(arrow->Position(), 1000 - 32768);
    EXPECT_EQ(line("edScaledZero")->text(), "1000");
    EXPECT_EQ(host.writes, (ServiceWrites{{342, "True"}, {446, "1000"}}));

    host.writes.clear();
    arrow->Step(true);
    EXPECT_EQ(line("edScaledZero")->text(), "1001");
    EXPECT_EQ(host.writes, (ServiceWrites{{446, "1001"}})) << "the bypass is already on";

    // A box that is no number stops the click; the next click works again.
    host.writes.clear();
    type("edScaledZero", "x");
    arrow->Step(true);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{"'x' is not a valid integer value."});
    // The failed click had moved the arrow: this one comes back to the box.
    type("edScaledZero", "1001");
    // The refused 'x' click had already moved the arrow, so this down click is away from the box
    // and takes it as typed: 1001 is written, not 1000.
    arrow->Step(false);
    EXPECT_EQ(line("edScaledZero")->text(), "1001");
    EXPECT_EQ(host.writes, (ServiceWrites{{446, "1001"}}));

    // The current arrows step whole milliamperes and send nothing.
    host.writes.clear();
    type("edRawZero", "4.7");
    arrows(4)->Step(true);
    arrows(4)->Step(true);
    // From 4.7, two whole-milliampere up steps end at 5, and no point is written.
    EXPECT_EQ(line("edRawZero")->text(), "5");
    EXPECT_TRUE(host.writes.empty());
}

// A technician trimming an output counts presses: Space pressed four times on a count's up arrow,
// three of them while the first press's write waits for the unit, steps the count four times and
// writes each step, in turn.
TEST_F(ServicePageTest, EveryPressOfACountsArrowIsAStepAndAWrite)
{
    calibrating();
    ArrowButtons* arrow = arrows(1);
    type("edScaledZero", "1000");
    arrow->Step(true);  // aligns the arrow with the box
    host.writes.clear();
    auto* up = arrow->findChild<QAbstractButton*>("up");
    ASSERT_NE(up, nullptr);
    int pressesMeanwhile = 3;
    // Each nested Space press makes a write of its own, which calls this hook again. The counter
    // stops after three presses in total, so the nesting ends and the four writes come out in
    // order.
    host.duringWrite = [&] {
        while (pressesMeanwhile > 0) {
            --pressesMeanwhile;
            QTest::keyClick(up, Qt::Key_Space);
        }
    };
    up->setFocus();
    QTest::keyClick(up, Qt::Key_Space);
    // The hook is cleared before the checks, so no later write can press again.
    host.duringWrite = nullptr;
    EXPECT_EQ(line("edScaledZero")->text(), "1004");
    EXPECT_EQ(host.writes, (ServiceWrites{{446, "1001"}, {446, "1002"}, {446, "1003"}, {446, "1004"}}));
    // After four steps the arrow sits at 1004 - 32768, still aligned with the box, so the next
    // click would be a step.
    EXPECT_EQ(arrow->Position(), 1004 - 32768);
}

TEST_F(ServicePageTest, TheOutputTestDrivesAPercentOfTheCalibratedRange)
{
    calibrating();
    type("edRawZero", "4");
    type("edRawSpan", "20");
    type("ledCalTestPercent", "50");
    click("btnOutputTest");
    // The test point 343 takes the fraction 0.5, not the percent 50. The shown raw value is 4 +
    // 0.5 * 16 = 12.
    EXPECT_EQ(host.writes, (ServiceWrites{{342, "False"}, {447, "True"}, {343, "0.5"}}));
    EXPECT_EQ(line("ledTestRaw")->text(), "12");

    host.writes.clear();
    frame->findChild<ArrowButtons*>("udTest")->Step(true);
    EXPECT_EQ(line("ledCalTestPercent")->text(), "51");
    // One step of udTest moves the percent by one and writes only the new fraction; the bypasses
    // are already set.
    EXPECT_EQ(host.writes, (ServiceWrites{{343, "0.51"}}));

    // Enter in the percent sends nothing; a percent beyond 100 is refused before any write.
    host.writes.clear();
    QTest::keyClick(line("ledCalTestPercent"), Qt::Key_Return);
    type("ledCalTestPercent", "150");
    click("btnOutputTest");
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{"Please enter a value between 0 and 100."});
}

TEST_F(ServicePageTest, EnterWritesTheBoxOwnPointEvenFromAMeterBox)
{
    calibrating();
    type("edRawSpan", "19.5");
    type("edMeterReadingSpan", "7");
    // The Enter in the meter box writes 281, the raw span of its row, with the value typed in
    // edRawSpan. The meter's 7 is never sent.
    QTest::keyClick(line("edMeterReadingSpan"), Qt::Key_Return);
    EXPECT_EQ(host.writes, (ServiceWrites{{281, "19.5"}}));
    host.writes.clear();
    type("edScaledSpan", "31000");
    QTest::keyClick(line("edScaledSpan"), Qt::Key_Return);
    EXPECT_EQ(host.writes, (ServiceWrites{{279, "31000"}}));
}

TEST_F(ServicePageTest, LeavingReleasesOnlyTheBypassesAFrameSet)
{
    calibrating();
    type("edScaledZero", "6000");
    click("btnOutputZero");
    TfraAOCalibration* third = page->Calibration(2);
    third->btnOutputTestClick();
    host.writes.clear();
    page->ReleaseOutputs();
    // Only 342, set by the first frame's output zero, and 1061, set by the third frame's test, are
    // released. A frame that set no bypass writes none.
    EXPECT_EQ(host.writes, (ServiceWrites{{342, "False"}, {1061, "False"}}));
    host.writes.clear();
    page->ReleaseOutputs();
    // The frames remember the release, so a second call sends nothing.
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(ServicePageTest, TheStreamCountShowsInTheMainWindow)
{
    enter();
    announce(20, "2");
    EXPECT_EQ(host.streamDisplay, "3-STREAMS");
    // A sentinel is put in first, so the check below shows that a stream value of 4 leaves the
    // display as it was.
    host.streamDisplay = "unchanged";
    announce(20, "4");
    EXPECT_EQ(host.streamDisplay, "unchanged");
}

TEST_F(ServicePageTest, TheFirmwareGroupIsHiddenAndItsButtonsEnabledOnFirstEntry)
{
    QWidget* group = page->FirmwareGroup();
    EXPECT_TRUE(group->isHidden());
    EXPECT_FALSE(group->isEnabled());
    auto* read = group->findChild<QAbstractButton*>("btnReadOldConfig");
    ASSERT_NE(read, nullptr);
    // The button is disabled by hand here, so the check after entering shows that the entry itself
    // enables it.
    read->setEnabled(false);
    enter();
    // isEnabledTo is used because the group itself stays hidden and disabled; it checks the button
    // only relative to its group.
    EXPECT_TRUE(read->isEnabledTo(group));
    EXPECT_EQ(read->toolTip(), "Upgrade Step 1: Read Old Configuration");
    EXPECT_TRUE(group->isHidden());
}
