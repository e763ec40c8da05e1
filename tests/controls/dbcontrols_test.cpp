/*
 * Tests for controls that bind a widget to a database point through its DbId. Each test builds
 * controls, binds them, and registers them with the fixture's window messages. It then drives
 * values both ways. A value announced from the unit reaches the control through the point's
 * notification and the control's OnDBPointValueChanged handler. Clicks and Enter store into the
 * point's pending text, and the three-step send-to-database broadcast stores any edit left over or
 * refuses it with answer 1 and a warning that testenv::dialogs records. The last tests check
 * numtext's number reading and the names controlplace::placeOf gives controls.
 */
#include "controlfixture.h"
#include "controlplace.h"
#include "numbertext.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Points of the map used below, by the way the database keeps them.
constexpr int kText = 1;        // "Unit Site"
// The tests rely on each id's point kind: kU8 registers as PointKind::U8, and its 0..255 limit and
// kU16's 0..65535 limit appear word for word in the refusal messages checked below.
constexpr int kU16 = 10;        // "Purge Time"
constexpr int kFloat = 12;      // "Black Tape Detect Volts (mV)"
constexpr int kBits16 = 13;     // "Alarm: Battery: Actions"
constexpr int kU8 = 20;         // "Streams"
constexpr int kAnalogOut = 50;  // stores the choice's point id for the ordinal a control shows
constexpr int kAnalogOut2 = 54;
constexpr int kBool = 67;     // "Backlight Lock On"
constexpr int kBits32 = 442;  // "Discrete Input 1: Triggers"

// Adds nothing to ControlFixture, so each TEST_F gets a fresh database and analog-output
// collection from its SetUp and gives them back in its TearDown.
class DbControlTest : public ControlFixture {};

// The name is checked against the built widget's metaObject className, so a factory that builds
// the wrong class fails the first check of the loop.
struct Kind {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
};

// Null for a widget that does not derive from DbControl; callers dereference the result without a
// check, so each kind passed here must derive from it.
DbControl* binding(QWidget* w)
{
    return dynamic_cast<DbControl*>(w);
}

// Built once per process. Each factory parents the new widget, so the QWidget page that is passed
// in frees it when the page goes out of scope.
const std::vector<Kind>& allKinds()
{
    static const std::vector<Kind> kinds = {
        {"TQLabel", [](QWidget* p) { return new TQLabel(p); }},
        {"TQEdit", [](QWidget* p) { return new TQEdit(p); }},
        {"TQLabeledEdit", [](QWidget* p) { return new TQLabeledEdit(p); }},
        {"TQComboBox", [](QWidget* p) { return new TQComboBox(p); }},
        {"TQCheckBox", [](QWidget* p) { return new TQCheckBox(p); }},
        {"TQCheckBox32", [](QWidget* p) { return new TQCheckBox32(p); }},
        {"TQRadioButton", [](QWidget* p) { return new TQRadioButton(p); }},
        {"TQRadioGroup", [](QWidget* p) { return new TQRadioGroup(p); }},
        {"TQImage", [](QWidget* p) { return new TQImage(p); }},
        {"TQGroupBox", [](QWidget* p) { return new TQGroupBox(p); }},
        {"TQPanel", [](QWidget* p) { return new TQPanel(p); }},
        {"TQButton", [](QWidget* p) { return new TQButton(p); }},
        {"TQBitBtn", [](QWidget* p) { return new TQBitBtn(p); }},
        {"TQAdvToolButton", [](QWidget* p) { return new TQAdvToolButton(p); }},
        {"TQUpDown", [](QWidget* p) { return new TQUpDown(p); }},
        {"TQTreeList", [](QWidget* p) { return new TQTreeList(p); }},
    };
    return kinds;
}

void typeInto(QWidget* edit, const QString& text)
{
    // Ctrl+A then Delete empties the box first, so the typed text replaces what the box showed
    // instead of being added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Keys with no Latin-1 key code (the minus sign U+2212) arrive as their text.
    for (const QChar c : text) {
        // ASCII goes through QTest's key clicks. Anything at or above 0x80 is sent as a KeyPress
        // carrying only its text.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Return ends the edit. The tests expect that to store the value into the point at once, or to
// raise the refusal dialog for bad text.
void typeAndEnter(QWidget* edit, const QString& text)
{
    typeInto(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

// For every kind: DbId starts at kNoPoint and UseDatabase at true, both are set through the
// property system by name, and registration attaches the control. Each announce then calls the
// handler once; a repeated registration adds no second call, and unregistering stops the calls.
TEST_F(DbControlTest, EveryKindBindsThroughItsDbIdProperty)
{
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        QWidget page;
        QWidget* w = kind.make(&page);
        EXPECT_EQ(w->metaObject()->className(), std::string(kind.name));
        // The page's scan list reads these by name.
        EXPECT_EQ(w->property("DbId").toInt(), dbctl::kNoPoint);
        EXPECT_TRUE(w->property("UseDatabase").toBool());
        ASSERT_TRUE(w->setProperty("DbId", kU8));
        EXPECT_TRUE(w->setProperty("DbPolled", true));
        EXPECT_EQ(binding(w)->DbId(), kU8);
        EXPECT_TRUE(binding(w)->DbPolled());

        int calls = 0;
        // The handler gets the sender, the new value as text, and a flag for whether the control
        // shows the value. This test leaves the flag as it is.
        binding(w)->OnDBPointValueChanged = [&](QWidget* sender, const QString& value, bool&) {
            EXPECT_EQ(sender, w);
            EXPECT_EQ(value, "3");
            ++calls;
        };
        // Registration answers 0 from every control, so the depth-first walk reaches the whole
        // page. A non-zero answer would end the walk early.
        EXPECT_EQ(broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db)), 0);
        EXPECT_TRUE(binding(w)->IsAttached());
        EXPECT_EQ(binding(w)->Kind(), dbctl::PointKind::U8);
        announce(kU8, "3");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(binding(w)->PointValue(), "3");

        // A second registration does not attach twice.
        registerControl(w);
        // After a second registerControl, one announce raises calls by exactly one, from 1 to 2,
        // not to 3.
        announce(kU8, "3");
        EXPECT_EQ(calls, 2);

        // Unregistering detaches: the third announce leaves calls at 2.
        EXPECT_EQ(broadcast(&page, winmsg::WM_UNREGISTER_DATABASE, dbctl::glueParam(db)), 0);
        EXPECT_FALSE(binding(w)->IsAttached());
        announce(kU8, "3");
        EXPECT_EQ(calls, 2);
    }
}

// Accepted ids are 0..65535 and kNoPoint. 65536 + kU8 = 65556 is picked because cutting it to 16
// bits would give 20, which is kU8. The expected kU16 shows the id was refused and the old one
// kept, not cut.
TEST_F(DbControlTest, PointIdsOutsideSixteenBitsAreRefusedNotCut)
{
    TQEdit edit;
    edit.setDbId(kU16);
    for (int id : {65536 + kU8, 70000, -2, std::numeric_limits<int>::max()}) {
        edit.setProperty("DbId", id);
        EXPECT_EQ(edit.DbId(), kU16) << id;
    }
    edit.setDbId(0);
    EXPECT_EQ(edit.DbId(), 0);
    edit.setDbId(65535);
    EXPECT_EQ(edit.DbId(), 65535);
    edit.setDbId(dbctl::kNoPoint);
    EXPECT_EQ(edit.DbId(), dbctl::kNoPoint);
}

TEST_F(DbControlTest, AnUnboundControlNeverTouchesPointZero)
{
    // Point 0 gets a known text, so any stray write to it shows up as a change from "Serial 42".
    load(0, "Serial 42");
    QWidget page;
    // An edit whose DbId stays at kNoPoint, one whose id is 0 but whose UseDatabase is false, and
    // a check box with no id at all.
    auto* noId = new TQEdit(&page);  // DbId left alone
    auto* idOnly = new TQEdit(&page);
    idOnly->setDbId(0);
    idOnly->setUseDatabase(false);  // a mere id for the page's own writes
    auto* box = new TQCheckBox(&page);
    EXPECT_EQ(broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db)), 0);
    EXPECT_FALSE(noId->IsAttached());
    EXPECT_FALSE(idOnly->IsAttached());

    // Typing with Enter, a click, MarkEdited and a full write must all leave point 0 untouched. A
    // unit value for point 0 must not replace what was typed either.
    typeAndEnter(noId, "typed");
    typeAndEnter(idOnly, "typed");
    box->click();
    noId->MarkEdited();
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(0), "Serial 42");
    announce(0, "Serial 43");
    EXPECT_EQ(noId->text(), "typed");
    EXPECT_EQ(idOnly->text(), "typed");
}

