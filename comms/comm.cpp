#include "comm.h"

#include "appcontext.h"
#include "commstatus.h"
#include "controlgroup.h"
#include "dialogservice.h"
#include "dialup.h"
#include "frame.h"
#include "modemlink.h"
#include "modemsetup.h"
#include "numbertext.h"
#include "phonebook.h"
#include "rangebox.h"
#include "usbsearch.h"
#include "winmsg.h"

#include <QAbstractSocket>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

// While an exchange or a connect runs; a nested call made from an event handled during the
// wait is refused, as it would overwrite the running exchange's state.
class BusyScope {
public:
    explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
    ~BusyScope() { --counter_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& counter_;
};

// Holds the main window for the length of one exchange.
class FormScope {
public:
    explicit FormScope(QPointer<QWidget>& form) : form_(form) { form_ = appcontext::mainForm(); }
    ~FormScope() { form_.clear(); }
    FormScope(const FormScope&) = delete;
    FormScope& operator=(const FormScope&) = delete;

private:
    QPointer<QWidget>& form_;
};

// One pass of the wait: let the port's events and timers run, then give the processor back.
void pumpOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
}

// The caller's clock, which stays the caller's when the engine goes.
class LineClock : public FrameClock {
public:
    explicit LineClock(FrameClock& clock) : clock_(clock) {}
    std::int64_t nowNs() const override { return clock_.nowNs(); }
    void setAlarm(std::int64_t dueNs) override { clock_.setAlarm(dueNs); }

private:
    FrameClock& clock_;
};

void selectText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
}

}  // namespace

TComm::TComm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Comm"));
    setWindowTitle(QStringLiteral("Communications Setup"));
    setAttribute(Qt::WA_QuitOnClose, false);

    commPort_ = new CommPort(this);
    commPort_->setObjectName(QStringLiteral("CommPort"));
    makeEngine(*commPort_, nullptr);
    connect(commPort_, &CommPort::triggerOutSent, engine_, &FrameEngine::portSent);
    connect(commPort_, &CommPort::triggerAvail, engine_, &FrameEngine::portBytesAvailable);
    connect(commPort_, &CommPort::wsConnect, this, &TComm::CommPortWsConnect);
    connect(commPort_, &CommPort::wsDisconnect, this, &TComm::CommPortWsDisconnect);
    connect(commPort_, &CommPort::wsError, this, &TComm::CommPortWsError);

    createDialers();
    buildControls();
    // The form's own values are the defaults of every stored setting.
    rememberedTcpPort_ = secondTcpPort_ = ledPort->text();
    design_ = currentSettings();
    rememberedConnectType_ = design_.connectType;
    btnCCIDetect->setEnabled(false);
    cbCCIConnInfo->setEnabled(false);

    applySettings(CommSettings::load(design_));
    ckAllStationsClick();
    ckProxyClick();
    previousConnectType_ = -1;
    cbConnectTypeSelect();
    adjustSize();
    tapiSetup_->attach(this);
    phonebook_->attach(this);
    phonebook_->FillPhonebookEntries();
    // Every setting the engine works with reaches it when it changes.
    for (QLineEdit* edit : {edRetries, edBackoffTimer, ledModbusNodeAddress})
        connect(edit, &QLineEdit::textChanged, this, &TComm::pushSettings);
    for (QCheckBox* box : {ckAllStations, ckWriteReset, ckAppend})
        connect(box, &QCheckBox::toggled, this, &TComm::pushSettings);
    pushSettings();
}

