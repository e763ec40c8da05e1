/*
 * Provides a table whose per-column settings, held in columns_, choose each cell's editor. The
 * delegate asks the grid for a spin box or combo box, marks it as the grid's own, and moves text
 * between it and the model through SetEditorText and EditorText; other cells get the default
 * editor. Model signals keep columns_ the same length as the table's columns. A send-to-database
 * message fires BeforePost, and a refusal is returned in the message result. Errors and warnings
 * beep, turn the grid to its alarm colour, and are shown in the form's status bars or in a box.
 */
#include "qadvcolumngrid.h"

#include "componentcommon.h"
#include "dialogservice.h"
#include "numbertext.h"
#include "statuspanels.h"
#include "winmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>

namespace {
// Marks the editors the grid made itself, as against the table's own line edit.
constexpr char kOwnEditor[] = "kvt.gridEditor";
}  // namespace

class QAdvColumnGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(QAdvColumnGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridColumn* column = grid_->FindColumn(index.column());
        // A column set to None gets no editor, so its cells cannot be edited. A column without
        // settings falls through to the default.
        if (column && column->Editor == GridEditor::None)
            return nullptr;
        // For an editor kind CreateCellEditor does not build, it returns null and the cell gets
        // the default editor.
        if (QWidget* editor = grid_->CreateCellEditor(parent, index.column(), index.row())) {
            editor->setProperty(kOwnEditor, true);
            return editor;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The mark tells the grid's own editors apart from the default one, whose data the base
        // delegate handles.
        if (editor->property(kOwnEditor).toBool())
            grid_->SetEditorText(editor, index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (editor->property(kOwnEditor).toBool())
            model->setData(index, grid_->EditorText(editor), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QAdvColumnGrid* grid_;
};

QAdvColumnGrid::QAdvColumnGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new Delegate(this));
    // Both colours start as the base colour, so TurnToAlarmColor changes nothing until the alarm
    // colour differs from it.
    alarmColor_ = savedColor_ = Color();
    // The column settings follow the table's columns wherever they are inserted or removed.
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        // The insert position is clamped to the end. With three settings and columns 5 to 6
        // inserted, two defaults are appended.
        const auto at =
            columns_.begin() + std::min<std::ptrdiff_t>(first, static_cast<std::ptrdiff_t>(columns_.size()));
        columns_.insert(at, static_cast<std::size_t>(last - first + 1), GridColumn{});
    });
    connect(model(), &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
        const auto size = static_cast<int>(columns_.size());
        // Columns past the settings are ignored, and the end of the erase is clamped to the
        // settings' size.
        if (first >= size)
            return;
        columns_.erase(columns_.begin() + first, columns_.begin() + std::min(last + 1, size));
    });
}

QAdvColumnGrid::~QAdvColumnGrid() = default;

// The grid's colour is the palette's Base role, the cells' background.
QColor QAdvColumnGrid::Color() const
{
    return palette().color(QPalette::Base);
}

