/*
 * Shows the analysis tab. Each stream's result panel is built in code inside a panel from the
 * designer form, every data-aware control gets a value handler, the scan list follows a fixed
 * order, and the page drives the run reporter and printing. Values arrive through each control's
 * OnDBPointValueChanged callback: a handler writes its own text quietly and clears show, or leaves
 * show set so the raw value appears. The stream-number and current-analysis handlers share
 * activeStream_ and currentRunType_, and either arrival redraws the current analysis name. The
 * display format is reread on every entry.
 */
#include "analysispage.h"

#include "analysisformat.h"
#include "analysispoints.h"
#include "database.h"
#include "datadir.h"
#include "dbcontrols.h"
#include "dialogservice.h"
#include "dispplacefile.h"
#include "pagehost.h"
#include "quietupdate.h"
#include "scanorder.h"
#include "streamcount.h"
#include "textroom.h"
#include "toolkitcolor.h"
#include "ui_analysispage.h"
#include "winmsg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

using analysis::TextUpdate;

// Keep and SetText both clear show, so the control does not write the raw value itself; only
// ShowValue lets it through.
void apply(const TextUpdate& update, TQLabeledEdit* control, bool& show)
{
    switch (update.action) {
    case TextUpdate::Action::Keep:
        show = false;
        break;
    case TextUpdate::Action::SetText:
        quiet::setText(control->Edit(), update.text);
        show = false;
        break;
    case TextUpdate::Action::ShowValue:
        show = true;
        break;
    }
}

void setFieldColour(TQLabeledEdit* field, std::uint32_t colour)
{
    // The colour is a toolkit colour value and is converted before it becomes the edit's base
    // colour.
    quiet::setBase(field->Edit(), toolkitcolor::toQColor(colour));
}

}  // namespace

// Tab 0 with scan page 0: its entry runs the enter routine, starts the poll while logged on and
// ends with the Busy step.
const PageDecl TfraWW::kDecl = {
    .frameName = "fraWW",
    .sheetName = "TabSheetWW",
    .caption = "Analysis",
    .tab = 0,
    .scan = {.number = 0},
    .entry = {.enterRoutine = true, .polls = true, .closing = EntryClose::Busy},
    .splash = "Loading Sentrel515 Desktop...Analysis",
};

TfraWW::TfraWW(const PageServices& services, QWidget* parent)
        : TPageFrame(kDecl, services, parent), ui_(std::make_unique<Ui::AnalysisPage>()),
          displayFormat_(QString::fromLatin1(analysis::kDefaultDisplayFormat))
{
    // The designer form comes first, because BuildResultPanel finds each stream's LastResultPan in
    // it by name.
    ui_->setupUi(this);
    setObjectName("fraWW");
    for (int s = 1; s <= analyzer::kStreams; ++s)
        BuildResultPanel(s);
    // Grey until the unit has told, as on the Alarms page: green would claim "no alarm" off line.
    quiet::setSystemLamp(ui_->QImage1, lamps::SystemBlueGrey);
    // The counters start at zero and stay hidden until the reporter's box state says otherwise
    // (ShowBoxes).
    ui_->edtPrintCount->setText("0");
    ui_->edtSaveCount->setText("0");
    ui_->edtPrintCount->hide();
    ui_->edtSaveCount->hide();
    // Bound last, after the panels exist, so its fallback loop reaches every field built above.
    BindHandlers();
}

TfraWW::~TfraWW() = default;

