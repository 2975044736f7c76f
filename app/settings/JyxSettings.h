#pragma once
// JyxSettings: the settings that belong to the installation rather than to one user, over the
// application's native settings file: on Linux the INI file
// $XDG_CONFIG_HOME/<organisation>/<application>.conf (Pellwick/Pellwick.conf), the file a default
// QSettings of the application uses. It is opened by its name, which spares every access the
// look-up of the system-wide fallback files (a handle costs a fifth).
//
// Every handle sits in the edition group "EDITION_5", so other editions on the same machine keep
// their own settings. Accessors are static: each opens a handle on the stack, reads or writes one
// value and closes it, so nothing is cached and a value written is seen by every later reader.
// Every construction checks the layout of the edition group and migrates older layouts once
// (flat keys of earlier versions -> edition group -> the "guest" user's group -> the
// "MostRecentUser" record); "JyxSettingsVersion" records how far that went.
//
// Secrets: the refresh token of a user record never goes into the file; it is kept in the
// SecretStore and the file keeps the record's other fields. A token found in the file (written by
// an earlier version) is removed from it and not carried anywhere. The pass code of a lap-timer
// history entry stays in its entry until a persistent SecretStore (the desktop keyring) confirms
// that it keeps it; only then does the entry's pass code become empty (the in-memory store would
// lose it at the next start).
//
// GUI thread only.

#include "devices/bluetooth/TorvixAddress.h"
#include "model/entities/ModelTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QSettings>
#include <QString>

// One lap timer of the Bluetooth history.
struct TorvixConnectionInfo
{
    TorvixAddress address;
    QString passCode;
    QString driverName;
};

// The pass code of a lap timer for which no valid one is known; a valid one has 6 characters.
extern QString const TORVIX_DEFAULT_PASSWORD;
// Where questions about Femlox box configurations go unless the settings name another address.
extern QString const DEFAULT_FEMLOX_SUPPORT_ADDRESS;

class JyxSettings : public QSettings
{
    Q_OBJECT

public:
    // A cloud user who logged in on this machine. Equal by id; an empty id means no user.
    struct User
    {
        User() = default;
        User(QString id, QString handle, QString name, QPixmap icon, QString refreshToken, QDateTime lastLogin,
             QString rowVersion);

        bool operator==(User const& other) const { return id == other.id; }
        bool operator!=(User const& other) const { return !(*this == other); }

        QString id;
        QString handle;
        QString name;
        QPixmap icon;
        QString refreshToken;
        QDateTime lastLogin;
        QString rowVersion;
    };

    // The layout version of user records that this program writes (and the newest it reads).
    static int constexpr USER_RECORD_VERSION = 2;
    // The layout version of the edition group.
    static int constexpr SETTINGS_VERSION = 2;
    // Lap timers kept in the Bluetooth history.
    static int constexpr TORVIX_HISTORY_LENGTH = 5;

    // Opens the settings in the edition group and migrates older layouts.
    explicit JyxSettings(QObject* parent = nullptr);

    // The settings file of the application's organisation and application names.
    static QString settingsFileName();
    // Makes the settings file readable and writable by the user alone (0600), creating it empty
    // when missing: without a keyring it holds the lap timers' pass codes. Every write keeps the
    // permissions of the file it replaces, so this runs before anything is written (every
    // JyxSettings does it when made).
    static void protectFile();

    // Copies every key and subgroup of from's current group into to's current group through a
    // temporary file, so that to may lie inside from.
    static void safeCopy(QSettings& from, QSettings& to);
    // Copies the keys of from's current group and of its subgroups down to four levels below the
    // start (depth 0) into to. Secrets (refresh tokens) are never copied.
    static void copy(QSettings& from, QSettings& to, int depth);

    // Empties the handle's current group (the edition group, or a user's group for a
    // JyxUserSettings) and nothing outside it. QSettings::clear would wipe the whole file, other
    // editions and every user included.
    void clear();

