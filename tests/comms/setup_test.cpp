// The "Communications Setup" form: OK, Reset Defaults, closing, the port list, the trace log
// and the proxy dialog, and settings typed into it reaching the next exchange.
#include "appcontext.h"
#include "comm.h"
#include "commtestsupport.h"
#include "frmproxy.h"
#include "modemlink.h"
#include "portelle_api.h"
#include "testenv.h"
#include "unitemulator.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using commtest::bytes;

namespace {

// Each test stores its settings and then builds a fresh TComm, starting with no store, no address
// book file and no collected message boxes.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        commtest::removeStore(testenv::configHome());
        QFile::remove(TComm::addressBookFile());
        // testenv::dialogs() collects the message boxes the form raises. Clearing it lets each
        // test count only its own.
        testenv::dialogs().clear();
    }

    // Settings are stored before construction because TComm reads them from the store when built.
    // A default CommSettings stores the defaults, and a second call replaces the earlier form.
    TComm& form(const CommSettings& settings = CommSettings())
    {
        settings.store();
        comm_ = std::make_unique<TComm>();
        return *comm_;
    }

    template <typename T>
    T* control(const char* name) const
    {
        // findChild searches every descendant by type and object name, and gives null when none
        // matches.
        return comm_->findChild<T*>(QString::fromLatin1(name));
    }
    QComboBox* connectType() const { return control<QComboBox>("cbConnectType"); }

    std::unique_ptr<TComm> comm_;
};

