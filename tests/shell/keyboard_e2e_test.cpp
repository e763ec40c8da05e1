// The keyboard never leaves on its own: after a press of a button however made, a write, a logon,
// a page change or a box closing, the main window's focus rests where the technician was or on
// the tab rows, never on a button, and the next key presses nothing. And the link lights of a
// logoff the program makes itself read as a plain Logoff's. Through the real main window and
// libraries against the emulated unit, driven with key and mouse events.
#include "pagefixture.h"

#include "advpagecontrol.h"
#include "aocalibration.h"
#include "auditpage.h"
#include "boardtester.h"
#include "commportspage.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "globalpage.h"
#include "startup.h"
#include "writecommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

class Keyboard : public PageWithUnit {
protected:
    static constexpr int kGlobalTab = 5;
    static constexpr int kPurgeTime = 10;  // "Purge Time (s)" on the Global page

    void SetUp() override
    {
        PageWithUnit::SetUp();
        if (HasFatalFailure())
            return;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        if (qEnvironmentVariableIsSet("KVT_FOCUS_TRACE"))
            QObject::connect(qApp, &QApplication::focusChanged, form.get(), [](QWidget* o, QWidget* n) {
                std::cerr << "  focus " << nameOf(o) << " -> " << nameOf(n) << "\n";
            });
    }

    QToolButton* toolButton(const char* name) const { return form->Button(name); }
    QLineEdit* purge() const { return form->Frame(kGlobalTab)->findChild<TQLabeledEdit*>("ledPurgeTime")->Edit(); }
    QWidget* rows() const { return form->PageControlMain()->TabRows(); }

    // The window's focus once it is active again, as it is when a box or the Wait window has
    // gone: the window manager gives the activation back.
    QWidget* focusNow()
    {
        QCoreApplication::processEvents();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

    static std::string nameOf(const QWidget* w)
    {
        return w ? (w->objectName() + " (" + w->metaObject()->className() + ")").toStdString() : "nothing";
    }

    // The focus is where a key presses nothing: a box of the page in front or the tab rows, shown
    // and enabled, never a button.
    ::testing::AssertionResult restsHarmlessly()
    {
        QWidget* w = focusNow();
        if (!w)
            return ::testing::AssertionFailure() << "nothing has the focus";
        if (qobject_cast<QAbstractButton*>(w))
            return ::testing::AssertionFailure() << "a button has the focus: " << nameOf(w);
        if (!w->isVisible() || !w->isEnabled())
            return ::testing::AssertionFailure() << "the focus is on a widget out of reach: " << nameOf(w);
        QWidget* page = form->PageControlMain()->currentWidget();
        if (w != rows() && !(page && page->isAncestorOf(w)))
            return ::testing::AssertionFailure() << "the focus is outside the page and its tabs: " << nameOf(w);
        return ::testing::AssertionSuccess();
    }

    // A click gives the window its activation back, as on a desktop; then the click.
    void click(QWidget* target)
    {
        focusNow();
        QTest::mouseClick(target, Qt::LeftButton);
    }

    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target ? target : form.get(), key, modifiers);
        settle();
    }

    // Reaches the widget with Tab, as a technician does.
    void tabTo(QWidget* target)
    {
        focusNow();
        for (int presses = 0; QApplication::focusWidget() != target && presses < 400; ++presses)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << nameOf(target);
    }

    void clickTab(int tab)
    {
        auto* tabRows = form->PageControlMain()->TabRows();
        focusNow();
        QTest::mouseClick(tabRows, Qt::LeftButton, {}, tabRows->TabRect(tab).center());
        settle();
    }

    // The box stands in front of the window while it is up and is gone after, as a real one.
    void answerInABox()
    {
        testenv::dialogs().whileShowing([](const ScriptedDialogService::Shown&) {
            QWidget box;
            box.setWindowTitle("box");
            box.show();
            box.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        });
    }

    int purgeOnUnit() const { return unit->value(kPurgeTime).toInt(); }
};

}  // namespace