void TfraWW::BuildResultPanel(int stream)
{
    StreamPanel& p = streams_[static_cast<std::size_t>(stream - 1)];
    // stream is one-based; s is the same index counted from zero and is used for the point tables.
    const auto s = static_cast<std::size_t>(stream - 1);
    // Everything below is laid into this panel from the form.
    p.panel = findChild<TQPanel*>(QStringLiteral("LastResultPan%1").arg(stream));
    auto* box = new QVBoxLayout(p.panel);
    box->setContentsMargins(8, 6, 8, 6);
    box->setSpacing(3);

    auto* headingRow = new QHBoxLayout;
    p.heading = new TQLabel(p.panel);
    p.heading->setObjectName(QStringLiteral("labStreamLastResults%1").arg(stream));
    p.heading->setText(QStringLiteral("Stream %1 Last Results in").arg(stream) + (stream == 1 ? " " : ""));
    QFont bold = p.heading->font();
    bold.setBold(true);
    p.heading->setFont(bold);
    p.units = new TQLabeledEdit(p.panel);
    p.units->setObjectName(QStringLiteral("glAnalysisUnit%1").arg(stream));
    p.units->setDbId(analysis::kUnitsPoint[s]);
    p.units->setText("PPM");
    p.units->Edit()->setFrame(false);
    QPalette plain = p.units->Edit()->palette();
    // Base takes the window colour, so the borderless units edit reads like a label.
    plain.setColor(QPalette::Base, plain.color(QPalette::Window));
    p.units->Edit()->setPalette(plain);
    // The units stand on the line under the heading, where the active-stream banner is, wide
    // enough for the longest text a unit keeps.
    textroom::fixWidthToUnitText(p.units->Edit());
    p.units->EditLabel()->hide();
    // A message about the units names them by the heading they stand under.
    p.heading->setBuddy(p.units->Edit());
    headingRow->addWidget(p.heading);
    headingRow->addStretch();
    box->addLayout(headingRow);

    p.banner = new TQLabel(p.panel);
    p.banner->setObjectName(stream == 1 ? QStringLiteral("labStream") : QStringLiteral("labStream%1").arg(stream));
    p.banner->setText("Stream");
    p.banner->setFont(bold);
    p.banner->setStyleSheet("color: red");
    // The panels keep their height whichever stream is active.
    QSizePolicy keep = p.banner->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    p.banner->setSizePolicy(keep);
    p.banner->hide();
    auto* bannerRow = new QHBoxLayout;
    bannerRow->addWidget(p.banner);
    bannerRow->addStretch();
    bannerRow->addWidget(p.units);
    box->addLayout(bannerRow);

    // Each result field is read-only, floating point and right-aligned, with a fixed minimum label
    // width, and it starts in the button-face colour that a schedule value of 0 also gives.
    auto field = [&](const QString& name, const QString& caption, int id) {
        auto* f = new TQLabeledEdit(p.panel);
        f->setObjectName(name);
        f->setLabelCaption(caption);
        f->setLabelPos(TQLabeledEdit::lpLeft);
        f->setDbId(id);
        f->setReadOnly(true);
        f->setDataType(dbctl::dtFloat);
        f->EditLabel()->setMinimumWidth(95);
        f->Edit()->setAlignment(Qt::AlignRight);
        setFieldColour(f, toolkitcolor::clBtnFace);
        box->addWidget(f);
        return f;
    };
    // The index r here matches the one the schedule edits below use, and BindHandlers pairs them
    // by it.
    for (int r = 0; r < analyzer::kRunTypes; ++r) {
        const auto rt = static_cast<std::size_t>(r);
        p.last[rt] = field(QString::fromLatin1(analysis::kLastResultControl[rt]) + QString::number(stream),
                           QString::fromLatin1(analysis::kResultCaption[rt]), analysis::kLastResultPoint[s][rt]);
    }
    p.gain = field(QStringLiteral("edtLastGain%1").arg(stream), "Gain", analysis::kGainPoint[s]);
    p.zeroOffset =
        field(QStringLiteral("edtLastZeroOffset%1").arg(stream), "Zero Offset", analysis::kZeroOffsetPoint[s]);

    // The schedule edits stay hidden: they only receive the schedule points, whose handler colours
    // the last-result field of the same run type.
    for (int r = 0; r < analyzer::kRunTypes; ++r) {
        const auto rt = static_cast<std::size_t>(r);
        auto* f = new TQLabeledEdit(p.panel);
        f->setObjectName(
            QStringLiteral("edtStream%1%2SCH").arg(stream).arg(QString::fromLatin1(analysis::kScheduleWord[rt])));
        f->setLabelCaption(QString::number(stream) + QString::fromLatin1(analysis::kScheduleCaption[rt]));
        f->setDbId(analysis::kSchedulePoint[s][rt]);
        f->hide();
        p.schedule[rt] = f;
    }
    box->addStretch();
}

