// The "Communications Setup" form's controls, as the form is laid out: the time-outs and options
// on the left, the three setup groups on one spot on the right, the hidden Logging group, the
// buttons and the status bar.
#include "comm.h"

#include "dialup.h"
#include "modemlink.h"
#include "modemsetup.h"
#include "phonebook.h"
#include "rangebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// A text box that accepts only a run of decimal digits. The pattern also matches no digits at all,
// so an empty box is accepted, and there is no sign and no upper bound. The box becomes the
// validator's parent and so owns it.
QLineEdit* positiveIntegerBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    return edit;
}

// A drop-down list that reports when its list is about to open.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Empty unless the builder sets it, so a list made here that nobody hooks opens as a plain
    // combo box.
    std::function<void()> onDropDown;

    // The callback runs before the popup is shown, so a handler that refills the items (the port
    // list, for one) has its new items in the list that opens.
    void showPopup() override
    {
        // Guarded because most lists made through dropDownList never get a callback.
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

// Every list made here is a DropDownComboBox, which is what lets buildControls static_cast
// cbConnectType and cbComPortNum to hook their drop-downs. The two address boxes are plain
// QComboBox objects made elsewhere and must not be cast this way.
QComboBox* dropDownList(const QString& name, const QStringList& items, QWidget* parent)
{
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    // Index -1 leaves the list showing no choice until settings are applied or the user picks one.
    box->setCurrentIndex(-1);
    return box;
}

// Each helper sets the object name, so the form's controls can be found by the names the form
// binds.
QCheckBox* checkBox(const QString& name, const QString& caption, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QLabel* label(const QString& name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// The outer row holds two things: the main column, then the Logging group to its right. The main
// column stacks the type row, the left and setup columns, the button row and the status bar, in
// that order.
void TComm::buildControls()
{
    auto* outer = new QHBoxLayout(this);
    auto* top = new QVBoxLayout;
    outer->addLayout(top);

    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = label(QStringLiteral("lblConnectType"), QStringLiteral("Connection Type :"), this);
    // One bold font is shared by the type label, the type list and the USB port label.
    QFont bold = typeLabel->font();
    bold.setBold(true);
    typeLabel->setFont(bold);
    cbConnectType = dropDownList(QStringLiteral("cbConnectType"),
                                 {QStringLiteral("Com Port Direct"), QStringLiteral("Modem"),
                                  QStringLiteral("Dial-up Networking (RAS)"), QStringLiteral("Ethernet (TCP)")},
                                 this);
    cbConnectType->setFont(bold);
    // activated is emitted only when the user picks an item, not on setCurrentIndex. Loading
    // settings into the list therefore does not run cbConnectTypeSelect.
    connect(cbConnectType, &QComboBox::activated, this, &TComm::cbConnectTypeSelect);
    // The cast holds only because dropDownList built this list as a DropDownComboBox.
    static_cast<DropDownComboBox*>(cbConnectType)->onDropDown = [this] { cbConnectTypeDropDown(); };
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(cbConnectType);
    top->addLayout(typeRow);
    // Time-outs and options on the left; the three setup groups share one place on the right,
    // the connection type deciding which is visible.
    auto* columns = new QHBoxLayout;
    auto* leftColumn = new QVBoxLayout;
    auto* setupColumn = new QVBoxLayout;
    columns->addLayout(leftColumn);
    // Stretch factor 1 gives all extra width to the setup column, so the left column keeps its
    // natural width.
    columns->addLayout(setupColumn, 1);
    top->addLayout(columns);

    auto* gbTimeOuts = new QGroupBox(QStringLiteral("TimeOuts"), this);
    gbTimeOuts->setObjectName(QStringLiteral("gbTimeOuts"));
    auto* timeOuts = new QFormLayout(gbTimeOuts);
    // The starting texts of the time-out boxes come from design_, the form's default settings.
    edBackoffTimer = positiveIntegerBox(QStringLiteral("edBackoffTimer"), design_.backoffTimer, gbTimeOuts);
    auto* backoffRow = new QHBoxLayout;
    backoffRow->addWidget(edBackoffTimer);
    backoffRow->addWidget(label(QStringLiteral("lblTicks"), QStringLiteral("Ticks"), gbTimeOuts));
    timeOuts->addRow(QStringLiteral("Backoff Timer"), backoffRow);
    edRetries = positiveIntegerBox(QStringLiteral("edRetries"), design_.retries, gbTimeOuts);
    timeOuts->addRow(QStringLiteral("Retries"), edRetries);
    leftColumn->addWidget(gbTimeOuts);

    auto* gbOptions = new QGroupBox(QStringLiteral("Communications Options"), this);
    gbOptions->setObjectName(QStringLiteral("gbCommOptions"));
    auto* options = new QFormLayout(gbOptions);
    ckAllStations =
        checkBox(QStringLiteral("ckAllStations"), QStringLiteral("\"All Stations\""), design_.allStations, gbOptions);
    // Unlike activated, toggled also fires when the box is set in code, so ckAllStationsClick also
    // runs when settings are loaded.
    connect(ckAllStations, &QCheckBox::toggled, this, &TComm::ckAllStationsClick);
    options->addRow(ckAllStations);
    ledModbusNodeAddress = new QLineEdit(design_.modbusNodeAddress, gbOptions);
    ledModbusNodeAddress->setObjectName(QStringLiteral("ledModbusNodeAddress"));
    // Only whole numbers from 1 to 255 can be entered. For example, "0" and "256" are not accepted
    // as finished input.
    ledModbusNodeAddress->setValidator(new QIntValidator(1, 255, ledModbusNodeAddress));
    // The address box starts disabled.
    ledModbusNodeAddress->setEnabled(false);
    options->addRow(QStringLiteral("Modbus Address"), ledModbusNodeAddress);
    btnCCIDetect = button(QStringLiteral("btnCCIDetect"), QStringLiteral("CCI Detect"), gbOptions);
    // Starts empty; the list is meant to be filled from gateway detection.
    cbCCIConnInfo = dropDownList(QStringLiteral("cbCCIConnInfo"), {}, gbOptions);
    options->addRow(btnCCIDetect, cbCCIConnInfo);
    connect(btnCCIDetect, &QPushButton::clicked, this, &TComm::btnCCIDetectClick);
    connect(cbCCIConnInfo, &QComboBox::activated, this, &TComm::cbCCIConnInfoSelect);
    leftColumn->addWidget(gbOptions);
    leftColumn->addStretch(1);

    gbPortSetup = new QGroupBox(QStringLiteral("Port Setup"), this);
    gbPortSetup->setObjectName(QStringLiteral("gbPortSetup"));
    auto* port = new QFormLayout(gbPortSetup);
    // The port list has no items at build time. It is filled each time it is about to open, and
    // each item's data holds the device name.
    cbComPortNum = dropDownList(QStringLiteral("cbComPortNum"), {}, gbPortSetup);
    static_cast<DropDownComboBox*>(cbComPortNum)->onDropDown = [this] { FillComPortList(); };
    // Picking a port sets the port's name, and for a /dev/ttyS device also its number. Unlike the
    // other port settings, this handler does not push settings to the engine.
    connect(cbComPortNum, &QComboBox::activated, this, [this](int index) {
        const QString name = cbComPortNum->itemData(index).toString();
        commPort_->setPortName(name);
        static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d+)$"));
        const auto match = ttyS.match(name);
        // The number is the device's index plus one: /dev/ttyS0 gives 1 and /dev/ttyS3 gives 4.
        // Any other name, such as a USB serial device, leaves the number as it was.
        if (match.hasMatch())
            commPort_->setComNumber(match.captured(1).toInt() + 1);
    });
    port->addRow(QStringLiteral("Com Port"), cbComPortNum);
    cbBaudRate =
        dropDownList(QStringLiteral("cbBaudRate"),
                     {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
                      QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                      QStringLiteral("57600"), QStringLiteral("115200")},
                     gbPortSetup);
    // The chosen text is taken as the rate ("9600" gives 9600). Then pushSettings hands the engine
    // a fresh snapshot of the form.
    connect(cbBaudRate, &QComboBox::activated, this, [this] {
        commPort_->setBaud(cbBaudRate->currentText().toInt());
        pushSettings();
    });
    port->addRow(QStringLiteral("Baud Rate"), cbBaudRate);
    cbDataBits =
        dropDownList(QStringLiteral("cbDataBits"),
                     {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}, gbPortSetup);
    // The item text is the bit count itself, 5 to 8.
    connect(cbDataBits, &QComboBox::activated, this, [this] {
        commPort_->setDataBits(cbDataBits->currentText().toInt());
        pushSettings();
    });
    port->addRow(QStringLiteral("Data Bits"), cbDataBits);
    cbParity = dropDownList(QStringLiteral("cbParity"),
                            {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                             QStringLiteral("Mark"), QStringLiteral("Space")},
                            gbPortSetup);
    // The list index is passed to the port as the parity: None 0, Odd 1, Even 2, Mark 3, Space 4.
    // Reordering the items would change the values sent.
    connect(cbParity, &QComboBox::activated, this, [this](int index) {
        commPort_->setParity(index);
        pushSettings();
    });
    port->addRow(QStringLiteral("Parity"), cbParity);
    cbStopBits = dropDownList(QStringLiteral("cbStopBits"), {QStringLiteral("1"), QStringLiteral("2")}, gbPortSetup);
    // The item text is the stop-bit count, 1 or 2.
    connect(cbStopBits, &QComboBox::activated, this, [this] {
        commPort_->setStopBits(cbStopBits->currentText().toInt());
        pushSettings();
    });
    port->addRow(QStringLiteral("Stop Bits"), cbStopBits);
    setupColumn->addWidget(gbPortSetup);

    gbModemSetup = new QGroupBox(QStringLiteral("Modem Setup"), this);
    gbModemSetup->setObjectName(QStringLiteral("gbModemSetup"));
    auto* modem = new QFormLayout(gbModemSetup);
    ledDialNumber = new QLineEdit(design_.dialNum, gbModemSetup);
    ledDialNumber->setObjectName(QStringLiteral("ledDialNumber"));
    btnSelDevice = button(QStringLiteral("btnSelDevice"), QStringLiteral("Select Device"), gbModemSetup);
    lblSelDevice = label(QStringLiteral("lblSelDevice"), QString(), gbModemSetup);
    modem->addRow(btnSelDevice, lblSelDevice);
    btnTapiCfg = button(QStringLiteral("btnTapiCfg"), QStringLiteral("Configure"), gbModemSetup);
    modem->addRow(btnTapiCfg);
    modem->addRow(QStringLiteral("Dial Number"), ledDialNumber);
    // Attempts are bounded to 1..100 by the range box, and the wait between them (below) to
    // 1..1000 seconds.
    ledMaxAttempts = new RangeBox(QStringLiteral("ledMaxAttempts"), design_.maxAttempts, 1, 100, gbModemSetup);
    modem->addRow(QStringLiteral("Maximum Attempts"), ledMaxAttempts);
    ledTimeBtwnAttempts =
        new RangeBox(QStringLiteral("ledTimeBtwnAttempts"), design_.timeBtwnAttempts, 1, 1000, gbModemSetup);
    auto* attemptsRow = new QHBoxLayout;
    attemptsRow->addWidget(ledTimeBtwnAttempts);
    attemptsRow->addWidget(label(QStringLiteral("lblSeconds"), QStringLiteral("Seconds"), gbModemSetup));
    modem->addRow(QStringLiteral("Time Between Attempts"), attemptsRow);
    ckCreateTapiLog = checkBox(QStringLiteral("ckCreateTapiLog"), QStringLiteral("Create Tapi Log"),
                               design_.createTapiLog, gbModemSetup);
    modem->addRow(ckCreateTapiLog);
    // Starts blank; it is shown centred in blue text.
    lblModemInfo = label(QStringLiteral("lblModemInfo"), QString(), gbModemSetup);
    lblModemInfo->setAlignment(Qt::AlignCenter);
    lblModemInfo->setStyleSheet(QStringLiteral("color: blue"));
    modem->addRow(lblModemInfo);
    setupColumn->addWidget(gbModemSetup);

    gbWinsock = new QGroupBox(QStringLiteral("Ethernet (TCP)  Setup"), this);
    gbWinsock->setObjectName(QStringLiteral("gbWinsock"));
    auto* winsock = new QFormLayout(gbWinsock);
    // A plain editable combo box, so it has no drop-down hook. Its items come from the address
    // book.
    ethAddr = new QComboBox(gbWinsock);
    ethAddr->setObjectName(QStringLiteral("ethAddr"));
    ethAddr->setEditable(true);
    // The book decides what the lists hold; Enter must not add items of its own.
    ethAddr->setInsertPolicy(QComboBox::NoInsert);
    lblEthAddr = label(QStringLiteral("lblEthAddr"), QStringLiteral("Analyzer IP Address:"), gbWinsock);
    winsock->addRow(lblEthAddr, ethAddr);
    comDesc = new QComboBox(gbWinsock);
    comDesc->setObjectName(QStringLiteral("comDesc"));
    comDesc->setEditable(true);
    comDesc->setInsertPolicy(QComboBox::NoInsert);
    // Whichever of the two takes the focus, the box has received it.
    comDesc->installEventFilter(this);
    comDesc->lineEdit()->installEventFilter(this);
    lblComDesc = label(QStringLiteral("lblComDesc"), QStringLiteral("Description:"), gbWinsock);
    winsock->addRow(lblComDesc, comDesc);
    // The Delete button sits in the Ethernet group, below the description box.
    btnDelete = new QPushButton(QStringLiteral("Delete"), gbWinsock);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    winsock->addRow(btnDelete);
    ledPort = new QLineEdit(design_.wsPort, gbWinsock);
    ledPort->setObjectName(QStringLiteral("ledPort"));
    lblPort = label(QStringLiteral("lblPort"), QStringLiteral("Port"), gbWinsock);
    winsock->addRow(lblPort, ledPort);
    // A choice in either list goes through activated. Enter in any of the three boxes goes through
    // returnPressed, to the matching key handler.
    connect(ethAddr, &QComboBox::activated, this, &TComm::ethAddrSelect);
    connect(comDesc, &QComboBox::activated, this, &TComm::comDescSelect);
    connect(ethAddr->lineEdit(), &QLineEdit::returnPressed, this, &TComm::ethAddrKeyPress);
    connect(comDesc->lineEdit(), &QLineEdit::returnPressed, this, &TComm::comDescKeyDown);
    connect(ledPort, &QLineEdit::returnPressed, this, &TComm::ledPortKeyPress);
    connect(btnDelete, &QPushButton::clicked, this, &TComm::btnDeleteClick);
    // The proxy controls are built and wired but start hidden, and the settings button also starts
    // disabled.
    ckProxy = checkBox(QStringLiteral("ckProxy"), QStringLiteral("Use Proxy"), design_.useProxy, gbWinsock);
    connect(ckProxy, &QCheckBox::toggled, this, &TComm::ckProxyClick);
    btnProxy = button(QStringLiteral("btnProxy"), QStringLiteral("Proxy Settings..."), gbWinsock);
    btnProxy->setEnabled(false);
    connect(btnProxy, &QPushButton::clicked, this, &TComm::btnProxyClick);
    winsock->addRow(ckProxy, btnProxy);
    ckProxy->setVisible(false);
    btnProxy->setVisible(false);

    // Dial-up networking: the phonebook and its entry.
    gbDialUp = new QGroupBox(QStringLiteral("Dial-Up Access"), gbWinsock);
    // The dial-up group's parent is the Ethernet group, not the form.
    gbDialUp->setObjectName(QStringLiteral("gbDialUp"));
    auto* dialUp = new QVBoxLayout(gbDialUp);
    gbPhonebook = new QGroupBox(QStringLiteral(" Phonebook "), gbDialUp);
    gbPhonebook->setObjectName(QStringLiteral("gbPhonebook"));
    auto* phonebook = new QFormLayout(gbPhonebook);
    // The phonebook path starts with the text "Default".
    PhonebookEdit = new QLineEdit(QStringLiteral("Default"), gbPhonebook);
    PhonebookEdit->setObjectName(QStringLiteral("PhonebookEdit"));
    PhonebookBtn = button(QStringLiteral("PhonebookBtn"), QStringLiteral("..."), gbPhonebook);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PhonebookEdit);
    pathRow->addWidget(PhonebookBtn);
    phonebook->addRow(QStringLiteral("Path"), pathRow);
    dialUp->addWidget(gbPhonebook);
    auto* entryRow = new QFormLayout;
    // The entry list starts empty.
    EntrySelect = dropDownList(QStringLiteral("EntrySelect"), {}, gbDialUp);
    entryRow->addRow(QStringLiteral("Entry"), EntrySelect);
    dialUp->addLayout(entryRow);
    auto* entryButtons = new QHBoxLayout;
    btnPBAddEntry = button(QStringLiteral("btnPBAddEntry"), QStringLiteral("Add"), gbDialUp);
    btnPBEditEntry = button(QStringLiteral("btnPBEditEntry"), QStringLiteral("Edit"), gbDialUp);
    btnPBDeleteEntry = button(QStringLiteral("btnPBDeleteEntry"), QStringLiteral("Delete"), gbDialUp);
    entryButtons->addWidget(btnPBAddEntry);
    entryButtons->addWidget(btnPBEditEntry);
    entryButtons->addWidget(btnPBDeleteEntry);
    dialUp->addLayout(entryButtons);
    // The dial-up group is a row inside the Ethernet group, so it is shown or hidden together with
    // that group.
    winsock->addRow(gbDialUp);
    setupColumn->addWidget(gbWinsock);
    // The stretch keeps the setup groups at the top of their column when the visible group is
    // short.
    setupColumn->addStretch(1);

    // The Logging group is added to the right of the main column and starts hidden.
    outer->addWidget(buildLoggingGroup());

    auto* bottom = new QHBoxLayout;
    btnOK = button(QStringLiteral("btnOK"), QStringLiteral("OK"), this);
    connect(btnOK, &QPushButton::clicked, this, &TComm::btnOKClick);
    btnResetDefaults = button(QStringLiteral("btnResetDefaults"), QStringLiteral("Reset Defaults"), this);
    connect(btnResetDefaults, &QPushButton::clicked, this, &TComm::btnResetDefaultsClick);
    btnDiagnostics = button(QStringLiteral("btnDiagnostics"), QStringLiteral("Diagnostics"), this);
    // Diagnostics is wired up but starts hidden.
    btnDiagnostics->setVisible(false);
    connect(btnDiagnostics, &QPushButton::clicked, this, &TComm::btnDiagnosticsClick);
    foundUSBport = label(QStringLiteral("foundUSBport"), QString(), this);
    foundUSBport->setFont(bold);
    // Stretch factor 1 lets the USB port label take the free width, pushing the three buttons to
    // the right.
    bottom->addWidget(foundUSBport, 1);
    bottom->addWidget(btnResetDefaults);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnDiagnostics);
    top->addLayout(bottom);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // The first panel is the stretching message area, at least 641 pixels wide.
    statusPanels_[0] = label(QStringLiteral("StatusBarPanel0"), QString(), StatusBar);
    statusPanels_[0]->setMinimumWidth(641);
    statusPanels_[1] = label(QStringLiteral("StatusBarPanel1"), QString(), StatusBar);
    statusPanels_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width is the larger of 85 and the caption's text width plus 8. For example, a caption 90
    // pixels wide gives 98.
    statusPanels_[1]->setMinimumWidth(
        std::max(85, statusPanels_[1]->fontMetrics().horizontalAdvance(QStringLiteral("Winsock Status:")) + 8));
    statusPanels_[2] = label(QStringLiteral("StatusBarPanel2"), QString(), StatusBar);
    // Panel 2 is 50 pixels wide, wide enough for the 25-pixel link images.
    statusPanels_[2]->setMinimumWidth(50);
    // Panel 0 is a normal widget on the left. Panels 1 and 2 are permanent, so they stay at the
    // right and are not covered by temporary messages.
    StatusBar->addWidget(statusPanels_[0], 1);
    StatusBar->addPermanentWidget(statusPanels_[1]);
    StatusBar->addPermanentWidget(statusPanels_[2]);
    top->addWidget(StatusBar);
}

