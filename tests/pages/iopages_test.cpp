// The discrete input pages and the outputs page alone against the point database.
#include "analogoutputcollection.h"
#include "dbchoices.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "discreteinputpage.h"
#include "lamps.h"
#include "outputpage.h"
#include "pagealone.h"
#include "testenv.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// A write queued behind a running command is not answered before the click ends.
struct RunningHost : RecordingHost {
    // Setting running in the constructor means each write the page hands over is recorded but, as
    // the comment above says, not answered within the click; a test that needs the answer inside
    // the click clears running first.
    RunningHost() { running = true; }
};

// Each page class gets its own fixture type over the same RunningHost, so the three aliases below
// share one recording host type.
template <typename Page>
using PageTest = PageAlone<Page, RunningHost>;

using DryPageTest = PageTest<TfraIO>;
using WetPageTest = PageTest<TfrmInput2>;
using OutputPageTest = PageTest<TfraOutput>;

}  // namespace

// Each dry input has 24 run-selector boxes (4 streams by 6 kinds) on its triggers point, 6 relay
// boxes and 8 solenoid boxes on its actions point, and every box names the bit it shows.
TEST_F(DryPageTest, EveryMaskBoxStandsForItsBitOfItsInputsMask)
{
    for (const inputmasks::InputPoints& in : inputmasks::kDryInputs) {
        for (int s = 1; s <= 4; ++s)
            for (int k = 0; k < 6; ++k) {
                auto* box = find<TQCheckBox32>(inputmasks::runSelectorBoxName(s, k, in.input).c_str());
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->DbId(), in.triggers);
                // Bits run stream by stream, six to a stream: stream 3, kind 2 gives 6 * 2 + 2 =
                // 14, and stream 4, kind 5 gives 23, the highest.
                EXPECT_EQ(static_cast<int>(box->WatchBitNumber()), 6 * (s - 1) + k);
            }
        for (int r = 1; r <= 6; ++r) {
            auto* box = find<TQCheckBox>(inputmasks::relayBoxName(r, in.input).c_str());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString("Relay %1").arg(r));
            EXPECT_EQ(box->DbId(), in.actions);
            // Relay r sits at bit r - 1, so relays take bits 0 to 5 of the actions mask.
            EXPECT_EQ(static_cast<int>(box->WatchBitNumber()), r - 1);
        }
        for (int s = 1; s <= 8; ++s) {
            auto* box = find<TQCheckBox>(inputmasks::solenoidBoxName(s, in.input).c_str());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->DbId(), in.actions);
            // Solenoid s sits at bit s + 7: solenoid 1 is bit 8 and solenoid 8 is bit 15, so no
            // box here stands for bits 6 and 7.
            EXPECT_EQ(static_cast<int>(box->WatchBitNumber()), s + 7);
        }
    }
    EXPECT_EQ(find<QGroupBox>("gbDiscreteInputs")->title(), "Discrete Inputs (DRY CONTACT) #1 to #4");
    EXPECT_EQ(find<TQLabeledEdit>("edDI3Name")->LabelCaption(), "Discrete Input 3 Name:");
    EXPECT_EQ(find<QCheckBox>("chkRunSelectorSCR3_2")->text(), "Stream 3 Cal Reading");
}

// RegisterPoints alone, without the fixture's enter, is enough to fill the scan list, set scan
// page 4, turn on the wait on read and show the warning.
TEST_F(DryPageTest, EnteringListsTwentyFivePointsAndWarns)
{
    page->RegisterPoints();
    // The expected list comes from inputmasks::scanList, so a point added to the page must also be
    // added there.
    EXPECT_EQ(db->expressScan.MainList(), inputmasks::scanList(inputmasks::kDryPage));
    EXPECT_EQ(db->expressScan.GetPage(), 4);
    EXPECT_TRUE(db->expressScan.ShowsWaitOnRead());
    EXPECT_EQ(shownTexts(), QStringList{"Changing parameters in Inputs-DRY Page may affect operation of the analyzer.\n"
                                        "It is recommended that any change in this page be done by authorised "
                                        "personal only."});
}

