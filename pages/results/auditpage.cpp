/*
 * Builds the Events page: a top bar with a read button and an auto-size button above a TAuditView
 * that holds the event grid and the memory usage bar. A read starts in btnBackClick, which clears
 * the view and queues "ReadAudit" with the host. ShowEvents turns the database's event memory into
 * grid rows and a used byte count, passing the progress maximum to the host while it parses. The
 * view takes its captions, widths and save filter from kPageLayout.
 */
#include "auditpage.h"

#include "auditgrid.h"
#include "auditprogress.h"
#include "auditview.h"
#include "database.h"
#include "pagehost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

const PageDecl TfrmAudit::kDecl = {
    .frameName = "frmAudit",
    .sheetName = "TabAudit",
    .caption = "Events ",
    .tab = 4,
    .level = 1,
    .scan = {.number = -1},
    .entry = {.setsMode = true, .stopsPoll = true, .closing = EntryClose::Idle},
    .splash = "Loading Sentrel515 Desktop...Audit",
    .bareStepFirst = true,
};

namespace {

// In the order TAuditView reads them: usage caption, bold flag, bar image width in pixels, one
// width per grid column (six), and the file filter offered by Save to File.
const AuditViewLayout kPageLayout = {
    "Event Log Memory Usage:", true, 237, {45, 150, 200, 200, 150, 150}, "Sentrel515 Event Log (*.tvau *.TVAU)",
};

}  // namespace

// The view gets this page as its pictured widget, so Copy Image to Clipboard grabs the whole page,
// top bar included.
TfrmAudit::TfrmAudit(const PageServices& services, QWidget* parent)
        : TPageFrame(kDecl, services, parent), btnReadAudit_(new QToolButton), btnAutoSizeCols_(new QToolButton),
          view_(new TAuditView(kPageLayout, Host(), this, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(6, 2, 6, 2);
    auto* caption = new QLabel(QStringLiteral("Event Log Records:"), top);
    caption->setObjectName(QStringLiteral("labRecords"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    row->addWidget(caption);
    btnReadAudit_->setParent(top);
    btnReadAudit_->setObjectName(QStringLiteral("btnReadAudit"));
    btnReadAudit_->setText(QStringLiteral("Read from Analyzer"));
    btnReadAudit_->setToolTip(QStringLiteral("Reading Events from Analyzer"));
    row->addWidget(btnReadAudit_);
    btnAutoSizeCols_->setParent(top);
    btnAutoSizeCols_->setObjectName(QStringLiteral("btnAutoSizeCols"));
    btnAutoSizeCols_->setText(QStringLiteral("Auto Size Columns"));
    btnAutoSizeCols_->setToolTip(QStringLiteral("Auto-Size Columns"));
    row->addWidget(btnAutoSizeCols_);
    row->addStretch(1);
    column->addWidget(top);
    column->addWidget(view_, 1);

    // The read button runs btnBackClick.
    connect(btnReadAudit_, &QToolButton::clicked, this, &TfrmAudit::btnBackClick);
    connect(btnAutoSizeCols_, &QToolButton::clicked, this, &TfrmAudit::btnAutoSizeColsClick);
}

void TfrmAudit::btnBackClick()
{
    // Off line there is nothing to read: the events downloaded before stay on the screen.
    if (!Host().RequireLogon())
        return;
    // Rows and usage are cleared before the read, so a read that ends without ShowEvents leaves an
    // empty grid and bar rather than the last ones.
    view_->ClearRows();
    view_->ClearUsage();
    // Disabled while the read may run inside Queue, so it cannot be clicked again in the middle of
    // that run.
    btnReadAudit_->setEnabled(false);
    // Idle, the engine runs the read (and ShowEvents) inside this call; busy, it only queues it.
    Host().Queue("ReadAudit", "");
    btnReadAudit_->setEnabled(true);
}

void TfrmAudit::ShowEvents()
{
    const std::vector<std::uint8_t>& memory = Database().eventMemory;
    // The parser reports its total work through this object, which forwards the maximum to the
    // host's progress bar.
    MainFormAuditProgress progress([this](int maximum) { Host().SetProgressMaximum(maximum); });
    // Yields the grid rows and how many bytes of the memory the frames occupy.
    auditrows::Framed events = auditrows::FromFrames(memory.data(), memory.size(), &progress);
    view_->ShowRows(std::move(events.rows));
    // An empty memory leaves the bar as it was.
    if (!memory.empty())
        view_->ShowUsage(events.used, memory.size());
}

void TfrmAudit::btnAutoSizeColsClick()
{
    view_->AutoSizeColumns();
}
