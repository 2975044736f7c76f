/*
 * Paints item cells from model roles and turns presses into a signal. The first delegate layers
 * background, gradient bar and text for cells that ask for a bar, leaving the others to the
 * standard painting; barRect() holds the bar's geometry apart from the painting. The second adds
 * another text over the normal item painting, and the third only handles input.
 */
#include "widgets/ItemDelegates.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ProgressBarItemDelegate::ProgressBarItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QRect ProgressBarItemDelegate::barRect(QRect const& rect, double value, double minimum, double maximum)
{
    if (std::isnan(value) || maximum - minimum == 0)
        return {};
    double fraction = (value - minimum) / (maximum - minimum);
    // A missing minimum or maximum arrives from paint() as NaN and passes the check above, since
    // NaN equals nothing; it is caught here because converting NaN to int is undefined. Values
    // outside the range are clamped to an empty or a full bar.
    if (std::isnan(fraction) || fraction < 0)
        fraction = 0;
    else if (fraction > 1)
        fraction = 1;
    int const width = rect.width();
    int const available = width > 1 ? width - 2 : 0;
    int const length = std::min(int(fraction * available), width);
    // With left 10, width 102 and a fraction of 0.5, the length is 50 and the bar spans x 9 to 58.
    // At a length of 0 the right edge falls left of the left edge, and in a cell under 7 pixels
    // high the bottom falls above the top, so no bar is returned.
    int const x1 = rect.left();
    QRect bar;
    bar.setLeft(x1 > 0 ? x1 - 1 : 0);
    bar.setTop(rect.top() + 3);
    bar.setRight(x1 + length - 2);
    bar.setBottom(rect.bottom() - 3);
    return bar.isValid() ? bar : QRect();
}

void ProgressBarItemDelegate::paint(QPainter* painter, QStyleOptionViewItem const& option,
                                    QModelIndex const& index) const
{
    if (!index.data(DrawBarRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);

    QPalette::ColorGroup const group = option.state & QStyle::State_Enabled
        ? (option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive)
        : QPalette::Disabled;
    bool const selected = option.state & QStyle::State_Selected;
    QBrush const background
        = selected ? option.palette.brush(group, QPalette::Highlight) : index.data(Qt::BackgroundRole).value<QBrush>();
    painter->setBrush(background);
    painter->drawRect(option.rect);

    auto const number = [&](int role) {
        QVariant const v = index.data(role);
        return v.isValid() ? v.toDouble() : std::nan("");
    };
    QRect const bar = barRect(option.rect, number(ValueRole), number(MinimumRole), number(MaximumRole));
    if (!bar.isNull()) {
        QColor const colour = index.data(ColorRole).value<QColor>();
        QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
        gradient.setColorAt(0, colour.lighter(125));
        gradient.setColorAt(1, colour.darker(125));
        painter->setBrush(gradient);
        painter->drawRect(bar);
    }

    QColor const textColour = selected ? option.palette.color(group, QPalette::HighlightedText)
                                       : index.data(Qt::ForegroundRole).value<QBrush>().color();
    painter->setPen(textColour);
    QVariant const font = index.data(Qt::FontRole);
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    // Shifted so that right-aligned text ends 5 pixels before the cell's edge.
    QRect const textRect(option.rect.left() - 5, option.rect.top(), option.rect.width(), option.rect.height());
    painter->drawText(textRect, index.data(Qt::TextAlignmentRole).toInt(), index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize ProgressBarItemDelegate::sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const
{
    QFontMetrics const& metrics = option.fontMetrics;
    return {metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 10, metrics.height()};
}

RightAlignedTextDelegate::RightAlignedTextDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}

void RightAlignedTextDelegate::paint(QPainter* painter, QStyleOptionViewItem const& option,
                                     QModelIndex const& index) const
{
    // The base painting goes first, since it fills the selection background, which would otherwise
    // cover this text.
    QItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setFont(option.font);
    QPalette::ColorGroup const group = option.state & QStyle::State_Enabled
        ? (option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive)
        : QPalette::Disabled;
    bool const selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::WindowText));
    painter->drawText(option.rect.translated(-5, 0), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(RightTextRole).toString());
    painter->restore();
}

ItemClickDelegate::ItemClickDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}

bool ItemClickDelegate::editorEvent(QEvent* event, QAbstractItemModel*, QStyleOptionViewItem const&,
                                    QModelIndex const& index)
{
    // The base handler is not called, so a click here toggles no check box. The second press of a
    // double click arrives as its own event type and emits nothing.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit itemClicked(index);
        return true;
    }
    return false;
}