// An id the map lacks does not make registration answer non-zero, so the walk goes on and the next
// control still attaches.
TEST_F(DbControlTest, AnIdTheMapDoesNotHoldLeavesOnlyThatControlUnattached)
{
    QWidget page;
    auto* unknown = new TQLabel(&page);
    unknown->setDbId(12345);
    auto* known = new TQLabel(&page);
    known->setDbId(kText);
    EXPECT_EQ(broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db)), 0);
    EXPECT_FALSE(unknown->IsAttached());
    EXPECT_TRUE(known->IsAttached());
}

// setDbId after registration moves the observer from kU8 to kU16 without registering again.
// Toggling UseDatabase off detaches, and turning it back on reattaches, which the 800 shows.
TEST_F(DbControlTest, ChangingTheBindingMovesTheAttachment)
{
    TQLabel label;
    label.setDbId(kU8);
    registerControl(&label);
    label.setDbId(kU16);
    announce(kU8, "2");
    EXPECT_EQ(label.text(), "");
    announce(kU16, "600");
    EXPECT_EQ(label.text(), "600");
    label.setUseDatabase(false);
    announce(kU16, "700");
    EXPECT_EQ(label.text(), "600");
    label.setUseDatabase(true);
    announce(kU16, "800");
    EXPECT_EQ(label.text(), "800");
}

// Controls freed after registration must not be notified. The test passes simply by getting past
// the announce.
TEST_F(DbControlTest, ADestroyedControlIsNoLongerTold)
{
    auto* edit = new TQEdit;
    auto* box = new TQCheckBox;
    edit->setDbId(kU8);
    box->setDbId(kU8);
    registerControl(edit);
    registerControl(box);
    delete edit;
    delete box;
    announce(kU8, "1");  // would reach freed controls
    SUCCEED();
}

// For each text control, the handler runs before the control shows the value. At that point the
// control still shows "" and the show flag comes in true. Setting the flag to false leaves the
// display as it was, while PointValue still takes the new value.
TEST_F(DbControlTest, TextControlsAskTheirHandlerBeforeShowing)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        std::function<QString(QWidget*)> shown;
    };
    const Case cases[] = {
        {"TQLabel", [] { return new TQLabel; }, [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        {"TQEdit", [] { return new TQEdit; }, [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        {"TQLabeledEdit", [] { return new TQLabeledEdit; },
         [](QWidget* w) { return static_cast<TQLabeledEdit*>(w)->Text(); }},
        {"TQGroupBox", [] { return new TQGroupBox; }, [](QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }},
        {"TQPanel", [] { return new TQPanel; }, [](QWidget* w) { return static_cast<TQPanel*>(w)->Caption(); }},
        {"TQButton", [] { return new TQButton; }, [](QWidget* w) { return static_cast<QAbstractButton*>(w)->text(); }},
        {"TQBitBtn", [] { return new TQBitBtn; }, [](QWidget* w) { return static_cast<QAbstractButton*>(w)->text(); }},
        {"TQAdvToolButton", [] { return new TQAdvToolButton; },
         [](QWidget* w) { return static_cast<QAbstractButton*>(w)->text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These controls have no parent, so the unique_ptr frees each one at the end of its loop
        // round.
        std::unique_ptr<QWidget> w(c.make());
        binding(w.get())->setDbId(kText);
        registerControl(w.get());
        // "unset" tells a handler that was never called apart from one that saw an empty display.
        QString seenByHandler = "unset";
        bool show = true;
        binding(w.get())->OnDBPointValueChanged = [&](QWidget* sender, const QString& value, bool& showValue) {
            seenByHandler = c.shown(sender);
            EXPECT_TRUE(showValue);
            showValue = show;
        };
        announce(kText, "North");
        EXPECT_EQ(seenByHandler, "");
        EXPECT_EQ(c.shown(w.get()), "North");
        // A handler that shows the value itself leaves the control's display alone.
        show = false;
        announce(kText, "South");
        EXPECT_EQ(c.shown(w.get()), "North");
        EXPECT_EQ(binding(w.get())->PointValue(), "South");
    }
}

TEST_F(DbControlTest, AnEditStoresWhatTheUserTypesAndNothingSetFromCode)
{
    QWidget page;
    auto* edit = new TQEdit(&page);
    edit->setDbId(kU16);
    registerControl(edit);
    announce(kU16, "30");
    // The unit's value shows in the box once the box is registered.
    EXPECT_EQ(edit->text(), "30");

    // Enter ends the edit: stored at once, nothing sent.
    typeAndEnter(edit, "45");
    // Enter stores the value into the point straight away. The empty link.sent shows nothing
    // reached the unit, and the edit mark is cleared.
    EXPECT_EQ(pending(kU16), "45");
    EXPECT_FALSE(edit->HasUserEdit());
    EXPECT_TRUE(link.sent.empty());

    // A value put in the box by the page is not an edit.
    edit->setText("99");
    // setText from code is not a user edit, so the broadcast leaves the point at 45.
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kU16), "45");

    // Unless the page says so.
    edit->MarkEdited();
    // After MarkEdited the text set from code counts as an edit and the broadcast stores 99.
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kU16), "99");

    // An edit not ended yet is stored by the send-to-database broadcast.
    typeInto(edit, " 0012");
    // typeInto clears the box first, so it holds " 0012". The broadcast stores it on the U16 point
    // as "12": the blank and the leading zeros are gone.
    EXPECT_TRUE(edit->HasUserEdit());
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kU16), "12");

    // A value arriving from the unit leaves an edit not yet stored; reverted, the box shows it.
    typeInto(edit, "77");
    // An unstored edit keeps the unit's value off the display. RevertEdit drops the edit and shows
    // 31, the last value announced.
    announce(kU16, "31");
    EXPECT_EQ(edit->text(), "77");
    EXPECT_TRUE(edit->HasUserEdit());
    edit->RevertEdit();
    EXPECT_EQ(edit->text(), "31");
    EXPECT_FALSE(edit->HasUserEdit());
}

