#pragma once
// What the analysis tables share: the item-data roles they read and write, the two-colour
// gradient of cells that are best in two ways at once, and their icons.

#include <QColor>
#include <QLinearGradient>
#include <QtGlobal>

namespace TableRoles {
// Qt::UserRole + n, in the numbering shared by the program's item models.
enum : int {
    DRAW_BAR = Qt::UserRole + 1,
    LAP = Qt::UserRole + 3,
    CHANNEL = Qt::UserRole + 5,
    MIN_MAX_VALUE = Qt::UserRole + 10,
    BAR_VALUE = Qt::UserRole + 12,
    BAR_LOWER = Qt::UserRole + 13,
    BAR_UPPER = Qt::UserRole + 14,
    BAR_COLOR = Qt::UserRole + 15,
};
} // namespace TableRoles

// A vertical gradient over the painted cell: `top` at its top edge, `bottom` at its bottom edge.
class TopBottomGradient : public QLinearGradient
{
public:
    TopBottomGradient(QColor const& top, QColor const& bottom);
};

// Registers the icons of the tables (":/min16.png", ":/splittime32.png", ...) once.
void initTableIcons();
