#pragma once
// Item delegates of the shared widget kit: a value bar drawn behind a cell's text, a second,
// right-aligned text, and a delegate that turns a left press on an item into a signal.

#include <QItemDelegate>
#include <QStyledItemDelegate>

class ProgressBarItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Role {
        DrawBarRole = Qt::UserRole + 1,
        ValueRole = Qt::UserRole + 12,
        MinimumRole = Qt::UserRole + 13,
        MaximumRole = Qt::UserRole + 14,
        ColorRole = Qt::UserRole + 15,
    };

    explicit ProgressBarItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override;
    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override;

    // The bar of a cell at `rect` (inclusive coordinates); a null rectangle when no bar shows.
    static QRect barRect(QRect const& rect, double value, double minimum, double maximum);
};

class RightAlignedTextDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    enum { RightTextRole = Qt::UserRole + 16 };

    explicit RightAlignedTextDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override;
};

class ItemClickDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit ItemClickDelegate(QObject* parent = nullptr);

signals:
    void itemClicked(QModelIndex const& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, QStyleOptionViewItem const& option,
                     QModelIndex const& index) override;
};