TEST_F(DbControlTest, ALabeledEditWorksAsAnEdit)
{
    TQLabeledEdit led;
    // The label caption and position are set before binding; the label's text must stay the
    // caption after a value arrives.
    led.setLabelCaption("Sample Box Car Size");
    led.setLabelPos(TQLabeledEdit::lpLeft);
    led.setDbId(kFloat);
    registerControl(&led);
    announce(kFloat, "1.5");
    EXPECT_EQ(led.Text(), "1.5");
    EXPECT_EQ(led.EditLabel()->text(), "Sample Box Car Size");
    // Enter on the inner edit stores into the point like a plain TQEdit does.
    typeAndEnter(led.Edit(), "2.25");
    EXPECT_EQ(pending(kFloat), "2.25");
    // With ReadOnly set through its property, typed text and Enter store nothing. A direct
    // WM_SEND_TO_DATABASE answers 0, not a refusal, and leaves 2.25.
    EXPECT_EQ(led.setProperty("ReadOnly", true), true);
    typeAndEnter(led.Edit(), "3");
    EXPECT_EQ(send(&led, winmsg::WM_SEND_TO_DATABASE), 0);
    EXPECT_EQ(pending(kFloat), "2.25");
}

TEST_F(DbControlTest, ALabeledEditIsFoundByItsNameAndShowsWhereAWideValueBegins)
{
    QWidget page;
    auto* led = new TQLabeledEdit(&page);
    led->setObjectName("ledSite");
    led->setLabelCaption("Tag:");
    led->setDbId(kText);
    // The inner edit is named after the outer control's object name with "Edit" added, so it can
    // be found under the page.
    EXPECT_EQ(page.findChild<QLineEdit*>("ledSiteEdit"), led->Edit());
    // The caption becomes the accessible name of both the control and its edit.
    EXPECT_EQ(led->accessibleName(), "Tag:");
    EXPECT_EQ(led->Edit()->accessibleName(), "Tag:");
    auto* bare = new TQLabeledEdit(&page);
    bare->setLabelCaption("");
    // An empty caption hides the label.
    EXPECT_TRUE(bare->EditLabel()->isHidden()) << "no caption, no room for one";

    registerControl(led);
    // The 60-pixel width is narrower than the text, so which end of the value is in view depends
    // on the cursor.
    led->Edit()->setFixedWidth(60);
    page.show();
    announce(kText, "SULPHUR RECOVERY U2");
    EXPECT_EQ(led->Text(), "SULPHUR RECOVERY U2");
    EXPECT_EQ(led->Edit()->cursorPosition(), 0) << "the value's start is in view, not its end";
    // Typing leaves the cursor where the user types.
    led->Edit()->setFocus();
    // The cursor is put at the end first, so the key goes there and the cursor stays after it.
    led->Edit()->setCursorPosition(led->Text().size());
    QTest::keyClicks(led->Edit(), "X");
    EXPECT_EQ(led->Text(), "SULPHUR RECOVERY U2X");
    EXPECT_EQ(led->Edit()->cursorPosition(), led->Text().size());
}