// The far site's fault: a value typed, Write clicked with the mouse, then Space and a letter. The
// write's greyed tool bar and its Wait window let Qt give the focus to Logoff; the Space logged
// off and the letter answered the question about unsent edits.
TEST_F(Keyboard, TypingAfterAClickOnWriteGoesBackToTheBoxTypedIn)
{
    logOn();
    enterTab(kGlobalTab);
    ASSERT_NE(purgeOnUnit(), 45);
    click(purge());
    purge()->selectAll();
    QTest::keyClicks(purge(), "45");

    click(toolButton("tbtnWrite"));
    settle();
    EXPECT_EQ(purgeOnUnit(), 45);
    ASSERT_TRUE(restsHarmlessly());
    EXPECT_EQ(QApplication::focusWidget(), purge());

    testenv::dialogs().clear();
    QTest::keyClicks(QApplication::focusWidget(), " n");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(form->GetBool("LoggingOn")) << "logged off";
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty()) << testenv::dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(restsHarmlessly());
}

// A button reached with Tab is the technician's: Return presses nothing there and the focus
// stays; Space presses it once, and the focus goes back to the box the technician was in.
TEST_F(Keyboard, SpaceOnAFocusedButtonPressesItOnceAndTheFocusGoesBack)
{
    logOn();
    enterTab(kGlobalTab);
    click(purge());
    purge()->selectAll();
    QTest::keyClicks(purge(), "46");

    QToolButton* write = toolButton("tbtnWrite");
    tabTo(write);
    press(write, Qt::Key_Return);
    EXPECT_NE(purgeOnUnit(), 46) << "Return pressed Write";
    EXPECT_EQ(focusNow(), write);
    press(write, Qt::Key_Space);
    EXPECT_EQ(purgeOnUnit(), 46);
    // Back in the last box Tab passed on its way to Write.
    ASSERT_TRUE(restsHarmlessly());
    EXPECT_TRUE(form->Frame(kGlobalTab)->isAncestorOf(QApplication::focusWidget()));

    // A page's own action button likewise.
    auto* reset = form->Frame(kGlobalTab)->findChild<QAbstractButton*>("btnTapeLengthReset");
    ASSERT_NE(reset, nullptr);
    tabTo(reset);
    press(reset, Qt::Key_Space);
    EXPECT_TRUE(restsHarmlessly());

    // The poll, the clock, Exit answered No, and last Logoff: none keeps the focus.
    for (const char* name : {"tbtnPoll", "tbtnSync", "tbtnAcknowledge", "tbtnExit", "tbtnLogoff"}) {
        SCOPED_TRACE(name);
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(QMessageBox::No);
        answerInABox();
        tabTo(toolButton(name));
        press(toolButton(name), Qt::Key_Space);
        EXPECT_TRUE(restsHarmlessly());
    }
    EXPECT_TRUE(form->GetBool("LoggingOn")) << "Logoff pressed with Space did not log off";
    EXPECT_FALSE(form->isHidden()) << "Exit answered No closed the window";
}

