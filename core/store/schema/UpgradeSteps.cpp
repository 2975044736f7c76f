/*
 * Supplies the real data for the generic upgrade engine: a table of the steps that need more than
 * their script, and the resource registration that lets the scripts be opened. The four-argument
 * upgradeToVersion ties these together. It registers the scripts, sets the connection's rename
 * mode, hands the table to the engine and resets the mode on both success and failure.
 */
#include "store/schema/UpgradeSteps.h"

#include "store/schema/UpgradeCodeSteps.h"

#include <QSqlQuery>

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace or
// the link would fail.
static void initStoreScriptResources()
{
    // The scripts live in a static library: their resource must be registered explicitly.
    Q_INIT_RESOURCE(storescripts);
}

namespace UpgradeFunctions {

namespace {

UpgradeSteps makeUpgradeSteps()
{
    // Rows start as plain ones, so a version without a set() call, such as 0, runs its script
    // alone. The index is the starting version: row 14 covers 14 to 15.
    UpgradeSteps steps(STORE_SCHEMA_VERSION);
    auto const set = [&steps](int from, bool foreignKeysOff, CodeStep pre, CodeStep post) {
        steps[from] = UpgradeStep{foreignKeysOff, pre, post};
    };
    set(14, false, nullptr, upgrade14_15postSql);
    set(15, true, upgrade15_16preSql, nullptr);
    set(16, true, upgrade16_17preSql, nullptr);
    set(25, true, upgrade25_26preSql, nullptr);
    set(26, false, nullptr, upgrade26_27postSql);
    set(29, false, upgrade29_30preSql, nullptr);
    set(30, false, nullptr, upgrade30_31postSql);
    set(31, true, nullptr, nullptr);
    set(33, false, upgrade33_34preSql, nullptr);
    set(36, true, nullptr, upgrade36_37postSql);
    set(37, false, nullptr, upgrade37_38postSql);
    set(40, false, upgrade40_41preSql, nullptr);
    set(41, false, upgrade41_42preSql, nullptr);
    set(44, false, nullptr, upgrade44_45postSql);
    set(46, false, nullptr, upgrade46_47postSql);
    set(52, false, nullptr, upgrade52_53postSql);
    set(53, false, nullptr, upgrade53_54postSql);
    set(54, true, nullptr, nullptr);
    set(56, true, upgrade56_57preSql, nullptr);
    set(58, false, nullptr, upgrade58_59postSql);
    set(59, false, nullptr, upgrade59_60postSql);
    set(61, false, upgrade61_62preSql, nullptr);
    set(64, true, nullptr, nullptr);
    set(65, true, upgrade65_66preSql, nullptr);
    set(67, true, nullptr, nullptr);
    set(68, false, nullptr, upgrade68_69postSql);
    set(70, false, upgrade70_71preSql, nullptr);
    set(71, false, upgrade71_72preSql, nullptr);
    set(78, true, upgrade78_79preSql, nullptr);
    set(82, true, upgrade82_83preSql, nullptr);
    set(83, true, upgrade83_84preSql, nullptr);
    return steps;
}

} // namespace

UpgradeSteps const UPGRADE_STEPS = makeUpgradeSteps();

void registerScripts()
{
    // The initialiser of a local static runs once, even with concurrent first calls.
    static bool const registered = [] {
        initStoreScriptResources();
        return true;
    }();
    Q_UNUSED(registered);
}

bool upgradeToVersion(QSqlDatabase& connection, QString const& fileName, int targetVersion, QProgressDialog* dialog)
{
    registerScripts();
    connection.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    try {
        // The fifth argument selects the engine's overload, so this is no recursion; the script
        // pattern takes its default.
        bool const ran = upgradeToVersion(connection, fileName, targetVersion, dialog, UPGRADE_STEPS);
        connection.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        return ran;
    } catch (...) {
        // Rethrowing keeps the exception's type, so callers can still tell a cancel from a
        // failure.
        connection.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        throw;
    }
}

} // namespace UpgradeFunctions