TEST_F(DbControlTest, EditChecksRefuseWithAReasonAndKeepTheText)
{
    struct Case {
        const char* what;
        int point;
        std::function<void(TQEdit&)> configure;
        QString typed;
        QString message;  // empty: stored
        std::string stored;
    };
    // Each case gives the point, the setup, the text, the expected warning (empty means it is
    // stored) and the stored text. The long-text case quotes 37 of 60 characters plus "...".
    // "range" and "range kept" call the setters in different orders; 500 is accepted, so the upper
    // bound is inclusive. "-2.5e1" is stored as "-25", and on point 284, 2.5 is stored as 2500.
    const Case cases[] = {
        {"point width", kU8, [](TQEdit&) {}, "300", "Please enter a value between 0 and 255.", ""},
        {"negative in unsigned", kU16, [](TQEdit&) {}, "-1", "Please enter a value between 0 and 65535.", ""},
        {"not a number", kFloat, [](TQEdit&) {}, "abc", "'abc' is not a valid floating point value.", ""},
        {"float beyond single", kFloat, [](TQEdit&) {}, "1e39",
         "Please enter a value between -3.40282346638529E38 and 3.40282346638529E38.", ""},
        {"not an integer", kU16, [](TQEdit&) {}, "2.5", "'2.5' is not a valid integer value.", ""},
        {"empty number", kU16, [](TQEdit&) {}, "", "Please enter a value.", ""},
        {"long text", kFloat, [](TQEdit&) {}, QString(60, QLatin1Char('x')),
         "'" + QString(37, QLatin1Char('x')) + "...' is not a valid floating point value.", ""},
        {"required", kText, [](TQEdit& e) { e.setRequired(true); }, "  ", "Please enter a value.", ""},
        {"range", kU16,
         [](TQEdit& e) {
             e.setDataType(dbctl::dtInt);
             e.setRangeEdit(true);
             e.setRangeLow(10);
             e.setRangeHigh(500);
         },
         "501", "Please enter a value between 10 and 500.", ""},
        {"range kept", kU16,
         [](TQEdit& e) {
             e.setRangeEdit(true);
             e.setRangeLow(10);
             e.setRangeHigh(500);
             e.setDataType(dbctl::dtPosInt);
         },
         "500", "", "500"},
        {"float data type", kFloat, [](TQEdit& e) { e.setDataType(dbctl::dtFloat); }, "-2.5e1", "", "-25"},
        {"empty text", kText, [](TQEdit&) {}, "", "", ""},
        {"plain text", kText, [](TQEdit&) {}, "Tank 4", "", "Tank 4"},
        {"bypass time-out in seconds", 284, [](TQEdit& e) { e.setDataType(dbctl::dtFloat); }, "2.5", "", "2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::dialogs().clear();
        // A known old value, "old" for the text point and "7" for numbers, makes a refused store
        // visible as no change.
        load(c.point, c.point == kText ? "old" : "7");
        const std::string before = pending(c.point);
        TQEdit edit;
        edit.setDbId(c.point);
        c.configure(edit);
        registerControl(&edit);
        // setText followed by MarkEdited makes the text count as the user's edit, which the send
        // then tries to store.
        edit.setText(c.typed);
        edit.MarkEdited();
        if (c.message.isEmpty()) {
            // When the text is accepted, both messages answer 0, the stored text matches, and no
            // dialog appears.
            EXPECT_EQ(send(&edit, winmsg::WM_BEFORE_SEND_TO_DATABASE), 0);
            EXPECT_EQ(send(&edit, winmsg::WM_SEND_TO_DATABASE), 0);
            EXPECT_EQ(pending(c.point), c.stored);
            EXPECT_TRUE(shownTexts().isEmpty());
            continue;
        }
        // Refused before anything is stored, and again if sent all the same.
        EXPECT_EQ(send(&edit, winmsg::WM_BEFORE_SEND_TO_DATABASE), 1);
        EXPECT_EQ(send(&edit, winmsg::WM_SEND_TO_DATABASE), 1);
        // Both messages show the warning, so it appears twice, each time after the point's name.
        // The dialog caption is "Warning", and the box keeps both the text and its edit mark.
        EXPECT_EQ(shownTexts(), QStringList({named(c.point, c.message), named(c.point, c.message)}));
        EXPECT_EQ(testenv::dialogs().shown()[0].caption, "Warning");
        EXPECT_EQ(pending(c.point), before);
        EXPECT_EQ(edit.text(), c.typed);
        EXPECT_TRUE(edit.HasUserEdit());
    }
}

TEST_F(DbControlTest, ANumberBoxKeepsWhatWasTypedAndRefusesWhatIsNoNumber)
{
    const QString floatNo = QStringLiteral("'%1' is not a valid floating point value.");
    const QString intNo = QStringLiteral("'%1' is not a valid integer value.");
    // Each case gives a data type, the point, text that is not a number of that type, and the
    // message with %1 standing where the text is quoted: a decimal comma, two points, hex, a
    // double sign, U+2212 as a minus, and an exponent for a positive integer.
    const struct {
        dbctl::DataType type;
        int point;
        QString typed;
        QString message;
    } cases[] = {
        {dbctl::dtFloat, kFloat, "1,5", floatNo},   {dbctl::dtInt, kU16, "1,5", intNo},
        {dbctl::dtFloat, kFloat, "1.5.2", floatNo}, {dbctl::dtPosInt, kU16, "0x10", intNo},
        {dbctl::dtInt, kU16, "+-1", intNo},         {dbctl::dtInt, kU16, QString(QChar(0x2212)) + "3", intNo},
        {dbctl::dtPosInt, kU16, "1e3", intNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        testenv::dialogs().clear();
        QWidget page;
        // "other" holds a valid edit of its own, to show that a refusal elsewhere neither stores
        // it nor drops its edit.
        auto* other = new TQEdit(&page);
        other->setDbId(kU8);
        auto* box = new TQEdit(&page);
        box->setDbId(c.point);
        // DataType is set through the property system with the enum wrapped in a QVariant.
        box->setProperty("DataType", QVariant::fromValue(c.type));
        broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
        load(kU8, "1");
        load(c.point, "7");
        other->setText("2");
        other->MarkEdited();

        // Every key is kept; Enter refuses the text, quoting it, and stores nothing.
        typeAndEnter(box, c.typed);
        EXPECT_EQ(box->text(), c.typed);
        EXPECT_EQ(shownTexts(), QStringList{named(c.point, c.message.arg(c.typed))});
        EXPECT_EQ(pending(c.point), "7");

        // The write refuses it again and keeps the other box's edit.
        testenv::dialogs().clear();
        // The write answers 1 and shows the same quoted message once. kU8 stays "1", so other's
        // "2" is not stored, and other keeps its text and its edit mark.
        EXPECT_EQ(sendToDatabase(&page), 1);
        EXPECT_EQ(shownTexts(), QStringList{named(c.point, c.message.arg(c.typed))});
        EXPECT_EQ(pending(c.point), "7");
        EXPECT_EQ(pending(kU8), "1");
        EXPECT_EQ(box->text(), c.typed);
        EXPECT_EQ(other->text(), "2");
        EXPECT_TRUE(other->HasUserEdit());
    }

    // A pasted text is kept whole too, and blanks around a number are read as the number.
    TQEdit pasted;
    pasted.setDataType(dbctl::dtInt);
    pasted.setDbId(kU16);
    registerControl(&pasted);
    load(kU16, "7");
    pasted.selectAll();
    pasted.insert("1,5");
    EXPECT_EQ(pasted.text(), "1,5");
    typeAndEnter(&pasted, " 8");
    EXPECT_EQ(pending(kU16), "8");
    TQEdit byName;
    // DataType also takes the enumerator's name as a string.
    byName.setProperty("DataType", "dtPosFloat");
    EXPECT_EQ(byName.DataType(), dbctl::dtPosFloat);
}

TEST_F(DbControlTest, AReadLeavesAnUnsentEditAndShowsTheUnitsValueElsewhere)
{
    QWidget page;
    auto* stored = new TQEdit(&page);
    stored->setDbId(kU16);
    auto* typed = new TQEdit(&page);
    typed->setDbId(kFloat);
    auto* untouched = new TQEdit(&page);
    untouched->setDbId(kU8);
    broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    load(kU16, "60");
    load(kFloat, "1");
    load(kU8, "1");
    // Stored in the point by Enter, and typed but not yet stored.
    typeAndEnter(stored, "45");
    typeInto(typed, "2.5");
    ASSERT_EQ(pending(kU16), "45");

    // The unit's values arrive as a read brings them.
    for (int id : {kU16, kFloat, kU8}) {
        DatabasePoint* point = db->GetPointById(id);
        // Receive and then NotifyObservers, in that order, is how a read hands over the unit's
        // values. kU16 gets 60, the value loaded before, and the others get 3.
        point->Receive(id == kU16 ? "60" : "3");
        point->NotifyObservers();
    }
    // Neither edited box takes the unit's value; only "untouched" shows 3. The pending 45 survives
    // the read.
    EXPECT_EQ(stored->text(), "45");
    EXPECT_EQ(typed->text(), "2.5");
    EXPECT_EQ(untouched->text(), "3");
    EXPECT_EQ(pending(kU16), "45");
    // The write stores typed's unended 2.5.
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kFloat), "2.5");

    // The points' edits dropped, the boxes still hold what was typed: the unit does not have it.
    db->DiscardEdits();
    EXPECT_EQ(stored->text(), "45");
    EXPECT_EQ(typed->text(), "2.5");
    // With the points' edits discarded, both boxes report an unsent edit, because the unit never
    // got their values; "untouched" does not.
    EXPECT_TRUE(stored->HasUnsentEdit());
    EXPECT_TRUE(typed->HasUnsentEdit());
    EXPECT_FALSE(untouched->HasUnsentEdit());
    // Reverted, the unit's values are shown again.
    stored->RevertEdit();
    typed->RevertEdit();
    // RevertEdit shows the unit's last values: 60 received for kU16 and 3 for kFloat.
    EXPECT_EQ(stored->text(), "60");
    EXPECT_EQ(typed->text(), "3");
    EXPECT_FALSE(stored->HasUnsentEdit());
}

TEST_F(DbControlTest, AConversionErrorOfTheDatabaseIsShownAndTheValueRestored)
{
    QWidget page;
    auto* edit = new TQEdit(&page);
    edit->setDbId(kAnalogOut);
    registerControl(edit);
    // kAnalogOut holds the point id of the choice for the ordinal the control shows, so 999
    // matches no choice and the database refuses to convert it.
    announce(kAnalogOut, "0");
    const std::string before = pending(kAnalogOut);
    typeAndEnter(edit, "999");  // an ordinal that names no analog-output choice
    ASSERT_EQ(shownTexts().size(), 1);
    // This refusal's dialog carries the application name as its caption, not the "Warning" of the
    // edit checks, and it quotes the typed 999.
    EXPECT_EQ(testenv::dialogs().shown()[0].caption, QCoreApplication::applicationName());
    EXPECT_TRUE(shownTexts()[0].contains("999")) << shownTexts()[0].toStdString();
    // The box goes back to 0 and the point keeps its old text.
    EXPECT_EQ(edit->text(), "0");
    EXPECT_EQ(pending(kAnalogOut), before);

    // Through the write's broadcast the refusal also stops the write.
    testenv::dialogs().clear();
    edit->setText("999");
    edit->MarkEdited();
    // Through the write's broadcast the same refusal answers 1, shows one dialog and restores the
    // box.
    EXPECT_EQ(sendToDatabase(&page), 1);
    EXPECT_EQ(shownTexts().size(), 1);
    EXPECT_EQ(edit->text(), "0");
}

