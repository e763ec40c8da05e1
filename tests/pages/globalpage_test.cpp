// The Global page alone against the point database: its list, its alarm rows and immediate
// writes, its checks, the tape group, the display decimal places file and the clock dialog.
#include "globalpage.h"
#include "dbchoices.h"
#include "dispplacefile.h"
#include "globalbindings.h"
#include "pagealone.h"
#include "pointids.h"
#include "tapeadvance.h"
#include "textroom.h"
#include "timestamptoken.h"
#include "timesyncdlg.h"
#include "toolkitdate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <utility>

namespace {

// Also gives the page a data directory of its own.
class GlobalHost : public RecordingHost {
public:
    // The page asks the host for its data directory, and this points it at the fixture's own
    // temporary folder, so a dispPlace.cfg written by one test is never seen by another.
    QString DataDirectory() const override { return dataDirectory; }
    QString dataDirectory;
};

class GlobalPageTest : public PageAlone<TfraAnalyzerGlobal, GlobalHost> {
protected:
    // The folder is checked and handed to the host before the base SetUp runs. A folder that could
    // not be made stops the test here, before anything reads from it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        host.dataDirectory = folder.path();
        PageAlone::SetUp();
    }

    // A missing child fails the test with its object name but does not stop it. The null pointer
    // is returned to the caller.
    template <typename T = QWidget>
    T* child(const char* name) const
    {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TQLabeledEdit* edit(const char* name) const { return child<TQLabeledEdit>(name); }
    // Entered while logged on, the page's points read from the unit.
    void enterOnline()
    {
        page->RegisterPoints();
        const std::vector<int> ids = db->expressScan.MainList();
        goOnline(ids);
        for (int id : ids)
            db->MarkFresh(id);
    }
    // Clearing first and then sending key clicks makes the edit see the text as typed by a
    // technician, not set by code. The checks that follow depend on typed input.
    void typeInto(TQLabeledEdit* e, const QString& text)
    {
        e->Edit()->clear();
        QTest::keyClicks(e->Edit(), text);
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(GlobalPageTest, EnteringListsThePointsInTheUnitsOrder)
{
    // Until RegisterPoints runs the page counts as loading. Later tests rely on this, because
    // clicks made while it is loading write nothing.
    EXPECT_TRUE(page->Loading());
    page->RegisterPoints();
    const std::vector<int> expected = {0,   1,   2,   10,  19,  14,   11,   18,   15,   16,   13,   277, 284,
                                       113, 157, 461, 488, 508, 507,  500,  328,  514,  513,  34,   67,  142,
                                       516, 517, 291, 520, 3,   302,  303,  537,  85,   603,  20,   180, 462,
                                       515, 147, 538, 604, 17,  1439, 1440, 1441, 1442, 1433, 1434, 1435};
    // The list's order is the order in which points are read. A point added or moved on the page
    // shows up here as a changed list.
    EXPECT_EQ(db->expressScan.MainList(), expected);
    EXPECT_EQ(db->expressScan.GetPage(), 2);
    EXPECT_TRUE(db->expressScan.ShowsWaitOnRead());
    EXPECT_FALSE(page->Loading());
    EXPECT_TRUE(page->findChild<QWidget*>("gbAutoTempCal")->isHidden());
}

TEST_F(GlobalPageTest, EveryAlarmRowShowsItsOwnPointsWithFourteenActionBoxes)
{
    // Each of the twelve alarm rows is checked against kAlarmRows: its enable box, that box's
    // point and that point's type. All twelve enable points must share the type of the sensor
    // current enable point.
    for (int r = 0; r < 12; ++r) {
        const globalpage::AlarmRow& row = globalpage::kAlarmRows[static_cast<std::size_t>(r)];
        const auto& boxes = page->AlarmBoxes(r);
        EXPECT_EQ(boxes.enable->objectName(), row.enableName);
        EXPECT_EQ(boxes.enable->DbId(), row.enablePoint);
        EXPECT_EQ(db->GetPointType(row.enablePoint), db->GetPointType(pid::AlarmSensorCurrentEnable));
        ASSERT_EQ(boxes.actions.size(), 14u);
        for (std::size_t i = 0; i < 14; ++i) {
            EXPECT_EQ(boxes.actions[i]->DbId(), row.actionsPoint);
            // Boxes 0 to 5 watch bits 0 to 5, and boxes 6 to 13 skip two bits and watch bits 8 to
            // 15. For example, box 6 watches bit 8 and box 13 watches bit 15, which matches
            // chkDCPowerS8 on bnBit15 below.
            EXPECT_EQ(boxes.actions[i]->WatchBitNumber(), i < 6 ? int(i) : int(i) + 2);
        }
        const std::string actionsName = db->GetPointName(row.actionsPoint);
        EXPECT_NE(actionsName.find("Actions"), std::string::npos) << actionsName;
    }
    EXPECT_EQ(child<TQCheckBox>("LowTempAction3")->WatchBitNumber(), dbctl::bnBit2);
    EXPECT_EQ(child<TQCheckBox>("chkDCPowerS8")->WatchBitNumber(), dbctl::bnBit15);
    EXPECT_EQ(child<TQEdit>("edAlarmSensorCurrentLimit")->DataType(), dbctl::dtPosFloat);
    EXPECT_EQ(child<TQEdit>("TapeLengthAlarm")->DbId(), 514);
}

TEST_F(GlobalPageTest, TogglingOneRelaySendsTheWholeMaskWithOnlyThatBitChanged)
{
    enterOnline();
    // From here on the page takes this value as the unit's mask. Each click sends the whole mask
    // with one bit flipped, not the bit alone.
    announce(303, "33027");  // bits 0, 1, 8 and 15
    auto* relay3 = child<TQCheckBox>("LowTempAction3");
    ASSERT_FALSE(relay3->isChecked());
    relay3->click();
    ASSERT_EQ(host.writes.size(), 1u);
    // LowTempAction3 watches bit 2, so 33027 | 4 gives 33031. The second click clears that bit
    // again and sends 33027.
    EXPECT_EQ(host.writes[0], (std::pair<int, std::string>{303, "33031"}));
    relay3->click();
    ASSERT_EQ(host.writes.size(), 2u);
    EXPECT_EQ(host.writes[1], (std::pair<int, std::string>{303, "33027"}));
    // A solenoid box the same way, on its bit 8 + n - 1.
    child<TQCheckBox>("LowTempS2")->click();
    // For S2, bit 8 + 2 - 1 = 9, which is 0x200 ORed into 33027.
    EXPECT_EQ(host.writes.back(), (std::pair<int, std::string>{303, std::to_string(33027 | 0x200)}));
}

TEST_F(GlobalPageTest, ClicksWriteNothingBeforeTheFirstEntryOrWhileAnotherPageIsCurrent)
{
    // Going online and marking 303 fresh is not enough on its own. Without RegisterPoints the page
    // is still loading, so the click is ignored.
    goOnline({303, 3});
    db->MarkFresh(303);
    child<TQCheckBox>("LowTempAction1")->click();
    EXPECT_TRUE(host.writes.empty()) << "still loading";

    enterOnline();
    // Another page is made current. While it is, neither a relay box nor an alarm enable box
    // writes anything.
    db->expressScan.SetPage(5, false, true);
    child<TQCheckBox>("LowTempAction1")->click();
    child<TQCheckBox>("LowTemp")->click();
    EXPECT_TRUE(host.writes.empty()) << "another page is current";
}

TEST_F(GlobalPageTest, AnEnabledAlarmLocksItsActionsOnceTheUnitHasTheNewValue)
{
    enterOnline();
    announce(17, "False");
    auto* enable = child<TQCheckBox>("ckAlarmSensorCurrent");
    const auto& actions = page->AlarmBoxes(0).actions;
    enable->click();
    ASSERT_EQ(host.writes.size(), 1u);
    // Clicking enable sends True at once, but the action boxes follow only the announced unit
    // value, never the click.
    EXPECT_EQ(host.writes[0], (std::pair<int, std::string>{17, "True"}));
    // Not written yet (or the write failed): the actions stay open.
    for (TQCheckBox* box : actions)
        EXPECT_TRUE(box->isEnabled());
    // Only the announcement of True locks this row's fourteen actions. Announcing False opens them
    // again, down to the last box, index 13.
    announce(17, "True");
    for (TQCheckBox* box : actions)
        EXPECT_FALSE(box->isEnabled());
    // Other rows are not touched.
    EXPECT_TRUE(page->AlarmBoxes(1).actions[0]->isEnabled());
    enable->click();
    EXPECT_EQ(host.writes.back(), (std::pair<int, std::string>{17, "False"}));
    announce(17, "False");
    EXPECT_TRUE(actions[13]->isEnabled());
}

TEST_F(GlobalPageTest, ShowsVersionsInHexadecimalTheBypassInSecondsAndTheStreamCount)
{
    // Versions are shown as eight hex digits. 386143255 is 0x17041417 and shows as "17041417".
    // 17041417 is 0x01040809 and shows zero-padded. An empty text shows as all zeros.
    const struct {
        int point;
        const char* value;
        const char* shown;
    } cases[] = {
        {500, "386143255", "17041417"},
        {500, "17041417", "01040809"},
        {507, "", "00000000"},
        {328, "4294967295", "FFFFFFFF"},
    };
    // Each version point maps to the edit that shows it, and at() fails loudly if a case names an
    // unmapped point.
    const std::map<int, const char*> edits = {{500, "RidovazVer"}, {507, "FirmwareVersion"}, {328, "SensorMVer"}};
    for (const auto& c : cases) {
        announce(c.point, c.value);
        EXPECT_EQ(edit(edits.at(c.point))->Text(), c.shown) << c.value;
    }
    // Texts no integer point carries: the leading number counts, none is 0.
    EXPECT_EQ(globalpage::versionText("abc"), "00000000");
    EXPECT_EQ(globalpage::versionText("  12x"), "0000000C");

    // Point 284 arrives in milliseconds and is shown in seconds as a single-precision value. 1234
    // therefore reads as 1.23399996757507 and not as 1.234.
    EXPECT_EQ(edit("edtBypassTimeoutActions")->Text(), "0");
    announce(284, "1234");
    EXPECT_EQ(edit("edtBypassTimeoutActions")->Text(), "1.23399996757507");
    // Below a second the text is longer; the box holds it whole, from its first digit.
    for (const auto& [milliseconds, seconds] :
         {std::pair{"33.08", "0.0330800004303455"}, std::pair{"0.1", "0.0000999999974737875"}}) {
        announce(284, milliseconds);
        QLineEdit* box = edit("edtBypassTimeoutActions")->Edit();
        EXPECT_EQ(box->text(), seconds);
        // The width check makes sure the long sub-second texts, such as 0.0000999999974737875, fit
        // inside the box as it is laid out.
        EXPECT_LE(textroom::lineEditWidthFor(box, box->text()), box->width()) << seconds;
    }

    // The stream count text caps at three. Both 2 and 7 show "3-STREAMS".
    announce(20, "2");
    EXPECT_EQ(host.streamDisplay, "3-STREAMS");
    announce(20, "7");
    EXPECT_EQ(host.streamDisplay, "3-STREAMS");
}

TEST_F(GlobalPageTest, TrendFilterAboveTenBecomesTenTypedOrArriving)
{
    auto* filter = edit("TrendFilterLength");
    // The clamp acts on typing as well: 12 becomes 10 at once, while 9.5 is inside the limit and
    // stays as typed.
    typeInto(filter, "12");
    EXPECT_EQ(filter->Text(), "10");
    typeInto(filter, "9.5");
    EXPECT_EQ(filter->Text(), "9.5");
    // What was typed and not yet written stays over the unit's value; reverted, that is clamped.
    announce(34, "12");
    // The typed 9.5 is an unsent edit, so the unit's 12 does not replace it. RevertEdit drops the
    // edit, and the unit's 12 then shows clamped to 10.
    EXPECT_EQ(filter->Text(), "9.5");
    filter->RevertEdit();
    EXPECT_EQ(filter->Text(), "10");
}

TEST_F(GlobalPageTest, PulseWidthAboveSeventyFiveIsAnsweredOnEnterOnly)
{
    auto* width = edit("edFurancePulseWidth");
    // 75 is the upper bound itself and passes. Only a value above 75, confirmed with Enter, brings
    // the range message.
    typeInto(width, "75");
    QTest::keyClick(width->Edit(), Qt::Key_Return);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join("|").toStdString();

    typeInto(width, "75.01");
    EXPECT_TRUE(shownTexts().isEmpty()) << "typing alone says nothing";
    // The message box takes the focus while it is shown, which ends the edit: the box's own range
    // check does not warn a second time about the same text, neither then nor after.
    testenv::dialogs().whileShowing([width](const ScriptedDialogService::Shown&) {
        // The hook runs while the message box is shown and ends the edit, as the lost focus would.
        // The static flag keeps the emitted editingFinished from re-entering the hook if it opens
        // another box.
        static bool inside = false;
        if (!std::exchange(inside, true)) {
            emit width->Edit()->editingFinished();
            inside = false;
        }
    });
    QTest::keyClick(width->Edit(), Qt::Key_Return);
    EXPECT_EQ(shownTexts(), QStringList{"The valid input range should be between 0 and 75.\n"
                                        "For more information, please contact Quenrick."});
    // The out-of-range text stays in the box after the warning; it is neither cleared nor clamped.
    EXPECT_EQ(width->Text(), "75.01");
    testenv::dialogs().whileShowing({});
    // A later editingFinished with the same text must not warn again, so the count stays at one
    // message.
    emit width->Edit()->editingFinished();
    EXPECT_EQ(shownTexts().size(), 1) << shownTexts().join("|").toStdString();
}

TEST_F(GlobalPageTest, ATextThatIsNoNumberIsRefusedOnceWhenConfirmed)
{
    enterOnline();
    auto* width = edit("edFurancePulseWidth");
    // "1e" says nothing while typed. Enter refuses it once, and the text never becomes point 291's
    // pending value.
    typeInto(width, "1e");
    EXPECT_TRUE(shownTexts().isEmpty());
    QTest::keyClick(width->Edit(), Qt::Key_Return);
    EXPECT_EQ(shownTexts(), QStringList{"Furnace Pulse Width: '1e' is not a valid floating point value."});
    EXPECT_NE(pending(291), "1e");
}

// --- Tape --------------------------------------------------------------------------------------

TEST_F(GlobalPageTest, AcceptTurnsTheCapstanDiameterIntoTheWidthPerPulse)
{
    auto* capstan = edit("CapstanDiameter");
    // Empty: nothing happens.
    child<QPushButton>("btnSWPAccept")->click();
    EXPECT_EQ(edit("AdvanceLength")->Text(), "");

    typeInto(capstan, "1");
    typeInto(edit("AdvancePulses"), "10");
    child<QPushButton>("btnSWPAccept")->click();
    // For a 1-inch capstan and 10 pulses, π × 1 / 256 / 12 gives 0.00102265388704836. The stain
    // width is ten times that.
    EXPECT_EQ(edit("AdvanceLength")->Text(), "0.00102265388704836");
    EXPECT_EQ(edit("StainWidth")->Text(), "0.0102265388704836");
    // The worked-out width must count as the technician's edit, unless the box is not attached to
    // a point.
    EXPECT_TRUE(edit("AdvanceLength")->HasUserEdit() || !edit("AdvanceLength")->IsAttached());
    EXPECT_EQ(child<TQCheckBox>("TapeLength")->text(), "Tape Length Remaining (feet)");

    child<QRadioButton>("rdMetric")->click();
    // Switching to metric converts 1 inch to 25.4000 mm and recomputes the width. π × 25.4 / 256 /
    // 1000 gives 0.000311704876367003. It also sets the units edit to "1".
    EXPECT_EQ(capstan->Text(), "25.4000");
    EXPECT_EQ(capstan->LabelCaption(), "Capstan Diameter (mm)");
    EXPECT_EQ(edit("AdvanceLength")->Text(), "0.000311704876367003");
    EXPECT_EQ(child<TQCheckBox>("TapeLength")->text(), "Tape Length Remaining (meter)");
    EXPECT_EQ(edit("edtTapeMeasurementUnits")->Text(), "1");
}

TEST_F(GlobalPageTest, SwitchingUnitsConvertsTheDiameterAndTheAlarmLimitBothWays)
{
    typeInto(edit("CapstanDiameter"), "1");
    child<TQEdit>("TapeLengthAlarm")->setText("100");
    child<QRadioButton>("rdMetric")->click();
    EXPECT_EQ(edit("CapstanDiameter")->Text(), "25.4000");
    // The alarm limit converts by 0.3048, so 100 becomes 30.48. Switching back gives 100.00, at
    // two places, while the diameter returns at four.
    EXPECT_EQ(child<TQEdit>("TapeLengthAlarm")->text(), "30.48");
    child<QRadioButton>("rdImperial")->click();
    EXPECT_EQ(edit("CapstanDiameter")->Text(), "1.0000");
    EXPECT_EQ(edit("CapstanDiameter")->LabelCaption(), "Capstan Diameter (inches)");
    EXPECT_EQ(child<TQEdit>("TapeLengthAlarm")->text(), "100.00");
    EXPECT_EQ(edit("edtTapeMeasurementUnits")->Text(), "0");
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(GlobalPageTest, AUnitsSwitchOverAValueThatIsNoNumberIsRefusedAndUndone)
{
    // A diameter that is no number blocks the switch. The message names it under the inches
    // caption.
    typeInto(edit("CapstanDiameter"), "1e");
    child<TQEdit>("TapeLengthAlarm")->setText("100");
    child<QRadioButton>("rdMetric")->click();
    EXPECT_EQ(shownTexts(), QStringList{"Capstan Diameter (inches): '1e' is not a valid floating point value."});
    // Left first (the box says why as its edit ends), then switched: one message all the same.
    testenv::dialogs().clear();
    typeInto(edit("CapstanDiameter"), "2e");
    emit edit("CapstanDiameter")->Edit()->editingFinished();
    child<QRadioButton>("rdMetric")->click();
    EXPECT_EQ(shownTexts(), QStringList{"Capstan Diameter (inches): '2e' is not a valid floating point value."});
    // The refused switch is undone completely: the radio stays imperial, the caption is unchanged,
    // the alarm limit is not converted and the units edit stays empty.
    EXPECT_TRUE(child<QRadioButton>("rdImperial")->isChecked());
    EXPECT_EQ(edit("CapstanDiameter")->LabelCaption(), "Capstan Diameter (inches)");
    EXPECT_EQ(child<TQEdit>("TapeLengthAlarm")->text(), "100");
    EXPECT_EQ(edit("edtTapeMeasurementUnits")->Text(), "");
}

TEST_F(GlobalPageTest, TheUnitsFlagAndTheWidthFromTheUnitSetTheGroup)
{
    // The unit's flag on point 85 moves the radio buttons and the captions without any click.
    announce(85, "1");
    EXPECT_TRUE(child<QRadioButton>("rdMetric")->isChecked());
    EXPECT_EQ(edit("CapstanDiameter")->LabelCaption(), "Capstan Diameter (mm)");
    EXPECT_EQ(child<TQCheckBox>("TapeLength")->text(), "Tape Length Remaining (meter)");
    announce(85, "0");
    EXPECT_TRUE(child<QRadioButton>("rdImperial")->isChecked());
    EXPECT_EQ(child<TQCheckBox>("TapeLength")->text(), "Tape Length Remaining (feet)");

    // With the host logged off, the width and pulse announcements below queue no tape-remaining
    // read. Only the diameter is worked back.
    host.loggedOn = false;  // no unit to read the tape remaining from
    announce(517, "10");
    // The width 0.00102265388704836 with 10 pulses reverses the Accept above and gives back 1.0000
    // inch.
    announce(516, "0.00102265388704836");
    // One over pi exactly: the accepted 1 inch comes back as 1.0000 at four places.
    EXPECT_EQ(edit("CapstanDiameter")->Text(), "1.0000");
    EXPECT_EQ(edit("StainWidth")->Text().left(8), "0.010226");
}

// Values arrive inside a command (the logon's read among them): the tape days' read of the tape
// remaining is queued, never made from the handler, and the days follow its answer.
TEST_F(GlobalPageTest, TheTapeDaysReadTheTapeRemainingThroughAQueuedCommand)
{
    enterOnline();
    host.queued.clear();
    announce(10, "60");  // purge; an empty sequence: a sequence time of 0
    announce(517, "10");
    // The count of bytes sent to the link is taken before the width arrives. Neither the width nor
    // the pulse count may send anything directly.
    const std::size_t sent = link.sent.size();
    announce(516, "0.001");
    announce(517, "20");
    EXPECT_EQ(link.sent.size(), sent) << "nothing reaches the unit from a page's handler";
    // Two changes that need the tape remaining queue only one read of point 520.
    EXPECT_EQ(host.queued, std::vector<std::string>{"ReadSinglePoint 520"}) << "one read for both";
    EXPECT_TRUE(shownTexts().isEmpty());

    // TRD is set to a marker first, so the check below can only pass if the answer for point 520
    // recomputes it.
    edit("TRD")->setText("unset");
    SequencerConfiguration sequence{};
    sequence.Depth = 1;  // stream 1, H2S once: 10 + 50 s
    db->GetSequencer().SetImage(sequence);
    // Points 25 and 26 carry the 10 s and 50 s that make up the one-step sequence.
    announce(25, "10");
    announce(26, "50");
    announce(46, "1");
    announce(520, "1440");
    // 1440 feet / (0.001 * 20) * 60 s / 86400
    EXPECT_EQ(edit("TRD")->Text(), "50");
    // A width of 0 asks for nothing.
    host.queued.clear();
    // A width of 0 would divide by zero in the days formula, so it queues no read at all.
    announce(516, "0");
    EXPECT_TRUE(host.queued.empty());
}

// A capstan diameter beyond what the unit's single-precision width can hold is refused like any
// number out of range: nothing is stored, and the width per pulse keeps its text.
TEST_F(GlobalPageTest, ACapstanDiameterBeyondSinglePrecisionIsRefused)
{
    typeInto(edit("AdvancePulses"), "10");
    // Both texts lie beyond the single-precision range in either direction. Each is refused with
    // the same message, and both width boxes stay empty.
    for (const char* huge : {"1e45", "-4e38"}) {
        SCOPED_TRACE(huge);
        testenv::dialogs().clear();
        typeInto(edit("CapstanDiameter"), huge);
        child<QPushButton>("btnSWPAccept")->click();
        EXPECT_EQ(shownTexts(),
                  QStringList{"Capstan Diameter (inches): Please enter a value between -3.40282346638529E38 and "
                              "3.40282346638529E38."});
        EXPECT_EQ(edit("AdvanceLength")->Text(), "");
        EXPECT_EQ(edit("StainWidth")->Text(), "");
    }
    // One that fits converts; switching units over one whose conversion would not is undone.
    typeInto(edit("CapstanDiameter"), "2e37");
    child<QPushButton>("btnSWPAccept")->click();
    // 2e37 fits. π × 2e37 / 256 / 12 is about 2.045e34, which is where the expected prefix comes
    // from.
    EXPECT_TRUE(edit("AdvanceLength")->Text().startsWith("2.045307")) << edit("AdvanceLength")->Text().toStdString();
    testenv::dialogs().clear();
    child<QRadioButton>("rdMetric")->click();
    ASSERT_EQ(shownTexts().size(), 1);
    // The metric value of 2e37 would be 5.08e38, which is beyond the limit. The bound given in
    // inches is the single-precision maximum divided by 25.4, about 1.3396e37.
    EXPECT_TRUE(shownTexts()[0].startsWith("Capstan Diameter (inches): Please enter a value between -1.3396"))
        << shownTexts()[0].toStdString();
    EXPECT_TRUE(child<QRadioButton>("rdImperial")->isChecked());
    EXPECT_EQ(edit("CapstanDiameter")->Text(), "2e37");
    // The unit's flag switches all the same, leaving what cannot be converted as it is.
    announce(85, "1e300");
    EXPECT_TRUE(child<QRadioButton>("rdMetric")->isChecked());
    EXPECT_EQ(edit("CapstanDiameter")->Text(), "2e37");
}

TEST_F(GlobalPageTest, TapeLengthResetWritesAtOnceOnlyWhileLoggedOn)
{
    // The reset length starts at 330. It is written to point 520 only while logged on, and only
    // when it is not 0.
    EXPECT_EQ(edit("edtTapeLengthReset")->Text(), "330");
    host.loggedOn = false;
    child<QPushButton>("btnTapeLengthReset")->click();
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(shownTexts(), QStringList{"Please logon first, then do this."});
    testenv::dialogs().clear();
    host.loggedOn = true;
    child<QPushButton>("btnTapeLengthReset")->click();
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0], (std::pair<int, std::string>{520, "330"}));
    typeInto(edit("edtTapeLengthReset"), "0");
    child<QPushButton>("btnTapeLengthReset")->click();
    // After the dialogs were cleared, 0 is refused with a single message and no write.
    EXPECT_EQ(host.writes.size(), 1u) << "0 is refused";
    EXPECT_EQ(shownTexts().size(), 1);
}

TEST(TapeAdvance, DiameterToWidthPerPulseAtTwoHundredFiftySixPulsesATurn)
{
    // Both calls use π × diameter / 256. For inches the result is divided by 12, and for
    // millimetres it is divided by 1000.
    EXPECT_FLOAT_EQ(tapeadvance::widthPerPulse(1.0, true), 0.00102265388704836f);
    EXPECT_FLOAT_EQ(tapeadvance::widthPerPulse(25.4, false), 0.000311704876367003f);
    EXPECT_NEAR(tapeadvance::diameterOf(0.00102265388704836, true), 1.0, 1e-6);
    EXPECT_EQ(tapeadvance::diameterText(tapeadvance::convertDiameter(1, true)), "25.4000");
    EXPECT_EQ(tapeadvance::limitText(tapeadvance::convertLength(30.48, false)), "100.00");
}

// --- Display decimal places --------------------------------------------------------------------

TEST(DispPlaceFile, ReadsOneIntegerAsAStreamDoesAndRefusesWhatIsNoPlacesCount)
{
    // Decode reads a leading integer the way a stream would. It skips leading whitespace, accepts
    // a sign right next to the digits and leading zeros, and ignores any trailing text. It keeps
    // only 0 to 4 and refuses overflow.
    const struct {
        const char* content;
        std::optional<int> places;
    } cases[] = {
        {"2", 2},
        {"0", 0},
        {"4", 4},
        {" \t\r\n3\n", 3},
        {"03", 3},
        {"0004", 4},
        {"+3", 3},
        {"-0", 0},
        {"3 x", 3},
        {"2x", 2},
        {"1.9", 1},
        {"7", std::nullopt},
        {"-1", std::nullopt},
        {"12", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"x3", std::nullopt},
        {"+", std::nullopt},
        {"- 3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DispPlaceFile::Decode(c.content), c.places) << c.content;
    // Encode refuses a count outside 0 to 4. ResultFormat falls back to two places for a count it
    // cannot show, as with 7.
    EXPECT_EQ(DispPlaceFile::Encode(3), QByteArray("3"));
    EXPECT_EQ(DispPlaceFile::Encode(5), std::nullopt);
    EXPECT_EQ(DispPlaceFile::ResultFormat(0), "0");
    EXPECT_EQ(DispPlaceFile::ResultFormat(4), "0.0000");
    EXPECT_EQ(DispPlaceFile::ResultFormat(7), "0.00");

    QTemporaryDir dir;
    const DispPlaceFile file(dir.path());
    EXPECT_EQ(file.Path(), dir.filePath("dispPlace.cfg"));
    // With no file, Read gives nothing and Places gives the default of 2.
    EXPECT_EQ(file.Read(), std::nullopt);
    EXPECT_EQ(file.Places(), 2);
    ASSERT_TRUE(file.Write(1));
    QFile written(file.Path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("1"));
    // A refused count leaves the file unchanged, so it still reads back as 1.
    EXPECT_FALSE(file.Write(9));
    EXPECT_EQ(file.Read(), 1);
    // The file read from disk as from memory: what follows the number is never looked at.
    written.close();
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file with a number followed by a 100000-byte tail must still read as 3.
    written.write("  03 and a long tail" + QByteArray(100000, 'x'));
    written.close();
    EXPECT_EQ(file.Read(), 3);

    // Writing into a folder that does not exist fails instead of creating the folder.
    const DispPlaceFile nowhere(dir.filePath("missing/folder"));
    EXPECT_FALSE(nowhere.Write(1));
}

TEST_F(GlobalPageTest, TheDecimalPlacesListKeepsTheFile)
{
    auto* list = child<QComboBox>("cbDispPlace");
    // The list holds five entries, for places 0 to 4, and its index is the places count.
    EXPECT_EQ(list->count(), 5);
    page->RegisterPoints();
    EXPECT_EQ(list->currentIndex(), 2) << "no file: the analysis page's two places";

    list->setCurrentIndex(3);
    // Setting the index alone does not save. The activated signal writes the file, and
    // RegisterPoints later restores the index from the file.
    emit list->activated(3);
    EXPECT_EQ(DispPlaceFile(folder.path()).Read(), 3);
    list->setCurrentIndex(0);
    page->RegisterPoints();
    EXPECT_EQ(list->currentIndex(), 3);

    QFile bad(QDir(folder.path()).filePath("dispPlace.cfg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A count out of range in the file falls back to two places. "04 places" reads as 4.
    bad.write("7");
    bad.close();
    page->RegisterPoints();
    EXPECT_EQ(list->currentIndex(), 2);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("04 places");
    bad.close();
    page->RegisterPoints();
    EXPECT_EQ(list->currentIndex(), 4);

    // The next save goes to a folder that does not exist, so the page reports the failed save.
    host.dataDirectory = QDir(folder.path()).filePath("gone");
    emit list->activated(1);
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith("The display decimal places could not be saved to"));
}

// --- Clock dialog ------------------------------------------------------------------------------

namespace {

struct ClockDialog : ::testing::Test {
    // Times are counted in days, so 90 / 86400 below is 90 seconds.
    double now = toolkitdate::fromDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The clock lambda captures the fixture, so changing now moves the dialog's clock between the
    // moment it is shown and the click.
    TTimeSyncDlg dialog{nullptr, [](double t) { return timestamp::fromDateTime(t); }, [this] { return now; }};

    // The token packs the year minus 2000 into bits 26 and up. Month, day, hour, minute and second
    // follow at bits 22, 17, 12, 6 and 0.
    static std::uint32_t token(int y, int mo, int d, int h, int mi, int s)
    {
        return *timestamp::fromDateAndTime(QDate(y, mo, d), QTime(h, mi, s));
    }
};

}  // namespace

TEST_F(ClockDialog, ShowsThePCsTokenAndSendsTheTimeOfTheClick)
{
    EXPECT_EQ(dialog.windowTitle(), "Set Analyzer Date & Time");
    // Before it is shown, the dialog displays a zero token. Showing it fills in the current time.
    EXPECT_EQ(dialog.findChild<QLabel*>("labToken")->text(), "0000000000");
    dialog.show();
    const std::uint32_t shown = token(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(shown, (26u << 26) | (3u << 22) | (4u << 17) | (5u << 12) | (6u << 6) | 7u);
    EXPECT_EQ(dialog.findChild<QLabel*>("labToken")->text(), QString::number(shown));
    EXPECT_FALSE(dialog.findChild<QDateEdit*>("dtDate")->isEnabled());
    // With KVT_GRAB_DIR set, the dialog is saved as a picture to look at.
    if (const QString grabs = qEnvironmentVariable("KVT_GRAB_DIR"); !grabs.isEmpty()) {
        EXPECT_TRUE(dialog.grab().save(QDir(grabs).filePath("TimeSyncDlg.png")));
    }

    now += 90.0 / 86400;  // a minute and a half later
    dialog.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The token is taken at the click, not when the dialog was shown: 5:06:07 plus 90 s is
    // 5:07:37.
    EXPECT_EQ(dialog.Token, token(2026, 3, 4, 5, 7, 37));
    EXPECT_EQ(dialog.property("TimestampToken").toUInt(), dialog.Token);
}

TEST_F(ClockDialog, AManualDateAndTimeMakeTheTokenWithinTheYearsItCanHold)
{
    dialog.show();
    auto* option = dialog.findChild<TQRadioGroup*>("rgSyncOption");
    option->findChildren<QRadioButton*>()[1]->click();
    auto* date = dialog.findChild<QDateEdit*>("dtDate");
    auto* time = dialog.findChild<QTimeEdit*>("dtTime");
    EXPECT_TRUE(date->isEnabled() && time->isEnabled());
    date->setDate(QDate(2030, 1, 2));
    time->setTime(QTime(3, 4, 5));
    // Manual mode enables the pickers, and the label follows them as they change.
    EXPECT_EQ(dialog.findChild<QLabel*>("labToken")->text(), QString::number(token(2030, 1, 2, 3, 4, 5)));
    // The years the token can hold bound the picker.
    date->setDate(QDate(2070, 1, 1));
    // The year has six bits, from bit 26 to bit 31, which gives 0 to 63. The picker is therefore
    // bounded to 2000 through 2063.
    EXPECT_EQ(date->date(), QDate(2063, 12, 31));
    date->setDate(QDate(1999, 1, 1));
    EXPECT_EQ(date->date(), QDate(2000, 1, 1));
    date->setDate(QDate(2030, 1, 2));

    dialog.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(dialog.Token, token(2030, 1, 2, 3, 4, 5));

    // Back to the PC's time: the pickers close and the click sends the PC's time.
    option->findChildren<QRadioButton*>()[0]->click();
    EXPECT_FALSE(date->isEnabled());
    dialog.findChild<QPushButton*>("btnOk")->click();
    // In PC mode the token comes from the clock function again, and now has not moved here.
    EXPECT_EQ(dialog.Token, token(2026, 3, 4, 5, 6, 7));
}

TEST_F(ClockDialog, CancelSendsNothing)
{
    dialog.show();
    dialog.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(GlobalPageTest, AUnitsSwitchIsTheTechniciansEditWhatItConvertsIsThePages)
{
    enterOnline();
    child<TQEdit>("TapeLengthAlarm")->setText("100");
    child<QRadioButton>("rdMetric")->click();
    ASSERT_EQ(child<TQEdit>("TapeLengthAlarm")->text(), "30.48");
    // The units switch is an unsent edit of the technician's. The converted alarm limit is not an
    // unsent edit, but it is still a user edit, so the next write sends it.
    EXPECT_TRUE(edit("edtTapeMeasurementUnits")->HasUnsentEdit());
    EXPECT_FALSE(child<TQEdit>("TapeLengthAlarm")->HasUnsentEdit());
    EXPECT_TRUE(child<TQEdit>("TapeLengthAlarm")->HasUserEdit()) << "the next write sends it";

    // Accept is the technician's: the width it works out is an edit of theirs.
    typeInto(edit("CapstanDiameter"), "25");
    child<QPushButton>("btnSWPAccept")->click();
    // The width that Accept works out is treated as the technician's unsent edit.
    EXPECT_TRUE(edit("AdvanceLength")->HasUnsentEdit());
}
