/*
 * Checks every visible widget under a root for text wider or taller than the room it is drawn
 * into, captions cut off by an ancestor, choices that show nothing, pages that scroll sideways and
 * tabs outside their bar, and returns each finding as a sentence that starts with a place name.
 * Each check rebuilds the style option the widget paints with, so the style reports the same
 * rectangle the widget draws in, and shownWhole tests clipping against ancestors. PageWalk loads a
 * scenario into the emulated unit, shows and optionally shrinks the main window, logs on, then
 * visits each visible main tab, its inner tab widgets and the QC form, inspecting each one and
 * optionally saving a screenshot. Settle runs after every change so that reads and repaints finish
 * before anything is measured.
 */
#include "pagewalk.h"

#include "advpagecontrol.h"
#include "archiveviewer.h"
#include "auditpage.h"
#include "database.h"
#include "databasepoint.h"
#include "factorypage.h"
#include "qcform.h"
#include "shellwindows.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <functional>

namespace pagewalk {
namespace {

// The nearest name a technician's tool would find the widget by.
QString nameOf(const QWidget* widget)
{
    // Walks up from the widget itself; the first ancestor with a name that does not start with
    // Qt's internal "qt_" prefix is the one reported.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name;
    }
    // No widget in the chain has a usable name, so the widget's own class name is used.
    return QString::fromLatin1(widget->metaObject()->className());
}

QString tooWide(const QString& where, const QWidget* widget, const QString& text, int needed, int room)
{
    // Room fills %4 and needed fills %5, so the arguments go room first; for example "Setup:
    // edtSerial shows "1234" in 40 px, which needs 52 px".
    return QStringLiteral("%1: %2 shows \"%3\" in %4 px, which needs %5 px")
        .arg(where, nameOf(widget), text)
        .arg(room)
        .arg(needed);
}

// What QLineEdit draws its text into: the style's contents rectangle less the text margins and
// the two-pixel margin QLineEdit keeps on either side.
int lineEditRoom(const QLineEdit* edit)
{
    // The option is filled as QLineEdit fills it when painting, so the style returns the same
    // contents rectangle.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // Example: a contents rectangle 100 px wide with text margins of 3 px on each side leaves 100
    // - 6 - 4 = 90 px.
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;
}

void checkLineEdit(const QLineEdit* edit, const QString& where, QStringList& out)
{
    const QString text = edit->displayText();
    if (text.isEmpty())
        return;
    // QLineEdit scrolls once the text and one pixel for the cursor pass its room.
    const int needed = edit->fontMetrics().horizontalAdvance(text) + 1;
    const int room = lineEditRoom(edit);
    if (needed > room)
        out << tooWide(where, edit, text, needed, room);
}

// A choice shows its chosen item in its field: every item it offers must fit there.
void checkComboText(const QComboBox* combo, const QString& where, QStringList& out)
{
    if (combo->isEditable())
        return;  // its line edit is checked as one
    // The option mirrors a non-editable combo box, so the edit field rectangle is the one its
    // label is drawn into.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        int room = field.width() - 2;  // the style draws the label one pixel in from either side
        // An item with an icon gives up the icon's width plus a 4 px gap; for example a 120 px
        // field with 16 px icons leaves 120 - 2 - 16 - 4 = 98 px.
        if (!combo->itemIcon(i).isNull())
            room -= combo->iconSize().width() + 4;
        const int needed = combo->fontMetrics().horizontalAdvance(text);
        // Only the first item that does not fit is reported, so each combo box yields at most one
        // width finding.
        if (needed > room) {
            out << tooWide(where, combo, text, needed, room);
            return;
        }
    }
}