TEST_F(DbControlTest, AnEditTheDatabaseDoesNotTakeOnlineIsNotLeftOnShow)
{
    // Online, with only kAnalogOut on the scanned page, so kAnalogOut2 belongs to a point that is
    // not shown.
    goOnline({kAnalogOut});
    QWidget page;
    auto* shown = new TQEdit(&page);
    shown->setDbId(kAnalogOut);
    auto* other = new TQEdit(&page);
    other->setDbId(kAnalogOut2);  // not on the page shown
    broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    announce(kAnalogOut, "0");
    announce(kAnalogOut2, "0");

    typeAndEnter(other, "1");
    // Enter on the off-page box does not store; the box keeps its edit mark.
    EXPECT_TRUE(other->HasUserEdit());  // kept for the write's broadcast
    typeAndEnter(shown, "1");
    EXPECT_EQ(sendToDatabase(&page), 0);
    // Only the shown box's point changes. It holds the choice's point id, so only "not 0" is
    // checked.
    EXPECT_NE(pending(kAnalogOut), "0");
    EXPECT_EQ(pending(kAnalogOut2), "0");
    // What was typed stays, and stays an unsent edit: it was not written.
    EXPECT_EQ(other->text(), "1");
    EXPECT_TRUE(other->HasUnsentEdit());
    EXPECT_TRUE(shownTexts().isEmpty());

    // A value the page set itself gives way.
    testenv::dialogs().clear();
    // RevertEdit clears the user edit; setText with MarkEdited then puts in a value from the page,
    // which the write drops, returning the box to 0 with no edit marks.
    other->RevertEdit();
    other->setText("1");
    other->MarkEdited();
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(other->text(), "0");
    EXPECT_FALSE(other->HasUserEdit());
    EXPECT_FALSE(other->HasUnsentEdit());
}

TEST_F(DbControlTest, OnPutToDatabaseMayStoreItselfOrNothing)
{
    QWidget page;
    auto* edit = new TQEdit(&page);
    edit->setDbId(kU16);
    registerControl(edit);
    load(kU16, "5");
    std::vector<QWidget*> senders;
    // The handler runs with storeValue true. It stores text × 60 itself, so 2 becomes 120, and
    // sets the flag to false so the control does not store "2" over it.
    edit->OnPutToDatabase = [&](QWidget* sender, bool& storeValue) {
        senders.push_back(sender);
        EXPECT_TRUE(storeValue);
        // The page stores a converted value itself.
        db->SetPointText(kU16, std::to_string(static_cast<QLineEdit*>(sender)->text().toInt() * 60));
        storeValue = false;
    };
    typeAndEnter(edit, "2");
    // Enter calls the handler once, with the edit as sender.
    EXPECT_EQ(senders, std::vector<QWidget*>{edit});
    EXPECT_EQ(pending(kU16), "120");
    EXPECT_EQ(sendToDatabase(&page), 0);
    // Enter already used up the edit, so the broadcast does not call the handler again.
    EXPECT_EQ(senders.size(), 1u);  // no edit left to store
}

TEST_F(DbControlTest, ABooleanBoxTakesItsStateBeforeTheHandlerAndStoresClicksOnly)
{
    QWidget page;
    auto* box = new TQCheckBox(&page);
    box->setDbId(kBool);
    registerControl(box);
    std::vector<bool> seen;
    // The handler reads isChecked, which shows the box takes the new state before its handler
    // runs: true, then false.
    box->OnDBPointValueChanged = [&](QWidget* sender, const QString&, bool&) {
        seen.push_back(static_cast<QCheckBox*>(sender)->isChecked());
    };
    int toggles = 0;
    QObject::connect(box, &QCheckBox::toggled, [&] { ++toggles; });
    announce(kBool, "True");
    announce(kBool, "False");
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // Both announced changes also fire toggled.
    EXPECT_EQ(toggles, 2);  // the page's own handler sees every change

    // Each click stores at once, as "True" or "False".
    box->click();
    EXPECT_EQ(pending(kBool), "True");
    box->click();
    EXPECT_EQ(pending(kBool), "False");

    // A state set from code is not stored by the write.
    box->setChecked(true);  // from code
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kBool), "False");
}

TEST_F(DbControlTest, BoxesOnANumberPointUseTrueAndFalseValues)
{
    TQCheckBox box;
    box.setDbId(kU8);
    // With TrueValue "3", the value 3 checks the box. A click unchecks it and stores "0", since no
    // FalseValue is set yet.
    box.setTrueValue("3");
    registerControl(&box);
    announce(kU8, "3");
    EXPECT_TRUE(box.isChecked());
    box.click();
    EXPECT_EQ(pending(kU8), "0");
    // Once FalseValue is "1", two clicks go checked then unchecked and store "1". The value 2
    // matches neither, so the box shows unchecked.
    box.setFalseValue("1");
    box.click();
    box.click();
    EXPECT_EQ(pending(kU8), "1");
    announce(kU8, "2");
    EXPECT_FALSE(box.isChecked());

    // An inverted box on a Boolean point: checked means off.
    TQCheckBox inverted;
    inverted.setDbId(kBool);
    // TrueValue "False" inverts the box: the point's False checks it, and a click stores True.
    inverted.setTrueValue("False");
    registerControl(&inverted);
    announce(kBool, "False");
    EXPECT_TRUE(inverted.isChecked());
    inverted.click();
    EXPECT_EQ(pending(kBool), "True");
}

TEST_F(DbControlTest, BitBoxesSetAndClearTheirOwnBitOnly)
{
    QWidget page;
    auto* bit0 = new TQCheckBox(&page);
    auto* bit3 = new TQCheckBox(&page);
    auto* bit15 = new TQCheckBox(&page);
    // Three boxes share one 16-bit mask point, each watching its own bit.
    for (auto [box, bit] : {std::pair{bit0, dbctl::bnBit0}, {bit3, dbctl::bnBit3}, {bit15, dbctl::bnBit15}}) {
        box->setDbId(kBits16);
        box->setWatchBitNumber(bit);
    }
    broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    // 9 is binary 1001, so bits 0 and 3 are checked and bit 15 is not.
    announce(kBits16, "9");
    EXPECT_TRUE(bit0->isChecked());
    EXPECT_TRUE(bit3->isChecked());
    EXPECT_FALSE(bit15->isChecked());

    // Two boxes changed before the write: both changes reach the point.
    bit3->click();
    bit15->click();
    EXPECT_EQ(pending(kBits16), std::to_string(0x8001));
    bit0->click();
    EXPECT_EQ(pending(kBits16), std::to_string(0x8000));

    // A bit the box cannot reach is refused.
    bit0->setProperty("WatchBitNumber", "bnBit16");
    EXPECT_EQ(bit0->WatchBitNumber(), dbctl::bnBit0);
}

TEST_F(DbControlTest, A32BitBoxReachesTheTopBit)
{
    TQCheckBox32 top;
    top.setDbId(kBits32);
    // The 32-bit box takes bnBit31 by name.
    top.setProperty("WatchBitNumber", "bnBit31");
    ASSERT_EQ(top.WatchBitNumber(), dbctl::bnBit31);
    TQCheckBox32 low;
    low.setDbId(kBits32);
    low.setWatchBitNumber(dbctl::bnBit1);
    registerControl(&top);
    registerControl(&low);
    // -2147483646 read as a 32-bit word is 0x80000002, with bits 31 and 1 set.
    announce(kBits32, "-2147483646");  // top bit and bit 1
    EXPECT_TRUE(top.isChecked());
    EXPECT_TRUE(low.isChecked());
    // Clearing bit 31 leaves 2, and setting it again gives back -2147483646. Clearing bit 1 leaves
    // 0x80000000, stored signed as -2147483648.
    top.click();
    EXPECT_EQ(pending(kBits32), "2");
    top.click();
    EXPECT_EQ(pending(kBits32), "-2147483646");
    low.click();
    EXPECT_EQ(pending(kBits32), "-2147483648");
}