void TComm::makeEngine(FramePort& port, std::unique_ptr<FrameClock> clock)
{
    engine_ = new FrameEngine(port, std::move(clock), this);
    engine_->setObjectName(QStringLiteral("FrameEngine"));
    engine_->windowMessage = [this](int message, std::intptr_t wParam, std::intptr_t lParam) {
        sendWinMessage(message, wParam, lParam);
    };
    engine_->reopen = [this] { return reopenLink(); };
    engine_->gatewayText = [this](const QByteArray& text) { HandleCciReply(text); };
    // The main window shows status tips on its status line's first panel.
    engine_->statusText = [this](const QString& text) {
        if (QWidget* form = exchangeForm_ ? exchangeForm_.data() : appcontext::mainForm()) {
            QStatusTipEvent tip(text);
            QCoreApplication::sendEvent(form, &tip);
        }
    };
}

void TComm::attachLine(void* line)
{
    auto* given = static_cast<FrameLine*>(line);
    if (!given || !given->port || !given->clock || engine_->busy() || busy_ > 0)
        return;
    commPort_->close();
    commPort_->disconnect(engine_);
    delete engine_;
    line_ = given;
    makeEngine(*line_->port, std::make_unique<LineClock>(*line_->clock));
    line_->log = &commPort_->log();
    FrameEngine* engine = engine_;
    line_->sent = [engine] { engine->portSent(); };
    line_->bytesAvailable = [engine] { engine->portBytesAvailable(); };
    line_->alarm = [engine] { engine->alarm(); };
    // As the socket's own: a reopen is told to the engine, a close ends what waits.
    line_->opened = [this] { CommPortWsConnect(); };
    line_->closed = [this] {
        if (reopening_)
            CommPortWsError(QAbstractSocket::ConnectionRefusedError, QStringLiteral("Connection refused"));
        else
            CommPortWsDisconnect();
    };
    pushSettings();
}

bool TComm::waitForLine()
{
    if (!line_->open())
        return false;
    while (!line_->port->isOpen() && !userCancel_) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!line_->idle())
            break;
    }
    return line_->port->isOpen();
}

void TComm::createDialers()
{
    TapiDevice = new ModemDevice(commPort_, this);
    connect(TapiDevice, &ModemDevice::tapiStatus, this, &TComm::setStatusText);
    tapiSetup_ = new TapiSetupHandlers(*TapiDevice, this);
    RasDialer = new DialUpDialer(this);
    connect(RasDialer, &DialUpDialer::connected, this, &TComm::RasDialerConnected);
    connect(RasDialer, &DialUpDialer::dialError, this, &TComm::RasDialerDialError);
    connect(RasDialer, &DialUpDialer::disconnected, this, &TComm::RasDialerDisconnected);
    phonebook_ = new PhonebookHandlers(*RasDialer, this);
}

TComm::~TComm()
{
    if (line_) {
        line_->port->close();
        line_->log = nullptr;
        line_->sent = line_->bytesAvailable = line_->opened = line_->closed = line_->alarm = nullptr;
    }
    // The port's own destruction must not call back into a half-destroyed engine.
    commPort_->disconnect(this);
    commPort_->disconnect(engine_);
    RasDialer->disconnect(this);
    TapiDevice->disconnect(this);
    commPort_->close();
}

CommSettings TComm::currentSettings() const
{
    CommSettings s;
    s.comNumber = commPort_->comNumber();
    s.portName = commPort_->portName();
    s.baud = commPort_->baud();
    s.dataBits = commPort_->dataBits();
    s.parity = commPort_->parity();
    s.stopBits = commPort_->stopBits();
    s.backoffTimer = edBackoffTimer->text();
    s.retries = edRetries->text();
    s.createLog = ckCreateLog->isChecked();
    s.append = ckAppend->isChecked();
    s.writeReset = ckWriteReset->isChecked();
    s.allHex = ckAllHex->isChecked();
    s.logFileName = ledLogFileName->text();
    s.maxLogSize = edMaxLogSize->text();
    s.comment = ledComment->text();
    s.connectType = cbConnectType->currentIndex();
    s.dialNum = ledDialNumber->text();
    s.maxAttempts = ledMaxAttempts->storedText();
    s.timeBtwnAttempts = ledTimeBtwnAttempts->storedText();
    s.createTapiLog = ckCreateTapiLog->isChecked();
    s.allStations = ckAllStations->isChecked();
    s.modbusNodeAddress = ledModbusNodeAddress->text();
    s.useProxy = ckProxy->isChecked();
    s.proxyPort = commPort_->socks().port;
    s.socksVersion = commPort_->socks().version;
    s.wsAddress = rememberedTcpAddress_;
    s.wsPort = rememberedTcpPort_;
    s.ws2Address = secondTcpAddress_;
    s.ws2Port = secondTcpPort_;
    s.proxyAddress = commPort_->socks().address;
    s.proxyUsername = commPort_->socks().userCode;
    s.proxyPw = commPort_->socks().password;
    return s;
}