// At start, after a logon, with the mouse or with Space, the focus is on the tab rows, which show
// it on the current tab: Space there presses nothing.
TEST_F(Keyboard, AfterTheStartAndALogonTheFocusIsOnTheTabRows)
{
    ASSERT_TRUE(restsHarmlessly());
    EXPECT_EQ(QApplication::focusWidget(), rows());
    // Shown: the current tab is drawn with the focus.
    const QImage focused = rows()->grab().toImage();
    rows()->clearFocus();
    EXPECT_NE(rows()->grab().toImage(), focused);

    modals.answers = {ScriptedModals::press("btnReadOnly")};
    click(toolButton("tbtnLogon"));
    settle();
    ASSERT_FALSE(form->GetBool("LoggingOn"));
    EXPECT_TRUE(restsHarmlessly());
    press(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(form->GetBool("LoggingOn"));

    form->tbtnLogoffClick();
    settle();
    modals.answers = {ScriptedModals::press("btnUpdate"), ScriptedModals::password("qe$3916")};
    tabTo(toolButton("tbtnLogon"));
    press(toolButton("tbtnLogon"), Qt::Key_Space);
    ASSERT_FALSE(form->GetBool("LoggingOn"));
    // Back in the last box Tab passed on its way round to Logon.
    EXPECT_TRUE(restsHarmlessly());
}

// Qt gives the focus left on a page to the next page's first widget that takes Tab, or to the one
// it had last: on a page whose first such widget is a button the next Space pressed it.
TEST_F(Keyboard, APageChangeNeverPutsTheFocusOnAButton)
{
    logOn();
    TAdvPageControl* pages = form->PageControlMain();
    for (int tab = 0; tab < pages->count(); ++tab) {
        if (!pages->isTabVisible(tab) || tab == pages->currentIndex())
            continue;
        SCOPED_TRACE(pages->tabText(tab).toStdString());
        // The focus in a box of the page being left, as a click puts it there.
        QWidget* from = nullptr;
        for (QWidget* w : pages->currentWidget()->findChildren<QWidget*>())
            if (!from && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) &&
                !qobject_cast<QAbstractButton*>(w))
                from = w;
        focusNow();
        if (from)
            from->setFocus(Qt::MouseFocusReason);
        testenv::dialogs().clear();
        clickTab(tab);
        ASSERT_EQ(pages->currentIndex(), tab);
        EXPECT_TRUE(restsHarmlessly()) << "left from " << nameOf(from);
    }
    // A page keeps the widget it had the focus in: the button Tab had reached on it before its page
    // was left is not given the focus when the page is shown again (the Events page reads nothing
    // on entry, so no greying takes the focus off it either).
    const int events = TfrmAudit::kDecl.tab;
    enterTab(events);
    QWidget* read = form->Frame(events)->findChild<QAbstractButton*>("btnReadAudit");
    ASSERT_NE(read, nullptr);
    tabTo(read);
    clickTab(kGlobalTab);
    EXPECT_TRUE(restsHarmlessly());
    purge()->setFocus(Qt::MouseFocusReason);
    clickTab(events);
    EXPECT_TRUE(restsHarmlessly());
}

// A window that closes gives this one its activation back, and Qt its focus to the widget that
// had it: a button the technician had reached with Tab keeps it, so the next Space presses what
// the technician chose. A button the focus came to otherwise does not.
// A count's arrow is made to be pressed again: reached with Tab, Space and Space step the count
// twice, the focus staying on the arrow (the analog output calibration's raw count).
TEST_F(Keyboard, ACountsArrowKeepsTheFocusForTheNextPress)
{
    logOn();
    enterTab(TfraBoardTester::kDecl.tab);
    auto* tester = form->PageFrame<TfraBoardTester>();
    ASSERT_NE(tester, nullptr);
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Yes);  // the page's direct control warning
    tester->DirectControlEnable()->click();
    settle();
    TfraAOCalibration* frame = tester->Calibration(1);
    frame->CalibrateButton()->click();
    settle();
    auto* up = frame->findChild<QWidget*>("QUpDown1")->findChild<QToolButton*>("up");
    ASSERT_NE(up, nullptr);
    QSignalSpy steps(up, &QToolButton::clicked);
    tabTo(up);
    press(up, Qt::Key_Space);
    EXPECT_EQ(focusNow(), up);
    press(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(steps.count(), 2);
    EXPECT_EQ(focusNow(), up);
    // Leaving the page lets go of the hand control.
    testenv::dialogs().clear();
    enterTab(kGlobalTab);
}