void TfraWW::BindHandlers()
{
    for (StreamPanel& p : streams_) {
        // Last results, gain and zero offset are all formatted with the current display format.
        for (auto* f : p.last)
            f->OnDBPointValueChanged = [this, f](QWidget*, const QString& v, bool& show) {
                LastResultChanged(f, v, show);
            };
        for (auto* f : {p.gain, p.zeroOffset})
            f->OnDBPointValueChanged = [this, f](QWidget*, const QString& v, bool& show) {
                LastResultChanged(f, v, show);
            };
        for (std::size_t r = 0; r < p.schedule.size(); ++r) {
            // Schedule r colours last-result field r of the same stream.
            TQLabeledEdit* target = p.last[r];
            p.schedule[r]->OnDBPointValueChanged = [this, target](QWidget*, const QString& v, bool& show) {
                ScheduleChanged(target, v, show);
            };
        }
    }
    // Stream number and current analysis both end in ShowCurrentAnalysisName, and each supplies
    // one half of what it needs.
    ui_->streamNo->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) { StreamNoChanged(v, show); };
    ui_->ledCurrAnaStream->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        CurrentAnalysisChanged(v, show);
    };
    ui_->ledCurrAnaState->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        apply(analysis::analysisStateText(v), ui_->ledCurrAnaState, show);
    };
    ui_->SequencerState->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        apply(analysis::sequencerStateText(v), ui_->SequencerState, show);
    };
    ui_->ledCurrAnaRunNumber->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        // The total is read from the total-runs edit as it stands when the run number arrives; the
        // scan order lists the total before the run number.
        apply(analysis::runNumberText(v, ui_->edCurrAnaTotalRuns->text()), ui_->ledCurrAnaRunNumber, show);
    };
    ui_->ledUnitDateTime->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        apply(analysis::unitDateTimeText(v), ui_->ledUnitDateTime, show);
    };
    ui_->lblStream->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        StreamCountChanged(v, show);
    };
    // The hidden Streams field must never change point 20.
    ui_->lblStream->OnPutToDatabase = [](QWidget*, bool& store) { store = false; };
    // Both alarm images share one handler, which picks the lamp from the sender's own state.
    for (TQImage* image : {ui_->SystemAlarm, ui_->QImage1})
        image->OnDBPointValueChanged = [this](QWidget* sender, const QString&, bool&) { SystemAlarmChanged(sender); };
    ui_->RunCounter->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool&) {
        // The reporter gets a callback rather than values, so the report data is gathered from the
        // page at the moment the reporter calls it.
        reporter_.RunCounterValue(v, [this] { return ReportValues(); });
    };

    // The fields that show their value as it comes.
    for (auto* field : findChildren<TQLabeledEdit*>())
        if (!field->OnDBPointValueChanged)
            field->OnDBPointValueChanged = [field](QWidget*, const QString& v, bool& show) {
                quiet::setText(field->Edit(), v);
                show = false;
            };
    // Plain edits get the same fallback. Only empty handlers are filled, so the controls bound
    // above keep their own.
    for (auto* field : findChildren<TQEdit*>())
        if (!field->OnDBPointValueChanged)
            field->OnDBPointValueChanged = [field](QWidget*, const QString& v, bool& show) {
                quiet::setText(field, v);
                show = false;
            };

    // clicked fires only on the user's click and not on setChecked, so ShowBoxes setting the boxes
    // does not loop back into the reporter.
    connect(ui_->chkGenReport, &QCheckBox::clicked, this, [this](bool checked) { reporter_.PrintBoxClicked(checked); });
    connect(ui_->chkSaveReport, &QCheckBox::clicked, this, [this](bool checked) { reporter_.SaveBoxClicked(checked); });
    reporter_.OnBoxesChanged = [this] { ShowBoxes(); };
}

const QStringList& TfraWW::ScanOrder()
{
    // Built once, on the first call, from the object names set in the form and in
    // BuildResultPanel; the order here is the scan order.
    static const QStringList order = [] {
        QStringList o{"ledUnitDateTime",
                      "edCurrAnaTotalRuns",
                      "edtSiteId",
                      "edtSite",
                      "edtLocation",
                      "ledCurrAnaState",
                      "ledCurrAnaStream",
                      "ledCurrAnaTime",
                      "ledCurrAnaRunNumber",
                      "TrendedReading",
                      "edtRawmV",
                      "ledCurrAnaDVDT",
                      "ledCurrAnaMV",
                      "ledCurrAnaZeroOffset",
                      "ledCurrAnaCalibrationGain",
                      "ledCurrAnaSensorLEDCurrent",
                      "ledCurrAnaSensorTemp",
                      "labTapeRemain",
                      "RunCounter"};
        // First every stream's schedule points, then, in a second pass, each stream's result
        // fields and units.
        for (int s = 1; s <= analyzer::kStreams; ++s)
            for (const char* w : analysis::kScheduleWord)
                o << QStringLiteral("edtStream%1%2SCH").arg(s).arg(QString::fromLatin1(w));
        for (int s = 1; s <= analyzer::kStreams; ++s)
            for (const char* w : {"edtLastNormal", "edtLastTotalSulphur", "edtLastCal", "edtLastRef", "edtLastRef2",
                                  "edtLastZero", "edtLastGain", "edtLastZeroOffset", "glAnalysisUnit"})
                o << QString::fromLatin1(w) + QString::number(s);
        o << "streamNo"
          << "lblStream"
          << "SystemAlarm"
          << "ledPAA"
          << "MSOn"
          << "SequencerState";
        return o;
    }();
    return order;
}