void TComm::applySettings(const CommSettings& s)
{
    commPort_->setComNumber(s.comNumber);
    commPort_->setPortName(s.portName);
    commPort_->setBaud(s.baud);
    commPort_->setDataBits(s.dataBits);
    commPort_->setParity(s.parity);
    commPort_->setStopBits(s.stopBits);
    edBackoffTimer->setText(s.backoffTimer);
    edRetries->setText(s.retries);
    ckCreateLog->setChecked(s.createLog);
    ckAppend->setChecked(s.append);
    ckWriteReset->setChecked(s.writeReset);
    ckAllHex->setChecked(s.allHex);
    commPort_->log().setAllHex(s.allHex);
    ledLogFileName->setText(s.logFileName);
    edMaxLogSize->setText(s.maxLogSize);
    ledComment->setText(s.comment);
    cbConnectType->setCurrentIndex(s.connectType >= Serial && s.connectType <= Tcp ? s.connectType : -1);
    ledDialNumber->setText(s.dialNum);
    // A stored number out of range (or no number) cannot reach the modem: the design value stands.
    ledMaxAttempts->setStoredText(s.maxAttempts, design_.maxAttempts);
    ledTimeBtwnAttempts->setStoredText(s.timeBtwnAttempts, design_.timeBtwnAttempts);
    ckCreateTapiLog->setChecked(s.createTapiLog);
    ckAllStations->setChecked(s.allStations);
    ledModbusNodeAddress->setText(s.modbusNodeAddress);
    ckProxy->setChecked(s.useProxy);
    SocksInfo& socks = commPort_->socks();
    socks.port = static_cast<quint16>(s.proxyPort);
    socks.version = s.socksVersion;
    socks.address = s.proxyAddress;
    socks.userCode = s.proxyUsername;
    socks.password = s.proxyPw;
    rememberedTcpAddress_ = s.wsAddress;
    rememberedTcpPort_ = s.wsPort;
    secondTcpAddress_ = s.ws2Address;
    secondTcpPort_ = s.ws2Port;

    // The serial lists show the port's values.
    FillComPortList();
    selectText(cbBaudRate, QString::number(commPort_->baud()));
    selectText(cbDataBits, QString::number(commPort_->dataBits()));
    selectText(cbStopBits, QString::number(commPort_->stopBits()));
    cbParity->setCurrentIndex(commPort_->parity() >= 0 && commPort_->parity() <= 4 ? commPort_->parity() : -1);
    pushSettings();
}

void TComm::selectConnectType(int type)
{
    previousConnectType_ = cbConnectType->currentIndex();
    cbConnectType->setCurrentIndex(type >= Serial && type <= Tcp ? type : -1);
    cbConnectTypeSelect();
}