TEST_F(DbControlTest, ABitBoxOnAPlainNumberPointKeepsTheOtherBits)
{
    TQCheckBox box;
    box.setDbId(kU8);
    box.setWatchBitNumber(dbctl::bnBit1);
    registerControl(&box);
    // 5 is binary 101, so bit 1 is clear. The click sets it, giving 7 while bits 0 and 2 stay.
    announce(kU8, "5");
    EXPECT_FALSE(box.isChecked());
    box.click();
    EXPECT_EQ(pending(kU8), "7");

    TQCheckBox onText;
    onText.setDbId(kText);
    onText.setWatchBitNumber(dbctl::bnBit0);
    registerControl(&onText);
    // On a text point there is no bit to set. The click shows the message after the point's name
    // and leaves "1" stored.
    announce(kText, "1");
    onText.click();
    EXPECT_EQ(shownTexts(), QStringList{named(kText, "Point 1 has no bit 0 to set.")});
    EXPECT_EQ(pending(kText), "1");
}

TEST_F(DbControlTest, AnOnOffRadioPairShowsAndStoresOneBooleanPoint)
{
    QWidget page;
    auto* on = new TQRadioButton(&page);
    auto* off = new TQRadioButton(&page);
    on->setDbId(kBool);
    off->setDbId(kBool);
    // "off" has TrueValue "False", so the pair shows one Boolean point: exactly one of the two is
    // on for True or for False.
    off->setProperty("TrueValue", "False");
    broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    announce(kBool, "True");
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(off->isChecked());
    announce(kBool, "False");
    EXPECT_FALSE(on->isChecked());
    EXPECT_TRUE(off->isChecked());
    // Each click stores at once; the following write changes nothing.
    on->click();
    EXPECT_EQ(pending(kBool), "True");
    off->click();
    EXPECT_EQ(pending(kBool), "False");
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kBool), "False");

    // A value that neither stands for shows neither on.
    QWidget group;
    auto* one = new TQRadioButton(&group);
    auto* two = new TQRadioButton(&group);
    // Two buttons on one U8 point with TrueValues 1 and 2. The value 3 matches neither, so both
    // are unchecked.
    one->setDbId(kU8);
    one->setTrueValue("1");
    two->setDbId(kU8);
    two->setTrueValue("2");
    broadcast(&group, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    announce(kU8, "2");
    EXPECT_TRUE(two->isChecked());
    announce(kU8, "3");
    EXPECT_FALSE(one->isChecked());
    EXPECT_FALSE(two->isChecked());
}

TEST_F(DbControlTest, ARadioGroupMapsItsButtonsToValues)
{
    TQRadioGroup group;
    // With no Values list, the item index is the stored value: "2" selects index 2, and the fourth
    // button stores "3". A value with no item, 9, gives index -1.
    group.setItems({"One", "Two", "Three", "Four"});
    group.setColumns(2);
    group.setDbId(kU8);
    registerControl(&group);
    announce(kU8, "2");
    EXPECT_EQ(group.ItemIndex(), 2);
    auto buttons = group.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 4);
    buttons[3]->click();
    EXPECT_EQ(pending(kU8), "3");
    announce(kU8, "9");
    EXPECT_EQ(group.ItemIndex(), -1);

    // With Values set, a value is looked up in that list: "20" selects index 1, and the first
    // button stores "10".
    group.setValues({"10", "20", "30", "40"});
    announce(kU8, "20");
    EXPECT_EQ(group.ItemIndex(), 1);
    // The buttons are fetched again after setValues rather than reusing the earlier list.
    buttons = group.findChildren<QRadioButton*>();
    buttons[0]->click();
    EXPECT_EQ(pending(kU8), "10");

    // An index set from code is not stored by the send.
    group.setItemIndex(2);  // from code
    EXPECT_EQ(send(&group, winmsg::WM_SEND_TO_DATABASE), 0);
    EXPECT_EQ(pending(kU8), "10");
}

TEST_F(DbControlTest, AComboBoxStoresTheUsersChoice)
{
    TQComboBox combo;
    combo.addItems({"ENRON", "MODICON16", "MODICON32"});
    combo.setDbId(kU8);
    registerControl(&combo);
    // The stored value is the item index. The Down key moves 1 → 2 and stores "2".
    announce(kU8, "1");
    EXPECT_EQ(combo.currentIndex(), 1);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(pending(kU8), "2");
    // An index set from code is not stored; a value with no item, 7, gives index -1.
    combo.setCurrentIndex(0);  // from code
    EXPECT_EQ(send(&combo, winmsg::WM_SEND_TO_DATABASE), 0);
    EXPECT_EQ(pending(kU8), "2");
    announce(kU8, "7");
    EXPECT_EQ(combo.currentIndex(), -1);

    // Read-only, the combo ignores the key and nothing is stored.
    combo.setReadOnly(true);
    combo.setCurrentIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(pending(kU8), "7");

    TQComboBox text;
    // An editable combo on a text point matches the value against item texts. An unknown value
    // shows as the current text, and typed text with Enter is stored.
    text.setEditable(true);
    text.addItems({"North", "South"});
    text.setDbId(kText);
    registerControl(&text);
    announce(kText, "South");
    EXPECT_EQ(text.currentIndex(), 1);
    announce(kText, "East");
    EXPECT_EQ(text.currentText(), "East");
    typeAndEnter(&text, "West");
    EXPECT_EQ(pending(kText), "West");
}

TEST_F(DbControlTest, ImagesAreLampsThatNeverStore)
{
    QWidget page;
    auto* lamp = new TQImage(&page);
    lamp->setDbId(kBool);
    QPixmap on(4, 4), off(4, 4);
    on.fill(Qt::red);
    off.fill(Qt::gray);
    lamp->setPictureOn(on);
    lamp->setPictureOff(off);
    registerControl(lamp);
    std::vector<int> states;
    lamp->OnDBPointValueChanged = [&](QWidget* sender, const QString&, bool&) {
        // State is 1 for True and 0 for False, and the off picture is shown last.
        states.push_back(static_cast<TQImage*>(sender)->State());
    };
    announce(kBool, "True");
    announce(kBool, "False");
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_EQ(lamp->property("State").toInt(), 0);
    EXPECT_EQ(lamp->pixmap().toImage(), off.toImage());
    // An image never stores: a marked edit and a full write leave the loaded "True" alone, not
    // replaced by the lamp's state 0.
    lamp->MarkEdited();
    load(kBool, "True");
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kBool), "True");
}