TPageFrame::ScanIds TfraWW::ScanList() const
{
    // The run types' names have no control; the current-analysis field shows them.
    ScanIds ids;
    // The name points of every stream, in the streams page's run-type order, lead the list. The
    // controls' ids follow, and only the controls supply the polled list.
    for (const auto& stream : analysis::kNamePoint)
        for (analyzer::RunType r : analyzer::kStreamsPageOrder)
            ids.main.push_back(stream[static_cast<std::size_t>(r)]);
    const ScanIds controls = controlsInOrder(this, ScanOrder());
    ids.main.insert(ids.main.end(), controls.main.begin(), controls.main.end());
    ids.polled = controls.polled;
    return ids;
}

void TfraWW::RegisterPoints()
{
    // The base declares the scan first; the display places are reread after it.
    TPageFrame::RegisterPoints();
    ReadDisplayPlaces();
}

void TfraWW::ReadDisplayPlaces()
{
    // Read on every entry: no count, or a count outside 0 to 4, falls back to "0.00".
    displayFormat_ = analysis::displayFormatFor(DispPlaceFile(datadir::path()).Read());
}

void TfraWW::LastResultChanged(TQLabeledEdit* field, const QString& value, bool& show)
{
    quiet::setText(field->Edit(), analysis::lastResultText(value, displayFormat_));
    show = false;
}

void TfraWW::ScheduleChanged(TQLabeledEdit* target, const QString& value, bool& show)
{
    // Values loaded at logon (first entry) and empty values leave both the colour and the show
    // flag as they are.
    if (FirstEntry() || value.isEmpty())
        return;
    // A value the rule does not know keeps the field's colour but still hides the raw value.
    if (const auto colour = analysis::scheduleColour(value))
        setFieldColour(target, *colour);
    show = false;
}

void TfraWW::StreamNoChanged(const QString& value, bool& show)
{
    // An empty value returns before show is touched.
    if (value.isEmpty())
        return;
    show = false;
    // "1" names stream 2: its banner reads "Stream 2 Active" and is shown, and the other banners
    // are hidden. A value outside the streams changes nothing more.
    const auto stream = analysis::activeStreamOf(value);
    if (!stream)
        return;
    for (int s = 1; s <= analyzer::kStreams; ++s) {
        TQLabel* banner = streams_[static_cast<std::size_t>(s - 1)].banner;
        if (s == *stream) {
            quiet::setText(banner, analysis::streamBannerText(s));
            banner->setEnabled(true);
            banner->setVisible(true);
        } else {
            banner->setVisible(false);
        }
    }
    // Stored before the name is shown, because the name point is looked up for this stream.
    activeStream_ = *stream;
    ShowCurrentAnalysisName();
}

void TfraWW::ForgetUnitState()
{
    TPageFrame::ForgetUnitState();
    // The banners claim an active stream, which is no longer known off line.
    for (const StreamPanel& p : streams_)
        p.banner->setVisible(false);
}

void TfraWW::CurrentAnalysisChanged(const QString& value, bool& show)
{
    show = false;
    reporter_.RunTypeValue(value);
    // Kept as text; currentAnalysisNamePoint parses it.
    currentRunType_ = value;
    // The stream may have changed with the run. Every read that brings the run type brings the
    // stream after it (the logon's, the entry's and the poll's), and its arrival names the run
    // again, so banner and name agree without a read of the handler's own: nothing reaches the
    // unit from outside the command engine.
    ShowCurrentAnalysisName();
}

void TfraWW::ShowCurrentAnalysisName()
{
    // Nothing is written until the stream and the run type together name a point; the name shown
    // is the database's current text of that point.
    if (const auto namePoint = analysis::currentAnalysisNamePoint(activeStream_, currentRunType_))
        quiet::setText(ui_->ledCurrAnaStream->Edit(), dbctl::fromPointText(Database().GetPointText(*namePoint)));
}

