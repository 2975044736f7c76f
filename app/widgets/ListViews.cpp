/*
 * Sizes combo boxes to their texts and implements two list views and two combo boxes on top of
 * Qt's own. The two-text list lets the base class paint, then draws over each row from item roles;
 * painting and mouse hits share one set of rectangles, so a change to the text rectangle moves
 * both. The renaming list remembers the index under edit from the start of editing until the
 * commit, where a validator and a signal receiver can each reject the text. The check-box combo
 * keeps its "Clear" row last, and its index checks rely on that place. The last combo draws a
 * second text beside the current one.
 */
#include "widgets/ListViews.h"

#include "model/foundation/TextUtilities.h"
#include "widgets/ItemDelegates.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QValidator>

// The style computes the final width, so frame and arrow follow the current platform style. The
// option is filled by hand with the given text, which lets a caller measure a text that is not the
// current item.
int comboBoxWidthFor(QComboBox const* combo, QString const& text)
{
    QFontMetrics const metrics = combo->fontMetrics();
    bool hasIcons = false;
    // The loop stops at the first icon found, since one item with an icon is enough to reserve the
    // room for every text.
    for (int i = 0; i < combo->count() && !hasIcons; ++i)
        hasIcons = !combo->itemIcon(i).isNull();
    QSize contents(metrics.horizontalAdvance(text), metrics.height());
    if (hasIcons)
        contents.rwidth() += combo->iconSize().width() + 4;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = text;
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

int comboBoxWidthForItems(QComboBox const* combo)
{
    // Starting from the empty text gives a combo without items the width of its bare frame instead
    // of 0.
    int widest = comboBoxWidthFor(combo, QString());
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, comboBoxWidthFor(combo, combo->itemText(i)));
    return widest;
}

// ---- ListViewWithLeftAndRightText ------------------------------------------------------------

ListViewWithLeftAndRightText::ListViewWithLeftAndRightText(QWidget* parent)
    : QListView(parent)
{
}

QString ListViewWithLeftAndRightText::getLeftText(QModelIndex const& index) const
{
    QVariant const value = index.data(LeftTextRole);
    return value.isValid() ? value.toString() : QString();
}

// The plain display text stands in when the row sets no right text or an empty one, so an ordinary
// text model shows its items at the right edge.
QString ListViewWithLeftAndRightText::getRightText(QModelIndex const& index) const
{
    QString const right = index.data(RightTextRole).toString();
    if (!right.isEmpty())
        return right;
    QVariant const display = index.data(Qt::DisplayRole);
    return display.canConvert<QString>() ? display.toString() : QString();
}

QIcon ListViewWithLeftAndRightText::getLeftIcon(QModelIndex const& index) const
{
    QVariant const value = index.data(LeftIconRole);
    return value.isValid() ? value.value<QIcon>() : QIcon();
}

// Falls back to the decoration icon in the same way as the right text falls back to the display
// text. The canConvert check turns a decoration of another kind, such as a colour, into a null
// icon.
QIcon ListViewWithLeftAndRightText::getRightIcon(QModelIndex const& index) const
{
    QIcon const right = index.data(RightIconRole).value<QIcon>();
    if (!right.isNull())
        return right;
    QVariant const decoration = index.data(Qt::DecorationRole);
    return decoration.canConvert<QIcon>() ? decoration.value<QIcon>() : QIcon();
}

// Leaves 5 pixels at a side without an icon, and the row height plus 11 at a side with one. For a
// row from x 0 to 199 and y 0 to 20, h is 20: the text starts at 5 or 31 and ends at 194 or 168.
QRect ListViewWithLeftAndRightText::getTextRect(QModelIndex const& index) const
{
    QRect const v = visualRect(index);
    int const h = v.bottom() - v.top();
    QRect text = v;
    text.setLeft(getLeftIcon(index).isNull() ? v.left() + 5 : v.left() + h + 11);
    text.setRight(getRightIcon(index).isNull() ? v.right() - 5 : v.right() - h - 11);
    return text;
}

// Derived from the text rectangle, so it is meaningful just for a row that has a right icon;
// otherwise it falls beyond the row's edge. In the example of getTextRect the icon spans x 174 to
// 194, 5 pixels short of the edge at 199.
QRect ListViewWithLeftAndRightText::getRightIconRect(QModelIndex const& index) const
{
    QRect const text = getTextRect(index);
    int const h = text.bottom() - text.top();
    return QRect(QPoint(text.right() + 6, text.top()), QPoint(text.right() + h + 6, text.bottom()));
}