// Off line a lamp shows again what its page gave it before its first value: a picture, or none.
TEST_F(DbControlTest, ALampForgetsItsValueBackToItsNeverReadPicture)
{
    QWidget page;
    QPixmap grey(4, 4), red(4, 4);
    grey.fill(Qt::gray);
    red.fill(Qt::red);
    // "drawn" has a grey picture before any value arrives; "bare" has none.
    auto* drawn = new TQImage(&page);
    drawn->setPixmap(grey);
    auto* bare = new TQImage(&page);
    for (TQImage* lamp : {drawn, bare}) {
        lamp->setDbId(kBool);
        lamp->setTrueValue("True");
        // The handler sets a new 4×4 pixmap, so after a value even "bare" has a non-null picture.
        lamp->OnDBPointValueChanged = [](QWidget* sender, const QString&, bool&) {
            static_cast<TQImage*>(sender)->setPixmap(QPixmap(4, 4));
        };
        registerControl(lamp);
        // ForgetValue before the first value leaves the grey picture as it is.
        lamp->ForgetValue();  // nothing read yet: nothing changes
    }
    EXPECT_EQ(drawn->pixmap().toImage(), grey.toImage());

    // From here on, a value turns "drawn" red.
    drawn->OnDBPointValueChanged = [&red](QWidget* sender, const QString&, bool&) {
        static_cast<TQImage*>(sender)->setPixmap(red);
    };
    announce(kBool, "True");
    ASSERT_TRUE(drawn->IsOn());
    ASSERT_FALSE(bare->pixmap().isNull());
    // Two rounds: the second shows that forgetting goes back to the grey from before the first
    // value, not to the red shown since.
    for (int round = 0; round < 2; ++round) {
        drawn->ForgetValue();
        bare->ForgetValue();
        EXPECT_FALSE(drawn->IsOn());
        EXPECT_EQ(drawn->pixmap().toImage(), grey.toImage());
        EXPECT_TRUE(bare->pixmap().isNull());
        // The next value shows the unit again; the never-read picture stays the first one.
        announce(kBool, "True");
        EXPECT_EQ(drawn->pixmap().toImage(), red.toImage());
    }
}

TEST_F(DbControlTest, ATwoStateToolButtonIsASwitch)
{
    TQAdvToolButton button;
    button.setCheckable(true);
    // Checkable, the button works as a switch: True checks it while the text stays "T", and a
    // click stores False.
    button.setText("T");
    button.setDbId(kBool);
    registerControl(&button);
    announce(kBool, "True");
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(button.text(), "T");
    button.click();
    EXPECT_EQ(pending(kBool), "False");
}

TEST_F(DbControlTest, AnUpDownStoresItsSteps)
{
    TQUpDown updown;
    updown.setRange(0, 100);
    updown.setDbId(kU16);
    registerControl(&updown);
    announce(kU16, "7");
    EXPECT_EQ(updown.value(), 7);
    // The Up key steps 7 → 8 and stores it; a value set from code is not stored by the send.
    QTest::keyClick(&updown, Qt::Key_Up);
    EXPECT_EQ(pending(kU16), "8");
    updown.setValue(50);  // from code
    EXPECT_EQ(send(&updown, winmsg::WM_SEND_TO_DATABASE), 0);
    EXPECT_EQ(pending(kU16), "8");
    // A value beyond the arrows' range is shown as it is.
    updown.RevertEdit();
    // The arrows' 0..100 range does not clamp the unit's value: 1000 is shown as 1000.
    announce(kU16, "1000");
    EXPECT_EQ(updown.value(), 1000);
}

TEST_F(DbControlTest, ATreeListChoosesTheItemOfTheValue)
{
    TQTreeList tree;
    auto* top = new QTreeWidgetItem(&tree, {"Group"});
    // Item values are kept under Qt::UserRole. The third item's only data is its text "2", and
    // ItemValue still gives "2" for it.
    top->setData(0, Qt::UserRole, "0");
    auto* child = new QTreeWidgetItem(top, {"Entry"});
    child->setData(0, Qt::UserRole, "1");
    new QTreeWidgetItem(&tree, {"2"});
    // expandAll makes the child visible, so "1" selects it and Down from it moves to the top-level
    // item "2", which is stored.
    tree.expandAll();
    tree.setDbId(kU8);
    registerControl(&tree);
    announce(kU8, "1");
    EXPECT_EQ(tree.currentItem(), child);
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(TQTreeList::ItemValue(tree.currentItem()), "2");
    EXPECT_EQ(pending(kU8), "2");
    // An item chosen from code is not stored by the send.
    tree.setCurrentItem(top);  // from code
    EXPECT_EQ(send(&tree, winmsg::WM_SEND_TO_DATABASE), 0);
    EXPECT_EQ(pending(kU8), "2");
}

