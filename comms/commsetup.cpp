// The "Communications Setup" form's own handlers: OK, Reset Defaults, showing, the serial port
// list, the trace log, the proxy dialog, the gateway detection and the TCP address book.
#include "comm.h"
#include "numbertext.h"

#include "commlog.h"
#include "dialogservice.h"
#include "frmproxy.h"
#include "modemsetup.h"
#include "usbsearch.h"
#include "winmsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QStatusBar>
#include <QThread>

#include "portelle_api.h"

// The proxy dialog while it is open (an export of the library).
QWidget* _frmProxy = nullptr;

namespace {
// Caps how many serial ports FillComPortList lists; any further ports the system reports are left
// out.
constexpr int kMaxPortEntries = 256;
// Sent by btnCCIDetectClick exactly as written, without its terminating zero byte.
const char kGatewayListRequest[] = "CCICommand,CRC";
// Prefix of the select command: cbCCIConnInfoSelect appends the chosen list entry's text in
// Latin-1.
const char kGatewaySelect[] = "CCIS";
}  // namespace

// ---- OK, Reset Defaults, showing, diagnostics ----

void TComm::btnOKClick()
{
    // The port is closed and the link marked down before pushSettings, so the new settings are
    // used only from the next open.
    commPort_->close();
    sendWinMessage(winmsg::WM_COMMSTATE, 0, 0);
    setSettingsLocked(false);
    linkState_ = LinkDown;
    // This is the type btnResetDefaultsClick later restores, along with the TCP pair remembered
    // below.
    rememberedConnectType_ = cbConnectType->currentIndex();
    pushSettings();
    if (rememberedConnectType_ == Tcp) {
        rememberedTcpAddress_ = ethAddr->currentText();
        rememberedTcpPort_ = ledPort->text();
        // False skips the empty-text checks; addTypedAddress still adds nothing if the address is
        // already in the book.
        addTypedAddress(false);
    }
    hide();
    close();
}

void TComm::btnResetDefaultsClick()
{
    // Starts from the design defaults in design_; only the fields set below are kept from what is
    // in use.
    CommSettings d = design_;
    // The Modbus address stays as typed; the type and the TCP pair are those last applied.
    d.modbusNodeAddress = ledModbusNodeAddress->text();
    d.connectType = rememberedConnectType_;
    d.wsAddress = rememberedTcpAddress_;
    d.wsPort = rememberedTcpPort_;
    d.ws2Address = secondTcpAddress_;
    d.ws2Port = secondTcpPort_;
    applySettings(d);
    ethAddr->setEditText(rememberedTcpAddress_);
    ledPort->setText(rememberedTcpPort_);
    ckAllStationsClick();
    ckProxyClick();
    // -1 is no combo index, so cbConnectTypeSelect does not find the previous type equal to the
    // one it re-applies.
    previousConnectType_ = -1;
    cbConnectTypeSelect();
}

void TComm::btnDiagnosticsClick()
{
    // The button's text follows the logging group's visibility, and adjustSize fits the form to
    // whichever layout results.
    if (!gbLogging->isHidden()) {
        gbLogging->hide();
        btnDiagnostics->setText(QStringLiteral("Diagnostics"));
    } else {
        gbLogging->show();
        btnDiagnostics->setText(QStringLiteral("Hide Diagnostics"));
    }
    adjustSize();
}

void TComm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system (such as restoring a minimised window); only
    // shows from the program itself refresh the form.
    if (!event->spontaneous())
        FormShow();
}

