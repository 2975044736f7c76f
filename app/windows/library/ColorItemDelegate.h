#pragma once
// ColorItemDelegate: draws an item whose display value is a colour as a centred 16 x 16 swatch
// on the item's background, without text; any other item as usual.

#include <QStyledItemDelegate>

class ColorItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override;
    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override;

private:
    static bool holdsColor(QModelIndex const& index);
};
