#pragma once
// UpgradeFunctions: the schema upgrade engine.
//
// A store file keeps its schema version in settings ('version'; missing row = 0). The engine
// brings it to a target version one step at a time; step N (N -> N+1) runs, inside one
// transaction, an optional code step, the SQL script named after the pattern with N and N+1, and
// an optional code step. A step whose row says so runs with foreign keys off; the pragma is
// switched outside the transaction (SQLite ignores it inside one) and is back on after the step,
// whether it succeeded or failed. The new version is checked before COMMIT: a script that did not
// write version N+1 is rolled back like any other failing step, so the stored version and the
// schema never disagree. The engine keeps no state between calls.
//
// The step table and the scripts are data, passed in: tests pass their own rows and a script
// pattern of their own resources. The real table UPGRADE_STEPS (95 rows) and the four-argument
// upgradeToVersion(connection, file name, target, dialog), which passes it with
// SCRIPT_NAME_PATTERN, are in UpgradeSteps.h with the schema's scripts (resources/scripts/).
//
// Code steps run on the GUI thread and may keep the progress dialog alive with reportProgress,
// which raises StoreUpgradeAbortedException when the user cancelled.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class QProgressDialog;

namespace UpgradeFunctions {

// A code step: run after BEGIN and before the script (preStep), or after the script and before
// COMMIT (postStep). It throws StoreException on failure and StoreUpgradeAbortedException on a
// cancel.
using CodeStep = void (*)(QSqlDatabase&, QProgressDialog*);

struct UpgradeStep
{
    bool foreignKeysOff = false;
    CodeStep preStep = nullptr;
    CodeStep postStep = nullptr;
};

// The step table, indexed by the version a step starts from. A version beyond the end of the
// table runs as a plain row {false, none, none}.
using UpgradeSteps = QVector<UpgradeStep>;

// Where the real scripts are: %1 = the version a step starts from, %2 = that version + 1.
extern QString const SCRIPT_NAME_PATTERN;

// Brings the store to the target version with the given step table and script pattern; returns
// true when at least one step ran, false when the store was already at the target. The file name
// is used only in error messages; the dialog is handed on to the code steps. Throws
// StoreException or StoreUpgradeAbortedException.
bool upgradeToVersion(QSqlDatabase& connection, QString const& fileName, int targetVersion, QProgressDialog* dialog,
    UpgradeSteps const& steps, QString const& scriptNamePattern = SCRIPT_NAME_PATTERN);

// Runs every statement of a script (a resource or file path). Statements end at an unescaped
// ';' and may span lines; "\;" reaches SQLite as ';' (trigger bodies); a line whose first
// non-blank character is ';' is a comment; a final statement without ';' is not run. Whitespace
// outside quoted text is simplified; quoted text ('...', "...", `...`) is passed on unchanged,
// and a ';' inside it does not end a statement. Throws StoreException "Could not open script %1"
// or "Error in %1 on line %2: %3" (the physical line on which the failing statement ended).
void runScript(QString const& path, QSqlDatabase& connection);

// The stored version, 0 when the row is missing or not a number. Throws StoreException
// "I'm sorry. There was a problem getting the version for database %1." with the driver's text.
int getVersionNumber(QSqlDatabase& connection);

// Throws StoreException "I'm sorry. I was unable to initialize the file at %1." with the detail.
[[noreturn]] void throwInitError(QString const& fileName, QString const& detail);

// Throws StoreUpgradeAbortedException ("Canceled", empty detail); the bool is unused.
[[noreturn]] void abortUpgrade(bool);

// For long code steps: when a dialog is given, calls abortUpgrade if it was cancelled, sets its
// value, processes pending events and checks for a cancel again. Does nothing without a dialog.
void reportProgress(QProgressDialog* dialog, int value);

// Ids of the rows of the table that are not removed, in the order SQLite returns them; empty when
// the query fails. The table name is written into SQL text: code constants only.
QList<int> getJyxObjectIds(QSqlDatabase& connection, QString const& table);

} // namespace UpgradeFunctions
