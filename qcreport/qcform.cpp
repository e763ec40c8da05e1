/*
 * Builds and runs the Q.C. report window: grids of titled rows and edits from the designer, plus
 * one tab per stream built in code, every control reachable by an object name that carries its
 * stream number. The constructor sizes the grids, builds the stream tabs and only then fits the
 * boxes, so the fitting reaches the stream tabs' edits too. Each window activation reads the saved
 * file (once per run), blanks the primary-calibration labels and, when the services say someone is
 * logged on, fills the controls from the unit's points and tells new fill failures once. Temporary
 * Save writes the customer, technician, date and notes back to that file, and closing only hides
 * the window.
 */
#include "qcform.h"

#include "analyzer.h"
#include "ui_qcform.h"

#include "advpagecontrol.h"
#include "dialogservice.h"
#include "qcfillmap.h"
#include "qcformstreams.h"
#include "textroom.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qcreport {

// Row titles of the designer's grids: each entry is one grid row, and the array's size is the row
// count setUpGrid gives the grid.
const std::array<const char*, 3> kCustomerRows = {"Customer", "P.O. No.", "S.O.No."};
const std::array<const char*, 7> kVersionRows = {
    "Analyzer S.N.", "GUI Version",      "Ridovaz Version",        "Tag Number",
    "Sensor S.N.",   "Firmware Version", "Sensor Frimware Version"};
const std::array<const char*, 9> kGlobalSettingRows = {"Synchronize the Analyzer Time and Date",
                                                       "Aperture Strip Size",
                                                       "Capstan Diameter",
                                                       "Number of Pulses on Tape Advance",
                                                       "Live Sensor LED Current",
                                                       "Amount of tape used reset",
                                                       "Calibrate the Analog outputs",
                                                       "Wipe Archive logs before shipping",
                                                       "Furnace Pulse width"};
// Fourteen rows: the eight solenoids, then the six relays.
const std::array<const char*, 14> kOutputRows = {"Sol. 1",  "Sol. 2",  "Sol. 3",  "Sol. 4",  "Sol. 5",
                                                 "Sol. 6",  "Sol. 7",  "Sol. 8",  "Relay 1", "Relay 2",
                                                 "Relay 3", "Relay 4", "Relay 5", "Relay 6"};
// Titles of the TSC grid that buildStreamTab makes again for every stream tab.
const std::array<const char*, 8> kStreamTSCRows = {"Sample Delay(s)",
                                                   "Interval(s)",
                                                   "TSC (mV) for H2S Run (Disabled in Timed Analysis)",
                                                   "TSC (mV) for Total Sulphur Run (Disabled in Timed Analysis)",
                                                   "TSC (mV) for Calibration Run (Disabled in Timed Analysis)",
                                                   "TSC (mV) for Reference 1 Run (Disabled in Timed Analysis)",
                                                   "TSC (mV) for Reference 2 Run (Disabled in Timed Analysis)",
                                                   "TSC (mV) for Zero Run (Disabled in Timed Analysis)"};
// Titles of each stream tab's alarm set-point grid.
const std::array<const char*, 6> kAlarmSetpointRows = {
    "H2S High Alarm Set point", "H2S % Deviation", "H2S High High Alarm Set point",
    "T.S High Alarm Set point", "T.S % Deviation", "T.S.High High Alarm Set point"};
// One entry per alarm line of a stream tab, in order: buildStreamTab reads entry j-1 for line j
// and adds a duration row after the third and sixth entries.
const std::array<AlarmRowCaption, 6> kAlarmRows = {{
    {"chkH2SHighAlarm%", "H2S High Alarm", true, true},
    {"chkH2SDev%", "H2S % Deviation", false, false},
    {"chkH2SHighHightAlarm%", "H2S High High Alarm", true, true},
    {"chkTSHighAlarm%", "T.S High Alarm", false, true},
    {"chkTSDev%", "T.S % Deviation", false, false},
    {"chkTSHighHighAlarm%", "T.S High High Alarm", true, false},
}};

}  // namespace qcreport

using namespace qcreport;

