#pragma once
// Helpers of the tests of the client-state builder and the dirty-flag setter: a signed-in store
// file in the test's data folder, and running a pass through the event loop.

#include "store/engine/SqliteStore.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace pellwick::test {

// A store file opened as a signed-in user's store.
JyxReference<SqliteStore> openUserStore(QString const& fileName = QStringLiteral("user.jyxdb"));

// Adds runs in one savepoint; returns their ids.
QList<int> addRuns(SqliteStore& store, int count);

// A property of a row, read from its property table (invalid when missing).
QVariant rowProperty(SqliteStore& store, QString const& propertyTable, int id, int key);
void setRowProperty(SqliteStore& store, QString const& propertyTable, int id, int key, QVariant const& value);

// Starts the pass with a zero-delay timer and runs the event loop until one of the end signals
// (given as member pointers of the pass) comes; returns the index of the signal that came, or -1
// when none came within the time-out.
template <class Pass, class... Signals> int runPass(Pass* pass, Signals... endSignals)
{
    QEventLoop loop;
    int ended = -1;
    int index = 0;
    (QObject::connect(pass, endSignals, &loop, [&ended, &loop, i = index++] {
        ended = i;
        loop.quit();
    }),
        ...);
    QTimer::singleShot(0, pass, &Pass::run);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

} // namespace pellwick::test