void TComm::FormShow()
{
    // Refreshes the shown state on each show: the TAPI device name, the gateway button for TCP,
    // the USB interface found, and the address book.
    lblSelDevice->setText(tapiSetup_->selectedDeviceName());
    if (cbConnectType->currentIndex() == Tcp)
        btnCCIDetect->setEnabled(true);
    const QString usbPort = usbsearch::FindUsbSerialPort();
    foundUSBport->setText(usbPort.isEmpty() ? QString()
                                            : QStringLiteral("QUENRICK USB INTERFACE was found at ") + usbPort);

    // The book is reloaded and both combos rebuilt from it in the same order, so one index names
    // the same entry in comDesc, ethAddr and addrBook_.
    addrBook_.Load(addressBookFile());
    comDesc->clear();
    ethAddr->clear();
    for (int i = 0; i < addrBook_.Count(); ++i) {
        const _item item = addrBook_.Get(i);
        comDesc->addItem(item.description);
        ethAddr->addItem(item.address);
    }
    if (addrBook_.Count() > 0) {
        // The same position is set in both combos and in addrPosition_, keeping the three in step.
        const int position = addrBook_.IndexOfAddress(rememberedTcpAddress_);
        ethAddr->setCurrentIndex(position);
        comDesc->setCurrentIndex(position);
        addrPosition_ = position;
    }
    // Clearing the lists empties their edit texts; the address in use stays shown.
    if (ethAddr->currentIndex() < 0 && cbConnectType->currentIndex() == Tcp)
        ethAddr->setEditText(rememberedTcpAddress_);
}

void TComm::cbConnectTypeDropDown()
{
    // Records the type before the user picks from the opened list, so a later handler can compare
    // against it.
    previousConnectType_ = cbConnectType->currentIndex();
}

void TComm::FillComPortList()
{
    // A stored port that is not present keeps its name in the port until the user picks another.
    const QString device = commPort_->serialDeviceName();
    // Repainting is paused while the list is rebuilt; each entry shows the port name and carries
    // the system location as its data.
    cbComPortNum->setUpdatesEnabled(false);
    cbComPortNum->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (cbComPortNum->count() >= kMaxPortEntries)
            break;
        cbComPortNum->addItem(info.portName(), info.systemLocation());
    }
    // findData matches the system location of the port in use; when that port is absent it yields
    // -1 and nothing is selected.
    cbComPortNum->setCurrentIndex(cbComPortNum->findData(device));
    cbComPortNum->setUpdatesEnabled(true);
}

// ---- trace log ----

void TComm::setLogControlsEnabled(bool enabled)
{
    // The controls that configure a log; they are enabled or disabled together.
    for (QWidget* w : std::initializer_list<QWidget*>{btnStartStopLog, ckAppend, ckAllHex, ckWriteReset, edMaxLogSize,
                                                      ledLogFileName, lblMaxLogSize, lblBytes, ledComment})
        w->setEnabled(enabled);
}

void TComm::ckCreateLogClick()
{
    // Checking allows setting up a log, but Clear, Pause and Add Comment stay disabled until
    // logging is started; unchecking also switches the log Off.
    if (ckCreateLog->isChecked()) {
        setLogControlsEnabled(true);
        for (QPushButton* b : {btnClearLog, btnPauseLog, btnAddComment})
            b->setEnabled(false);
        btnStartStopLog->setText(QStringLiteral("Start Logging"));
        btnPauseLog->setText(QStringLiteral("Pause"));
        btnPauseLog->setStyleSheet(QString());
    } else {
        setLogControlsEnabled(false);
        for (QPushButton* b : {btnClearLog, btnPauseLog, btnAddComment})
            b->setEnabled(false);
        commPort_->log().setState(CommLog::State::Off);
    }
}

bool TComm::saveLog()
{
    CommLog& log = commPort_->log();
    log.setFileName(ledLogFileName->text().trimmed());
    // Append or Dump writes the captured log to the named file; a false result from setState is
    // reported to the user and returned as false.
    if (log.setState(ckAppend->isChecked() ? CommLog::State::Append : CommLog::State::Dump))
        return true;
    DialogService::ask(QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("Error saving the log file.\n\nMake sure the directory exists and that you "
                                      "can write to it."),
                       QMessageBox::Ok);
    return false;
}