// A choice that shows nothing although there is something to show.
void checkChoice(const QComboBox* combo, const QString& where, QStringList& out)
{
    // Any chosen item counts as showing something, whether or not it fits.
    if (combo->currentIndex() >= 0)
        return;
    bool bound = false;
    // bound is false when the DbId property is missing or is not a number, so only combo boxes
    // tied to a point take the database branch.
    const int id = combo->property("DbId").toInt(&bound);
    if (bound && id >= 0 && combo->property("UseDatabase").toBool()) {
        const DatabasePoint* point = DataBase::Instance()->GetPointById(id);
        // A missing point or one that is not fresh yields no finding, because there is nothing
        // read to show yet.
        if (point && point->IsFresh())
            out << QStringLiteral("%1: %2 shows no item while the unit holds \"%3\" for point %4")
                       .arg(where, nameOf(combo), QString::fromStdString(point->ToString()))
                       .arg(id);
        // A combo box bound to the database never reaches the check below, even when it gives no
        // finding here.
        return;
    }
    // A choice the page fills; an editable one is the technician's to type into. The QC form's
    // voltage input is the technician's choice from its list and shows nothing until it is made
    // (the certificate then prints nothing there).
    if (combo->objectName() == QLatin1String("cmbVoltageInput"))
        return;
    // An unbound choice is reported only when it has items to choose from, is enabled and cannot
    // be typed into.
    if (combo->count() > 0 && combo->isEnabled() && !combo->isEditable())
        out << QStringLiteral("%1: %2 shows none of its %3 items").arg(where, nameOf(combo)).arg(combo->count());
}

// How the view draws an item: its text's rectangle comes from the style, as the view paints it.
QStyleOptionViewItem itemOption(const QAbstractItemView* view, const QModelIndex& index, const QString& text,
                                QSize decorationSize)
{
    // The option is built the way an item view builds one when painting, so SE_ItemViewItemText
    // gives the rectangle the text is painted in.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    // A font supplied by the model for this cell takes the place of the view's font and changes
    // both measure and room.
    option.font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>() : view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    // A check box or icon in the cell moves the text rectangle, so these features must be set for
    // the room to match what is painted.
    if (index.data(Qt::CheckStateRole).isValid())
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    if (!index.data(Qt::DecorationRole).isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = decorationSize;
    }
    return option;
}

// The visible cells of a grid, each against the room its text has.
void checkGrid(const QTableView* view, const QString& where, QStringList& out)
{
    const QAbstractItemModel* model = view->model();
    if (!model || model->rowCount() == 0 || model->columnCount() == 0)
        return;
    // rowAt and columnAt at the viewport's top-left and bottom-right corners give the range of
    // cells that are on screen.
    const QRect viewport = view->viewport()->rect();
    int firstRow = view->rowAt(0), lastRow = view->rowAt(viewport.height() - 1);
    int firstColumn = view->columnAt(0), lastColumn = view->columnAt(viewport.width() - 1);
    // A -1 at the top-left means no cell lies under the viewport's corner, so nothing is checked.
    if (firstRow < 0 || firstColumn < 0)
        return;
    // A -1 at the far edge means the rows or columns end inside the viewport, so the range runs to
    // the last one.
    if (lastRow < 0)
        lastRow = model->rowCount() - 1;
    if (lastColumn < 0)
        lastColumn = model->columnCount() - 1;
    // Taken as the margin the view keeps on each side of a cell's text: the style's focus frame
    // margin plus one pixel.
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (view->isRowHidden(row))
            continue;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (view->isColumnHidden(column))
                continue;
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QStyleOptionViewItem option = itemOption(view, index, text, view->iconSize());
            const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
            // Example: an 80 px text rectangle with a 3 px margin on each side leaves 74 px.
            const int room = textRect.width() - 2 * textMargin;
            const QFontMetrics metrics(option.font);
            bool fits = true;
            int needed = 0;
            // For text on several lines the widest line is what must fit, and it is also the width
            // reported.
            for (const QString& line : text.split(QLatin1Char('\n')))
                needed = std::max(needed, metrics.horizontalAdvance(line));
            // Text counts as wrapped only when the view wraps and the text has a blank to break
            // at; it must then fit the room across and the text rectangle down.
            if (view->wordWrap() && text.contains(QLatin1Char(' '))) {
                const QRect wrapped =
                    metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
                fits = wrapped.width() <= room && wrapped.height() <= textRect.height();
            } else {
                // Unwrapped text fits when its widest line fits.
                fits = needed <= room;
            }
            if (!fits)
                out << QStringLiteral("%1: %2 row %3 column %4 shows \"%5\" in %6 px, which needs %7 px")
                           .arg(where, nameOf(view))
                           .arg(row)
                           .arg(column)
                           .arg(text)
                           .arg(room)
                           .arg(needed);
        }
    }
}

