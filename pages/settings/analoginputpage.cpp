/*
 * Lays out the analog inputs settings tab inside a scroll area: four calibration frames in a
 * two-by-two grid, an alarm table below them, and a hidden stream-count label. Each alarm row
 * binds an enable box, a limit, and one action point shown as relay and solenoid check boxes, one
 * per bit. ScanList gathers the bound points for the page's scan. It looks up the alarm controls
 * by object name, then adds each frame's ScanIds and line ids, then the stream label. The frames'
 * live readings go into a separate polled list.
 */
#include "analoginputpage.h"

#include "aicalibration.h"
#include "analoginputbindings.h"
#include "analyzer.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "pointids.h"
#include "streamcount.h"
#include "textroom.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

// This declaration is passed to TPageFrame by the constructor: captions, tab, scan page and entry
// behaviour for this page.
const PageDecl TfrAnalogInputs::kDecl = {
    .frameName = "frAnalogInputs",
    .sheetName = "TabSheetAI",
    .caption = "Analog Input ",
    .tab = 13,
    .scan = {.number = aipage::kScanPage, .useAlternate = true},
    .entry = {.setsMode = true,
              .enterRoutine = true,
              .read = "ExpressRead",
              .polls = true,
              .closing = EntryClose::FileButtonsOff},
    .splash = "Loading Sentrel515 Desktop...Analog Inputs",
};

namespace {

// Makes a label bold by starting from its own font, so only the weight changes.
QLabel* boldLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

TfrAnalogInputs::TfrAnalogInputs(const PageServices& services, QWidget* parent) : TPageFrame(kDecl, services, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Four inputs and eight alarm rows fill the tab; on a smaller window the page scrolls rather
    // than squeezes.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sbAnalogInputs");
    // A resizable widget lets the content widen with the viewport; below its minimum size, scroll
    // bars appear.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName("pnlAnalogInputs");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    auto* framesGrid = new QGridLayout;
    framesGrid->setSpacing(2);
    for (int i = 0; i < aipage::kInputs; ++i) {
        const aipage::Frame& entry = aipage::kFrames[static_cast<std::size_t>(i)];
        // The frame's input number is i + 1, so captions read 1 to 4.
        auto* frame = new TTfraAICalibration(Host(), Database(), entry.points, i + 1, content);
        // The line's two ids are stored right after construction, before any calibration can run,
        // because WriteCalibration passes them to the plan.
        frame->ScalingFactorId = static_cast<std::uint16_t>(entry.scalingFactor);
        frame->ZeroOffsetId = static_cast<std::uint16_t>(entry.zeroOffset);
        // i / 2 and i % 2 put inputs 1 and 2 on the first row and inputs 3 and 4 on the second.
        framesGrid->addWidget(frame, i / 2, i % 2);
        frames_[static_cast<std::size_t>(i)] = frame;
    }
    column->addLayout(framesGrid);
    column->addWidget(BuildAlarms(content));
    column->addStretch();
    scroll->setWidget(content);

    // Carries the stream count to the main window's display; never shown.
    streams_ = new TQLabel(this);
    streams_->setObjectName("streams");
    streams_->setText("Stream 2");
    // The label's point id lets ScanList include the stream count in the scan.
    streams_->setDbId(pid::Streams);
    streams_->hide();
    streamcount::bindDisplay(streams_, streamcount::Words::Count, Host());
}

QWidget* TfrAnalogInputs::BuildAlarms(QWidget* parent)
{
    using namespace aipage;
    auto* group = new QGroupBox(QStringLiteral("Analog Inputs Alarm"), parent);
    group->setObjectName("QGroupBox1");
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);

    // Columns: enable box, limit, the actions frame's left edge, six relays, a gap, eight
    // solenoids, the frame's right edge. The frame's borders run in columns of their own, so no
    // box of a row lies on them.
    constexpr int kFrameLeftColumn = 2;
    constexpr int kFirstRelayColumn = kFrameLeftColumn + 1;
    // Example with six relays and eight solenoids: relays take columns 3 to 8, the gap is 9,
    // solenoids take 10 to 17, the right edge is 18, and the stretch goes in 19.
    constexpr int kGapColumn = kFirstRelayColumn + analyzer::kRelays;
    constexpr int kFirstSolenoidColumn = kGapColumn + 1;
    constexpr int kFrameRightColumn = kFirstSolenoidColumn + analyzer::kSolenoids;
    constexpr int kFirstRow = 2;
    const int rows = static_cast<int>(kAlarmRows.size());

    // The actions frame lies under the boxes of every row; created first, it is drawn beneath them.
    auto* actions = new QGroupBox(QStringLiteral("Actions"), group);
    actions->setObjectName("gbGlobalAlmActions");
    // The actions frame spans rows 0 through the last alarm row and columns 2 to the right edge.
    // Row 0 holds only its title.
    grid->addWidget(actions, 0, kFrameLeftColumn, kFirstRow + rows, kFrameRightColumn - kFrameLeftColumn + 1);