TEST_F(DbControlTest, OneBadEditStopsTheWholeWriteBeforeAnythingIsStored)
{
    QWidget page;
    auto* good = new TQEdit(&page);
    good->setDbId(kU16);
    auto* box = new TQGroupBox(&page);
    // The bad edit sits inside a group box, so the depth-first walk reaches it after "good". Its
    // refusal stops WM_BEFORE_SEND_TO_DATABASE before WM_SEND_TO_DATABASE is sent to anyone, and
    // neither point changes.
    auto* bad = new TQEdit(box);
    bad->setDbId(kU8);
    broadcast(&page, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    load(kU16, "1");
    load(kU8, "1");
    good->setText("2");
    good->MarkEdited();
    bad->setText("256");
    bad->MarkEdited();
    EXPECT_EQ(sendToDatabase(&page), 1);
    EXPECT_EQ(pending(kU16), "1");
    EXPECT_EQ(pending(kU8), "1");
    // The walk stops at the first refusal, so exactly one warning appears.
    EXPECT_EQ(shownTexts(), QStringList{named(kU8, "Please enter a value between 0 and 255.")});

    // A refused edit keeps its edit mark, so setText without MarkEdited is still stored on the
    // next write, along with good's 2.
    bad->setText("3");
    EXPECT_EQ(sendToDatabase(&page), 0);
    EXPECT_EQ(pending(kU16), "2");
    EXPECT_EQ(pending(kU8), "3");
}

TEST(DbControlHelpers, NumbersAreReadWholeInTheCLocale)
{
    // Blanks around the number and a plus sign are accepted, and -2147483648 fits. Trailing
    // letters, two signs, empty text and a value past 64 bits give nullopt.
    EXPECT_EQ(numtext::tryStrToInt64(" +12 "), 12);
    EXPECT_EQ(numtext::tryStrToInt64("-2147483648"), -2147483648LL);
    EXPECT_EQ(numtext::tryStrToInt64("12a"), std::nullopt);
    EXPECT_EQ(numtext::tryStrToInt64("+-1"), std::nullopt);
    EXPECT_EQ(numtext::tryStrToInt64(""), std::nullopt);
    EXPECT_EQ(numtext::tryStrToInt64("99999999999999999999"), std::nullopt);
    // Exponents are read. A decimal comma, nan, inf and hex give nullopt, as reading in the C
    // locale with only finite results requires.
    EXPECT_EQ(numtext::tryStrToFiniteFloat("1.5e3"), 1500.0);
    EXPECT_EQ(numtext::tryStrToFiniteFloat("1,5"), std::nullopt);
    EXPECT_EQ(numtext::tryStrToFiniteFloat("nan"), std::nullopt);
    EXPECT_EQ(numtext::tryStrToFiniteFloat("inf"), std::nullopt);
    EXPECT_EQ(numtext::tryStrToFiniteFloat("0x10"), std::nullopt);
}

// A box is named as the screen shows it: its page, the frames that hold it, its caption. Where
// another box of the frame shows the same caption (a limit beside its alarm's enable) and the
// screen shows nothing that tells them apart, its point's name in the register map follows in
// brackets; a bare number names a row, not the box, and a box on one bit of a mask is named by the
// point its write sends. A box with no caption on the screen is named by its point; one with no
// point keeps the name the screen gives it.
TEST_F(DbControlTest, ABoxIsNamedAsTheScreenShowsIt)
{
    QWidget window;
    auto* page = new QWidget(&window);
    // The page's and the group's properties give the "Global: Battery: " lead of every name.
    page->setProperty(controlplace::kPageProperty, "Global");
    auto* group = new QWidget(page);
    group->setProperty(controlplace::kPlaceProperty, "Battery");
    // A QLabel set as buddy gives the box its caption.
    const auto labelled = [&](const char* caption, QWidget* box) {
        auto* label = new QLabel(caption, group);
        label->setBuddy(box);
        return box;
    };
    auto* enable = new TQCheckBox(group);
    enable->setText("High Alarm Enable");
    enable->setDbId(kBool);
    // "limit" and "enable" share the caption "High Alarm Enable", so each adds its point's name in
    // brackets: Purge Time and Backlight Lock On.
    auto* limit = labelled("High Alarm Enable", new TQEdit(group));
    static_cast<TQEdit*>(limit)->setDbId(kU16);
    // The caption "Tag:" gives "Tag", without the colon.
    auto* site = labelled("Tag:", new TQEdit(group));
    static_cast<TQEdit*>(site)->setDbId(kText);
    // The bare "1" is followed by the point's name in brackets.
    auto* row = labelled("1", new TQEdit(group));
    static_cast<TQEdit*>(row)->setDbId(kFloat);
    // The bit box's caption "3" is dropped and the mask point's own name is used.
    auto* bit = new TQCheckBox(group);
    bit->setText("3");
    bit->setDbId(kBits16);
    bit->setWatchBitNumber(dbctl::bnBit2);
    auto* uncaptioned = new TQEdit(group);
    uncaptioned->setObjectName("edStreams");
    uncaptioned->setDbId(kU8);
    // With no point and no caption, the box is expected as "Hours", from its object name edHours.
    auto* unbound = new TQEdit(group);
    unbound->setObjectName("edHours");
    broadcast(&window, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    const std::pair<QWidget*, const char*> cases[] = {
        {site, "Global: Battery: Tag"},
        {limit, "Global: Battery: High Alarm Enable (Purge Time)"},
        {enable, "Global: Battery: High Alarm Enable (Backlight Lock On)"},
        {row, "Global: Battery: 1 (Black Tape Detect Volts (mV))"},
        {bit, "Global: Battery: Alarm: Battery: Actions"},
        {uncaptioned, "Global: Battery: Streams"},
        {unbound, "Global: Battery: Hours"},
    };
    for (const auto& [box, name] : cases)
        EXPECT_EQ(controlplace::placeOf(box).toStdString(), name);
}

// What the screen shows tells boxes of one caption apart before the register map does: the groups
// that hold them, else the heads of their grid columns; a bare row number takes its column's head,
// a mask its group's title or its row's caption and column's head, and a caption that names its
// place stands for both.
TEST_F(DbControlTest, BoxesOfOneCaptionAreToldApartByWhatTheScreenShows)
{
    QWidget window;
    auto* page = new QWidget(&window);
    page->setProperty(controlplace::kPageProperty, "Global");
    // The page's groups stack in one column. The "Alarms" and "Bypass" groups set no place
    // property, yet the group titles still tell equal captions apart.
    auto* column = new QVBoxLayout(page);
    const auto groupWithGrid = [&](const char* title) {
        auto* group = new QGroupBox(title, page);
        column->addWidget(group);
        return std::make_pair(group, new QGridLayout(group));
    };
    const auto head = [](const char* text, QWidget* parent) { return new QLabel(text, parent); };

    // An alarm row: its caption on the enable box under "Enabled", the limit beside it under
    // "Limit", the actions' bits under "Actions".
    auto [alarms, grid] = groupWithGrid("Alarms");
    // Grid heads in row 0 name each column. "Actions" spans columns 2 and 3.
    grid->addWidget(head("Enabled", alarms), 0, 0);
    grid->addWidget(head("Limit", alarms), 0, 1);
    grid->addWidget(head("Actions", alarms), 0, 2, 1, 2);
    auto* enable = new TQCheckBox(alarms);
    enable->setText("HighTemp. (Degree C)");
    enable->setDbId(kBool);
    auto* limit = new TQEdit(alarms);
    // "limit" shares enable's caption through its accessible name. The three boxes of the row are
    // told apart by their column heads in brackets; the action bit's bare "1" gives way to the
    // row's caption and its column's head.
    limit->setAccessibleName("HighTemp. (Degree C)");
    limit->setDbId(kU16);
    auto* action = new TQCheckBox(alarms);
    action->setText("1");
    action->setDbId(kBits16);
    action->setWatchBitNumber(dbctl::bnBit0);
    grid->addWidget(enable, 1, 0);
    grid->addWidget(limit, 1, 1);
    grid->addWidget(action, 1, 2);

    // Rows numbered under a head.
    auto [relays, rows] = groupWithGrid("Relays");
    // "Relays" sets its place, so its name is in the path. The bare row number "2" follows its
    // column head "Description" in brackets.
    relays->setProperty(controlplace::kPlaceProperty, "Relays");
    rows->addWidget(head("Description", relays), 0, 0);
    auto* name = new TQLabeledEdit(relays);
    name->setLabelCaption("2");
    name->setDbId(kText);
    rows->addWidget(name, 1, 0);

    // Two boxes of one caption in groups of their own.
    auto [bypass, bypassGrid] = groupWithGrid("Bypass Timeout");
    // Two boxes captioned "Enable" are told apart by the titles of their own groups.
    auto* bypassEnable = new TQCheckBox(bypass);
    bypassEnable->setText("Enable");
    bypassEnable->setDbId(kU8);
    bypassGrid->addWidget(bypassEnable, 0, 0);
    auto [sensor, sensorGrid] = groupWithGrid("Sensor");
    auto* sensorEnable = new TQCheckBox(sensor);
    sensorEnable->setText("Enable");
    sensorEnable->setDbId(kFloat);
    sensorGrid->addWidget(sensorEnable, 0, 0);

    // A panel named as its input, with a mask's bits in a group of their own.
    auto* panel = new QFrame(page);
    panel->setProperty(controlplace::kPlaceProperty, "Discrete Input 1");
    column->addWidget(panel);
    auto* inPanel = new QVBoxLayout(panel);
    // The caption "Discrete Input 1 Name:" names the place itself, so the panel's "Discrete Input
    // 1" is not repeated and the colon is dropped.
    auto* inputName = new TQLabeledEdit(panel);
    inputName->setLabelCaption("Discrete Input 1 Name:");
    inputName->setDbId(kText);
    inPanel->addWidget(inputName);
    auto* selector = new QGroupBox("Run Selector", panel);
    inPanel->addWidget(selector);
    auto* bits = new QHBoxLayout(selector);
    // The mask bit's caption "H2S" is dropped; it is named by the panel's place and its group's
    // title "Run Selector".
    auto* bit = new TQCheckBox32(selector);
    bit->setText("H2S");
    bit->setDbId(kBits32);
    bit->setWatchBitNumber(dbctl::bnBit3);
    bits->addWidget(bit);

    broadcast(&window, winmsg::WM_REGISTER_DATABASE, dbctl::glueParam(db));
    const std::pair<QWidget*, const char*> cases[] = {
        {limit, "Global: HighTemp. (Degree C) (Limit)"},    {enable, "Global: HighTemp. (Degree C) (Enabled)"},
        {action, "Global: HighTemp. (Degree C) (Actions)"}, {name, "Global: Relays: Description (2)"},
        {bypassEnable, "Global: Bypass Timeout: Enable"},   {sensorEnable, "Global: Sensor: Enable"},
        {inputName, "Global: Discrete Input 1 Name"},       {bit, "Global: Discrete Input 1: Run Selector"},
    };
    for (const auto& [box, expected] : cases)
        EXPECT_EQ(controlplace::placeOf(box).toStdString(), expected);
}
