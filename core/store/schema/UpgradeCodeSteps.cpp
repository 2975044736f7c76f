#include "store/schema/UpgradeCodeSteps.h"

#include "model/foundation/Exception.h"
#include "store/schema/UpgradeFunctions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace UpgradeFunctions {

// Steps whose body is empty by design: the version step is all script.
void upgrade26_27postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade29_30preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade33_34preSql(QSqlDatabase&, QProgressDialog*)
{
}

void upgrade56_57preSql(QSqlDatabase& db, QProgressDialog*)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT value FROM settings WHERE key = 'int-timestamp'")))
        throw StoreException(QStringLiteral("Unable to update store to version 57."), query.lastError().text());
    bool isInteger = false;
    bool const marked = query.next() && query.value(0).toString().toInt(&isInteger) == 1 && isInteger;
    query.finish();
    if (!marked)
        runScript(QStringLiteral(":/update_56_to_57_no_version.sql"), db);
}

// PENDING: the code steps below do not yet move or rewrite the data of stores written by older
// releases. Each only marks its place in the step table so that every version step exists and a
// store passes it; a later change gives them their real bodies (names, start times, lap series,
// split sources, units, formatters, per-logger channel ids, creation times, visibility, Torvix and
// MoTeC ids). A new store has no rows for them to touch, so new stores are not affected.
void upgrade14_15postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade15_16preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade16_17preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade25_26preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade30_31postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade36_37postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade37_38postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade40_41preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade41_42preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade44_45postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade46_47postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade52_53postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade53_54postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade58_59postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade59_60postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade61_62preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade65_66preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade68_69postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade70_71preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade71_72preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade78_79preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade82_83preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade83_84preSql(QSqlDatabase&, QProgressDialog*)
{
}

} // namespace UpgradeFunctions