void TComm::cbConnectTypeSelect()
{
    const int n = cbConnectType->currentIndex();
    if (n == previousConnectType_) {
        if (n == Tcp)
            btnCCIDetect->setEnabled(true);
        return;
    }
    lblModemInfo->setText(QStringLiteral("Not Connected"));
    if (previousConnectType_ == Modem)
        TapiDevice->CancelCall();
    else if (previousConnectType_ == DialUp)
        RasDialer->Hangup();
    if (previousConnectType_ != -1)
        commPort_->close();
    switch (n) {
    case Serial:
    case Modem:
        gbPortSetup->setVisible(n == Serial);
        gbModemSetup->setVisible(n == Modem);
        gbWinsock->setVisible(false);
        connectType_ = n;
        commPort_->setLayer(CommPort::Layer::Serial);
        statusPanels_[1]->clear();
        setWinsockIcon(0);
        btnCCIDetect->setEnabled(false);
        cbCCIConnInfo->setEnabled(false);
        break;
    case DialUp:
    case Tcp: {
        gbPortSetup->setVisible(false);
        gbModemSetup->setVisible(false);
        gbWinsock->setVisible(true);
        if (n == Tcp) {
            ethAddr->setEditText(rememberedTcpAddress_);
            ledPort->setText(rememberedTcpPort_);
        }
        for (QWidget* w :
             std::initializer_list<QWidget*>{ethAddr, comDesc, ledPort, lblEthAddr, lblComDesc, lblPort, btnDelete})
            w->setEnabled(n == Tcp);
        controlgroup::setGroupEnabled(gbDialUp, n == DialUp);
        connectType_ = n;
        commPort_->setLayer(CommPort::Layer::Winsock);
        statusPanels_[1]->setText(QStringLiteral("Winsock Status:"));
        setWinsockIcon(1);
        btnCCIDetect->setEnabled(n == Tcp);
        StatusBar->repaint();
        cbCCIConnInfo->setEnabled(false);
        break;
    }
    default:
        break;
    }
    previousConnectType_ = n;
    pushSettings();
}

void TComm::ckAllStationsClick()
{
    ledModbusNodeAddress->setEnabled(!ckAllStations->isChecked());
}

void TComm::closeEvent(QCloseEvent* event)
{
    currentSettings().store();
    event->accept();
}

// ---- the exchange ----

int TComm::settingNumber(const QLineEdit* edit, const QString& fallback) const
{
    return numtext::tryStrToInt(edit->text()).value_or(fallback.toInt());
}

std::uint8_t TComm::stationAddress() const
{
    if (ckAllStations->isChecked())
        return frame::kAllStations;
    // A number the box let through while being typed (0, 256 and up) would address another
    // station than the one shown: the form's own address is used instead.
    const int address = settingNumber(ledModbusNodeAddress, design_.modbusNodeAddress);
    return static_cast<std::uint8_t>(address >= 1 && address <= 255 ? address : design_.modbusNodeAddress.toInt());
}

FrameSettings TComm::frameSettings() const
{
    FrameSettings s;
    // Retries below 1, or a text that is no number, still send once: never not at all.
    s.retries = std::max(1, numtext::tryStrToInt(edRetries->text()).value_or(1));
    s.backoffTicks = std::clamp(settingNumber(edBackoffTimer, design_.backoffTimer), 0, CommPort::kMaxTimerTicks);
    s.station = stationAddress();
    if (commPort_->layer() == CommPort::Layer::Serial)
        s.lineByteNs = static_cast<std::int64_t>(commPort_->byteTimeSeconds() * 1e9);
    s.writeTraceAfterAnswer = ckWriteReset->isChecked();
    s.appendTrace = ckAppend->isChecked();
    return s;
}

void TComm::pushSettings()
{
    if (engine_)
        engine_->setSettings(frameSettings());
}

void TComm::trace(const QString& line)
{
    commPort_->log().addString(line);
}

void TComm::sendWinMessage(int message, std::intptr_t wParam, std::intptr_t lParam)
{
    // Every block of a download sends several messages: the window is looked up once for the
    // exchange (by a property of the application) rather than for each of them.
    if (QWidget* form = exchangeForm_ ? exchangeForm_.data() : appcontext::mainForm()) {
        WinMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(form, &event);
    }
}

