// The edits the user has made but not yet written to the unit: named as the screen shows them,
// and settled (written or discarded) before anything that would lose them without a word.
#include "formmain.h"

#include "activeobjectengine.h"

#include "controlplace.h"
#include "database.h"
#include "dbcontrol.h"
#include "dialogservice.h"

#include <set>

namespace {

// Every data-aware box of the page with an edit of the user's, or bound to a point with one.
template <typename Visit>
void forEachEditedBox(QWidget* page, const std::set<int>& pointIds, Visit visit)
{
    for (QWidget* w : page->findChildren<QWidget*>()) {
        auto* box = dynamic_cast<DbControl*>(w);
        if (box && box->IsAttached() && (box->HasUserEdit() || pointIds.count(box->DbId())))
            visit(w, box);
    }
}

}  // namespace

QStringList TFormMain::UnsentEdits() const
{
    QStringList names;
    if (!servicesReady_ || !database_ || !LoggedOn())
        return names;
    const std::vector<int> unsent = database_->UnsentEditIds();
    std::set<int> left(unsent.begin(), unsent.end());
    const std::set<int> all = left;
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (!frames_[tab])
            continue;
        const QString page = controlplace::plainCaption(pageControl_->tabText(tab));
        forEachEditedBox(frames_[tab], all, [&](QWidget* w, DbControl* box) {
            left.erase(box->DbId());
            const QString name = page.isEmpty() ? controlplace::placeOf(w) : page + ": " + controlplace::placeOf(w);
            if (!names.contains(name))
                names << name;
        });
    }
    // A point edited where no box shows it is named as the unit names it.
    for (int id : left)
        names << QString::fromStdString(database_->GetPointNameOrUnknown(id));
    return names;
}

QMessageBox::StandardButton TFormMain::SettleUnsentEdits()
{
    const QStringList names = UnsentEdits();
    // The edits of a main write that is running are on their way: leaving now stops that write,
    // which the technician has just confirmed and is told of, so there is nothing to ask.
    const bool writing = engine_ && engine_->Current() && engine_->Current() == engine_->FindCommand("WriteMain");
    if (names.isEmpty() || writing)
        return QMessageBox::NoButton;
    const auto answer = DialogService::ask(
        QMessageBox::Question, "Confirm",
        QStringLiteral("Not written to the unit: %1. Write them now?").arg(names.join(QStringLiteral("; "))),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No) {
        database_->DiscardEdits();
        for (QWidget* page : frames_)
            if (page)
                forEachEditedBox(page, {}, [](QWidget*, DbControl* box) { box->RevertEdit(); });
        return QMessageBox::No;
    }
    if (answer != QMessageBox::Yes)
        return QMessageBox::Cancel;
    // Only a write that ran now and that no box refused lets the caller go on.
    const bool writesNow = !CommandRunning();
    Queue("WriteMain");
    if (!writesNow || WriteRefused() || !CommandSucceeded("WriteMain") || !UnsentEdits().isEmpty())
        return QMessageBox::Cancel;
    return QMessageBox::Yes;
}