// The shown items of a tree (expanded ones' children included) against the room of their column.
void checkTree(const QTreeView* view, const QString& where, QStringList& out)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QRect viewport = view->viewport()->rect();
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Held in a std::function so that the lambda can call itself for expanded children.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row)
            for (int column = 0; column < model->columnCount(parent); ++column) {
                // Skipping a hidden row here also skips its children, since the recursion below is
                // never reached.
                if (view->isColumnHidden(column) || view->isRowHidden(row, parent))
                    continue;
                const QModelIndex index = model->index(row, column, parent);
                const QRect cell = view->visualRect(index);
                const QString text = index.data(Qt::DisplayRole).toString();
                // Only cells that overlap the viewport are measured, but expanded items are still
                // walked into when they lie off screen.
                if (!text.isEmpty() && cell.intersects(viewport)) {
                    const QStyleOptionViewItem option =
                        itemOption(view, index, text, view->iconSize().isValid() ? view->iconSize() : QSize(16, 16));
                    const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
                    // The room ends at the viewport's right edge when the text rectangle runs past
                    // it; for example a text rectangle from 20 to 300 in a viewport ending at 200,
                    // with a 3 px margin, leaves 200 - 20 + 1 - 6 = 175 px.
                    const int room =
                        std::min(textRect.right(), viewport.right()) - textRect.left() + 1 - 2 * textMargin;
                    const int needed = option.fontMetrics.horizontalAdvance(text);
                    if (needed > room)
                        out << tooWide(where, view, text, needed, room);
                }
                // Only column 0 carries children, and only an expanded item's children are shown,
                // so only those are walked.
                if (column == 0 && view->isExpanded(index))
                    walk(index);
            }
    };
    walk(view->rootIndex());
}

// True when the rectangle (in the widget's coordinates) is shown whole: not cut by any of the
// widget's ancestors up to its window. A scroll area's viewport may hide it on purpose.
bool shownWhole(const QWidget* widget, const QRect& rect)
{
    // visible starts as the whole rectangle and shrinks as each ancestor's rectangle is
    // intersected with it.
    QRect visible = rect;
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        // The parent is a scroll area's viewport, so any clipping from here up is scrolling and
        // the rectangle counts as shown.
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent)
            return true;
        // The parent's rectangle is shifted by the widget's offset within it, which puts it in the
        // widget's own coordinates.
        visible = visible.intersected(parent->rect().translated(-widget->mapTo(parent, QPoint(0, 0))));
    }
    // True only when no ancestor, up to and including the window, cut any part of the rectangle.
    return visible == rect;
}

// A caption or column head (a label of plain text on one or more lines, wrapped or not): all of
// its text within the label, across and down, and the label's text within its frames.
void checkLabel(const QLabel* label, const QString& where, QStringList& out)
{
    const QString text = label->text();
    // Blank labels, pixmap labels and labels that render rich text are not measured.
    if (text.trimmed().isEmpty() || !label->pixmap().isNull() ||
        (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)))
        return;
    const QFontMetrics metrics = label->fontMetrics();
    int indent = label->indent();
    // A negative indent on a framed label is replaced with half the width of "x", as QLabel itself
    // computes its effective indent.
    if (indent < 0 && label->frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    // The label's margin is taken off all four sides of its contents rectangle.
    const QRect contents =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const int room = contents.width() - std::max(indent, 0);
    // The ampersands that mark shortcut keys are not drawn, so they are not measured.
    const QString shown = QString(text).remove(QLatin1Char('&'));
    QSize needed;
    if (label->wordWrap()) {
        // Wrapped text is laid out in the room with a height of 100000 px, which in practice puts
        // no limit on it, so its height can then be compared with the label's.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, shown);
        needed = QSize(wrapped.width(), wrapped.height());
    } else {
        // Blanks at a line's end take room but show nothing.
        static const QRegularExpression trailing(QStringLiteral("\\s+$"));
        int width = 0;
        const QStringList lines = shown.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(QString(line).remove(trailing)));
        // n lines need n line spacings less one leading; for example 2 lines with 16 px spacing
        // and 1 px leading need 31 px.
        needed = QSize(width, static_cast<int>(lines.size()) * metrics.lineSpacing() - metrics.leading());
    }
    // Width is checked first and then height, and each label gives at most one finding.
    if (needed.width() > room) {
        out << tooWide(where, label, text, needed.width(), room);
        return;
    }
    if (needed.height() > contents.height()) {
        out << QStringLiteral("%1: %2 shows \"%3\" in %4 px of height, which needs %5 px")
                   .arg(where, nameOf(label), text)
                   .arg(contents.height())
                   .arg(needed.height());
        return;
    }
    // The text is placed in the contents by the label's alignment and direction, so the clipping
    // test covers the part that is drawn.
    const QRect textRect = QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, contents);
    if (!shownWhole(label, textRect))
        out << QStringLiteral("%1: %2 \"%3\" is cut off by its frame").arg(where, nameOf(label), text);
}