// The pending value is the whole mask as decimal text: 5 (bits 0 and 2) plus 1 << 23 = 8388608
// gives 8388613, and clearing bit 0 then gives 8388612.
TEST_F(DryPageTest, AClickChangesOnlyItsBitOfThePendingMaskAndWritesTheMask)
{
    enter();
    announce(442, "5");                                // bits 0 and 2
    find<QCheckBox>("chkRunSelectorSCR4_1")->click();  // bit 23 on
    EXPECT_EQ(pending(442), "8388613");
    find<QCheckBox>("chkRunSelectorSNR1_1")->click();  // bit 0 off
    EXPECT_EQ(pending(442), "8388612");
    announce(265, "0");
    find<QCheckBox>("chkDIAS1_1")->click();  // solenoid 1, bit 8
    EXPECT_EQ(pending(265), "256");
    // Each click writes its mask point once, so there are three writes for three clicks, each
    // recorded with empty text beside its id.
    const std::vector<std::pair<int, std::string>> expected = {{442, ""}, {442, ""}, {265, ""}};
    EXPECT_EQ(host.writes, expected);
    // A click that is taken shows no dialog.
    EXPECT_TRUE(shownTexts().isEmpty());
}

// The box returns to the unit's state in four cases: before the first entry, when logged off, when
// the point is not fresh, and when the unit refuses the write.
TEST_F(DryPageTest, ARefusedClickPutsTheBoxBackToTheUnitsState)
{
    auto* box = find<QCheckBox>("chkDIAR2_1");  // relay 2, bit 1
    // Before the first entry nothing is stored or written.
    box->click();
    // Before the first entry there is no mask to change, so the click is undone and nothing is
    // written.
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(host.writes.empty());

    enter();
    // The value 2 is bit 1, which is relay 2, so the box comes up checked.
    announce(265, "2");
    ASSERT_TRUE(box->isChecked());
    // Logged off.
    host.loggedOn = false;
    box->click();
    // Logged off, the box stays as the unit has it and the pending mask keeps 2.
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(pending(265), "2");
    EXPECT_EQ(shownTexts(), QStringList{"Please logon first, then do this."});
    testenv::dialogs().clear();
    host.loggedOn = true;
    // The point not read since logon.
    db->GetPointById(265)->SetFresh(false);
    // A point that is not fresh blocks the write as well, although this step checks no message.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(pending(265), "2");
    EXPECT_TRUE(host.writes.empty());
    // The write ran at once and the unit did not take it: pending and box go back.
    db->GetPointById(265)->SetFresh(true);
    // With running cleared, the recorded write is answered inside the click, so both the box and
    // the pending value can be checked as soon as the click returns.
    host.running = false;
    box->click();
    EXPECT_EQ(host.writes.size(), 1u);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(pending(265), "2");
    EXPECT_FALSE(db->GetPointById(265)->IsModified());
}

// The wet page works like the dry page, but on scan page 13 and with boxes numbered 5 to 8 whose
// captions say inputs 1 to 4.
TEST_F(WetPageTest, RunSelectorClicksGoThroughTheEditPathOfThePagesPoints)
{
    enter();
    EXPECT_EQ(db->expressScan.GetPage(), 13);
    EXPECT_EQ(find<QGroupBox>("gbDiscreteInputs")->title(), "Discrete Inputs (WET CONTACT) #1 to #4");
    EXPECT_EQ(find<TQLabeledEdit>("edDI5Name")->LabelCaption(), "Discrete Input 1 Name:");
    announce(976, "0");
    // Stream 2, kind 1 is bit 6 * 1 + 1 = 7, so from 0 the pending mask becomes 128.
    find<QCheckBox>("chkRunSelectorSTS2_5")->click();  // bit 7
    EXPECT_EQ(pending(976), "128");
    // Another page's scan list: the edit path takes nothing, and the box goes back.
    db->expressScan.Clear();
    db->expressScan.SetPage(13, false, true);
    find<QCheckBox>("chkRunSelectorSTS3_5")->click();
    EXPECT_EQ(pending(976), "128");
    EXPECT_FALSE(find<QCheckBox>("chkRunSelectorSTS3_5")->isChecked());
    EXPECT_EQ(host.writes.size(), 1u);
}