namespace {

// Every grid row's fixed height in pixels: a grid stands rows × 22 plus its two frames, so the
// nine global settings take 198 pixels plus the frames.
constexpr int kRowHeight = 22;
// The longest texts the fill writes: a point's general float text ("%g": six digits and a sign),
// the capstan diameter with its unit.
constexpr const char* kNumberSample = "-12345.6";
const QString kGlobalValueSample = QStringLiteral("50427.6207 (inches)");

// A two-column grid: its row titles whole in column 0, and room in column 1 for valueSample (the
// longest text the form puts there) whatever the window's width.
template <std::size_t N>
void setUpGrid(QTableWidget* grid, const std::array<const char*, N>& titles, const QString& valueSample)
{
    grid->setColumnCount(2);
    grid->setRowCount(int(N));
    // Both headers are hidden: the title column alone names each row.
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The value column takes whatever width the title column leaves.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // What a cell keeps around its text: the style's text margin on either side and a little air.
    const int around = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 6;
    // The title column is as wide as its widest title plus the cell's margins, so no title is cut.
    int titleWidth = 0;
    for (const char* title : titles)
        titleWidth = std::max(titleWidth, grid->fontMetrics().horizontalAdvance(QString::fromLatin1(title)));
    titleWidth += around;
    grid->setColumnWidth(0, titleWidth);
    // The minimum width holds the title column, the sample value with its own margins and both
    // frames. With the customer grid's capital sample, the longest unit text still shows whole.
    grid->setMinimumWidth(titleWidth + grid->fontMetrics().horizontalAdvance(valueSample) + around +
                          2 * grid->frameWidth());
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The scroll bars stay off because the height below already fits every row.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Minimum and maximum are the same, so the grid never stretches or shrinks. Three customer
    // rows give 66 pixels plus two frame widths.
    const int height = int(N) * kRowHeight + 2 * grid->frameWidth();
    grid->setMinimumHeight(height);
    grid->setMaximumHeight(height);
    for (int row = 0; row < int(N); ++row) {
        auto* title = new QTableWidgetItem(QString::fromLatin1(titles[std::size_t(row)]));
        // Only enabled: a title cell can be neither selected nor edited.
        title->setFlags(Qt::ItemIsEnabled);
        title->setBackground(QColor(0xe9, 0xe9, 0xe9));
        // The tooltip repeats the title for a reader whose grid is narrower than it.
        title->setToolTip(title->text());
        grid->setItem(row, 0, title);
        // The value column is where the technician types.
        grid->setItem(row, 1, new QTableWidgetItem);
    }
}

// Puts a caption at column and its edit at column + 1. The label is named after the edit with
// "Label" appended, which is how FormActivate finds the primary-calibration labels, and it is the
// edit's buddy, so its mnemonic moves the focus there.
QLineEdit* addLabeledEdit(QGridLayout* layout, int row, int column, const QString& name, const QString& caption,
                          bool readOnly = false)
{
    auto* label = new QLabel(caption);
    label->setObjectName(name + QStringLiteral("Label"));
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    label->setBuddy(edit);
    layout->addWidget(label, row, column);
    layout->addWidget(edit, row, column + 1);
    return edit;
}

// An edit with no label, holding text from the start.
QLineEdit* addEdit(QGridLayout* layout, int row, int column, const QString& name, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    layout->addWidget(edit, row, column);
    return edit;
}

}  // namespace

// Qt::Window keeps the form a window of its own even with a parent.
TQCForm::TQCForm(QCFormServices services, QWidget* parent)
        : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TQCForm>()), services_(std::move(services))
{
    // setupUi comes first: the grids and the stream page control sized and filled below are made
    // by it.
    ui_->setupUi(this);
    setObjectName(QStringLiteral("QCForm"));
    setUpGrids();
    // Kept for the save, which opens nothing yet; not shown, like the spare area-class combo.
    ui_->chkOpenPDF->hide();
    ui_->lblAreaClass->hide();
    ui_->cmbAreaClass->hide();
    // No voltage is shown chosen until the technician picks one.
    ui_->cmbVoltageInput->setCurrentIndex(-1);
    for (int stream = 1; stream <= analyzer::kStreams; ++stream)
        buildStreamTab(stream);
    fitBoxes();
    // Both Print and Load run btnSaveClick.
    connect(ui_->btnPrint, &QToolButton::clicked, this, &TQCForm::btnSaveClick);
    connect(ui_->btnLoad, &QToolButton::clicked, this, &TQCForm::btnSaveClick);
    connect(ui_->btnTmpSave, &QToolButton::clicked, this, &TQCForm::btnTmpSaveClick);
}