// A check box's or radio button's caption beside its mark.
void checkButton(const QAbstractButton* button, const QString& where, QStringList& out)
{
    if (button->text().isEmpty())
        return;
    // The size hint covers the mark, the gap and the caption together.
    const int needed = button->sizeHint().width();
    if (needed > button->width())
        out << tooWide(where, button, button->text(), needed, button->width());
    else if (!shownWhole(button, QRect(0, 0, needed, button->height())))
        out << QStringLiteral("%1: %2 \"%3\" is cut off by its frame").arg(where, nameOf(button), button->text());
}

// A group's title in its frame.
void checkGroupTitle(const QGroupBox* group, const QString& where, QStringList& out)
{
    if (group->title().isEmpty())
        return;
    // The option is filled as QGroupBox fills it when painting, so the style returns the title's
    // real rectangle; a checkable group's check box moves the title.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    // The title is measured without its shortcut ampersands or its leading and trailing blanks.
    const int needed =
        group->fontMetrics().horizontalAdvance(QString(group->title()).remove(QLatin1Char('&')).trimmed());
    // A title that runs out of the group box is reported as too wide, with the smaller of the
    // title's and the group's widths as its room.
    if (needed > title.width() || !group->rect().contains(title))
        out << tooWide(where, group, group->title(), needed, std::min(title.width(), group->width()));
    else if (!shownWhole(group, title))
        out << QStringLiteral("%1: %2 \"%3\" is cut off by its frame").arg(where, nameOf(group), group->title());
}

void checkTabBar(const QTabBar* bar, const QString& where, QStringList& out)
{
    // Visible tool buttons inside the bar, such as its scroll arrows, are drawn over the tabs.
    QList<QRect> covers;
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        if (arrow->isVisible())
            covers << arrow->geometry();
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        // A tab counts as covered when it runs out of the bar, is clipped by an ancestor, or lies
        // under any visible button.
        bool covered = !bar->rect().contains(tab) || !shownWhole(bar, tab);
        for (const QRect& cover : covers)
            covered = covered || cover.intersects(tab);
        if (covered)
            out << QStringLiteral("%1: tab \"%2\" of %3 lies outside its tab bar")
                       .arg(where, bar->tabText(i).trimmed(), nameOf(bar));
    }
}

// These tab rows take their tabs from the page control, and an empty tab rectangle is treated as a
// tab outside the bar.
void checkTabRows(const TAdvTabRows* rows, const QString& where, QStringList& out)
{
    const TAdvPageControl* pages = rows->Pages();
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i))
            continue;
        const QRect tab = rows->TabRect(i);
        if (tab.isEmpty() || !rows->rect().contains(tab) || !shownWhole(rows, tab))
            out << QStringLiteral("%1: tab \"%2\" of %3 lies outside its tab bar")
                       .arg(where, pages->tabText(i).trimmed(), pages->objectName());
    }
}

}  // namespace