TEST_F(SetupTest, ResetDefaultsPutsBackTheDesignAndTheLastAppliedChoices)
{
    CommSettings s;
    s.connectType = TComm::Tcp;
    s.wsAddress = QStringLiteral("10.0.0.1");
    s.wsPort = QStringLiteral("502");
    s.retries = QStringLiteral("7");
    s.baud = 9600;
    form(s);
    control<QLineEdit>("ledModbusNodeAddress")->setText(QStringLiteral("42"));
    control<QComboBox>("ethAddr")->setEditText(QStringLiteral("10.9.9.9"));
    comm_->btnResetDefaultsClick();
    // Right after start no type has been applied yet.
    EXPECT_EQ(connectType()->currentIndex(), -1);
    EXPECT_EQ(control<QLineEdit>("edRetries")->text(), QStringLiteral("2"));
    EXPECT_EQ(comm_->commPort().baud(), 57600);
    EXPECT_EQ(control<QComboBox>("cbBaudRate")->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(control<QLineEdit>("ledModbusNodeAddress")->text(), QStringLiteral("42"));
    EXPECT_EQ(control<QComboBox>("ethAddr")->currentText(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(control<QLineEdit>("ledPort")->text(), QStringLiteral("502"));

    // OK applies Modem. After Serial is picked, Reset goes back to Modem, the last type OK
    // applied, and not to the design choice.
    comm_->selectConnectType(TComm::Modem);
    comm_->btnOKClick();
    comm_->selectConnectType(TComm::Serial);
    comm_->btnResetDefaultsClick();
    EXPECT_EQ(connectType()->currentIndex(), TComm::Modem);
    EXPECT_EQ(comm_->connectionType(), TComm::Modem);
}

TEST_F(SetupTest, CloseBoxStoresTheControlsButNotANewlyTypedAddress)
{
    CommSettings s;
    s.connectType = TComm::Tcp;
    s.wsAddress = QStringLiteral("10.0.0.1");
    form(s);
    control<QComboBox>("ethAddr")->setEditText(QStringLiteral("10.0.0.2"));
    control<QLineEdit>("edBackoffTimer")->setText(QStringLiteral("11"));
    // Closing stores the controls, as the backoff timer shows, but the address stays the stored
    // one. Only OK takes the newly typed 10.0.0.2.
    comm_->close();
    CommSettings stored = CommSettings::load();
    EXPECT_EQ(stored.wsAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(stored.backoffTimer, QStringLiteral("11"));
    EXPECT_EQ(stored.connectType, TComm::Tcp);

    // OK also hides the form and leaves the link down.
    comm_->btnOKClick();
    stored = CommSettings::load();
    EXPECT_EQ(stored.wsAddress, QStringLiteral("10.0.0.2"));
    EXPECT_FALSE(comm_->isVisible());
    EXPECT_EQ(comm_->GetLinkState(), TComm::LinkDown);
}

TEST_F(SetupTest, OkUnlocksTheSettingsAndReportsTheLinkDown)
{
    commtest::MainFormSpy spy;
    appcontext::setMainForm(&spy);
    form();
    // The test starts online with the port group and type combo disabled. OK must enable both,
    // post one WM_COMMSTATE 0,0 and set the link down.
    comm_->SetLinkState(TComm::LinkOnline);
    control<QGroupBox>("gbPortSetup")->setEnabled(false);
    connectType()->setEnabled(false);
    comm_->btnOKClick();
    EXPECT_TRUE(control<QGroupBox>("gbPortSetup")->isEnabled());
    EXPECT_TRUE(connectType()->isEnabled());
    EXPECT_EQ(spy.count(winmsg::WM_COMMSTATE, 0, 0), 1);
    EXPECT_EQ(comm_->GetLinkState(), TComm::LinkDown);
    // Cleared before the local spy goes out of scope so nothing later posts to it.
    appcontext::setMainForm(nullptr);
}

TEST_F(SetupTest, AStoredPortThatIsNotPresentIsKept)
{
    CommSettings s;
    s.portName = QStringLiteral("/dev/no-such-port");
    form(s);
    // An absent stored port leaves the list with no selection (index -1). The port still keeps the
    // stored device name, and closing writes it back unchanged.
    comm_->FillComPortList();
    EXPECT_EQ(control<QComboBox>("cbComPortNum")->currentIndex(), -1);
    EXPECT_LE(control<QComboBox>("cbComPortNum")->count(), 256);
    EXPECT_EQ(comm_->commPort().serialDeviceName(), QStringLiteral("/dev/no-such-port"));
    comm_->close();
    EXPECT_EQ(CommSettings::load().portName, QStringLiteral("/dev/no-such-port"));
}

TEST_F(SetupTest, ShowingWithoutTheInterfaceLeavesTheUsbLabelEmpty)
{
    form();
    comm_->show();
    // The test machine has no such interface.
    EXPECT_EQ(control<QLabel>("foundUSBport")->text(), QString());
    comm_->hide();
}

TEST_F(SetupTest, TheDialUpGroupFollowsTheConnectionType)
{
    form();
    // DialUp enables the dial-up group and disables Delete. Tcp reverses both and leaves CCI
    // Detect enabled.
    comm_->selectConnectType(TComm::DialUp);
    EXPECT_TRUE(control<QGroupBox>("gbDialUp")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("btnDelete")->isEnabled());
    comm_->selectConnectType(TComm::Tcp);
    EXPECT_FALSE(control<QGroupBox>("gbDialUp")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("btnDelete")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("btnCCIDetect")->isEnabled());
}

TEST_F(SetupTest, ChoosingTheSameTypeKeepsTheLinkAnotherTypeClosesIt)
{
    auto unit = std::make_unique<UnitEmulator>(std::make_unique<commtest::EchoTypeHandler>(), 1);
    ASSERT_TRUE(unit->start());
    form(commtest::loopbackSettings(unit->tcpPort()));
    ASSERT_EQ(comm_->Connect(), 0);
    // Each choice is made as a user would: drop-down first, then the index, then the activated
    // signal.
    comm_->cbConnectTypeDropDown();
    connectType()->setCurrentIndex(TComm::Tcp);
    QMetaObject::invokeMethod(connectType(), "activated", Q_ARG(int, TComm::Tcp));
    // Activating the type already in use leaves the port open.
    EXPECT_TRUE(comm_->commPort().isOpen());
    comm_->cbConnectTypeDropDown();
    connectType()->setCurrentIndex(TComm::Serial);
    QMetaObject::invokeMethod(connectType(), "activated", Q_ARG(int, TComm::Serial));
    // Another type closes the port and becomes the connection type.
    EXPECT_FALSE(comm_->commPort().isOpen());
    EXPECT_EQ(comm_->connectionType(), TComm::Serial);
    // The engine is destroyed while the local emulator still exists.
    comm_.reset();
}

TEST_F(SetupTest, TheWinsockPanelDrawsTheLinkImage)
{
    // Images 0, 1 and 2 must all differ, and image 1 must be 25 pixels wide.
    const QImage none = TComm::imlWSstatus(0).toImage();
    const QImage down = TComm::imlWSstatus(1).toImage();
    const QImage up = TComm::imlWSstatus(2).toImage();
    EXPECT_EQ(down.width(), 25);
    EXPECT_NE(down, none);
    EXPECT_NE(up, none);
    EXPECT_NE(up, down);
    // Reads back the pixmap on the Winsock panel for comparison.
    auto shown = [this] { return control<QLabel>("StatusBarPanel2")->pixmap().toImage(); };

    auto unit = std::make_unique<UnitEmulator>(std::make_unique<commtest::EchoTypeHandler>(), 1);
    ASSERT_TRUE(unit->start());
    form(commtest::loopbackSettings(unit->tcpPort()));
    // A TCP form not yet connected shows image 1, once connected image 2, and after switching to
    // Serial image 0.
    EXPECT_EQ(comm_->winsockIcon(), 1);
    EXPECT_EQ(shown(), down);
    ASSERT_EQ(comm_->Connect(), 0);
    EXPECT_EQ(comm_->winsockIcon(), 2);
    EXPECT_EQ(shown(), up);
    comm_->selectConnectType(TComm::Serial);
    EXPECT_EQ(shown(), none);
    comm_.reset();
}

TEST_F(SetupTest, TheModemBoxesKeepTheirRanges)
{
    CommSettings stored;
    stored.maxAttempts = QStringLiteral("500");
    stored.timeBtwnAttempts = QStringLiteral("0");
    form(stored);
    auto* attempts = control<QLineEdit>("ledMaxAttempts");
    auto* pause = control<QLineEdit>("ledTimeBtwnAttempts");
    // A stored text out of range never reaches the box: the design values stand.
    EXPECT_EQ(attempts->text(), QStringLiteral("2"));
    EXPECT_EQ(pause->text(), QStringLiteral("30"));

    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* shown;
    };
    // Each case types one key at a time, so a key that would leave the range is refused. Attempts
    // take 1 to 100: "101" stops at "10", "1000" at "100", "0" leaves nothing and a letter is
    // dropped. The pause takes up to 1000: "1001" stops at "100", "9999" at "999", a leading 0 is
    // refused ("05" shows "5") and so is a minus sign.
    const Case cases[] = {
        {attempts, "100", "100"}, {attempts, "101", "10"}, {attempts, "1000", "100"}, {attempts, "0", ""},
        {attempts, "7x", "7"},    {pause, "1000", "1000"}, {pause, "1001", "100"},    {pause, "9999", "999"},
        {pause, "05", "5"},       {pause, "-1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared first so the keystrokes are judged from an empty box.
        c.box->clear();
        QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.shown));
    }
    // Left empty, a box gives its last number in range to the store and shows it again.
    attempts->setText(QStringLiteral("42"));
    attempts->clear();
    EXPECT_EQ(comm_->currentSettings().maxAttempts, QStringLiteral("42"));
    // sendEvent delivers the focus-out at once, and on it the empty box shows 42 again.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(attempts, &out);
    EXPECT_EQ(attempts->text(), QStringLiteral("42"));
    EXPECT_EQ(comm_->tapiDevice().maxAttempts(), 42);
    comm_->close();
    const CommSettings reread = CommSettings::load();
    EXPECT_EQ(reread.maxAttempts, QStringLiteral("42"));
}

TEST_F(SetupTest, DiagnosticsShowsAndHidesTheLoggingGroup)
{
    form();
    auto* button = control<QPushButton>("btnDiagnostics");
    // isVisibleTo judges against the form, so this works without showing it.
    EXPECT_FALSE(control<QGroupBox>("gbLogging")->isVisibleTo(comm_.get()));
    comm_->btnDiagnosticsClick();
    EXPECT_TRUE(control<QGroupBox>("gbLogging")->isVisibleTo(comm_.get()));
    EXPECT_EQ(button->text(), QStringLiteral("Hide Diagnostics"));
    comm_->btnDiagnosticsClick();
    EXPECT_EQ(button->text(), QStringLiteral("Diagnostics"));
}

// ---- trace log ----

class TraceLogTest : public SetupTest {
protected:
    QPushButton* startStop() const { return control<QPushButton>("btnStartStopLog"); }
    QPushButton* pause() const { return control<QPushButton>("btnPauseLog"); }

    // The trace file is kept under the test data home.
    QString logFile() const { return QDir(testenv::dataHome()).filePath(QStringLiteral("trace.log")); }

    QByteArray fileContent() const
    {
        QFile file(logFile());
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void startLogging()
    {
        control<QCheckBox>("ckCreateLog")->setChecked(true);
        // The name is padded with spaces. The file still has to appear at logFile(), so starting
        // must trim them.
        control<QLineEdit>("ledLogFileName")->setText(QStringLiteral("  ") + logFile() + QStringLiteral(" "));
        comm_->btnStartStopLogClick();
    }
};

TEST_F(TraceLogTest, CaptionsAndControlsThroughTheStates)
{
    form();
    // Start/Stop is enabled only while Create Log is checked, and Pause only while logging.
    EXPECT_FALSE(startStop()->isEnabled());
    control<QCheckBox>("ckCreateLog")->setChecked(true);
    EXPECT_TRUE(startStop()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    startLogging();
    // While logging, the caption becomes "Send Log to File" and Append is locked.
    EXPECT_EQ(startStop()->text(), QStringLiteral("Send Log to File"));
    EXPECT_TRUE(pause()->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("ckAppend")->isEnabled());
    EXPECT_TRUE(comm_->commPort().log().isOn());
    // Pausing turns the button red and bold and stops recording. A comment written while paused is
    // missing after resuming.
    comm_->btnPauseLogClick();
    EXPECT_EQ(pause()->text(), QStringLiteral("Paused"));
    EXPECT_TRUE(pause()->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(pause()->styleSheet().contains(QStringLiteral("bold")));
    comm_->WriteToCommLog(QStringLiteral("while paused"));
    comm_->btnPauseLogClick();
    EXPECT_EQ(pause()->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(pause()->styleSheet().isEmpty());
    EXPECT_TRUE(comm_->commPort().log().isOn());
    EXPECT_FALSE(comm_->commPort().log().comments().contains(QStringLiteral("ProgComment:while paused")));
    // Unchecking Create Log turns the log off at once and disables Start/Stop.
    control<QCheckBox>("ckCreateLog")->setChecked(false);
    EXPECT_EQ(comm_->commPort().log().state(), CommLog::State::Off);
    EXPECT_FALSE(startStop()->isEnabled());
}

TEST_F(TraceLogTest, ClearEmptiesTheBufferAndKeepsTheLoggingState)
{
    form();
    startLogging();
    comm_->WriteToCommLog(QStringLiteral("before clearing"));
    comm_->btnPauseLogClick();
    ASSERT_EQ(comm_->commPort().log().state(), CommLog::State::Pause);
    // Clearing empties only the text and keeps the current state.
    comm_->btnClearLogClick();
    EXPECT_TRUE(comm_->commPort().log().text().isEmpty());
    // Still paused, as the button says: nothing new is recorded.
    EXPECT_EQ(comm_->commPort().log().state(), CommLog::State::Pause);
    EXPECT_EQ(pause()->text(), QStringLiteral("Paused"));
    comm_->WriteToCommLog(QStringLiteral("while paused"));
    EXPECT_TRUE(comm_->commPort().log().text().isEmpty());
    // Resumed, cleared while on: it stays on.
    comm_->btnPauseLogClick();
    comm_->btnClearLogClick();
    EXPECT_TRUE(comm_->commPort().log().isOn());
    comm_->WriteToCommLog(QStringLiteral("after clearing"));
    // Program comments carry the "ProgComment:" prefix. Only the one written after the clear
    // remains.
    EXPECT_EQ(comm_->commPort().log().comments(), QStringList{QStringLiteral("ProgComment:after clearing")});
}

TEST_F(TraceLogTest, TheFileHoldsTheTrafficAndTheTextLines)
{
    auto unit = std::make_unique<UnitEmulator>(std::make_unique<commtest::EchoTypeHandler>(), 1);
    ASSERT_TRUE(unit->start());
    form(commtest::loopbackSettings(unit->tcpPort()));
    startLogging();
    // A comment added before connecting reaches the file as well.
    control<QLineEdit>("ledComment")->setText(QStringLiteral("before the exchange"));
    comm_->btnAddCommentClick();
    ASSERT_EQ(comm_->Connect(), 0);
    const std::uint8_t request[] = {0x02, 0x0E};
    // SendReceive accepts a null reply buffer and length.
    ASSERT_EQ(comm_->SendReceive(request, 2, nullptr, nullptr, false), 0);
    comm_->WriteToCommLog(QStringLiteral("from the program"));
    // The second click saves to the file and sets the caption back to "Start Logging".
    comm_->btnStartStopLogClick();
    EXPECT_EQ(startStop()->text(), QStringLiteral("Start Logging"));
    const QByteArray first = fileContent();
    EXPECT_TRUE(first.contains("before the exchange\n"));
    EXPECT_TRUE(first.contains("ProgComment:from the program\n"));
    // The two request bytes end a TX line and the emulator's answer appears in an RX line, both in
    // spaced hex.
    EXPECT_TRUE(first.contains("TX FF 12 02 0E")) << first.constData();
    EXPECT_TRUE(first.contains("RX 01 12 02 0F")) << first.constData();

    // Saved again with "Append": the earlier content stays.
    control<QCheckBox>("ckAppend")->setChecked(true);
    comm_->btnStartStopLogClick();
    comm_->WriteToCommLog(QStringLiteral("second run"));
    comm_->btnStartStopLogClick();
    const QByteArray second = fileContent();
    // With Append checked, the new run is added after the first run's whole content.
    EXPECT_TRUE(second.startsWith(first));
    EXPECT_TRUE(second.contains("ProgComment:second run\n"));
    // Without it the file is replaced.
    control<QCheckBox>("ckAppend")->setChecked(false);
    comm_->btnStartStopLogClick();
    comm_->WriteToCommLog(QStringLiteral("third run"));
    comm_->btnStartStopLogClick();
    EXPECT_FALSE(fileContent().contains("second run"));
    EXPECT_TRUE(fileContent().contains("ProgComment:third run\n"));
    // None of the three saves raised a message box.
    EXPECT_TRUE(testenv::dialogs().shown().empty());
}

TEST_F(TraceLogTest, FailuresAreShown)
{
    form();
    // Adding a comment with no log open raises one box.
    comm_->btnAddCommentClick();
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_EQ(testenv::dialogs().shown()[0].text, QStringLiteral("Log file is not currently open."));
    testenv::dialogs().clear();
    control<QCheckBox>("ckCreateLog")->setChecked(true);
    control<QLineEdit>("ledLogFileName")->setText(QStringLiteral("no-such-folder/x/trace.log"));
    // Starting into a missing folder goes ahead. The save on the second click fails with one
    // OK-only box, and the caption returns to "Start Logging".
    comm_->btnStartStopLogClick();
    comm_->btnStartStopLogClick();
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_EQ(
        testenv::dialogs().shown()[0].text,
        QStringLiteral("Error saving the log file.\n\nMake sure the directory exists and that you can write to it."));
    EXPECT_EQ(testenv::dialogs().shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(startStop()->text(), QStringLiteral("Start Logging"));
}

TEST_F(TraceLogTest, ASizeThatIsNoNumberOfBytesIsSaidAndNothingStarts)
{
    form();
    // The cases are empty, zero, one above 16000000 and a number past 32 bits. Each one gets the
    // same box and leaves logging off, so every round starts from the same state.
    for (const char* size : {"", "0", "16000001", "99999999999"}) {
        SCOPED_TRACE(size);
        testenv::dialogs().clear();
        control<QLineEdit>("edMaxLogSize")->setText(QString::fromLatin1(size));
        startLogging();
        ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
        EXPECT_EQ(testenv::dialogs().shown()[0].text,
                  QStringLiteral("Max Log Size: Please enter a value between 1 and 16000000."));
        EXPECT_EQ(startStop()->text(), QStringLiteral("Start Logging"));
        EXPECT_FALSE(comm_->commPort().log().isOn());
    }
    control<QLineEdit>("edMaxLogSize")->setText(QStringLiteral("5000"));
    startLogging();
    EXPECT_TRUE(comm_->commPort().log().isOn());
    // A valid size becomes the log's maximum.
    EXPECT_EQ(comm_->commPort().log().maxSize(), 5000);
}

// ---- proxy ----

TEST_F(SetupTest, ProxyDialogCancelChangesNothingAndOkStoresTheChoices)
{
    CommSettings s;
    s.proxyAddress = QStringLiteral("proxy.example");
    s.proxyPort = 1080;
    // Stored version 1 shows as Socks4. Later, combo index 2 comes back as Socks5 and is stored as
    // 3.
    s.socksVersion = 1;
    form(s);
    control<QCheckBox>("ckProxy")->setChecked(true);
    EXPECT_TRUE(control<QPushButton>("btnProxy")->isEnabled());

    // Queues a zero-delay timer before btnProxyClick opens the modal dialog, so it runs inside the
    // dialog's event loop, fills the dialog and presses OK or Cancel. _frmProxy points at the open
    // dialog and is null again once it closes.
    auto answer = [](bool ok, std::function<void(TfrmProxy*)> fill) {
        QTimer::singleShot(0, [ok, fill] {
            auto* dialog = static_cast<TfrmProxy*>(_frmProxy);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QStringLiteral("frmProxy"));
            fill(dialog);
            (ok ? dialog->btnOK : dialog->btnCancel)->click();
        });
    };
    answer(false, [](TfrmProxy* d) {
        EXPECT_EQ(d->ledAddress->text(), QStringLiteral("proxy.example"));
        EXPECT_EQ(d->ledPort->text(), QStringLiteral("1080"));
        EXPECT_EQ(d->cbSocksVer->currentText(), QStringLiteral("Socks4"));
        d->ledAddress->setText(QStringLiteral("changed"));
    });
    comm_->btnProxyClick();
    // Cancel keeps the stored address despite the edit.
    EXPECT_EQ(comm_->commPort().socks().address, QStringLiteral("proxy.example"));
    EXPECT_EQ(_frmProxy, nullptr);

    answer(true, [](TfrmProxy* d) {
        d->ledAddress->setText(QStringLiteral("10.0.0.3"));
        // A port beyond 16 bits is said, and the dialog stays for the right one.
        d->ledPort->setText(QStringLiteral("70000"));
        // OK with port 70000 raises the range message and keeps the dialog open. The click after
        // this lambda then closes it with 9050.
        d->btnOK->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(testenv::dialogs().texts(),
                  QStringList{QStringLiteral("Port: Please enter a value between 0 and 65535.")});
        d->ledPort->setText(QStringLiteral("9050"));
        d->ledUsername->setText(QStringLiteral("me"));
        d->ledPW->setText(QStringLiteral("pw"));
        d->cbSocksVer->setCurrentIndex(2);
    });
    comm_->btnProxyClick();
    const SocksInfo& socks = comm_->commPort().socks();
    EXPECT_EQ(socks.address, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(socks.port, 9050);
    EXPECT_EQ(socks.userCode, QStringLiteral("me"));
    EXPECT_EQ(socks.password, QStringLiteral("pw"));
    EXPECT_EQ(socks.version, SocksInfo::Socks5);
    comm_->close();
    const CommSettings stored = CommSettings::load();
    EXPECT_EQ(stored.socksVersion, 3);
    EXPECT_EQ(stored.proxyPort, 9050);
}

// ---- settings typed into the form reach the next exchange ----

TEST_F(SetupTest, TypedSettingsReachTheNextExchange)
{
    auto unit = std::make_unique<UnitEmulator>(std::make_unique<commtest::EchoTypeHandler>(), 9);
    ASSERT_TRUE(unit->start());
    form(commtest::loopbackSettings(unit->tcpPort()));
    ASSERT_EQ(comm_->Connect(), 0);
    // A read: a write over TCP would go once whatever the retries.
    const std::uint8_t request[] = {0x02, 0x0A};
    ASSERT_EQ(comm_->SendReceive(request, 2, nullptr, nullptr, false), 0);
    // With All Stations checked the first frame starts with 0xFF. Unchecked with node 9, the next
    // frame starts with 9.
    control<QCheckBox>("ckAllStations")->setChecked(false);
    control<QLineEdit>("ledModbusNodeAddress")->setText(QStringLiteral("9"));
    ASSERT_EQ(comm_->SendReceive(request, 2, nullptr, nullptr, false), 0);
    // One send only, and a short wait, for a silent unit.
    control<QLineEdit>("edRetries")->setText(QStringLiteral("1"));
    control<QLineEdit>("edBackoffTimer")->setText(QStringLiteral("3"));
    unit->silence(5);
    // One send with no answer gives 4 ("No Response from unit.").
    EXPECT_EQ(comm_->SendReceive(request, 2, nullptr, nullptr, false), 4);
    // An address the unit cannot have is not sent: the form's own address goes instead.
    control<QLineEdit>("ledModbusNodeAddress")->setText(QStringLiteral("265"));
    EXPECT_EQ(comm_->SendReceive(request, 2, nullptr, nullptr, false), 4);
    // Waits up to 3 s for four frames, then 30 ms more so a stray fifth frame would be counted.
    ASSERT_TRUE(unit->waitForFrames(4, 3000));
    QThread::msleep(30);
    const auto frames = unit->frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(static_cast<std::uint8_t>(frames[0].bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(frames[1].bytes[0]), 9);
    EXPECT_EQ(static_cast<std::uint8_t>(frames[2].bytes[0]), 9);
    EXPECT_EQ(static_cast<std::uint8_t>(frames[3].bytes[0]), 1);
    // The engine goes before the local emulator.
    comm_.reset();
}

}  // namespace