void TComm::btnStartStopLogClick()
{
    CommLog& log = commPort_->log();
    // The button's text is the log's state here: "Start Logging" when idle, "Send Log to File"
    // while logging.
    if (btnStartStopLog->text() == QLatin1String("Start Logging")) {
        // A size that is no number of bytes is said, not replaced by the default without a word.
        const std::optional<std::int64_t> size = numtext::tryStrToInt64(edMaxLogSize->text());
        // An unparsable text, 0, or anything above CommLog::kMaxSize is refused; e.g. "abc" or "0"
        // leaves logging stopped with the field selected for retyping.
        if (!size || *size < 1 || *size > CommLog::kMaxSize) {
            DialogService::warn(
                QStringLiteral("Max Log Size: Please enter a value between 1 and %1.").arg(CommLog::kMaxSize));
            edMaxLogSize->setFocus();
            edMaxLogSize->selectAll();
            return;
        }
        btnClearLog->setEnabled(true);
        btnPauseLog->setEnabled(true);
        // While logging, the file, size and format settings are locked; only the comment field and
        // the run controls stay usable.
        for (QWidget* w : std::initializer_list<QWidget*>{ckAppend, ckAllHex, ckWriteReset, edMaxLogSize,
                                                          ledLogFileName, lblMaxLogSize, lblBytes})
            w->setEnabled(false);
        ledComment->setEnabled(true);
        btnAddComment->setEnabled(true);
        log.setFileName(ledLogFileName->text().trimmed());
        log.setMaxSize(static_cast<int>(*size));
        log.setAllHex(ckAllHex->isChecked());
        log.setState(CommLog::State::On);
        btnStartStopLog->setText(QStringLiteral("Send Log to File"));
        btnPauseLog->setText(QStringLiteral("Pause"));
        btnPauseLog->setStyleSheet(QString());
    } else {
        // Stopping re-enables the settings and writes the log through saveLog, which reports its
        // own failure.
        for (QPushButton* b : {btnClearLog, btnPauseLog, btnAddComment})
            b->setEnabled(false);
        setLogControlsEnabled(true);
        btnStartStopLog->setText(QStringLiteral("Start Logging"));
        saveLog();
    }
}

void TComm::btnPauseLogClick()
{
    // As with Start/Stop, the button text holds the state: "Pause" means running, "Paused" means
    // the log is held.
    if (btnPauseLog->text() == QLatin1String("Pause")) {
        btnPauseLog->setText(QStringLiteral("Paused"));
        btnPauseLog->setStyleSheet(QStringLiteral("font-weight: bold; color: red"));
        commPort_->log().setState(CommLog::State::Pause);
    } else {
        btnPauseLog->setText(QStringLiteral("Pause"));
        btnPauseLog->setStyleSheet(QString());
        commPort_->log().setState(CommLog::State::On);
    }
}

void TComm::btnClearLogClick()
{
    commPort_->log().setState(CommLog::State::Clear);
}

void TComm::btnAddCommentClick()
{
    // A comment is traced only while the log is on; otherwise the user is told no log is open.
    if (commPort_->log().isOn())
        trace(ledComment->text());
    else
        DialogService::showMessage(QStringLiteral("Log file is not currently open."));
}

void TComm::ckAllHexClick()
{
    commPort_->log().setAllHex(ckAllHex->isChecked());
}

// ---- proxy ----

void TComm::ckProxyClick()
{
    btnProxy->setEnabled(ckProxy->isChecked());
}

void TComm::btnProxyClick()
{
    // The QPointer turns null if the dialog is destroyed during exec, so store and delete then act
    // on nothing; _frmProxy points at the dialog only while it runs.
    QPointer<TfrmProxy> dialog = new TfrmProxy(this);
    _frmProxy = dialog;
    dialog->load(commPort_->socks());
    const int result = dialog->exec();
    // The proxy settings are written back only on Accepted; a cancelled dialog leaves
    // commPort_->socks() unchanged.
    if (dialog && result == QDialog::Accepted)
        dialog->store(commPort_->socks());
    _frmProxy = nullptr;
    delete dialog;
}

// ---- gateway detection ----