// Nothing is reported for a hidden root, and each kind of widget is checked only where it is
// visible; findings come out grouped by widget kind.
QStringList Inspect(QWidget* root, const QString& where)
{
    QStringList out;
    if (!root->isVisible())
        return out;
    for (const QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (edit->isVisible()) {
            checkLineEdit(edit, where, out);
            if (!shownWhole(edit, edit->rect()))
                out << QStringLiteral("%1: %2 is cut off by its frame").arg(where, nameOf(edit));
        }
    for (const QComboBox* combo : root->findChildren<QComboBox*>())
        if (combo->isVisible()) {
            checkComboText(combo, where, out);
            checkChoice(combo, where, out);
            if (!shownWhole(combo, combo->rect()))
                out << QStringLiteral("%1: %2 is cut off by its frame").arg(where, nameOf(combo));
        }
    for (const QTableView* view : root->findChildren<QTableView*>())
        if (view->isVisible())
            checkGrid(view, where, out);
    for (const QTreeView* view : root->findChildren<QTreeView*>())
        if (view->isVisible())
            checkTree(view, where, out);
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible())
            checkLabel(label, where, out);
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible() &&
            (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)))
            checkButton(button, where, out);
    for (const QGroupBox* group : root->findChildren<QGroupBox*>())
        if (group->isVisible())
            checkGroupTitle(group, where, out);
    // A page may scroll down (the input pages are taller than a tab), never sideways.
    for (const QScrollArea* area : root->findChildren<QScrollArea*>())
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            out << QStringLiteral("%1: %2 must be scrolled sideways to be read").arg(where, nameOf(area));
    for (const QTabBar* bar : root->findChildren<QTabBar*>())
        if (bar->isVisible())
            checkTabBar(bar, where, out);
    // findChildren does not return the root itself, so a root that is tab rows is added by hand.
    QList<TAdvTabRows*> rows = root->findChildren<TAdvTabRows*>();
    if (auto* self = qobject_cast<TAdvTabRows*>(root))
        rows << self;
    for (const TAdvTabRows* row : rows)
        if (row->isVisible())
            checkTabRows(row, where, out);
    return out;
}

}  // namespace pagewalk

// ------------------------------------------------------------------------------------------------

