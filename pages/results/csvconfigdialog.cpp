/*
 * TfmCSVConfig lists log names, each with a Y/N tick. A caller fills Items(), calls FormShow to
 * build the rows and size the dialog, runs it, and after SaveExitClick reads the ticks back from
 * Items(). The tick's check state is mirrored into its cell text, and SaveExitClick reads that
 * text. logcsv::InstallExports wraps this sequence into a column chooser and registers the Legal
 * and Packet CSV exports with the archive viewer, so its two menu items reach logcsv::Export.
 */
#include "csvconfigdialog.h"

#include "archiveviewer.h"
#include "qadvcolumngrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Grid column indexes: the log name, then its tick.
constexpr int kColLogName = 0;
constexpr int kColEnable = 1;

QString tickText(bool ticked)
{
    return ticked ? QStringLiteral("Y") : QStringLiteral("N");
}

}  // namespace

TfmCSVConfig::TfmCSVConfig(QWidget* parent) : QDialog(parent), grid_(new QAdvColumnGrid(this))
{
    setObjectName(QStringLiteral("fmCSVConfig"));
    setWindowTitle(QStringLiteral("CSV File Configuration"));
    grid_->setObjectName(QStringLiteral("AdvColGridCSVConfig"));
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Log Name"), QStringLiteral("Enable Output to CSV File")});
    // Header items also carry an untranslated column key in UserRole.
    grid_->horizontalHeaderItem(kColLogName)->setData(Qt::UserRole, QStringLiteral("LogName"));
    grid_->horizontalHeaderItem(kColEnable)->setData(Qt::UserRole, QStringLiteral("Enable"));
    grid_->Column(kColLogName).Editor = GridEditor::None;
    grid_->Column(kColEnable).Editor = GridEditor::None;
    // No cell editor opens; the tick is changed only through its check box.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(kColLogName, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(kColEnable, QHeaderView::ResizeToContents);
    grid_->verticalHeader()->setVisible(false);
    grid_->setRowCount(1);
    // Keeps a tick's text "Y" or "N" in step with its check state. setText emits itemChanged
    // again, but the text then matches, so the handler stops after one round.
    connect(grid_, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
        if (item->column() == kColEnable && item->flags().testFlag(Qt::ItemIsUserCheckable)) {
            const QString text = tickText(item->checkState() == Qt::Checked);
            if (item->text() != text)
                item->setText(text);
        }
    });

    auto* save = new QPushButton(QStringLiteral("Save && Exit"), this);
    save->setObjectName(QStringLiteral("SaveExit"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &TfmCSVConfig::SaveExitClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(460, 360);
}

void TfmCSVConfig::FormShow()
{
    // Signals are blocked while the rows are built, since each tick is created with its text
    // already set.
    const QSignalBlocker quiet(grid_);
    grid_->clearContents();
    // An empty item list still shows one blank row.
    grid_->setRowCount(std::max<int>(1, static_cast<int>(items_.size())));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const auto& item = items_[static_cast<std::size_t>(i)];
        auto* name = new QTableWidgetItem(item.name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(i, kColLogName, name);
        auto* tick = new QTableWidgetItem(tickText(item.enabled));
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        tick->setCheckState(item.enabled ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(i, kColEnable, tick);
    }
    // Every name shows whole, the longest a log records ("Run Type (0=H2S 1=TS 2=R1 3=R2 4=Z
    // 5=C)") too: the dialog opens wide enough for the names beside the ticks.
    const QAbstractItemView* view = grid_;  // the size hints are public there
    const QHeaderView* header = grid_->horizontalHeader();
    const int names = std::max(view->sizeHintForColumn(kColLogName), header->sectionSizeHint(kColLogName));
    const int ticks = std::max(view->sizeHintForColumn(kColEnable), header->sectionSizeHint(kColEnable));
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_);
    const QMargins margins = layout()->contentsMargins();
    // The width the two columns need plus both grid frames, a vertical scroll bar and the layout's
    // side margins. For example, names 300, ticks 150, frame 1, scroll bar 16 and margins 9 each
    // give 486. The dialog only grows here, never shrinks.
    const int needed = names + ticks + 2 * grid_->frameWidth() + scrollBar + margins.left() + margins.right();
    if (width() < needed)
        resize(needed, height());
}

void TfmCSVConfig::SaveExitClick()
{
    // Row i was built from items_[i] in FormShow, so each item takes back the "Y" of its own row.
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        items_[static_cast<std::size_t>(i)].enabled = grid_->Cells(kColEnable, i) == QLatin1String("Y");
    accept();
}

namespace logcsv {

// If either the dialog factory or the runner is unset, the chooser reports false and no columns
// are chosen. The items are copied into the form and written back only when the dialog is
// accepted.
void InstallExports(std::function<TfmCSVConfig*()> dialog, std::function<int(QDialog&)> run)
{
    const ColumnChooser choose = [dialog, run](std::vector<Config_item>& items) {
        TfmCSVConfig* form = dialog ? dialog() : nullptr;
        if (!form || !run)
            return false;
        form->Items() = items;
        form->FormShow();
        if (run(*form) != QDialog::Accepted)
            return false;
        items = form->Items();
        return true;
    };
    // Both exports share the same chooser and differ only in the Kind passed to Export.
    TfraArchiveViewer::SetCsvExports(
        [choose](DataBase& database, LogDBMgr& logs, const QString& fileName, QString* error) {
            return Export(database, logs, Kind::Legal, fileName, choose, error);
        },
        [choose](DataBase& database, LogDBMgr& logs, const QString& fileName, QString* error) {
            return Export(database, logs, Kind::Packet, fileName, choose, error);
        });
}

}  // namespace logcsv