TQCForm::~TQCForm() = default;

void TQCForm::setUpGrids()
{
    // The customer, version and output grids leave room for the longest unit text in capitals, and
    // the global settings for the capstan diameter with its unit.
    setUpGrid(ui_->aGridCustomerInfor, kCustomerRows, textroom::capitals(textroom::kUnitTextLength));
    setUpGrid(ui_->aGridVersions, kVersionRows, textroom::capitals(textroom::kUnitTextLength));
    setUpGrid(ui_->gridGlobalSetting, kGlobalSettingRows, kGlobalValueSample);
    setUpGrid(ui_->gridOutput, kOutputRows, textroom::capitals(textroom::kUnitTextLength));
}

void TQCForm::fitBoxes()
{
    // A text longer than its box shows its start; the boxes the fill writes hold their longest
    // texts whole: a four-decimal reading, the analog outputs' descriptions (unit texts, e.g.
    // "Analog Output 1" as the unit leaves the factory) and ranges (general float texts).
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        textroom::keepStartInView(edit);
    textroom::fitWidthTo(ui_->txtAI3, QStringLiteral("-1234.5678"));
    // Six analog outputs. An output whose description or range box is not found is passed over.
    for (int n = 1; n <= 6; ++n) {
        if (auto* description = findChild<QLineEdit*>(QStringLiteral("txtAODescription%1").arg(n)))
            textroom::fitWidthTo(description, textroom::capitals(textroom::kUnitTextLength));
        if (auto* range = findChild<QLineEdit*>(QStringLiteral("txtAORange%1").arg(n)))
            textroom::fitWidthTo(range, QLatin1String(kNumberSample));
    }
    // The voltage choice is as wide as its longest item ("24 VDC Backup").
    textroom::fitWidthToItems(ui_->cmbVoltageInput);
}