void PageWalk::Settle()
{
    // Waits until the engine runs nothing and queues nothing, then delivers pending events three
    // times so that layouts and repaints settle.
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void PageWalk::Grab(QWidget* window, const QString& file) const
{
    // Screenshots are saved only when KVT_GRAB_DIR names a folder.
    const QString folder = qEnvironmentVariable("KVT_GRAB_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString safe = file;
    // Each run of characters other than letters, digits, underscore, dot and hyphen becomes one
    // hyphen; for example "walk-03-Set Up" becomes "walk-03-Set-Up".
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    window->grab().save(QDir(folder).filePath(safe + QStringLiteral(".png")));
}

QStringList PageWalk::Walk(const QString& scenarioFile, const QString& name, Size size)
{
    QString error;
    // A scenario that does not load is a test failure and yields no findings.
    if (!unit->loadScenario(scenarioFile, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    // The scenario is already in the unit, so an empty object is passed and the overload below
    // skips applying it.
    return Walk(QJsonObject(), name, size);
}

QStringList PageWalk::Walk(const QJsonObject& scenario, const QString& name, Size size)
{
    QString error;
    if (!scenario.isEmpty() && !unit->applyScenario(scenario, {}, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        ADD_FAILURE() << "the main window was never shown";
    // These are checks, not asserts: a wrong size is reported but the walk goes on.
    EXPECT_EQ(form->size(), QSize(1020, 735)) << "the walk is at the main window's default size";
    EXPECT_EQ(form->Frame(0)->size(), testenv::kTabSize) << "the pages tested alone are tested at this size";
    if (size == Size::Minimum) {
        // Asking for 1 by 1 makes the window clamp to its minimum size, which the checks below
        // confirm.
        form->resize(1, 1);
        Settle();
        EXPECT_EQ(form->size(), form->minimumSize()) << "the window keeps a minimum size";
        EXPECT_LT(form->width(), 1020) << "the minimum size is smaller than the default";
    }

    logOn();
    // A failed logon gives a single finding with the texts that were shown, and no page is walked.
    if (form->GetBool("LoggingOn"))
        return {QStringLiteral("the logon failed: ") + shownTexts().join(QStringLiteral(" | "))};
    Settle();

    QStringList findings;
    TAdvPageControl* pages = form->PageControlMain();
    // Hidden tabs are skipped.
    for (int tab = 0; tab < pages->count(); ++tab)
        if (pages->isTabVisible(tab))
            findings += WalkTab(tab, name);
    findings += WalkQcForm(name);
    // The same finding seen at several stops is kept only once.
    findings.removeDuplicates();
    return findings;
}

QStringList PageWalk::WalkTab(int tab, const QString& name)
{
    TAdvPageControl* pages = form->PageControlMain();
    // The factory tab asks for its code on entry, so the answer is queued before the tab is shown.
    if (tab == TfraFactory::kDecl.tab)
        modals.answers = {ScriptedModals::password(TFormMain::kFactoryCode)};
    enterTab(tab);
    Settle();
    // The logs are read as a technician reads them: the grids show what a download brings.
    const char* read = tab == TfraArchiveViewer::kDecl.tab ? "btnReadFromUnit"
                       : tab == TfrmAudit::kDecl.tab       ? "btnReadAudit"
                                                           : nullptr;
    if (read)
        if (auto* button = form->Frame(tab)->findChild<QToolButton*>(read)) {
            button->click();
            Settle();
        }
    const QString where = pages->tabText(tab).trimmed();
    // For example name "walk", tab 3 and tab text "Setup" give "walk-03-Setup".
    const QString grab = QStringLiteral("%1-%2-%3").arg(name).arg(tab, 2, 10, QLatin1Char('0')).arg(where);
    // The whole main window is inspected, not only the tab's frame, so the window's other widgets
    // are checked at every tab.
    QStringList findings = pagewalk::Inspect(form.get(), where);
    Grab(form.get(), grab);
    findings += WalkInnerTabs(form->Frame(tab), where, grab);
    return findings;
}

QStringList PageWalk::WalkInnerTabs(QWidget* root, const QString& where, const QString& grab)
{
    QStringList findings;
    // findChildren searches all levels, so tab widgets that sit inside other tab widgets are
    // filtered out below.
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        // The outermost tab widgets only; the walk goes down into the others itself.
        bool nested = false;
        // Nested when any ancestor below the root is itself a tab widget.
        for (QWidget* p = tabs->parentWidget(); p && p != root; p = p->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(p);
        if (nested)
            continue;
        // The tab shown on arrival is remembered and restored after the walk.
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            Settle();
            const QString here = where + QStringLiteral(" > ") + tabs->tabText(i).trimmed();
            // The tab shown on arrival was already inspected together with its parent, so only the
            // others are inspected and grabbed here; every tab is still searched for nested tab
            // widgets.
            if (i != shown) {
                findings += pagewalk::Inspect(tabs->widget(i), here);
                Grab(root->window(), grab + QStringLiteral("-") + tabs->tabText(i).trimmed());
            }
            findings += WalkInnerTabs(tabs->widget(i), here, grab + QStringLiteral("-") + tabs->tabText(i).trimmed());
        }
        // Showing the remembered tab again leaves the page as the walk found it.
        tabs->setCurrentIndex(shown);
        Settle();
    }
    return findings;
}

QStringList PageWalk::WalkQcForm(const QString& name)
{
    // A QC form that cannot be found is returned as a finding, not a failure.
    auto* qc = qobject_cast<TQCForm*>(shellwindows::Window("QCForm"));
    if (!qc)
        return {QStringLiteral("QC form: there is no QC form")};
    form->ShowWindow("QCForm");
    // The QC form is a window of its own: always at its default size.
    qc->resize(977, 726);
    if (!QTest::qWaitForWindowExposed(qc))
        ADD_FAILURE() << "the QC form was never shown";
    // FormActivate is called directly once the form is shown, and Settle then waits for whatever
    // it starts.
    qc->FormActivate();
    Settle();
    const QString where = QStringLiteral("QC form");
    QStringList findings = pagewalk::Inspect(qc, where);
    Grab(qc, name + QStringLiteral("-qcform"));
    // The whole form, as far as it scrolls.
    if (QWidget* content = qc->findChild<QWidget*>(QStringLiteral("QCContent")))
        Grab(content, name + QStringLiteral("-qcform-whole"));
    findings += WalkInnerTabs(qc, where, name + QStringLiteral("-qcform"));
    // The form is hidden again once its findings are collected.
    qc->hide();
    return findings;
}