bool TComm::waitForGateway()
{
    // For TCP, open returns while still connecting, so events are pumped until the outcome arrives
    // or the deadline passes; e.g. a deadline of 3'000'000'000 ns waits up to 3000 ms.
    commPort_->open();
    QElapsedTimer clock;
    clock.start();
    while (commPort_->isConnecting() && clock.elapsed() < FrameEngine::kDeadLineNs / 1'000'000) {
        // The connection's outcome comes as socket signals, which are delivered only while events
        // are processed; the 1 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    // A connection still pending at the deadline is abandoned, so isOpen reports false.
    if (commPort_->isConnecting())
        commPort_->close();
    return commPort_->isOpen();
}

void TComm::btnCCIDetectClick()
{
    // An exchange waiting for its answer owns the port.
    if (busy_ > 0)
        return;
    // The gateway is reached at the address and port as typed in the form, not the pushed
    // settings.
    commPort_->setWsAddress(ethAddr->currentText());
    commPort_->setWsPort(ledPort->text());
    setWinsockIcon(2);
    linkState_ = LinkDown;
    const bool open = waitForGateway();
    sendWinMessage(winmsg::WM_COMMSTATE, 1, 0);
    // While the gateway list is up, the setup groups and the connect type are locked and any
    // previous list is cleared.
    setSetupGroupsEnabled(false);
    lblModemInfo->setEnabled(false);
    cbConnectType->setEnabled(false);
    linkState_ = LinkDown;
    cbCCIConnInfo->setEnabled(true);
    cciConnections_.clear();
    cbCCIConnInfo->clear();
    // A gateway that cannot be reached simply gives no list.
    if (open) {
        // Bytes already received are dropped first, so what arrives next is the gateway's reply to
        // this request.
        engine_->dropReceived();
        commPort_->putBlock(reinterpret_cast<const std::uint8_t*>(kGatewayListRequest),
                            int(sizeof kGatewayListRequest - 1));
    }
}

void TComm::cbCCIConnInfoSelect(int index)
{
    // Ignored while an exchange is waiting, and for an index outside the list, such as -1 after
    // the list is cleared.
    if (busy_ > 0 || index < 0 || index >= cbCCIConnInfo->count())
        return;
    // The link is closed and reopened, so the select command goes out on a fresh connection.
    commPort_->close();
    if (waitForGateway()) {
        engine_->dropReceived();
        const QByteArray command = QByteArray(kGatewaySelect) + cbCCIConnInfo->itemText(index).toLatin1();
        commPort_->putBlock(reinterpret_cast<const std::uint8_t*>(command.constData()), int(command.size()));
    }
    // Setup is unlocked again, but the connect type and the detect button stay disabled.
    setSetupGroupsEnabled(true);
    lblModemInfo->setEnabled(true);
    cbConnectType->setEnabled(false);
    btnCCIDetect->setEnabled(false);
    linkState_ = LinkDown;
}

// ---- TCP address book ----

void TComm::attention(const QString& text)
{
    DialogService::ask(QMessageBox::NoIcon, QStringLiteral("Attention"), text, QMessageBox::Ok);
}

void TComm::saveAddressBook()
{
    // Save returns non-zero on failure; the user is told the file's path.
    if (addrBook_.Save(addressBookFile()) != 0)
        attention(QStringLiteral("The address book could not be saved to %1.").arg(addressBookFile()));
}

bool TComm::checkEntryTexts(bool description)
{
    // Checks stop at the first empty field, which is named to the user; the description is checked
    // only when asked.
    if (description && comDesc->currentText().isEmpty()) {
        attention(QStringLiteral("Description should not be empty, please input valid Description"));
        return false;
    }
    if (ethAddr->currentText().isEmpty()) {
        attention(QStringLiteral("IP Address should not be empty, please input valid IP Address"));
        return false;
    }
    if (ledPort->text().isEmpty()) {
        attention(QStringLiteral("Port should not be empty, please input valid Port Value"));
        return false;
    }
    return true;
}

void TComm::addTypedAddress(bool checkTexts)
{
    if (checkTexts && !checkEntryTexts(false))
        return;
    const QString address = ethAddr->currentText();
    if (addrBook_.ContainsAddress(address))
        return;
    // With no position the new entry goes to the top; it is inserted at the same index in both
    // combos and the book, its address doubling as its description.
    const int p = addrPosition_ < 0 ? 0 : addrPosition_;
    addrPosition_ = p;
    const QString port = ledPort->text();
    ethAddr->insertItem(p, address);
    comDesc->insertItem(p, address);
    comDesc->setCurrentIndex(p);
    ethAddr->setCurrentIndex(p);
    // The port text is read before the index changes and written back after, so the typed port
    // survives if a selection handler such as selectAddressEntry rewrites ledPort.
    ledPort->setText(port);
    addrBook_.Insert(p, address, address, PortAddrMgr::LeadingNumber(port));
    saveAddressBook();
}

void TComm::selectAddressEntry(int index, QComboBox* otherList)
{
    // Keeps addrPosition_ and the other combo on the chosen index; the port is filled from the
    // book only for an index inside it, so -1 leaves it as typed.
    addrPosition_ = index;
    otherList->setCurrentIndex(index);
    if (index >= 0 && index < addrBook_.Count())
        ledPort->setText(QString::number(addrBook_.Get(index).port));
}

void TComm::ethAddrSelect(int index)
{
    selectAddressEntry(index, comDesc);
}

void TComm::comDescSelect(int index)
{
    selectAddressEntry(index, ethAddr);
}

void TComm::comDescEnter()
{
    addrPosition_ = comDesc->currentIndex();
}

void TComm::ethAddrKeyPress()
{
    addTypedAddress(true);
}

void TComm::comDescKeyDown()
{
    if (!checkEntryTexts(true))
        return;
    const QString description = comDesc->currentText();
    const QString address = ethAddr->currentText();
    const int port = PortAddrMgr::LeadingNumber(ledPort->text());
    // With no entry selected, a new entry is added at the top of both combos and the book.
    if (addrPosition_ < 0) {
        addrPosition_ = 0;
        comDesc->insertItem(0, description);
        ethAddr->insertItem(0, address);
        comDesc->setCurrentIndex(0);
        addrBook_.Insert(0, address, description, port);
    } else {
        const int p = addrPosition_;
        // Inserting at p pushes the old description to p+1, which is then removed: the description
        // is replaced in place while the book entry is overwritten.
        comDesc->insertItem(p, description);
        comDesc->removeItem(p + 1);
        comDesc->setCurrentIndex(p);
        addrBook_.Set(p, address, description, port);
    }
    saveAddressBook();
}

void TComm::ledPortKeyPress()
{
    if (!checkEntryTexts(true))
        return;
    if (addrPosition_ < 0)
        addrPosition_ = 0;
    // Overwrites the selected entry, or the first one when none is selected, with the three texts
    // as they stand.
    addrBook_.Set(addrPosition_, ethAddr->currentText(), comDesc->currentText(),
                  PortAddrMgr::LeadingNumber(ledPort->text()));
    saveAddressBook();
}

void TComm::btnDeleteClick()
{
    if (ethAddr->count() == 0 || addrPosition_ < 0)
        return;
    const int p = addrPosition_;
    ethAddr->removeItem(p);
    comDesc->removeItem(p);
    // The entry that slides into p becomes selected; e.g. deleting p = 2 of three entries leaves
    // two, so nothing is selected and addrPosition_ becomes -1.
    ethAddr->setCurrentIndex(p < ethAddr->count() ? p : -1);
    comDesc->setCurrentIndex(p < comDesc->count() ? p : -1);
    addrBook_.Remove(p);
    saveAddressBook();
    if (p >= addrBook_.Count())
        addrPosition_ = -1;
}

bool TComm::eventFilter(QObject* watched, QEvent* event)
{
    // Focus on the description combo or its line edit records the selected index; the event is
    // still passed on to QWidget::eventFilter.
    if ((watched == comDesc || watched == comDesc->lineEdit()) && event->type() == QEvent::FocusIn)
        comDescEnter();
    return QWidget::eventFilter(watched, event);
}