// Builds one stream's tab from the top down: final check, analysis type and overrides, TSC grid,
// alarm lines, set-point grid and the switching pages. Every name carries the stream number, so
// findChild tells the streams apart.
void TQCForm::buildStreamTab(int stream)
{
    const QString k = QString::number(stream);
    // The final-check controls carry no digit on stream 1.
    const QString s = stream == 1 ? QString() : k;
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabStream") + k);
    auto* column = new QVBoxLayout(tab);
    column->setSpacing(4);

    auto* finalCheck = new QGroupBox(QStringLiteral("Stream %1 Final Check and  Calibration").arg(stream));
    finalCheck->setObjectName(QStringLiteral("gbFinalCheck") + k);
    auto* fc = new QGridLayout(finalCheck);
    auto* leak = new QCheckBox(QStringLiteral("Complete analyzer System leak tested at 15 psig. "));
    leak->setObjectName(QStringLiteral("chkLeakTested") + s);
    fc->addWidget(leak, 0, 0, 1, 4);
    addLabeledEdit(fc, 1, 0, QStringLiteral("txtPrimaryCalWith") + s, QStringLiteral("Primary calibration with"));
    // The unit boxes always carry the stream digit and then their row: stream 1's second is
    // "txtUnit12", stream 3's first is "txtUnit31".
    addEdit(fc, 1, 2, QStringLiteral("txtUnit%1%2").arg(k, "1"), QStringLiteral("Unit"));
    // The design carries the control's name as this label; activation blanks it.
    addLabeledEdit(fc, 2, 0, QStringLiteral("txtPrimaryCal") + s, QStringLiteral("txtPrimaryCal") + s);
    addEdit(fc, 2, 2, QStringLiteral("txtUnit%1%2").arg(k, "2"), QStringLiteral("Unit"));
    addLabeledEdit(fc, 3, 0, QStringLiteral("txtChartHours") + s, QStringLiteral("Charted for "));
    // Stream 1's text starts without the space the other streams' texts have.
    auto* hours =
        new QLabel(stream == 1 ? QStringLiteral("hours Chart included.") : QStringLiteral(" hours Chart included."));
    hours->setObjectName(QStringLiteral("lblChartHours") + k);
    fc->addWidget(hours, 3, 2, 1, 2);
    addLabeledEdit(fc, 4, 0, QStringLiteral("txtH2SGain") + s, QStringLiteral("H2S Gain"));
    addLabeledEdit(fc, 4, 2, QStringLiteral("txtTotalSulphurFinal") + s, QStringLiteral("Total Sulphur Gain"));
    column->addWidget(finalCheck);

    auto* typeRow = new QGridLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Analysis Type"));
    typeLabel->setObjectName(QStringLiteral("lblAnalysisType") + k);
    auto* type = new QComboBox;
    type->setObjectName(QStringLiteral("cmbAnalysisType") + k);
    // Index 0 is Peak Detect and index 1 is Timed.
    type->addItems({QStringLiteral("Peak Detect"), QStringLiteral("Timed")});
    typeRow->addWidget(typeLabel, 0, 0);
    typeRow->addWidget(type, 0, 1);
    for (int ao = 1; ao <= 2; ++ao) {
        auto* box = new QCheckBox(QStringLiteral("Analog Output Override  #%1 ").arg(ao));
        // Named for stream, then output: stream 2's first override is "chkAOOverride2_1". The two
        // sit side by side on the row under the type.
        box->setObjectName(QStringLiteral("chkAOOverride%1_%2").arg(stream).arg(ao));
        typeRow->addWidget(box, 1, ao - 1);
    }
    column->addLayout(typeRow);

    auto* tsc = new QTableWidget;
    tsc->setObjectName(QStringLiteral("gridStreamTSC") + k);
    setUpGrid(tsc, kStreamTSCRows, QLatin1String(kNumberSample));
    column->addWidget(tsc);

    auto* alarms = new QGridLayout;
    alarms->setVerticalSpacing(2);
    // The grid row counts apart from j because a duration row follows the third and sixth alarms.
    // The alarms land on rows 0, 1, 2, 4, 5 and 6, and the durations on rows 3 and 7.
    int line = 0;
    for (int j = 1; j <= 6; ++j) {
        const auto& caption = kAlarmRows[std::size_t(j - 1)];
        auto* box = new QCheckBox(QString::fromLatin1(caption.caption));
        // StreamControlName turns the entry's box name into this stream's control name.
        box->setObjectName(StreamControlName(caption.box, stream));
        box->setChecked(caption.tickedInDesign);
        alarms->addWidget(box, line, 0);
        // The relay edit takes columns 1 and 2 and the solenoid edit columns 3 and 4. Whether the
        // relay edit is read-only comes from the alarm's entry.
        addLabeledEdit(alarms, line, 1, QStringLiteral("txtRelay%1_%2").arg(stream).arg(j), QStringLiteral("Relay #"),
                       caption.relayReadOnly);
        addLabeledEdit(alarms, line, 3, QStringLiteral("txtSolenoid%1_%2").arg(stream).arg(j),
                       QStringLiteral("Solenoid #"));
        ++line;
        if (j == 3 || j == 6) {
            auto* duration = new QGridLayout;
            // The duration is read-only and its row spans all five columns, under the third or the
            // sixth alarm.
            addLabeledEdit(duration, 0, 0,
                           j == 3 ? QStringLiteral("txtH2SHighHighAlarmDuration") + k
                                  : QStringLiteral("txtTSHighHighAlarmDuration") + k,
                           j == 3 ? QStringLiteral("H2S High High Alarm Duration(s)")
                                  : QStringLiteral("T.S High High Alarm Duration(s)"),
                           true);
            alarms->addLayout(duration, line++, 0, 1, 5);
        }
    }
    column->addLayout(alarms);

    auto* setpoints = new QTableWidget;
    setpoints->setObjectName(QStringLiteral("gridAlarmSetpoint") + k);
    setUpGrid(setpoints, kAlarmSetpointRows, QLatin1String(kNumberSample));
    column->addWidget(setpoints);

    // The six run tabs stand in as many rows as the tab's width needs.
    auto* switching = new TAdvPageControl;
    // Stream 1's switching pages are "PageControlAnaSetDefns"; stream n's are "PageControl" with n
    // - 1, so stream 3 gives "PageControl2".
    switching->setObjectName(stream == 1 ? QStringLiteral("PageControlAnaSetDefns")
                                         : QStringLiteral("PageControl%1").arg(stream - 1));
    for (const auto& run : SwitchingRows()) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Tab%1Switching%2").arg(run.run, k));
        auto* pageLayout = new QVBoxLayout(page);
        auto* group = new QGroupBox(QStringLiteral("Switching"));
        group->setObjectName(QStringLiteral("gb%1Switching%2").arg(run.run, k));
        auto* boxes = new QGridLayout(group);
        boxes->setVerticalSpacing(2);
        auto* relays = new QLabel(QStringLiteral("Relays"));
        relays->setObjectName(QStringLiteral("lbl%1Relays%2").arg(run.run, k));
        auto* solenoids = new QLabel(QStringLiteral("Solenoids"));
        solenoids->setObjectName(QStringLiteral("lbl%1Solenoids%2").arg(run.run, k));
        boxes->addWidget(relays, 0, 0);
        boxes->addWidget(solenoids, 2, 0);
        // Relays and solenoids share the column n - 1, relays on grid row 1 and solenoids on row
        // 3. The loop runs to the solenoid count and adds a relay box only while n is within the
        // relay count, so columns past it have a solenoid alone.
        for (int n = 1; n <= analyzer::kSolenoids; ++n) {
            if (n <= analyzer::kRelays) {
                auto* relay = new QCheckBox(QString::number(n));
                relay->setObjectName(SwitchingBoxName(run.run, stream, true, n));
                boxes->addWidget(relay, 1, n - 1);
            }
            auto* solenoid = new QCheckBox(QString::number(n));
            solenoid->setObjectName(SwitchingBoxName(run.run, stream, false, n));
            boxes->addWidget(solenoid, 3, n - 1);
        }
        pageLayout->addWidget(group);
        switching->addTab(page, QString::fromLatin1(run.caption));
    }
    // The page control's tab rows are a widget of their own, put above the pages in the column.
    column->addWidget(switching->TabRows());
    column->addWidget(switching);
    column->addStretch(1);
    // The tab is taller than the window: it keeps its full height and the form scrolls.
    tab->setMinimumHeight(column->sizeHint().height());
    ui_->PageControlStreams->addTab(tab, QStringLiteral("Stream ") + k);
}

