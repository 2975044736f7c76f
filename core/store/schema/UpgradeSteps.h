#pragma once
// The store's own schema upgrade: the table of its 95 version steps and the scripts compiled into
// pellwick_store (":/update_N_to_N+1.sql", ":/update_56_to_57_no_version.sql",
// ":/startup_maintenance.sql"), run by the engine of UpgradeFunctions.h.
//
// Every step from 0 to 94 has a script that ends by writing its target version; the rows of the
// table add the foreign-key flag and the code steps (UpgradeCodeSteps.h).

#include "store/schema/UpgradeFunctions.h"

namespace UpgradeFunctions {

// The schema version the program works on.
constexpr int STORE_SCHEMA_VERSION = 95;

// The 95 rows, indexed by the version a step starts from.
extern UpgradeSteps const UPGRADE_STEPS;

// Brings the store to the target version (at most STORE_SCHEMA_VERSION) through UPGRADE_STEPS
// and the compiled-in scripts; returns true when at least one step ran. The file name is used
// only in error messages. Throws StoreException or StoreUpgradeAbortedException.
//
// Older steps rebuild tables by the rename idiom (create T2, copy, drop T, rename T2 to T) while
// triggers of other tables still name T. SQLite's default ALTER TABLE checks the whole schema at
// the rename and fails on such a trigger ("error in trigger X: no such table"); it would also
// rewrite trigger bodies that name a renamed table. The upgrade therefore runs with
// "PRAGMA legacy_alter_table = ON", under which a rename touches only the renamed table and the
// triggers find the new T by its name; the setting is switched off again afterwards.
bool upgradeToVersion(QSqlDatabase& connection, QString const& fileName, int targetVersion, QProgressDialog* dialog);

// Makes the compiled-in scripts available to Qt's resource system; cheap after the first call.
void registerScripts();

} // namespace UpgradeFunctions