void TComm::delayTicks(int ticks)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(ticks) * CommPort::kTickMs)
        pumpOnce();
}

void TComm::SetUserCancel(bool cancel)
{
    userCancel_ = cancel;
    QCoreApplication::processEvents();
    QThread::msleep(100);
}

int TComm::SendReceive(const std::uint8_t* request, int length, std::uint8_t* reply, int* replyLength, bool notify)
{
    if (busy_ > 0)
        return commstatus::kWaiting;
    if (!request || length < 1 || length > frame::kMaxMessage)
        return commstatus::kInvalidResponse;
    BusyScope busy(busy_);
    FormScope form(exchangeForm_);
    std::memcpy(transmitArea_.data(), request, static_cast<std::size_t>(length));
    if (userCancel_)
        return commstatus::kCancelled;
    // The baud rate may have been chosen since the last snapshot.
    pushSettings();
    if (!engine_->submit(transmitArea_.data(), length, notify))
        return commstatus::kWaiting;
    // The one wait: each pass handles the window messages waiting and, when there are none,
    // sleeps in the event dispatcher until the next one (the answer's bytes, the engine's alarm,
    // which is always set while a request is under way, or the user's input).
    while (engine_->busy()) {
        if (userCancel_) {
            engine_->cancel();
            delayTicks(2);
            break;
        }
        if (!line_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            continue;
        }
        // A line of the caller's own: its time moves on to its next event when no window event waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (engine_->busy() && !userCancel_)
            line_->idle();
    }
    const int result = engine_->result();
    if (result == commstatus::kSuccess) {
        if (reply)
            std::memcpy(reply, engine_->reply(), static_cast<std::size_t>(engine_->replyLength()));
        if (replyLength)
            *replyLength = engine_->replyLength();
    }
    return result;
}

bool TComm::reopenLink()
{
    if (connectType_ == DialUp) {
        const bool up = Connect() == 0;
        // A cancel or Logoff during the dial ends the request as a cancel, not as a closed port.
        if (!up && userCancel_)
            engine_->cancel();
        return up;
    }
    if (connectType_ != Tcp)
        return false;
    linkState_ = LinkConnecting;
    commPort_->setWsAddress(ethAddr->currentText());
    commPort_->setWsPort(ledPort->text());
    setWinsockIcon(2);
    reopening_ = true;
    if (line_ ? !line_->open() : !commPort_->open()) {
        reopening_ = false;
        linkState_ = LinkDown;
        return false;
    }
    return true;
}

void TComm::linkUp()
{
    sendWinMessage(winmsg::WM_COMMSTATE, 1, 0);
    setSettingsLocked(true);
    linkState_ = LinkOnline;
}

void TComm::HandleCciReply(const QByteArray& text)
{
    if (text.isEmpty())
        return;
    if (text[0] == 'C') {
        // Each list is the gateway's whole list: it replaces the one shown.
        cciConnections_.clear();
        cbCCIConnInfo->clear();
        QString item;
        for (int i = 1; i < text.size(); ++i) {
            if (text[i] == ',') {
                cciConnections_ << item;
                item.clear();
            } else {
                item += QLatin1Char(text[i]);
            }
        }
        for (const QString& entry : cciConnections_)
            cbCCIConnInfo->addItem(entry);
    } else if (text[0] == 'A') {
        const QString rest = QString::fromLatin1(text.mid(1));
        const int address = numtext::tryStrToInt(rest).value_or(0);
        // Only a station address can be used; anything else leaves the address as it was.
        if (address >= 1 && address <= 255)
            ledModbusNodeAddress->setText(rest.trimmed());
    }
}

void TComm::WriteToCommLog(const QString& text)
{
    if (commPort_->log().isOn())
        trace(QStringLiteral("ProgComment:") + text);
}

// ---- the link ----

void TComm::setStatusText(const QString& text)
{
    statusPanels_[0]->setText(text);
}