QString TQCForm::dataFilePath() const
{
    // With no data-directory service, the empty directory leaves the file name relative to the
    // current directory.
    const QString dir = services_.dataDirectory ? services_.dataDirectory() : QString();
    return QDir(dir).filePath(QString::fromLatin1(kQCDocFileName));
}

// Reads only the value column. A null grid, or a row without a value item, gives an empty text.
QString TQCForm::GridCell(const QTableWidget* grid, int row)
{
    if (!grid)
        return {};
    const QTableWidgetItem* cell = grid->item(row, 1);
    return cell ? cell->text() : QString();
}

// Finds the grid by its object name, and a name no grid has gives an empty text.
QString TQCForm::GridCell(const char* gridName, int row) const
{
    return GridCell(findChild<QTableWidget*>(QString::fromLatin1(gridName)), row);
}

// Only these six values go to the file; the grids' other rows and the stream tabs are not saved.
QCDocData TQCForm::docData() const
{
    QCDocData data;
    data.customer = GridCell(ui_->aGridCustomerInfor, 0);
    data.poNo = GridCell(ui_->aGridCustomerInfor, 1);
    data.soNo = GridCell(ui_->aGridCustomerInfor, 2);
    data.technician = ui_->txtTechnician->text();
    data.calDate = ui_->txtCalDate->text();
    // The file keeps the notes with CR LF line ends.
    data.notes = ui_->Memo1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return data;
}

