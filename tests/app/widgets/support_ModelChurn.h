#pragma once
// Source-model churn for proxy tests: rows inserted and removed at the start, in the middle and
// at the end, data changed, and a reset, so that a QAbstractItemModelTester watching a proxy
// sees every kind of change the proxy must pass on.

#include "QStringPrinter.h"
#include <QStandardItemModel>
#include <QString>

#include <functional>

#include <ostream>

// Readable texts in test failure messages.
namespace pellwick::test {

inline QList<QStandardItem*> makeRow(QString const& text, int columns)
{
    QList<QStandardItem*> row;
    for (int c = 0; c < columns; ++c)
        row.append(new QStandardItem(QStringLiteral("%1/%2").arg(text).arg(c)));
    return row;
}

inline void fillFlat(QStandardItemModel& model, int rows, int columns)
{
    model.clear();
    model.setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        model.appendRow(makeRow(QStringLiteral("r%1").arg(r), columns));
}

// Runs the churn on `model` beneath `parent` (the top level when invalid); `between` runs after
// every step so a test can check the proxy's state.
inline void churnRows(QStandardItemModel& model, QModelIndex const& parent, std::function<void()> const& between)
{
    auto const parentItem = [&] { return parent.isValid() ? model.itemFromIndex(parent) : model.invisibleRootItem(); };
    int const columns = std::max(1, model.columnCount(parent));
    int tag = 0;
    auto const insertAt = [&](int row) {
        parentItem()->insertRow(row, makeRow(QStringLiteral("new%1").arg(tag++), columns));
        between();
    };
    auto const removeAt = [&](int row, int count) {
        model.removeRows(row, count, parent);
        between();
    };
    insertAt(0);
    insertAt(model.rowCount(parent) / 2);
    insertAt(model.rowCount(parent));
    model.setData(model.index(model.rowCount(parent) / 2, 0, parent), QStringLiteral("changed"));
    between();
    removeAt(0, 1);
    removeAt(model.rowCount(parent) / 2, 2);
    removeAt(model.rowCount(parent) - 1, 1);
}

inline void churnFlat(QStandardItemModel& model, std::function<void()> const& between = [] {})
{
    churnRows(model, QModelIndex(), between);
    model.setData(model.index(0, 0), QStringLiteral("first changed"));
    between();
    int const columns = model.columnCount();
    fillFlat(model, 4, columns); // a reset
    between();
}

} // namespace pellwick::test