// Mirror of getRightIconRect, with the same need for an icon to be present: with the text starting
// at 31 and h at 20, the icon spans x 5 to 25.
QRect ListViewWithLeftAndRightText::getLeftIconRect(QModelIndex const& index) const
{
    QRect const text = getTextRect(index);
    int const h = text.bottom() - text.top();
    return QRect(QPoint(text.left() - h - 6, text.top()), QPoint(text.left() - 6, text.bottom()));
}

// One row too narrow for its two texts plus a gap of 5 makes the answer false for the whole list,
// so that left texts appear in all rows or in none.
bool ListViewWithLeftAndRightText::roomForBothTexts(QFontMetrics const& metrics) const
{
    QAbstractItemModel const* m = model();
    if (!m)
        return true;
    for (int row = 0, rows = m->rowCount(rootIndex()); row < rows; ++row) {
        QModelIndex const index = m->index(row, 0, rootIndex());
        int const needed = metrics.horizontalAdvance(getLeftText(index))
            + metrics.horizontalAdvance(getRightText(index)) + 5;
        if (getTextRect(index).width() < needed)
            return false;
    }
    return true;
}

int ListViewWithLeftAndRightText::totalContentHeight()
{
    QAbstractItemModel const* m = model();
    int const rows = m ? m->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return 0;
    // Polishing first applies the style's font and metrics, on which the row height depends, even
    // if the view has not been shown yet.
    ensurePolished();
    // Multiplies the first row's height by the row count, so the result holds for rows of equal
    // height.
    return visualRect(m->index(0, 0, rootIndex())).height() * rows;
}

// A foreground brush set by the model wins even on a selected row; the palette colours apply when
// the model gives none.
QPen ListViewWithLeftAndRightText::getTextPen(QModelIndex const& index) const
{
    QBrush const foreground = index.data(Qt::ForegroundRole).value<QBrush>();
    if (foreground != QBrush())
        return QPen(foreground, 1);
    bool const selected = selectionModel() && selectionModel()->isSelected(index);
    return QPen(palette().color(QPalette::Current, selected ? QPalette::HighlightedText : QPalette::Text));
}

// Runs after the base class has painted, so the fill covers what the base drew in a selected row.
// Icons and texts must therefore follow it.
void ListViewWithLeftAndRightText::paintBackground(QPainter& painter, QModelIndex const& index)
{
    if (selectionModel() && selectionModel()->isSelected(index))
        painter.fillRect(visualRect(index), palette().brush(QPalette::Current, QPalette::Highlight));
}

void ListViewWithLeftAndRightText::paintIcons(QPainter& painter, QModelIndex const& index)
{
    // QRect::height() counts both edge pixels, so this is one more than the bottom-minus-top value
    // used for the rectangles.
    int const side = getTextRect(index).height();
    QIcon const right = getRightIcon(index);
    if (!right.isNull())
        painter.drawPixmap(getRightIconRect(index).topLeft(), right.pixmap(side, side));
    QIcon const left = getLeftIcon(index);
    if (!left.isNull())
        painter.drawPixmap(getLeftIconRect(index).topLeft(), left.pixmap(side, side));
}

// The right text is drawn in every case; the left one gives way when space is short. Saving and
// restoring the painter keeps one row's pen and font from carrying over to the next.
void ListViewWithLeftAndRightText::paintText(QPainter& painter, QModelIndex const& index, bool withLeftText)
{
    painter.save();
    painter.setPen(getTextPen(index));
    QVariant const font = index.data(Qt::FontRole);
    if (font.isValid())
        painter.setFont(font.value<QFont>());
    QRect const text = getTextRect(index);
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, getRightText(index));
    if (withLeftText)
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, getLeftText(index));
    painter.restore();
}

void ListViewWithLeftAndRightText::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    QAbstractItemModel const* m = model();
    if (!m)
        return;
    // The painter opens on the viewport, because a scroll area shows its content there and not on
    // the view widget itself.
    QPainter painter(viewport());
    // Decided once before the loop, with the painter's initial font, so that all rows get the same
    // answer.
    bool const withLeftText = roomForBothTexts(painter.fontMetrics());
    for (int row = 0, rows = m->rowCount(rootIndex()); row < rows; ++row) {
        QModelIndex const index = m->index(row, 0, rootIndex());
        paintBackground(painter, index);
        paintIcons(painter, index);
        paintText(painter, index, withLeftText);
    }
}