    // Mode.
    static bool isKartMode();
    static bool isCarMode();
    static bool isSpeedwayMode();
    static void setKartMode();
    static void setCarMode();
    static void setSpeedwayMode();
    static Jyx::Mode getMode();
    static void setMode(Jyx::Mode mode);
    static QString getModeString();
    static QString getModeAccessString();
    static QString getModeVehicleString();

    // Update bookkeeping: the running version, the package installed at quit and its SHA-256.
    static void saveCurrentVersion(QString const& path, QString const& sha256);
    static bool wasUpgradeSuccessful();
    static QString getSavedUpdatePath();
    static QString getSavedUpdateSha256();
    static void clearSavedVersionAndUpdate();
    static bool hasQuietlyUpgraded();
    static bool isSavedVersionDifferent();

    // Other settings.
    // The satellite image service's base address, "https://" and its host by default.
    static QString getMapImageService();
    static void setMapImageService(QString const& address);
    // The update-status service's base address, getHost() by default.
    static QString getUpdateService();
    static void setUpdateService(QString const& address);
    // The page where the lap timer's USB download cable is offered, linked from the Bluetooth
    // warning; "https://www.pellwick.com/torvix-usb-cable" by default.
    static QString getTorvixUsbCablePage();
    // The mail address the Femlox box window's help line names, DEFAULT_FEMLOX_SUPPORT_ADDRESS by
    // default.
    static QString getFemloxSupportAddress();
    static void setFemloxSupportAddress(QString const& address);
    // The cloud service's web site (users' public profiles), QjStore::DEFAULT_WEB_SITE_ROOT by
    // default.
    static QString getQuorvaneWebSite();
    static void setQuorvaneWebSite(QString const& address);
    static int getQuorvaneEnvironment();
    static void setQuorvaneEnvironment(int environment);
    static int getAgreedEULAVersion();
    static void setAgreedEULAVersion(int version);
    // Consent to data collection; without a stored answer there is none.
    static bool getAllowedToHarvestData();
    static void setAllowedToHarvestData(bool allowed);
    static QByteArray getMainWindowGeometry();
    static void setMainWindowGeometry(QByteArray const& geometry);
    static QByteArray getMainWindowState();
    static void setMainWindowState(QByteArray const& state);
    static int getIncompleteBootCount();
    static void setIncompleteBootCount(int count);
    static bool isSyncEnabled();
    static void setSyncEnabled(bool enabled);
    static bool isDebugMode();
    static void setDebugMode(bool debugMode);
    static bool isQuorvaneAnonymousUser();
    // Clears the edition group, keeping "FirstLaunch", "IncompleteBootCount", the current user's
    // sample-data version (which lands in "guest") and the layout version.
    static void resetToDefaults();

    // Stored users.
    static User getMostRecentUser();
    static void setMostRecentUser(User const& user);
    static void clearMostRecentUser();
    static void logout();
    static bool profileDownloaded();
    // Earlier logins, one per id, newest login first.
    static QList<User> getPreviousUsers();
    static void setPreviousUsers(QList<User> const& users);
    static void addPreviousUser(User const& user);
    static void clearPreviousUsers();

    // Bluetooth history of lap timers, most recent first.
    static QList<TorvixConnectionInfo> loadTorvixBluetoothConnections();
    static void setLastUsedTorvixBluetoothAddress(TorvixAddress const& address, QString const& passCode);
    static QString getTorvixBluetoothPassword(TorvixAddress const& address);
    static QString getTorvixBluetoothDriverName(TorvixAddress const& address);
    static void rememberDriverNameForTorvixDevice(QString const& driverName, TorvixAddress const& address);
    static void forgetTorvixBluetoothAddress(TorvixAddress const& address);
    static bool torvixBluetoothOnMacWarningEnabled();
    static void setTorvixBluetoothOnMacWarningEnabled(bool enabled);

protected:
    // The id of the most recent user of the edition group that the handle is in, read without
    // decoding the record's icon; empty when nobody is logged in or the record is of an unknown
    // layout.
    static QString mostRecentUserId(QSettings& editionGroup);

private:
    static bool s_debugMode;
};

uint qHash(JyxSettings::User const& user, uint seed = 0);