void TfraWW::StreamCountChanged(const QString& value, bool& show)
{
    if (value.isEmpty())
        return;
    show = false;
    // A value that displayText cannot turn into a text leaves the host's display as it is.
    if (const auto text = streamcount::displayText(value, streamcount::Words::Count))
        Host().SetStreamDisplay(*text);
}

void TfraWW::SystemAlarmChanged(QWidget* sender)
{
    // Red when the alarm image is on, green when it is off.
    if (auto* image = qobject_cast<TQImage*>(sender))
        quiet::setSystemLamp(image, image->IsOn() ? lamps::SystemRed : lamps::SystemGreen);
}

void TfraWW::ShowBoxes()
{
    const auto& print = reporter_.Box(RunReporter::Print);
    const auto& save = reporter_.Box(RunReporter::Save);
    ui_->chkGenReport->setChecked(print.checked);
    ui_->chkSaveReport->setChecked(save.checked);
    ui_->edtPrintCount->setText(print.countText);
    ui_->edtSaveCount->setText(save.countText);
    ui_->edtPrintCount->setVisible(print.countVisible);
    ui_->edtSaveCount->setVisible(save.countVisible);
}

RunReportData TfraWW::ReportValues() const
{
    RunReportData d;
    d.dateTime = ui_->ledUnitDateTime->Text();
    d.activeStream = activeStream_;
    // Result and units come only from a known stream's panel; with no stream, the report data
    // keeps its defaults for them.
    if (activeStream_ >= 1 && activeStream_ <= analyzer::kStreams) {
        const StreamPanel& p = streams_[static_cast<std::size_t>(activeStream_ - 1)];
        d.result = p.last[analyzer::H2S]->Text();
        d.units = p.units->Text();
    }
    d.systemAlarm = ui_->SystemAlarm->IsOn();
    // The alarm text is looked up by the SystemAlarm image's point id, and it is empty when the
    // alarm is off.
    d.alarmText = analysis::alarmText(ui_->SystemAlarm->DbId(), d.systemAlarm);
    return d;
}

void TfraWW::SetPrinter(QPrinter* printer)
{
    printer_ = printer;
    reporter_.SetPrinter(printer);
}

bool TfraWW::event(QEvent* event)
{
    // The print request arrives as a custom event type; it is consumed here and does not reach the
    // base.
    if (event->type() == static_cast<QEvent::Type>(winmsg::WM_PRINT_PAGE)) {
        PrintPage();
        return true;
    }
    return TPageFrame::event(event);
}

void TfraWW::PrintPage()
{
    QPrinter* printer = printer_;
    if (!printer) {
        // With no printer handed in, one high-resolution default printer is made the first time
        // and kept.
        if (!defaultPrinter_)
            defaultPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = defaultPrinter_.get();
    }
    // The page is grabbed before painting starts, so what prints is the page as it is shown.
    const QPixmap picture = grab();
    QPainter painter;
    if (!printer->isValid() || !painter.begin(printer)) {
        DialogService::warn("The analysis page could not be printed: no printer is available.");
        return;
    }
    // The page at the largest size that fits the sheet, keeping its proportions.
    const QRect sheet = painter.viewport();
    QSize size = picture.size();
    // Scaling keeps the proportions: a 1000 by 800 picture on a 4000 by 5000 sheet becomes 4000 by
    // 3200.
    size.scale(sheet.size(), Qt::KeepAspectRatio);
    painter.setViewport(sheet.x(), sheet.y(), size.width(), size.height());
    // The window in picture coordinates maps onto the scaled viewport, so the pixmap drawn at 0,0
    // fills it.
    painter.setWindow(picture.rect());
    painter.drawPixmap(0, 0, picture);
    // A failed end, or a printer left in its error state, gets its own warning.
    if (!painter.end() || printer->printerState() == QPrinter::Error)
        DialogService::warn("The analysis page could not be printed.");
}

void TfraWW::Normal2Click()
{
    // Each stream-2 button queues Calibrate with the run-request point of its run type as text,
    // and Queue waits until the command has run.
    Host().Queue("Calibrate", std::to_string(analyzer::runRequestPoint(2, analyzer::H2S)));
}
void TfraWW::Cal2Click()
{
    Host().Queue("Calibrate", std::to_string(analyzer::runRequestPoint(2, analyzer::Calibration)));
}
void TfraWW::Ref2Click()
{
    Host().Queue("Calibrate", std::to_string(analyzer::runRequestPoint(2, analyzer::Reference1)));
}
void TfraWW::Zero2Click()
{
    Host().Queue("Calibrate", std::to_string(analyzer::runRequestPoint(2, analyzer::Zero)));
}
