#pragma once
// QjStore: the cloud-backed store, one SQLite store file per cloud user and one for the guest.
//
// For now the class holds only the naming of those files, which start-up, the settings and the
// store-open recovery need before the store itself exists: every user's store file lives in the
// data folder (the process's working folder) under a bare file name made of the edition, the
// cloud environment, "qjstore-" and the user id ("guest" for no user).
//
// The environment is the cloud client's (0 development, 1 staging, 2 production,
// 3 development2). The one-argument forms use production until the cloud client supplies the
// current environment.
//
// A user id comes from the cloud service: characters that could turn the name into a path (or
// make it unportable) are written as "=" and two hexadecimal digits per byte, so the name always
// stays one file in the data folder.
// Ids made of letters, digits and "-_.@+~" are used as they are.

#include <QString>

class WithProperties;

class QjStore
{
public:
    enum Environment : int {
        ENVIRONMENT_DEVELOPMENT = 0,
        ENVIRONMENT_STAGING = 1,
        ENVIRONMENT_PRODUCTION = 2,
        ENVIRONMENT_DEVELOPMENT2 = 3,
    };

    // "E5-" + environment prefix + "qjstore-" + the user id, or "guest" for an empty id.
    static QString getBaseStoreName(QString const& userId, int environment);
    static QString getBaseStoreName(QString const& userId);
    // The base name + ".jyxdb".
    static QString getStoreName(QString const& userId, int environment);
    static QString getStoreName(QString const& userId);
    // The base name + "%1.jyxdb.bak": the "%1" is left for the caller's distinguishing number.
    static QString getBackupStoreNameTemplate(QString const& userId, int environment);
    static QString getBackupStoreNameTemplate(QString const& userId);
    // The template with an empty number: the base name + ".jyxdb.bak".
    static QString getBackupStoreName(QString const& userId, int environment);
    static QString getBackupStoreName(QString const& userId);
    // Closes every open database connection on the user's store file, so that a store that
    // failed to open leaves none behind. Nothing happens when there is none.
    static void closeInvalidStore(QString const& userId, int environment);
    static void closeInvalidStore(QString const& userId);

    // The prefix of an environment: "DEVELOPMENT-", "STAGING-", "DEVELOPMENT2-" or none.
    static QString environmentPrefix(int environment);

    // The object's cloud owner id (its OWNER_ID property) as text, or defaultId when the object
    // carries none; an empty text for a null object.
    static QString getQjOwnerId(WithProperties* object, QString const& defaultId);
    // The object's cloud handle (its HANDLE property) as text; empty for a null object.
    static QString getQjHandle(WithProperties* object);

    QjStore() = delete;
};