// Icon clicks count just on a row that is already selected, so the first click on a row selects it
// through the base class. The handled cases return without calling the base, which leaves the
// selection as it was. With several indexes selected, a click beside the icons goes to the base.
void ListViewWithLeftAndRightText::mousePressEvent(QMouseEvent* event)
{
    QModelIndex const index = indexAt(event->pos());
    if (index.isValid() && event->button() == Qt::LeftButton && selectionModel()
        && selectionModel()->isSelected(index)) {
        // The icon test comes first because the rectangle of a missing icon has no meaning.
        if (!getRightIcon(index).isNull() && getRightIconRect(index).contains(event->pos())) {
            emit rightIconClicked(index);
            return;
        }
        if (!getLeftIcon(index).isNull() && getLeftIconRect(index).contains(event->pos())) {
            emit leftIconClicked(index);
            return;
        }
        if (selectionModel()->selectedIndexes().size() == 1) {
            emit singleSelectedClicked(index);
            return;
        }
    }
    QListView::mousePressEvent(event);
}

// ---- NonSubmittingListView -------------------------------------------------------------------

NonSubmittingListView::NonSubmittingListView(QWidget* parent)
    : QListView(parent)
{
}

// Remembers the index because commitData receives just the editor widget. It is stored
// persistently, so rows inserted or removed above during the edit do not make it point to another
// item.
bool NonSubmittingListView::edit(QModelIndex const& index, EditTrigger trigger, QEvent* event)
{
    bool const started = QListView::edit(index, trigger, event);
    if (started)
        editIndex = index;
    return started;
}

// Replaces the delegate's hint by NoHint. Passing the hint on would let the base class submit the
// model or open the editor of a neighbouring item.
void NonSubmittingListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    QListView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    editIndex = QPersistentModelIndex();
}

void NonSubmittingListView::commitData(QWidget* editor)
{
    QModelIndex const index = editIndex;
    // Cleared before any signal goes out, so a second commit of the same edit, for example after a
    // receiver's dialog takes the focus, finds no valid index and returns.
    editIndex = QPersistentModelIndex();
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!index.isValid() || !lineEdit || !model())
        return;
    QString const oldText = index.data(Qt::DisplayRole).toString();
    QString newText = lineEdit->text();
    if (oldText == newText)
        return;
    // Dropping an earlier veto here means that just a cancelCommit() made while aboutToCommit is
    // being emitted counts. The receiver must therefore be called directly, not through a queued
    // connection.
    commitCancelled = false;
    if (validator) {
        int position = 0;
        // An Intermediate result is rejected like an Invalid one. validate() takes the text by
        // reference and may alter it, so the later signals and the model receive the text as the
        // validator left it.
        if (validator->validate(newText, position) != QValidator::Acceptable) {
            lineEdit->setText(oldText);
            emit validationFailed(newText);
            return;
        }
    }
    emit aboutToCommit(newText);
    if (commitCancelled) {
        commitCancelled = false;
        lineEdit->setText(oldText);
        return;
    }
    // Both roles are written so that a model which stores them separately does not keep the old
    // name in one of them.
    model()->setData(index, newText, Qt::DisplayRole);
    model()->setData(index, newText, Qt::EditRole);
}

// ---- CheckableComboBox -----------------------------------------------------------------------

CheckableComboBox::CheckableComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_lineEdit(new QLineEdit(this))
{
    // The line edit serves purely as a display for the summary text; the user can't type in it.
    m_lineEdit->setReadOnly(true);
    m_lineEdit->setEnabled(false);
    setEditable(true);
    setLineEdit(m_lineEdit);
    auto* delegate = new ItemClickDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &ItemClickDelegate::itemClicked, this, &CheckableComboBox::handleItemClicked);
    addClearItem();
}

// Appends at the end, where the other methods expect this row. The cast needs the combo's default
// QStandardItemModel, so the model must not be replaced by another type.
void CheckableComboBox::addClearItem()
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    auto* item = new QStandardItem(tr("Clear"));
    item->setData(int(Qt::Unchecked), Qt::CheckStateRole);
    items->appendRow(item);
}