void QAdvColumnGrid::SetColor(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

// Growing the table fires columnsInserted, which grows columns_ to match, so the index is valid.
// On a two-column table, col 4 sets five columns and adds three default settings. A negative
// column throws.
GridColumn& QAdvColumnGrid::Column(int col)
{
    if (col < 0)
        throw std::out_of_range("QAdvColumnGrid::Column: negative column");
    if (col >= columnCount())
        setColumnCount(col + 1);
    return columns_[static_cast<std::size_t>(col)];
}

// Unlike Column, this never grows the table; out-of-range columns give null.
const GridColumn* QAdvColumnGrid::FindColumn(int col) const
{
    if (col < 0 || col >= static_cast<int>(columns_.size()))
        return nullptr;
    return &columns_[static_cast<std::size_t>(col)];
}

// Takes the column first but item takes the row first. A cell without an item reads as empty.
QString QAdvColumnGrid::Cells(int col, int row) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

// Negative coordinates are ignored; the table grows to reach the cell.
void QAdvColumnGrid::SetCells(int col, int row, const QString& text)
{
    if (col < 0 || row < 0)
        return;
    if (col >= columnCount())
        setColumnCount(col + 1);
    if (row >= rowCount())
        setRowCount(row + 1);
    if (QTableWidgetItem* cell = item(row, col))
        cell->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

bool QAdvColumnGrid::DoBeforePost(TQMMOVEVAL& message)
{
    bool canPost = true;
    FireBeforePostEvent(canPost);
    // A result of 1 tells the message's sender that the write was refused.
    if (!canPost)
        message.Result = 1;
    return canPost;
}

void QAdvColumnGrid::FireBeforePostEvent(bool& canPost)
{
    // Starts true, so without a handler the write goes on.
    canPost = true;
    if (BeforePost)
        BeforePost(this, canPost);
}

bool QAdvColumnGrid::event(QEvent* event)
{
    // Only the send-to-database message is handled here; all other events go to the table.
    if (static_cast<int>(event->type()) != winmsg::WM_SEND_TO_DATABASE)
        return QTableWidget::event(event);
    auto* message = static_cast<WinMessageEvent*>(event);
    TQMMOVEVAL record{static_cast<std::int32_t>(message->message()), static_cast<std::int32_t>(message->wParam),
                      static_cast<std::int32_t>(message->lParam), static_cast<std::int32_t>(message->result)};
    // Nothing may leave an event handler; a handler that fails refuses the write.
    try {
        DoBeforePost(record);
    } catch (const std::exception& e) {
        DialogService::showMessage(QString::fromLocal8Bit(e.what()));
        record.Result = 1;
    }
    // The result is written back for the sender, and true marks the event as handled.
    message->result = record.Result;
    return true;
}

void QAdvColumnGrid::TurnToAlarmColor()
{
    // A second report keeps the colour saved by the first.
    if (Color() != alarmColor_) {
        savedColor_ = Color();
        SetColor(alarmColor_);
    }
}

void QAdvColumnGrid::ShowInStatusBars(QWidget* form, const QString& text, bool& found)
{
    // Only direct children of the form are searched, and every status bar among them gets the
    // text.
    for (QObject* child : form->children()) {
        auto* bar = qobject_cast<QStatusBar*>(child);
        if (!bar)
            continue;
        // A bar without panels uses its message area; otherwise the text goes into panel 0.
        if (statuspanels::panels(bar).isEmpty())
            bar->showMessage(text);
        else
            statuspanels::setPanelText(bar, 0, text);
        // repaint paints at once, so the text shows before the box below blocks.
        bar->repaint();
        found = true;
    }
}

void QAdvColumnGrid::ReportError(const QString& text)
{
    QApplication::beep();
    TurnToAlarmColor();
    QWidget* form = BringControlToFront(this);
    bool statusBarFound = false;
    if (form)
        ShowInStatusBars(form, text, statusBarFound);
    // The boxes open just under the grid, beside what they are about; taken after the grid was
    // brought into view.
    const QPoint below = mapToGlobal(contentsRect().topLeft()) + QPoint(0, height());
    // The box is opened only when no status bar showed the text.
    if (!statusBarFound)
        DialogService::askAt(below, QMessageBox::Critical, "Error", text, QMessageBox::Ok);

    // For an enabled, visible grid, focus moves to it. Otherwise a note naming it follows, joined
    // to the text only when a status bar showed it, since the box already did otherwise.
    if (isEnabled() && isVisible()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString note =
        QStringLiteral("* Note:  Error applies to an item that is currently disabled.\n\nItem name:  ") + objectName() +
        QStringLiteral("\nItem type:  ") + QString::fromLatin1(metaObject()->className());
    DialogService::askAt(below, QMessageBox::Critical, "Error", statusBarFound ? text + "\n\n" + note : note,
                         QMessageBox::Ok);
}

bool QAdvColumnGrid::ReportWarning(const QString& text)
{
    QApplication::beep();
    TurnToAlarmColor();
    BringControlToFront(this);
    const bool yes = DialogService::ask(QMessageBox::Warning, "Warning", text + "\n\nContinue?",
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    // Yes restores the colour from before the alarm; No leaves the alarm colour on.
    if (yes)
        SetColor(savedColor_);
    setFocus(Qt::OtherFocusReason);
    return yes;
}

int QAdvColumnGrid::GetComboItemIndex(int col, int row) const
{
    if (col < 0 || row < 0)
        return -1;
    const GridColumn* column = FindColumn(col);
    // Only combo columns have an item index; a cell text not among the items also gives -1 through
    // indexOf.
    if (!column || (column->Editor != GridEditor::ComboEdit && column->Editor != GridEditor::ComboList))
        return -1;
    return static_cast<int>(column->ComboItems.indexOf(Cells(col, row)));
}

QWidget* QAdvColumnGrid::FindMe()
{
    return BringControlToFront(this);
}

void QAdvColumnGrid::keyPressEvent(QKeyEvent* event)
{
    // F1 with a help context emits the popup and still passes the key to the table.
    if (event->key() == Qt::Key_F1 && helpContext_ != 0)
        emit HelpContextPopup(helpContext_);
    QTableWidget::keyPressEvent(event);
}

QWidget* QAdvColumnGrid::CreateCellEditor(QWidget* parent, int col, int /*row*/)
{
    const GridColumn* column = FindColumn(col);
    if (!column)
        return nullptr;
    switch (column->Editor) {
    case GridEditor::SpinEdit: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(column->SpinMin, column->SpinMax);
        return spin;
    }
    case GridEditor::ComboEdit:
    case GridEditor::ComboList: {
        auto* combo = new QComboBox(parent);
        combo->addItems(column->ComboItems);
        // ComboEdit allows free text; ComboList keeps to the list.
        combo->setEditable(column->Editor == GridEditor::ComboEdit);
        return combo;
    }
    default:
        return nullptr;
    }
}

void QAdvColumnGrid::SetEditorText(QWidget* editor, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Text that is not a whole number starts the spin box at 0.
        spin->setValue(numtext::tryStrToInt(text).value_or(0));
    }
}

QString QAdvColumnGrid::EditorText(QWidget* editor) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        return QString::number(spin->value());
    return {};
}