// groups counts how many leading groups the file held: 1 is the customer rows, 2 adds the
// technician, 3 the date and 4 the notes. With groups = 2 the date and notes keep what they show.
void TQCForm::setDocData(const QCDocData& data, int groups)
{
    if (groups > 0) {
        // The value items exist because setUpGrid made one for every row.
        ui_->aGridCustomerInfor->item(0, 1)->setText(data.customer);
        ui_->aGridCustomerInfor->item(1, 1)->setText(data.poNo);
        ui_->aGridCustomerInfor->item(2, 1)->setText(data.soNo);
    }
    if (groups > 1)
        ui_->txtTechnician->setText(data.technician);
    if (groups > 2)
        ui_->txtCalDate->setText(data.calDate);
    if (groups > 3) {
        QString notes = data.notes;
        // Both CR LF and a lone CR become LF: "a\r\nb\rc" shows as three lines a, b, c.
        notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ui_->Memo1->setPlainText(notes);
    }
}

void TQCForm::readDataFile()
{
    // Once per run: reading again on each activation would throw away what the technician typed
    // and has not saved yet.
    dataFileRead_ = true;
    const QCDocRead read = ReadQCDocFile(dataFilePath());
    // No file yet is the first use of the form; only a file that is there and cannot be taken is
    // worth a word, as the next Temporary Save would replace it.
    if (read.missing)
        return;
    if (!read.ok) {
        DialogService::ask(QMessageBox::Warning, QStringLiteral("Attention"),
                           QStringLiteral("The saved Q.C. data could not be read from \"%1\": %2.\n"
                                          "The customer, technician, date and notes start empty.")
                               .arg(QDir::toNativeSeparators(dataFilePath()), read.error),
                           QMessageBox::Ok);
        return;
    }
    setDocData(read.data, read.groups);
}

void TQCForm::FormActivate()
{
    if (!dataFileRead_)
        readDataFile();
    // Stream 1's label has no digit and streams 2 to 4 have theirs, as buildStreamTab names them.
    // A name that is not found is skipped.
    for (const char* name : {"txtPrimaryCalLabel", "txtPrimaryCal2Label", "txtPrimaryCal3Label", "txtPrimaryCal4Label"})
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(QStringLiteral(" "));
    // Without a logged-on technician or a point reader the fill is skipped, though the saved data
    // was still loaded above.
    if (!services_.loggedOn || !services_.loggedOn() || !services_.pointText)
        return;
    // Without a GUI-version service the fill gets an empty version.
    const FillOutcome outcome =
        FillQCForm(this, services_.pointText, services_.guiVersion ? services_.guiVersion() : QString());
    // The box's closing activates the form again, and that refills it: the same failures are
    // said once, or the technician would never get out of the box.
    if (outcome.failures == reportedFailures_)
        return;
    reportedFailures_ = outcome.failures;
    // An empty list is stored too, so failures that come back after a clean fill are told again.
    if (!outcome.failures.isEmpty())
        DialogService::ask(QMessageBox::Warning, QStringLiteral("Attention"),
                           QStringLiteral("These controls could not be filled from the unit's points "
                                          "and were left blank:\n") +
                               outcome.failures.join(QLatin1Char('\n')),
                           QMessageBox::Ok);
}

// Writes only what docData gathers. A failure is shown with the file's native path and the form
// stays as it is.
void TQCForm::btnTmpSaveClick()
{
    QString error;
    if (!WriteQCDocFile(dataFilePath(), docData(), &error))
        DialogService::ask(QMessageBox::Warning, QStringLiteral("Attention"),
                           QStringLiteral("The Q.C. data could not be saved to \"%1\": %2")
                               .arg(QDir::toNativeSeparators(dataFilePath()), error),
                           QMessageBox::Ok);
}

bool TQCForm::event(QEvent* event)
{
    // The base class handles the event first, and its answer is returned. FormActivate runs once
    // the window is already active.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TQCForm::showEvent(QShowEvent* event)
{
    // Centred on the screen when first shown; after that it stays where the technician put it.
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            QRect frame = frameGeometry();
            // Centring can push the top above the screen: a form 800 tall centred on an area 600
            // tall from y = 0 would start at y = -100, and the line below moves it to 0.
            frame.moveCenter(area.center());
            // A screen smaller than the form keeps the title bar reachable.
            move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
        }
    }
    QWidget::showEvent(event);
}

void TQCForm::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the controls keep their contents until the program ends. Opened
    // again, the form says its fill failures again.
    event->ignore();
    hide();
    // Cleared so that the next activation after reopening tells any failures once more.
    reportedFailures_.clear();
}