QPixmap TComm::imlWSstatus(int index)
{
    // 0 none, 1 disconnected (a red plug with a gap), 2 connected (a green plug, joined).
    QPixmap picture(25, 16);
    picture.fill(Qt::transparent);
    if (index != 1 && index != 2)
        return picture;
    const bool connected = index == 2;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(connected ? QColor(0, 170, 0) : QColor(210, 0, 0));
    const int gap = connected ? 0 : 4;
    // The plug on the left with its two pins, the socket on the right.
    painter.drawRoundedRect(QRectF(1.5, 3.5, 8, 9), 2, 2);
    painter.drawLine(QPointF(9.5, 6.5), QPointF(12.5 - gap / 2.0, 6.5));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(12.5 - gap / 2.0, 9.5));
    painter.drawRoundedRect(QRectF(12.5 + gap / 2.0, 3.5, 8, 9), 2, 2);
    painter.drawLine(QPointF(0, 8), QPointF(1.5, 8));
    painter.drawLine(QPointF(20.5 + gap / 2.0, 8), QPointF(25, 8));
    return picture;
}

void TComm::setWinsockIcon(int index)
{
    winsockIcon_ = index;
    statusPanels_[2]->setProperty("winsockIcon", index);
    // The panel shows the image of the list at its left and top.
    statusPanels_[2]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusPanels_[2]->setPixmap(imlWSstatus(index));
}

void TComm::setSetupGroupsEnabled(bool enabled)
{
    for (QGroupBox* group : {gbPortSetup, gbModemSetup, gbWinsock})
        controlgroup::setGroupEnabled(group, enabled);
}

void TComm::setSettingsLocked(bool locked)
{
    setSetupGroupsEnabled(!locked);
    if (locked)
        lblModemInfo->setEnabled(true);
    cbConnectType->setEnabled(!locked);
}

bool TComm::waitForTcp()
{
    // A connection is told as quickly as a silent unit: within the time of one request.
    QElapsedTimer clock;
    clock.start();
    while (commPort_->isConnecting() && !userCancel_ && clock.elapsed() < FrameEngine::kDeadLineNs / 1'000'000)
        pumpOnce();
    if (commPort_->isConnecting()) {
        commPort_->close();
        if (!userCancel_)
            CommPortWsError(QAbstractSocket::SocketTimeoutError, QStringLiteral("Connection timed out"));
    }
    return commPort_->isOpen();
}

int TComm::Connect()
{
    BusyScope busy(busy_);
    // Another connection may end in another line, and nothing of the last one is still owed.
    engine_->resetLink();
    pushSettings();
    reopening_ = false;
    // A call the modem holds is the link itself: closing the port would end it.
    if (!(connectType_ == Modem && TapiDevice->portOpen()))
        commPort_->close();
    if (line_)
        line_->port->close();
    linkState_ = LinkDown;
    if (connectType_ == Modem && !connectModem()) {
        sendWinMessage(winmsg::WM_COMMSTATE, 0, 0);
        return 1;
    }
    if (connectType_ == Tcp || connectType_ == DialUp) {
        commPort_->setWsAddress(ethAddr->currentText());
        commPort_->setWsPort(ledPort->text());
        setWinsockIcon(2);
    }
    linkState_ = LinkConnecting;
    if (connectType_ == DialUp && !dialUp()) {
        linkState_ = LinkDown;
        sendWinMessage(winmsg::WM_COMMSTATE, 0, 0);
        return 1;
    }
    // The modem's device has opened the port itself.
    bool opened = false;
    if (line_)
        opened = waitForLine();
    else
        opened = connectType_ == Modem ? commPort_->isOpen() : commPort_->open();
    if (opened && !line_ && (connectType_ == Tcp || connectType_ == DialUp))
        opened = waitForTcp();
    if (!opened) {
        if (connectType_ == Serial) {
            trace(commPort_->lastError());
            setStatusText(commPort_->lastError());
        }
        linkState_ = LinkDown;
        sendWinMessage(winmsg::WM_COMMSTATE, 0, 0);
        return 1;
    }
    QThread::msleep(20);
    linkUp();
    return 0;
}