TEST_F(Keyboard, AButtonTheTechnicianChoseKeepsTheFocusWhenTheWindowIsActiveAgain)
{
    logOn();
    enterTab(kGlobalTab);
    click(purge());
    for (const char* name : {"tbtnExit", "tbtnLogoff", "tbtnPoll"}) {
        SCOPED_TRACE(name);
        tabTo(toolButton(name));
        QWidget box;
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.close();
        EXPECT_EQ(focusNow(), toolButton(name)) << nameOf(QApplication::focusWidget());
    }
    click(purge());
    // The window's own handing on of the focus (Write greyed while it runs) still goes back to
    // the box, and the window active again does not give it to a button.
    toolButton("tbtnPoll")->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(restsHarmlessly());
    {
        QWidget box;
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.close();
        EXPECT_TRUE(restsHarmlessly());
        EXPECT_TRUE(form->Frame(kGlobalTab)->isAncestorOf(QApplication::focusWidget()));
    }
    // A page's own action button, clicked: the reset of the tape length says its box is empty.
    auto* reset = form->Frame(kGlobalTab)->findChild<QAbstractButton*>("btnTapeLengthReset");
    ASSERT_NE(reset, nullptr);
    testenv::dialogs().clear();
    answerInABox();
    click(reset);
    settle();
    EXPECT_TRUE(restsHarmlessly());
    // The menu's Reboot, with its box: logged off after, and the focus still off the buttons.
    testenv::dialogs().clear();
    answerInABox();
    form->MenuItem("mnuReboot")->trigger();
    settle();
    EXPECT_TRUE(form->GetBool("LoggingOn"));
    EXPECT_TRUE(restsHarmlessly());
}

namespace {

// The logoffs the program makes itself, each right behind the unit's reboot.
enum class OwnLogoff { OpenedFilesWrite, RebootMenu, PortsPermanentWrite };

class LinkLights : public Keyboard, public ::testing::WithParamInterface<OwnLogoff> {
protected:
    void TearDown() override
    {
        shellwindows::SetFactory("frmChanges", {});
        RestartRequested = false;
        Keyboard::TearDown();
    }

    static bool grey(const QLabel* icon)
    {
        const QImage image = icon->pixmap().toImage();
        return !image.isNull() && image.pixelColor(image.rect().center()) == QColor(Qt::gray);
    }

    // The lights once the link has had more than a few ticks to tell the line idle.
    void expectLinkShownDown()
    {
        settle();
        QTest::qWait(300);
        EXPECT_EQ(form->RxState(), 0);
        EXPECT_EQ(form->TxState(), 0);
        EXPECT_TRUE(grey(form->findChild<QLabel*>("imlRx")));
        EXPECT_TRUE(grey(form->findChild<QLabel*>("imlTx")));
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_P(LinkLights, ALogoffBehindAReboot)
{
    WriteConfigCommand::SetPollDelay(10);
    logOn();
    enterTab(kGlobalTab);
    switch (GetParam()) {
    case OwnLogoff::OpenedFilesWrite: {
        const QString path = dir.filePath("unit.cfg");
        ASSERT_TRUE(form->SaveConfigurationFile(path));
        testenv::dialogs().answerText(path);
        testenv::dialogs().answerButton(QMessageBox::Yes);
        form->tbtnOpenClick();
        break;
    }
    case OwnLogoff::RebootMenu:
        form->MenuItem("mnuReboot")->trigger();
        break;
    case OwnLogoff::PortsPermanentWrite:
        shellwindows::SetFactory("frmChanges", [] { return new QDialog; });
        enterTab(TfraCommPorts::kDecl.tab);
        testenv::dialogs().answerButton(QMessageBox::Ok);
        form->SetDefaultConfigClick();
        break;
    }
    WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
    EXPECT_EQ(unit->counters().reboots, 1) << testenv::dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(form->GetBool("LoggingOn")) << "still logged on";
    expectLinkShownDown();
}

INSTANTIATE_TEST_SUITE_P(OwnLogoffs, LinkLights,
                         ::testing::Values(OwnLogoff::OpenedFilesWrite, OwnLogoff::RebootMenu,
                                           OwnLogoff::PortsPermanentWrite));

// The plain Logoff, pressed right after the unit answered a read, shows the link down as well.
TEST_F(Keyboard, APlainLogoffRightAfterARead)
{
    logOn();
    form->tbtnPollClick();
    form->tbtnLogoffClick();
    settle();
    QTest::qWait(300);
    EXPECT_EQ(form->RxState(), 0);
    EXPECT_EQ(form->TxState(), 0);
}