void CheckableComboBox::addCheckableItem(QIcon const& icon, QString const& text, QVariant const& value, bool checked)
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    // Clearing the combo also removes the "Clear" row, so it is put back before the first new
    // item.
    if (items->rowCount() == 0)
        addClearItem();
    auto* item = new QStandardItem(icon, text);
    // Leaving out ItemIsSelectable makes a row something to tick, not to select.
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setData(value, Qt::UserRole);
    item->setData(int(checked ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
    // Inserts just before the last row: with A and "Clear" present, the row count is 2 and B goes
    // to row 1, giving A, B, "Clear".
    items->insertRow(items->rowCount() - 1, item);
    update();
}

// The "Clear" row and any index out of range count as unchecked, and so does a partially checked
// state.
bool CheckableComboBox::isChecked(int index) const
{
    if (index < 0 || index >= count() - 1)
        return false;
    QVariant const state = itemData(index, Qt::CheckStateRole);
    bool ok = false;
    int const value = state.toInt(&ok);
    return state.isValid() && ok && value == Qt::Checked;
}

void CheckableComboBox::setChecked(int index, bool checked)
{
    // The last checkable row is count() - 2, as "Clear" takes count() - 1; with three rows,
    // indexes 0 and 1 pass.
    if (index < 0 || index > count() - 2)
        return;
    bool const was = isChecked(index);
    setItemData(index, int(checked ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
    if (was != checked)
        emit checkStateChanged(index);
}

// Emits cleared() once, even if nothing was checked, and no checkStateChanged() per row, so a
// listener that tracks the checks needs both signals.
void CheckableComboBox::clearChecks()
{
    for (int i = 0; i < count() - 1; ++i)
        setItemData(i, int(Qt::Unchecked), Qt::CheckStateRole);
    emit cleared();
}

void CheckableComboBox::setDisplayText(QString const& text)
{
    m_displayText = text;
    update();
}

void CheckableComboBox::handleItemClicked(QModelIndex const& index)
{
    if (!index.isValid())
        return;
    if (index.row() == count() - 1)
        clearChecks();
    else
        setChecked(index.row(), !isChecked(index.row()));
}

// Puts the summary back before painting, because QComboBox writes the current item's text into the
// line edit when the current index changes. The comparison avoids a setText() in each paint, which
// could ask for another repaint.
void CheckableComboBox::paintEvent(QPaintEvent* event)
{
    if (m_lineEdit->text() != m_displayText)
        m_lineEdit->setText(m_displayText);
    QComboBox::paintEvent(event);
}

QSize CheckableComboBox::sizeHint() const
{
    QSize const own = QComboBox::sizeHint();
    QSize const edit = m_lineEdit->sizeHint();
    return {std::max(own.width(), edit.width()), edit.height()};
}

// ---- ComboBoxWithRightText -------------------------------------------------------------------

ComboBoxWithRightText::ComboBoxWithRightText(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new RightAlignedTextDelegate(this));
}

void ComboBoxWithRightText::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.save();
    QString const right = currentData(RightAlignedTextDelegate::RightTextRole).toString();
    QFontMetrics const metrics = painter.fontMetrics();
    // The 40 pixels kept free match those added in sizeHint().
    QString const shown = elideTextWithinWidth(right, metrics, width() - 40);
    // Text that comes back unchanged fits and is right-aligned, moved 20 pixels left to stay clear
    // of the arrow. Shortened text starts 20 pixels after the current text's width instead.
    if (shown == right) {
        painter.drawText(rect().translated(-20, 0), Qt::AlignRight | Qt::AlignVCenter, shown);
    } else {
        QRect area = rect();
        area.setLeft(metrics.horizontalAdvance(currentText()) + 20);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter.restore();
}

// Takes the widest pair of texts plus 40: 60 and 30 pixels give 130. A combo without items asks
// for width 0.
QSize ComboBoxWithRightText::sizeHint() const
{
    QSize const base = QComboBox::sizeHint();
    QFontMetrics const metrics(font());
    int width = 0;
    for (int i = 0; i < count(); ++i) {
        width = std::max(width, metrics.horizontalAdvance(itemText(i))
                                    + metrics.horizontalAdvance(itemData(i, RightAlignedTextDelegate::RightTextRole).toString())
                                    + 40);
    }
    return {width, base.height()};
}