// These controls write their own point with its new value at once, unlike the masks, which write
// the whole mask.
TEST_F(DryPageTest, SwitchesAndPolarityWriteTheirPointAtOnce)
{
    // Polarity waits for the first entry; the switches only for the page's scan page.
    find<QRadioButton>("PolarityOff1")->click();
    EXPECT_TRUE(host.writes.empty());
    enter();
    find<QCheckBox>("chkDIEnable2")->click();
    find<QCheckBox>("DiscreteInputAudit3")->click();
    find<QRadioButton>("PolarityOn4")->click();
    // The switch and the audit box record "True" as the written text, not an empty one as the
    // masks do.
    const std::vector<std::pair<int, std::string>> expected = {{266, "True"}, {535, "True"}, {543, "True"}};
    EXPECT_EQ(host.writes, expected);
    // After the scan page changes to 5, a switch click writes nothing.
    db->expressScan.SetPage(5, false, true);
    find<QCheckBox>("chkDIEnable1")->click();
    EXPECT_EQ(host.writes.size(), 3u);
}

// Announcing point 269 as true, even with no entry, locks input 3's polarity, run selector,
// actions and audit box and greys the action labels to 0x808080; its name edit stays enabled, and
// so does input 2.
TEST_F(DryPageTest, AnEnabledInputLocksItsSettings)
{
    announce(269, "True");
    EXPECT_TRUE(find<QCheckBox>("chkDIEnable3")->isChecked());
    EXPECT_FALSE(find<QGroupBox>("grpPolarity3")->isEnabled());
    EXPECT_FALSE(find<QGroupBox>("grpRunSelector3")->isEnabled());
    EXPECT_FALSE(find<QGroupBox>("grpActions3")->isEnabled());
    EXPECT_FALSE(find<QCheckBox>("DiscreteInputAudit3")->isEnabled());
    EXPECT_EQ(find<QCheckBox>("chkDIAS8_3")->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(find<QWidget>("edDI3Name")->isEnabled());
    EXPECT_TRUE(find<QGroupBox>("grpActions2")->isEnabled());
    // Announcing "False" enables the groups again and turns the labels back to black.
    announce(269, "False");
    EXPECT_TRUE(find<QGroupBox>("grpRunSelector3")->isEnabled());
    EXPECT_TRUE(find<QCheckBox>("DiscreteInputAudit3")->isEnabled());
    EXPECT_EQ(find<QCheckBox>("chkDIAS8_3")->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(DryPageTest, TheStreamCountShowsThoseStreamsBoxes)
{
    // The count here is one less than the streams shown: 1 gives "2-STREAMS" and hides the boxes
    // for streams 3 and 4 on every input.
    announce(20, "1");
    EXPECT_EQ(host.streamDisplay, "2-STREAMS");
    for (int input = 1; input <= 4; ++input)
        for (int s = 1; s <= 4; ++s)
            EXPECT_EQ(find<QCheckBox>(inputmasks::runSelectorBoxName(s, 5, input).c_str())->isHidden(), s > 2);
    host.streamDisplay = "unchanged";
    // A count of 5 leaves the host's display text and the hidden boxes as they were, while the
    // stream label keeps its text.
    announce(20, "5");
    EXPECT_EQ(host.streamDisplay, "unchanged");
    EXPECT_TRUE(find<QCheckBox>("chkRunSelectorSNR3_1")->isHidden());
    EXPECT_EQ(find<QLabel>("lblStream2")->text(), "Stream 2");
}

// Before the first entry the six parameter combos are empty; the first RegisterPoints fills each
// with all 117 choices, in the collection's order.
TEST_F(OutputPageTest, EnteringFillsTheParameterChoicesOnceAndListsEightyOnePoints)
{
    EXPECT_EQ(page->ParameterCombo(0)->count(), 0);
    page->RegisterPoints();
    EXPECT_EQ(db->expressScan.MainList(), outputpage::scanList());
    EXPECT_EQ(db->expressScan.MainList().size(), 81u);
    EXPECT_EQ(db->expressScan.GetPage(), 5);
    const int choices = AnalogOutputCollection::Instance()->GetCount();
    ASSERT_EQ(choices, 117);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->ParameterCombo(i)->count(), choices);
    EXPECT_EQ(page->ParameterCombo(0)->itemText(0), "Stream 1: Gain");
    EXPECT_EQ(page->ParameterCombo(0)->itemText(116), "Total Sulphur 4: Daily: Maximum");
    EXPECT_EQ(shownTexts(), QStringList{"Changing parameters in Outputs Page may affect operation of the analyzer.\n"
                                        "It is recommended that any change in this page be done by authorised "
                                        "personal only."});
    // A second entry keeps the items (and what they show).
    announce(1247, "450");
    const int chosen = page->ParameterCombo(0)->currentIndex();
    // A second RegisterPoints does not fill the combos again, so the choice already shown is kept.
    page->RegisterPoints();
    EXPECT_EQ(page->ParameterCombo(0)->currentIndex(), chosen);
}

TEST_F(OutputPageTest, AParameterShowsItsChoiceOrNone)
{
    page->RegisterPoints();
    TQComboBox* combo = page->ParameterCombo(2);
    // Here the point's value is a choice's point id, not a combo row: 450 selects the row
    // GetOrdinalById(450) gives; going by the ids here, parameter i is point 1247 + 3 * i.
    announce(1253, "450");  // "Stream 1: H2S Reading"
    EXPECT_EQ(combo->currentIndex(), AnalogOutputCollection::Instance()->GetOrdinalById(450));
    EXPECT_EQ(combo->currentText(), "Stream 1: H2S Reading");
    // No choice has id 5 or id 0, so either value leaves the combo with no selection, even though
    // row 5 exists.
    announce(1253, "5");  // no choice, though item 5 exists
    EXPECT_EQ(combo->currentIndex(), -1);
    announce(1253, "0");
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(OutputPageTest, ChoosingAParameterStoresThePointIdOfTheChoice)
{
    goOnline({});
    page->RegisterPoints();
    TQComboBox* combo = page->ParameterCombo(0);
    const int ordinal = AnalogOutputCollection::Instance()->GetOrdinalById(450);
    // Choosing a row stores the point id of that choice, 450, not its row number, as the pending
    // text.
    combo->setCurrentIndex(ordinal);
    emit combo->activated(ordinal);
    EXPECT_EQ(pending(1247), "450");
}

TEST_F(OutputPageTest, AcknowledgeWritesTheLatchStateAndReadsThePage)
{
    // The acknowledgement needs no entry or logon: it writes the latch as "False" and queues one
    // ExpressRead to read the page again.
    find<QPushButton>("btnLatch11")->click();  // solenoid 3
    const std::vector<std::pair<int, std::string>> expected = {{1131, "False"}};
    EXPECT_EQ(host.writes, expected);
    EXPECT_EQ(host.queued, std::vector<std::string>{"ExpressRead"});
    // Latch buttons 1 to 6 are relays and the later ones solenoids, so btnLatch11 is S3 (11 - 8 =
    // 3).
    EXPECT_EQ(find<QPushButton>("btnLatch11")->text(), "Latch S3");
    EXPECT_EQ(find<QPushButton>("btnLatch6")->text(), "Latch R6");

    auto* lamp = find<QLabel>("Lat11");
    // The lamp follows the latch point: true shows the red alarm image and false the grey one.
    announce(1131, "True");
    EXPECT_EQ(lamp->pixmap().toImage(), lamps::alarm(lamps::AlarmRed).toImage());
    announce(1131, "False");
    EXPECT_EQ(lamp->pixmap().toImage(), lamps::alarm(lamps::AlarmGrey).toImage());
}

TEST_F(OutputPageTest, TheStreamCountWaitsForTheFirstEntry)
{
    // Before the first entry a count announcement does not reach the host; after it, 2 gives
    // "3-STREAMS".
    announce(20, "2");
    EXPECT_EQ(host.streamDisplay, "unchanged");
    page->RegisterPoints();
    announce(20, "2");
    EXPECT_EQ(host.streamDisplay, "3-STREAMS");
}

// With KVT_GRAB_DIR set, the input page with all four streams shown (its widest) is saved there.
TEST_F(DryPageTest, GrabsTheWidestPageWhenAskedTo)
{
    const QString folder = qEnvironmentVariable("KVT_GRAB_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KVT_GRAB_DIR not set";
    // A count of 3 shows four streams, so every run-selector column is visible.
    announce(20, "3");
    announce(263, "True");
    page->resize(testenv::kTabSize);
    page->show();
    EXPECT_TRUE(page->grab().save(folder + "/fraIO-4streams.png"));
}
