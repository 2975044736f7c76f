/*
 * Decides per item, by the type of its display value, between its own drawing and the inherited
 * one; painting and size hint use the same test and so agree.
 */
#include "windows/library/ColorItemDelegate.h"

#include "model/channels/ColorManager.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QStyle>

bool ColorItemDelegate::holdsColor(QModelIndex const& index)
{
    return index.data(Qt::DisplayRole).userType() == QMetaType::QColor;
}

void ColorItemDelegate::paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const
{
    if (!holdsColor(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // initStyleOption fills in text and icon from the index, so both are cleared after it; the
    // style then draws just the background and selection.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    // In a 40 x 20 item at 0,0 the centre is (19, 9), so the swatch starts at (12, 2) with equal
    // margins.
    QRect const swatch(option.rect.center() - QPoint(7, 7), QSize(16, 16));
    ColorManager::newIcon(index.data(Qt::DisplayRole).value<QColor>(), 16, 16).paint(painter, swatch);
}

QSize ColorItemDelegate::sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const
{
    if (holdsColor(index))
        return QSize(16, 16);
    return QStyledItemDelegate::sizeHint(option, index);
}
