/*
 * Builds the two tree widgets of the sequencer's drag and drop. TRunTypeTree is a drag-only
 * catalogue of run types under each stream; its items carry a stream number and a run number in
 * two item roles, and a drag packs that pair into a payload of the seqpage::kRunTypeMime format.
 * TSequenceTree is a drop-only list that leaves every decision to callbacks set by its owner:
 * AcceptDrop judges each hover and the drop, DropOnto carries the drop out, and KeyDown may take
 * keys first. With a callback unset, drops are refused and keys get the list's default handling,
 * while CanStartDrag left unset lets every drag start.
 */
#include "sequencertrees.h"

#include "sequencermodel.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

// A drag source only: one node selected at a time, no in-place editing, so the catalogue can never
// be changed from the mouse.
TRunTypeTree::TRunTypeTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(10);
}

// Rebuilds the catalogue from nothing on each call. The root carries -1 in both roles and each
// stream node carries its stream (1 to kStreams) with run -1, so a drag started from a folder
// sends -1 for the run and the drop test must refuse it.
void TRunTypeTree::BuildRunTypeTree()
{
    setUpdatesEnabled(false);
    clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon runIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto* root = new QTreeWidgetItem(this, {QStringLiteral("Available Run Types")});
    root->setIcon(0, folder);
    root->setData(0, kStreamRole, -1);
    root->setData(0, kRunRole, -1);
    for (int s = 1; s <= analyzer::kStreams; ++s) {
        auto* stream = new QTreeWidgetItem(root, {QStringLiteral("Stream %1").arg(s)});
        stream->setIcon(0, folder);
        stream->setData(0, kStreamRole, s);
        stream->setData(0, kRunRole, -1);
        for (int r = 0; r < analyzer::kRunTypes; ++r) {
            auto* run = new QTreeWidgetItem(stream, {seqpage::runTypeText(r)});
            run->setIcon(0, runIcon);
            run->setData(0, kStreamRole, s);
            run->setData(0, kRunRole, r);
        }
    }
    // Expanded before measuring, so the column's size hint counts the run names under each stream.
    expandAll();
    setUpdatesEnabled(true);
    // Every name whole, the root's included, however narrow the window is made.
    const int needed = sizeHintForColumn(0) + 2 * frameWidth();
    // The limits are only ever raised to fit, never lowered.
    if (minimumWidth() < needed)
        setMinimumWidth(needed);
    if (maximumWidth() < needed)
        setMaximumWidth(needed);
}

QStringList TRunTypeTree::mimeTypes() const
{
    return {QString::fromLatin1(seqpage::kRunTypeMime)};
}

// With single selection the first item is the whole selection; an empty list yields no payload and
// so no drag.
QMimeData* TRunTypeTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    const QTreeWidgetItem* item = items.first();
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(seqpage::kRunTypeMime),
                  seqpage::encodePayload({item->data(0, kStreamRole).toInt(), item->data(0, kRunRole).toInt()}));
    return data;
}

void TRunTypeTree::startDrag(Qt::DropActions supportedActions)
{
    // An unset CanStartDrag allows the drag.
    if (CanStartDrag && !CanStartDrag())
        return;
    // Only ever a copy: a move would take the node out of the catalogue.
    QTreeWidget::startDrag(supportedActions & Qt::CopyAction);
}

void TRunTypeTree::mousePressEvent(QMouseEvent* event)
{
    // The right button only selects the node under the mouse.
    if (event->button() == Qt::RightButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            setCurrentItem(item);
        return;
    }
    // Any other button gets the tree's normal press, which is how a left-button drag begins.
    QTreeWidget::mousePressEvent(event);
}

// A drop target only; it never starts drags itself.
TSequenceTree::TSequenceTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("Sequencer Items")});
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(12);
}

void TSequenceTree::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is always allowed so that the move events can judge each node under the mouse.
    if (event->mimeData()->hasFormat(QString::fromLatin1(seqpage::kRunTypeMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSequenceTree::dragMoveEvent(QDragMoveEvent* event)
{
    // The target is null over the empty area below the last node; it is handed on as is, for
    // AcceptDrop to judge.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    auto* source = qobject_cast<QWidget*>(event->source());
    // The source is the widget the drag started in, or null when it came from outside this
    // application.
    if (AcceptDrop && AcceptDrop(event->mimeData(), target, source)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TSequenceTree::dropEvent(QDropEvent* event)
{
    // Judged again at the drop itself, since the payload lands on whatever node is under the mouse
    // at release.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    auto* source = qobject_cast<QWidget*>(event->source());
    if (!AcceptDrop || !AcceptDrop(event->mimeData(), target, source)) {
        event->ignore();
        return;
    }
    // Accepted as a copy before DropOnto runs, so the catalogue node is never taken away.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (DropOnto)
        DropOnto(event->mimeData(), target);
}

void TSequenceTree::keyPressEvent(QKeyEvent* event)
{
    // When KeyDown answers false (Delete among them), the key goes on to the tree's own handling.
    if (KeyDown && KeyDown(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