    // Children of the group take its bold font; only the heads keep it.
    QFont plain = bold;
    // Each row's controls get this plain font explicitly; only the heads made by boldLabel stay
    // bold.
    plain.setBold(false);
    grid->addWidget(boldLabel("lblEnabled", "Enabled", group), 1, 0);
    grid->addWidget(boldLabel("lblLimit", "Limit", group), 1, 1);
    grid->addWidget(boldLabel("lblRelays", "Relays", group), 1, kFirstRelayColumn, 1, analyzer::kRelays,
                    Qt::AlignHCenter);
    grid->addWidget(boldLabel("lblSolenoids", "Solenoids", group), 1, kFirstSolenoidColumn, 1, analyzer::kSolenoids,
                    Qt::AlignHCenter);
    // Row 0 is kept at least 12 pixels high for the frame title; the two edge columns get 6 pixels
    // and the gap 10.
    grid->setRowMinimumHeight(0, 12);
    grid->setColumnMinimumWidth(kFrameLeftColumn, 6);
    grid->setColumnMinimumWidth(kGapColumn, 10);
    grid->setColumnMinimumWidth(kFrameRightColumn, 6);

    for (int r = 0; r < rows; ++r) {
        const AlarmRow& row = kAlarmRows[static_cast<std::size_t>(r)];
        const int gridRow = kFirstRow + r;
        auto* enable = new TQCheckBox(group);
        enable->setObjectName(enableName(row));
        enable->setText(QString::fromLatin1(row.caption));
        enable->setFont(plain);
        enable->setDbId(row.enablePoint);
        enable->setTrueValue("True");
        grid->addWidget(enable, gridRow, 0);

        auto* limit = new TQEdit(group);
        limit->setObjectName(limitName(row));
        limit->setFont(plain);
        limit->setDbId(row.limitPoint);
        limit->setDataType(dbctl::dtFloat);
        // A message about the limit names it by the row's caption beside it.
        limit->setAccessibleName(QString::fromLatin1(row.caption));
        // Wide enough for a limit's general float text ("%g", six digits and a sign).
        limit->setFixedSize(textroom::lineEditWidthFor(limit, QStringLiteral("-12345.6")), 20);
        grid->addWidget(limit, gridRow, 1);

        // Relays come first, then solenoids, each numbered from 1.
        for (bool relay : {true, false}) {
            const int count = relay ? analyzer::kRelays : analyzer::kSolenoids;
            for (int n = 1; n <= count; ++n) {
                auto* box = new TQCheckBox(group);
                box->setObjectName(actionBoxName(row, relay, n));
                box->setText(QString::number(n));
                box->setFont(plain);
                // Every action box of a row binds the same point. Each watches its own bit, taken
                // from analyzer::actionBit.
                box->setDbId(row.actionsPoint);
                box->setWatchBitNumber(static_cast<dbctl::WatchBit>(analyzer::actionBit(relay, n)));
                grid->addWidget(box, gridRow, relay ? kFirstRelayColumn + n - 1 : kFirstSolenoidColumn + n - 1);
            }
        }
    }
    grid->setColumnStretch(kFrameRightColumn + 1, 1);
    return group;
}

TPageFrame::ScanIds TfrAnalogInputs::ScanList() const
{
    ScanIds ids;
    // add skips negative ids and ids already in the list, keeping first-seen order.
    auto add = [](std::vector<int>& list, int id) {
        if (id >= 0 && std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    };
    auto idOf = [this](const QString& name) {
        const QWidget* control = findChild<QWidget*>(name);
        bool ok = false;
        // -1 when no child has that name or its DbId property does not convert to int.
        const int id = control ? control->property("DbId").toInt(&ok) : -1;
        return ok ? id : -1;
    };
    for (const aipage::AlarmRow& row : aipage::kAlarmRows) {
        add(ids.main, idOf(aipage::enableName(row)));
        add(ids.main, idOf(aipage::limitName(row)));
        // Only the first relay box is looked up, because every action box of a row shares one
        // point.
        add(ids.main, idOf(aipage::actionBoxName(row, true, 1)));
    }
    for (const TTfraAICalibration* frame : frames_)
        for (int id : frame->ScanIds())
            add(ids.main, id);
    for (const TTfraAICalibration* frame : frames_) {
        // The line ids come after all frames' boxes. Being unsigned 16-bit values, they are never
        // negative, so add always checks them for repeats.
        add(ids.main, frame->ScalingFactorId);
        add(ids.main, frame->ZeroOffsetId);
    }
    add(ids.main, streams_->DbId());
    // Repeats are removed only within each list, so these ids are also in the main list through
    // the frames' ScanIds.
    for (const TTfraAICalibration* frame : frames_)
        for (int id : frame->PolledIds())
            add(ids.polled, id);
    return ids;
}
