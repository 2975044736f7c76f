#pragma once
// The code steps of the schema upgrade: work done in code before (pre) or after (post) the script
// of a version step, inside that step's transaction. Each takes the open connection and the
// progress dialog (may be null) and throws StoreException on failure.

#include <QSqlDatabase>

class QProgressDialog;

namespace UpgradeFunctions {

void upgrade14_15postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade15_16preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade16_17preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade25_26preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade26_27postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade29_30preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade30_31postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade33_34preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade36_37postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade37_38postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade40_41preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade41_42preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade44_45postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade46_47postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade52_53postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade53_54postSql(QSqlDatabase& db, QProgressDialog* dialog);
// Runs ":/update_56_to_57_no_version.sql" (the rebuild with integer time stamps) unless the
// settings row 'int-timestamp' holds 1.
void upgrade56_57preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade58_59postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade59_60postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade61_62preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade65_66preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade68_69postSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade70_71preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade71_72preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade78_79preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade82_83preSql(QSqlDatabase& db, QProgressDialog* dialog);
void upgrade83_84preSql(QSqlDatabase& db, QProgressDialog* dialog);

} // namespace UpgradeFunctions