// Builds the log options, file name, size limit, comment box and the four log buttons, then
// returns the group hidden for the caller to place.
QWidget* TComm::buildLoggingGroup()
{
    gbLogging = new QGroupBox(QStringLiteral("Logging"), this);
    gbLogging->setObjectName(QStringLiteral("gbLogging"));
    auto* logging = new QFormLayout(gbLogging);
    ckCreateLog = checkBox(QStringLiteral("ckCreateLog"), QStringLiteral("Create Log"), design_.createLog, gbLogging);
    connect(ckCreateLog, &QCheckBox::toggled, this, &TComm::ckCreateLogClick);
    ckAppend = checkBox(QStringLiteral("ckAppend"), QStringLiteral("Append"), design_.append, gbLogging);
    ckAllHex = checkBox(QStringLiteral("ckAllHex"), QStringLiteral("All Hex"), design_.allHex, gbLogging);
    connect(ckAllHex, &QCheckBox::toggled, this, &TComm::ckAllHexClick);
    // "&&" shows one literal ampersand, because a single & in a Qt caption marks a keyboard
    // mnemonic.
    ckWriteReset = checkBox(QStringLiteral("ckWriteReset"), QStringLiteral("Write && Reset after success"),
                            design_.writeReset, gbLogging);
    logging->addRow(ckCreateLog, ckAppend);
    logging->addRow(ckAllHex, ckWriteReset);
    ledLogFileName = new QLineEdit(design_.logFileName, gbLogging);
    ledLogFileName->setObjectName(QStringLiteral("ledLogFileName"));
    logging->addRow(QStringLiteral("Log File Name"), ledLogFileName);
    // The size limit accepts digits only, so it can be empty but never negative.
    edMaxLogSize = positiveIntegerBox(QStringLiteral("edMaxLogSize"), design_.maxLogSize, gbLogging);
    lblMaxLogSize = label(QStringLiteral("lblMaxLogSize"), QStringLiteral("Max Log Size"), gbLogging);
    lblBytes = label(QStringLiteral("lblBytes"), QStringLiteral("bytes"), gbLogging);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(edMaxLogSize);
    sizeRow->addWidget(lblBytes);
    logging->addRow(lblMaxLogSize, sizeRow);
    ledComment = new QLineEdit(design_.comment, gbLogging);
    ledComment->setObjectName(QStringLiteral("ledComment"));
    logging->addRow(QStringLiteral("Comment"), ledComment);
    btnStartStopLog = button(QStringLiteral("btnStartStopLog"), QStringLiteral("Start Logging"), gbLogging);
    btnPauseLog = button(QStringLiteral("btnPauseLog"), QStringLiteral("Pause"), gbLogging);
    btnClearLog = button(QStringLiteral("btnClearLog"), QStringLiteral("Clear"), gbLogging);
    btnAddComment = button(QStringLiteral("btnAddComment"), QStringLiteral("Add Comment to Log"), gbLogging);
    // All four log buttons start disabled.
    for (QPushButton* b : {btnStartStopLog, btnPauseLog, btnClearLog, btnAddComment})
        b->setEnabled(false);
    logging->addRow(btnStartStopLog, btnPauseLog);
    logging->addRow(btnClearLog, btnAddComment);
    connect(btnStartStopLog, &QPushButton::clicked, this, &TComm::btnStartStopLogClick);
    connect(btnPauseLog, &QPushButton::clicked, this, &TComm::btnPauseLogClick);
    connect(btnClearLog, &QPushButton::clicked, this, &TComm::btnClearLogClick);
    connect(btnAddComment, &QPushButton::clicked, this, &TComm::btnAddCommentClick);
    gbLogging->setVisible(false);
    return gbLogging;
}