bool TComm::connectModem()
{
    if (TapiDevice->portOpen()) {
        if (commPort_->isOpen())
            return true;
        // The port was closed under the call (the setup window's OK does so): end it and dial anew.
        TapiDevice->CancelCall();
    }
    // A dial that cannot start is a failed connect, not a link.
    if (TapiDevice->Dial(ledDialNumber->text()) != 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = TapiDevice->worstCaseMs() + 5000;
    while (TapiDevice->GetTapiState() != ModemDevice::Connected && !TapiDevice->stopped() && !userCancel_ &&
           clock.elapsed() < bound)
        pumpOnce();
    if (!TapiDevice->portOpen()) {
        TapiDevice->CancelCall();
        return false;
    }
    return true;
}

bool TComm::dialUp()
{
    // Bringing up a connection that is already up would drop it for a moment: only the TCP
    // link over it has to be opened again.
    if (RasDialer->confirmConnected()) {
        dialWaitState_ = 0;
        return true;
    }
    const int result = RasDialer->Dial();
    if (result != 0) {
        // Going on as connected after a dial that never started only postponed the failure.
        DialogService::ask(QMessageBox::Critical, QStringLiteral("Error"), RasDialer->GetErrorText(result),
                           QMessageBox::Ok);
        return false;
    }
    dialWaitState_ = 1;
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = RasDialer->worstCaseMs() + 5000;
    while (dialWaitState_ == 1 && !userCancel_ && clock.elapsed() < bound)
        pumpOnce();
    if (dialWaitState_ == 1) {
        RasDialer->Hangup();
        dialWaitState_ = 3;
    }
    return dialWaitState_ == 0;
}

void TComm::RasDialerConnected()
{
    dialWaitState_ = 0;
}

void TComm::RasDialerDisconnected()
{
    dialWaitState_ = 2;
}

void TComm::RasDialerDialError(int code)
{
    if (code != DialUpDialer::ErrorPortDisconnected)
        DialogService::ask(QMessageBox::Critical, QStringLiteral("Error"), RasDialer->GetErrorText(code),
                           QMessageBox::Ok);
    dialWaitState_ = 3;
}

void TComm::Disconnect(bool onlyReset)
{
    if (!onlyReset) {
        if (connectType_ == Modem)
            TapiDevice->CancelCall();
        else if (connectType_ == DialUp)
            RasDialer->Hangup();
        commPort_->close();
        if (line_)
            line_->port->close();
    }
    // A disconnect right after an answer (the logoff behind a reboot) stays disconnected.
    engine_->linkDown();
    sendWinMessage(winmsg::WM_COMMSTATE, 0, 0);
    setSettingsLocked(false);
    linkState_ = LinkDown;
}

void TComm::CommPortWsConnect()
{
    setWinsockIcon(2);
    trace(QStringLiteral("winsock connect"));
    setStatusText(QStringLiteral("Winsock connected"));
    StatusBar->repaint();
    if (reopening_) {
        // Opened again for a request: the link is up as after a connect.
        reopening_ = false;
        linkUp();
        engine_->portOpened();
    }
}

void TComm::CommPortWsDisconnect()
{
    setWinsockIcon(1);
    commPort_->close();
    engine_->portClosed();
}

void TComm::CommPortWsError(int code, const QString& text)
{
    const QString message = QStringLiteral("Message: (%1) %2").arg(code).arg(text);
    trace(message);
    setStatusText(message);
    StatusBar->repaint();
    if (reopening_ && !commPort_->isConnecting() && !commPort_->isOpen()) {
        reopening_ = false;
        linkState_ = LinkDown;
        engine_->portClosed();
    }
}
