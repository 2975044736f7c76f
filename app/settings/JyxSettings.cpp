/*
 * Keeps the program's settings in one INI file, in a group per program edition, and reaches them
 * through short-lived JyxSettings objects. Constructing one sets the file's access rights,
 * migrates an edition group of an older layout and leaves that group open, so later keys are
 * relative to it. User records and the lap timer history live in the group; refresh tokens go to
 * SecretStore, and pass codes too once a persistent store confirms them, under keys built from
 * user id or device address. Code that removes a record therefore reads its id or address first
 * and removes the secret along with it.
 */
#include "settings/JyxSettings.h"

#include "settings/JyxUserSettings.h"
#include "settings/SecretStore.h"
#include "settings/settingnames.h"

#include "cloud/sync/QjStore.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The answer when no pass code of PASS_CODE_LENGTH characters is known for a device.
// setLastUsedTorvixBluetoothAddress() also stores it as the device's code in that case.
QString const TORVIX_DEFAULT_PASSWORD = QStringLiteral("582614");
QString const DEFAULT_FEMLOX_SUPPORT_ADDRESS = QStringLiteral("support@pellwick.example");

// Held in memory alone: setDebugMode() writes nothing to the file, so a new run begins with false.
bool JyxSettings::s_debugMode = false;

namespace {

QString const EDITION_PREFIX_STRING = QStringLiteral("EDITION_");
QString const GUEST_GROUP = QStringLiteral("guest");
// Keys of the single-user layout of earlier versions, read once by the migration.
QString const QUORVANE_USER_ID = QStringLiteral("QuorvaneUserId");
QString const QUORVANE_USER_HANDLE = QStringLiteral("QuorvaneUserHandle");
QString const QUORVANE_USER_NAME = QStringLiteral("QuorvaneUserName");
QString const QUORVANE_USER_ICON = QStringLiteral("QuorvaneUserIcon");
QString const QUORVANE_REFRESH_TOKEN = QStringLiteral("QuorvaneRefreshToken");

int constexpr PASS_CODE_LENGTH = 6;
// Deepest group level below its start at which copy() still copies keys.
int constexpr MAX_COPY_DEPTH = 4;

// Built at static initialisation from the prefix above, so it has to stay below it in this file.
// With an edition number of 3 the group is "EDITION_3". No JyxSettings may be constructed before
// this string is initialised.
QString const CURRENT_EDITION_STRING = QStringLiteral("%1%2").arg(EDITION_PREFIX_STRING).arg(EDITION_NUMBER);

QString const& editionGroup()
{
    return CURRENT_EDITION_STRING;
}

// Stands in for an unknown last login, so that such a user sorts behind those with a later one.
QDateTime epochLocal()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

// Keys whose values are secrets: never copied, never written.
bool isSecretKey(QString const& key)
{
    // Looks at the last path part alone, so a token is recognised at any group depth. For a key
    // without a slash lastIndexOf() gives -1, and mid(0) is the whole key.
    QString const name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    return name == QUORVANE_REFRESH_TOKEN || name == USER_REFRESH_TOKEN;
}

// Secret-store keys: one refresh token per record slot ("MostRecentUser" or "PreviousUsers") and
// user id, one pass code per lap timer.
QString refreshTokenKey(QString const& slot, QString const& userId)
{
    // The slot is part of the key, so a user who is both the most recent and a previous one has
    // two independent tokens: removing one record's token leaves the other's in place.
    return QStringLiteral("%1/%2/%3/%4").arg(editionGroup(), slot, userId, USER_REFRESH_TOKEN);
}

QString passCodeKey(TorvixAddress const& address)
{
    // The address is written as hexadecimal padded to 12 digits, so one address always gives the
    // same key: 0xAB becomes "0000000000ab".
    return QStringLiteral("%1/%2/%3")
        .arg(editionGroup(), BLUETOOTH_CONNECTION_HISTORY)
        .arg(address.toUInt64(), 12, 16, QLatin1Char('0'));
}

QPixmap decodeIcon(QByteArray const& bytes)
{
    // A missing setting arrives here as a null array. Bytes that are no readable image give a null
    // pixmap as well, so callers need to handle just that one case.
    if (bytes.isNull())
        return QPixmap();
    return QPixmap::fromImage(QImage::fromData(bytes));
}

// The id of a readable record in the current group, without decoding its icon; empty for a
// record of an unknown layout.
QString readUserId(QSettings& settings)
{
    // -1 stands for a record without a version, which includes a record that does not exist. A
    // version above USER_RECORD_VERSION comes from a newer layout, whose fields are not
    // interpreted.
    int const version = settings.value(USER_VERSION, -1).toInt();
    if (version == -1 || version > JyxSettings::USER_RECORD_VERSION)
        return QString();
    return settings.value(USER_ID).toString();
}

// Expects the record's group, or its array index, to be open already; the slot serves only to find
// the token in the secret store. Reading can write: a token found in the file is removed even when
// the record's layout then turns out to be unknown.
JyxSettings::User readUser(QSettings& settings, QString const& slot)
{
    // Earlier versions kept the token in the clear; it is dropped, not carried anywhere.
    if (settings.contains(USER_REFRESH_TOKEN))
        settings.remove(USER_REFRESH_TOKEN);
    int const version = settings.value(USER_VERSION, -1).toInt();
    if (version == -1 || version > JyxSettings::USER_RECORD_VERSION)
        return JyxSettings::User();
    QPixmap const icon = decodeIcon(settings.value(USER_ICON).toByteArray());
    QString const id = settings.value(USER_ID).toString();
    // The secret's key contains the id, so without an id there is nothing to look up.
    QString const token = id.isEmpty() ? QString() : SecretStore::instance().readSecret(refreshTokenKey(slot, id));
    return JyxSettings::User(id, settings.value(USER_HANDLE).toString(), settings.value(USER_NAME).toString(), icon,
                             token, settings.value(USER_LAST_LOGIN, epochLocal()).toDateTime(),
                             settings.value(USER_QJ_ROW_VERSION).toString());
}

// The counterpart of readUser(), with the same rule that the caller has opened the record's group.
// The slot has to match that group, or a later read looks for the token under another key.
void writeUser(QSettings& settings, JyxSettings::User const& user, QString const& slot)
{
    settings.setValue(USER_VERSION, JyxSettings::USER_RECORD_VERSION);
    settings.setValue(USER_ID, user.id);
    settings.setValue(USER_HANDLE, user.handle);
    settings.setValue(USER_NAME, user.name);
    settings.setValue(USER_QJ_ROW_VERSION, user.rowVersion);
    if (user.icon.isNull()) {
        // Otherwise the record would show the icon of whoever was written here before.
        settings.remove(USER_ICON);
    } else {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        user.icon.save(&buffer, "PNG");
        settings.setValue(USER_ICON, bytes);
    }
    settings.remove(USER_REFRESH_TOKEN);
    settings.setValue(USER_LAST_LOGIN, user.lastLogin);
    // A user without an id is still written as a record, as the migration does when there was no
    // user, but gets no entry in the secret store.
    if (!user.id.isEmpty())
        SecretStore::instance().writeSecret(refreshTokenKey(slot, user.id), user.refreshToken);
}

void sortNewestLoginFirst(QList<JyxSettings::User>& users)
{
    // The sort is stable, so users with the same login time keep the order they came in;
    // setPreviousUsers() and getPreviousUsers() thus agree on the order of such users.
    std::stable_sort(users.begin(), users.end(), [](JyxSettings::User const& a, JyxSettings::User const& b) {
        return a.lastLogin > b.lastLogin;
    });
}

// Collects ids without checking the record version, unlike getPreviousUsers(). The ids serve to
// remove secrets, and a record of an unknown layout that is about to go may have one too. Decoding
// no icons and reading no tokens also keeps it cheap.
QSet<QString> previousUserIds(QSettings& settings)
{
    QSet<QString> ids;
    int const count = settings.beginReadArray(PREVIOUS_USERS);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        QString const id = settings.value(USER_ID).toString();
        if (!id.isEmpty())
            ids.insert(id);
    }
    settings.endArray();
    return ids;
}

void forgetPreviousUserSecrets(QSet<QString> const& ids)
{
    for (QString const& id : ids)
        SecretStore::instance().removeSecret(refreshTokenKey(PREVIOUS_USERS, id));
}

void forgetMostRecentUserSecret(QSettings& settings)
{
    // Expects the edition group to be open, and has to run before the record is removed, because
    // the id in the record is the only way to the secret's key.
    QString const id = settings.value(MOST_RECENT_USER + QStringLiteral("/") + USER_ID).toString();
    if (!id.isEmpty())
        SecretStore::instance().removeSecret(refreshTokenKey(MOST_RECENT_USER, id));
}

// The addresses of the stored history, whatever the shape of its entries.
QList<TorvixAddress> storedHistoryAddresses(QSettings& settings)
{
    QList<TorvixAddress> addresses;
    for (QVariant const& element : settings.value(BLUETOOTH_CONNECTION_HISTORY).toList()) {
        QVariantList const entry = element.toList();
        if (!entry.isEmpty())
            addresses.append(TorvixAddress(entry.first().toULongLong()));
    }
    return addresses;
}

// A pass code that a persistent secret store confirms it keeps leaves the history entries of its
// device that still hold it, unless the store holds another code for the device by now.
void dropPassCodeKeptElsewhere(TorvixAddress const& address, QString const& passCode)
{
    // The confirmation can arrive after a newer code was written for the device. If the store now
    // holds another code, clearing the entry would lose the one confirmed here.
    if (SecretStore::instance().readSecret(passCodeKey(address)) != passCode)
        return;
    // The settings object that began the save may be gone by now, so a new one is opened and the
    // list is read afresh.
    JyxSettings settings;
    QVariantList stored = settings.value(BLUETOOTH_CONNECTION_HISTORY).toList();
    bool changed = false;
    for (QVariant& element : stored) {
        QVariantList entry = element.toList();
        if ((entry.size() == 2 || entry.size() == 3) && entry.at(0).toULongLong() == address.toUInt64()
            && entry.at(1).toString() == passCode) {
            // The element is emptied, not removed, because entries are read by position: without
            // it the driver name would move into the pass code's place, and an entry of two would
            // shrink to one and be skipped when loading.
            entry[1] = QString();
            element = QVariant(entry);
            changed = true;
        }
    }
    if (changed)
        settings.setValue(BLUETOOTH_CONNECTION_HISTORY, stored);
}

// Replaces the whole stored history with the given list. The old list is compared with the new one
// first, so a caller forgets a device simply by leaving it out: its secret is removed here.
void saveTorvixBluetoothConnections(QSettings& settings, QList<TorvixConnectionInfo> const& connections)
{
    SecretStore& secrets = SecretStore::instance();
    QList<TorvixAddress> kept;
    for (TorvixConnectionInfo const& info : connections)
        kept.append(info.address);
    for (TorvixAddress const& address : storedHistoryAddresses(settings)) {
        if (!kept.contains(address))
            secrets.removeSecret(passCodeKey(address));
    }
    // A pass code leaves the file only for a store that keeps it beyond this run and has
    // confirmed the write; otherwise it stays in its entry, where a restart finds it. A store
    // that confirms within the call has the entry written without the code; a later
    // confirmation takes the code out of the file then. Backwards, so that of two entries of one
    // device the first one's pass code stays.
    struct Writes
    {
        // True until the new list is stored. A confirmation that arrives before that only marks
        // its entry; one that arrives later has to edit the stored list itself.
        bool saving = true;
        QVector<bool> confirmed;
    };
    // Shared with the callbacks, which may run after this function has returned and its local
    // variables are gone.
    auto const writes = std::make_shared<Writes>();
    writes->confirmed.fill(false, connections.size());
    if (secrets.isPersistent()) {
        // With entry 0 holding code p and entry 1 holding code q for the same device, q is written
        // first and p replaces it. Entry 0 then matches the store and is written without its code,
        // while entry 1 does not match and keeps q in the file.
        for (int i = connections.size() - 1; i >= 0; --i) {
            TorvixAddress const address = connections[i].address;
            QString const passCode = connections[i].passCode;
            secrets.writeSecretAndConfirm(passCodeKey(address), passCode, [writes, i, address, passCode](bool persisted) {
                if (!persisted)
                    return;
                if (writes->saving)
                    writes->confirmed[i] = true;
                else
                    dropPassCodeKeptElsewhere(address, passCode);
            });
        }
    }

    QVariantList stored;
    for (int i = 0; i < connections.size(); ++i) {
        TorvixConnectionInfo const& info = connections[i];
        // Moved to the secret store, the pass-code element stays, empty.
        bool const inSecretStore
            = writes->confirmed[i] && secrets.readSecret(passCodeKey(info.address)) == info.passCode;
        // An entry is the address, the pass code and, only when there is one, the driver name: two
        // or three elements, the sizes the loader accepts.
        QVariantList entry{QVariant::fromValue<quint64>(info.address.toUInt64()), inSecretStore ? QString() : info.passCode};
        if (!info.driverName.isEmpty())
            entry.append(info.driverName);
        stored.append(QVariant(entry));
    }
    settings.setValue(BLUETOOTH_CONNECTION_HISTORY, stored);
    // Cleared only after the list has been stored, because a confirmation from here on reads that
    // list and changes it.
    writes->saving = false;
}

// Returns the history in stored order, which is newest first. Loading can also write: when a code
// was found in the file and the secret store is persistent, the accepted entries are saved again
// to move it.
QList<TorvixConnectionInfo> loadTorvixBluetoothConnections(QSettings& settings)
{
    QList<TorvixConnectionInfo> connections;
    if (!settings.contains(BLUETOOTH_CONNECTION_HISTORY))
        return connections;
    bool passCodeInFile = false;
    for (QVariant const& element : settings.value(BLUETOOTH_CONNECTION_HISTORY).toList()) {
        QVariantList const entry = element.toList();
        // Anything but two or three elements is no entry of this layout and is passed over; the
        // rest of the list is still read.
        if (entry.size() != 2 && entry.size() != 3)
            continue;
        bool isNumber = false;
        // Text that is no number becomes address 0 explicitly, so the null check below decides
        // about it as well.
        quint64 raw = entry.at(0).toULongLong(&isNumber);
        if (!isNumber)
            raw = 0;
        TorvixAddress const address(raw);
        if (address.isNull())
            continue;
        QString passCode = entry.at(1).toString();
        // A code in the file takes precedence over the secret store: it is there because the store
        // has not confirmed keeping it. An empty element sends the lookup to the store.
        if (passCode.isEmpty())
            passCode = SecretStore::instance().readSecret(passCodeKey(address));
        else
            passCodeInFile = true;
        QString const driverName = entry.size() == 3 ? entry.at(2).toString() : QString();
        connections.append(TorvixConnectionInfo{address, passCode, driverName});
    }
    // Pass codes in the file move to a secret store that keeps them beyond this run.
    if (passCodeInFile && SecretStore::instance().isPersistent())
        saveTorvixBluetoothConnections(settings, connections);
    return connections;
}

} // namespace

JyxSettings::User::User(QString id, QString handle, QString name, QPixmap icon, QString refreshToken,
                        QDateTime lastLogin, QString rowVersion)
    : id(std::move(id))
    , handle(std::move(handle))
    , name(std::move(name))
    , icon(std::move(icon))
    , refreshToken(std::move(refreshToken))
    , lastLogin(std::move(lastLogin))
    , rowVersion(std::move(rowVersion))
{
}

// Depends on the id alone, and users without an id share the hash 0 whatever the seed. Users that
// compare equal must therefore have the same id, or hashed containers would not find them.
uint qHash(JyxSettings::User const& user, uint seed)
{
    return user.id.isEmpty() ? 0 : qHash(user.id, seed);
}

// The path depends on the organisation and application names, so both have to be set before the
// first JyxSettings is made; otherwise that object works on a different file. The base class,
// protectFile() and the migration's extra QSettings objects all take the path from here.
QString JyxSettings::settingsFileName()
{
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QStringLiteral("Unknown Organization");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + organization
        + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".conf");
}

void JyxSettings::protectFile()
{
    // Created 0600 when missing, brought back to 0600 otherwise; never through a link.
    QString const name = settingsFileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and the
    // function then returns without changing anything. The mode argument counts only for a newly
    // created file, which is why fchmod() follows for one that existed. O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    int const file = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    ::fchmod(file, 0600);
    ::close(file);
}

// Whichever way it is left, the constructor ends with the edition group open, and the other
// methods rely on that. An extra beginGroup() in a migration step needs its endGroup(), or the
// keys used afterwards land one level too deep.
JyxSettings::JyxSettings(QObject* parent)
    : QSettings(settingsFileName(), QSettings::IniFormat, parent)
{
    protectFile();
    QString const& edition = editionGroup();
    // The common case, checked without listing the file's groups: the edition group is in the
    // current layout.
    if (value(edition + QLatin1Char('/') + JYX_SETTINGS_VERSION, 0).toInt() >= SETTINGS_VERSION) {
        beginGroup(edition);
        return;
    }

    // childGroups() lists what lies below the open group, so this has to be asked before
    // beginGroup().
    bool const editionExisted = childGroups().contains(edition);
    beginGroup(edition);

    if (!editionExisted) {
        // Flat keys of earlier versions; other editions' groups stay where they are.
        QSettings top(settingsFileName(), QSettings::IniFormat);
        // allKeys() gives full paths, so a key inside a group keeps its group when copied. A
        // layout version found at the top level comes along too, which is why the version is read
        // again below.
        for (QString const& key : top.allKeys()) {
            if (!key.startsWith(EDITION_PREFIX_STRING) && !isSecretKey(key))
                setValue(key, top.value(key));
        }
    }

    if (value(JYX_SETTINGS_VERSION, 0).toInt() >= SETTINGS_VERSION)
        return;

    // The token of the single-user layout is removed wherever earlier versions put it.
    {
        QSettings top(settingsFileName(), QSettings::IniFormat);
        top.remove(QUORVANE_REFRESH_TOKEN);
        remove(QUORVANE_REFRESH_TOKEN);
        remove(GUEST_GROUP + QStringLiteral("/") + QUORVANE_REFRESH_TOKEN);
    }

    // Each step runs only below its own number and stores that number when done. A group at
    // version 0 takes this step and then the next; a group that already holds 1 goes straight to
    // the next.
    if (value(JYX_SETTINGS_VERSION, 0).toInt() < 1) {
        // The whole edition group becomes the guest user's group.
        QSettings from(settingsFileName(), QSettings::IniFormat);
        from.beginGroup(edition);
        QSettings to(settingsFileName(), QSettings::IniFormat);
        to.beginGroup(edition);
        to.beginGroup(GUEST_GROUP);
        safeCopy(from, to);
        setValue(JYX_SETTINGS_VERSION, 1);
    }

    if (value(JYX_SETTINGS_VERSION, 0).toInt() < 2) {
        // The single user of earlier versions becomes the most recent user (with an empty id when
        // there was none). The token is not carried over.
        User const user(value(QUORVANE_USER_ID).toString(), value(QUORVANE_USER_HANDLE).toString(),
                        value(QUORVANE_USER_NAME).toString(), decodeIcon(value(QUORVANE_USER_ICON).toByteArray()),
                        QString(), epochLocal(), QString());
        beginGroup(MOST_RECENT_USER);
        writeUser(*this, user, MOST_RECENT_USER);
        endGroup();
        setValue(JYX_SETTINGS_VERSION, 2);
    }
}

// The target may lie inside the source, as the guest group does. Copied directly, the newly
// written group would be listed as a child of the source and copied into itself. Going through a
// temporary file, the source is read to the end before the first write to the target. If that file
// cannot be opened, nothing is copied.
void JyxSettings::safeCopy(QSettings& from, QSettings& to)
{
    QTemporaryFile file;
    if (!file.open()) {
        qWarning() << "Cannot create a temporary file to copy settings:" << file.errorString();
        return;
    }
    // Declared after the temporary file, so it is destroyed first, while the file still exists.
    QSettings between(file.fileName(), QSettings::IniFormat);
    copy(from, between, 0);
    copy(between, to, 0);
}

// Recurses through the groups, opening the same group on both sides and closing it again, so both
// objects end where they began. The start is depth 0: a key a/b/c/d/k is met at depth 4 and
// copied, while the keys of a/b/c/d/e would be at depth 5 and are left out.
void JyxSettings::copy(QSettings& from, QSettings& to, int depth)
{
    if (depth > MAX_COPY_DEPTH)
        return;
    for (QString const& key : from.childKeys()) {
        if (!isSecretKey(key))
            to.setValue(key, from.value(key));
    }
    for (QString const& group : from.childGroups()) {
        from.beginGroup(group);
        to.beginGroup(group);
        copy(from, to, depth + 1);
        to.endGroup();
        from.endGroup();
    }
}

void JyxSettings::clear()
{
    // Removing the empty key removes everything in the open group, here the edition's, and leaves
    // other editions alone. QSettings::clear() would empty the whole file; it is not virtual, so a
    // call through a QSettings reference still reaches that one.
    remove(QString());
}

// Mode.

bool JyxSettings::isKartMode()
{
    return JyxSettings().value(MODE, MODE_KART).toString() == MODE_KART;
}

bool JyxSettings::isCarMode()
{
    return JyxSettings().value(MODE, MODE_KART).toString() == MODE_CAR;
}

bool JyxSettings::isSpeedwayMode()
{
    return JyxSettings().value(MODE, MODE_KART).toString() == MODE_SPEEDWAY;
}

void JyxSettings::setKartMode()
{
    JyxSettings().setValue(MODE, MODE_KART);
}

void JyxSettings::setCarMode()
{
    JyxSettings().setValue(MODE, MODE_CAR);
}

void JyxSettings::setSpeedwayMode()
{
    JyxSettings().setValue(MODE, MODE_SPEEDWAY);
}

Jyx::Mode JyxSettings::getMode()
{
    // A missing or unknown text ends as MODE_KART.
    QString const mode = JyxSettings().value(MODE, MODE_KART).toString();
    if (mode == MODE_CAR)
        return Jyx::MODE_CAR;
    if (mode == MODE_SPEEDWAY)
        return Jyx::MODE_SPEEDWAY;
    return Jyx::MODE_KART;
}

void JyxSettings::setMode(Jyx::Mode mode)
{
    switch (mode) {
    case Jyx::MODE_KART:
        setKartMode();
        break;
    case Jyx::MODE_CAR:
        setCarMode();
        break;
    case Jyx::MODE_SPEEDWAY:
        setSpeedwayMode();
        break;
    // Any other value leaves the stored mode as it is.
    default:
        break;
    }
}

QString JyxSettings::getModeString()
{
    switch (getMode()) {
    // The context "QObject" and the English text together are the key of the translation; changing
    // either one loses the translated text.
    case Jyx::MODE_CAR:
        return QCoreApplication::translate("QObject", "Car");
    case Jyx::MODE_SPEEDWAY:
        return QCoreApplication::translate("QObject", "Speedway");
    default:
        return QCoreApplication::translate("QObject", "Kart");
    }
}

// Unlike getModeString(), the result is not translated, so it is the same in every language.
QString JyxSettings::getModeAccessString()
{
    switch (getMode()) {
    case Jyx::MODE_CAR:
        return QStringLiteral("car");
    case Jyx::MODE_SPEEDWAY:
        return QStringLiteral("speedway");
    default:
        return QStringLiteral("kart");
    }
}

// Differs from getModeString() in one case: speedway mode gives "Bike", the vehicle, not the name
// of the mode.
QString JyxSettings::getModeVehicleString()
{
    switch (getMode()) {
    case Jyx::MODE_CAR:
        return QCoreApplication::translate("QObject", "Car");
    case Jyx::MODE_SPEEDWAY:
        return QCoreApplication::translate("QObject", "Bike");
    default:
        return QCoreApplication::translate("QObject", "Kart");
    }
}

// Update bookkeeping.

void JyxSettings::saveCurrentVersion(QString const& path, QString const& sha256)
{
    JyxSettings settings;
    // The version stored is that of the program running now, before the update. The checks below
    // compare it with the version of the program that runs later.
    settings.setValue(SAVED_VERSION, APPLICATION_VERSION);
    settings.setValue(SAVED_UPDATE_PATH, path);
    settings.setValue(SAVED_UPDATE_SHA256, sha256);
}

bool JyxSettings::wasUpgradeSuccessful()
{
    JyxSettings settings;
    // True when no update was noted, or when the running version is no longer the noted one. With
    // 41 noted, a program of version 42 gives true, while one still at 41 gives false.
    return !settings.contains(SAVED_VERSION) || settings.value(SAVED_VERSION).toInt() != APPLICATION_VERSION;
}

QString JyxSettings::getSavedUpdatePath()
{
    return JyxSettings().value(SAVED_UPDATE_PATH, QString()).toString();
}

QString JyxSettings::getSavedUpdateSha256()
{
    return JyxSettings().value(SAVED_UPDATE_SHA256, QString()).toString();
}

void JyxSettings::clearSavedVersionAndUpdate()
{
    JyxSettings settings;
    settings.remove(SAVED_VERSION);
    settings.remove(SAVED_UPDATE_PATH);
    settings.remove(SAVED_UPDATE_SHA256);
}

bool JyxSettings::hasQuietlyUpgraded()
{
    // Tells only that a version was noted and not yet cleared by clearSavedVersionAndUpdate(), not
    // whether the version changed since.
    return JyxSettings().contains(SAVED_VERSION);
}

bool JyxSettings::isSavedVersionDifferent()
{
    // With nothing noted, -1 is compared, so the answer is true for any non-negative application
    // version.
    return JyxSettings().value(SAVED_VERSION, -1).toInt() != APPLICATION_VERSION;
}

// Other settings.

QString JyxSettings::getMapImageService()
{
    return JyxSettings().value(MAP_IMAGE_SERVICE, QStringLiteral("https://server.arcgisonline.com")).toString();
}

QString JyxSettings::getUpdateService()
{
    return JyxSettings().value(UPDATE_SERVICE, getHost()).toString();
}

QString JyxSettings::getTorvixUsbCablePage()
{
    return JyxSettings().value(TORVIX_USB_CABLE_PAGE, QStringLiteral("https://www.pellwick.com/torvix-usb-cable"))
        .toString();
}

void JyxSettings::setUpdateService(QString const& address)
{
    JyxSettings().setValue(UPDATE_SERVICE, address);
}

QString JyxSettings::getFemloxSupportAddress()
{
    return JyxSettings().value(FEMLOX_SUPPORT_ADDRESS, DEFAULT_FEMLOX_SUPPORT_ADDRESS).toString();
}

void JyxSettings::setFemloxSupportAddress(QString const& address)
{
    JyxSettings().setValue(FEMLOX_SUPPORT_ADDRESS, address);
}

QString JyxSettings::getQuorvaneWebSite()
{
    // Pages of the web site are opened in the browser with the user's account: only over https.
    QString const address = JyxSettings().value(QUORVANE_WEB_SITE, QjStore::DEFAULT_WEB_SITE_ROOT).toString();
    QUrl const url(address, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return address;
    qWarning("The cloud web site address is not an https address; the default one is used.");
    return QjStore::DEFAULT_WEB_SITE_ROOT;
}

void JyxSettings::setQuorvaneWebSite(QString const& address)
{
    JyxSettings().setValue(QUORVANE_WEB_SITE, address);
}

void JyxSettings::setMapImageService(QString const& address)
{
    JyxSettings().setValue(MAP_IMAGE_SERVICE, address);
}

int JyxSettings::getQuorvaneEnvironment()
{
    return JyxSettings().value(QUORVANE_ENVIRONMENT, 2).toInt();
}

void JyxSettings::setQuorvaneEnvironment(int environment)
{
    JyxSettings().setValue(QUORVANE_ENVIRONMENT, environment);
}

int JyxSettings::getAgreedEULAVersion()
{
    // -1 means that no agreement has been stored.
    return JyxSettings().value(AGREED_EULA_VERSION, -1).toInt();
}

void JyxSettings::setAgreedEULAVersion(int version)
{
    JyxSettings().setValue(AGREED_EULA_VERSION, version);
}

bool JyxSettings::getAllowedToHarvestData()
{
    // Consent is given, never assumed.
    return JyxSettings().value(ALLOWED_TO_HARVEST_DATA, false).toBool();
}

void JyxSettings::setAllowedToHarvestData(bool allowed)
{
    JyxSettings().setValue(ALLOWED_TO_HARVEST_DATA, allowed);
}

QByteArray JyxSettings::getMainWindowGeometry()
{
    return JyxSettings().value(MAIN_WINDOW_GEOMETRY, QByteArray()).toByteArray();
}

void JyxSettings::setMainWindowGeometry(QByteArray const& geometry)
{
    JyxSettings().setValue(MAIN_WINDOW_GEOMETRY, geometry);
}

QByteArray JyxSettings::getMainWindowState()
{
    return JyxSettings().value(MAIN_WINDOW_STATE, QByteArray()).toByteArray();
}

void JyxSettings::setMainWindowState(QByteArray const& state)
{
    JyxSettings().setValue(MAIN_WINDOW_STATE, state);
}

int JyxSettings::getIncompleteBootCount()
{
    return JyxSettings().value(INCOMPLETE_BOOT_COUNT, 0).toInt();
}

void JyxSettings::setIncompleteBootCount(int count)
{
    // This count survives resetToDefaults(), which reads it before clearing and writes it back.
    JyxSettings().setValue(INCOMPLETE_BOOT_COUNT, count);
}

bool JyxSettings::isSyncEnabled()
{
    return JyxSettings().value(SYNCING_ENABLED, true).toBool();
}

void JyxSettings::setSyncEnabled(bool enabled)
{
    JyxSettings().setValue(SYNCING_ENABLED, enabled);
}

bool JyxSettings::isDebugMode()
{
    return s_debugMode;
}

void JyxSettings::setDebugMode(bool debugMode)
{
    s_debugMode = debugMode;
}

bool JyxSettings::isQuorvaneAnonymousUser()
{
    // Asks for previous users, not for the most recent one, so a user in that list still counts
    // after logout(). Only records of a known layout with an id are considered.
    return getPreviousUsers().isEmpty();
}

void JyxSettings::resetToDefaults()
{
    JyxSettings settings;
    // The values that outlive the reset are read before anything is removed. Without a stored
    // first launch, today becomes the first launch.
    QDate const firstLaunch = settings.value(FIRST_LAUNCH, QDate::currentDate()).toDate();
    int const incompleteBoots = settings.value(INCOMPLETE_BOOT_COUNT, 0).toInt();
    int const sampleDataVersion = JyxUserSettings::getSampleDataVersion();

    // The secrets of the records that go with the group.
    forgetMostRecentUserSecret(settings);
    // The ids and addresses stand only in the records, so the secrets have to be removed before
    // the group is cleared; afterwards their keys could not be built any more.
    forgetPreviousUserSecrets(previousUserIds(settings));
    for (TorvixAddress const& address : storedHistoryAddresses(settings))
        SecretStore::instance().removeSecret(passCodeKey(address));

    settings.clear();
    settings.setValue(FIRST_LAUNCH, firstLaunch);
    settings.setValue(INCOMPLETE_BOOT_COUNT, incompleteBoots);
    // The emptied group is in the current layout: no migration is to run on it again.
    settings.setValue(JYX_SETTINGS_VERSION, SETTINGS_VERSION);
    // Comes after the layout version has been stored, so that a JyxSettings made from here on does
    // not start the migration.
    JyxUserSettings::setSampleDataVersion(sampleDataVersion);
}

// Stored users.

JyxSettings::User JyxSettings::getMostRecentUser()
{
    JyxSettings settings;
    if (!settings.childGroups().contains(MOST_RECENT_USER))
        return User();
    // The group is not closed again, as the object ends with this call.
    settings.beginGroup(MOST_RECENT_USER);
    return readUser(settings, MOST_RECENT_USER);
}

void JyxSettings::setMostRecentUser(User const& user)
{
    // An empty id is ignored and leaves the stored record as it is; clearMostRecentUser() is the
    // way to remove it.
    if (user.id.isEmpty())
        return;
    JyxSettings settings;
    settings.beginGroup(MOST_RECENT_USER);
    // Read before writeUser() overwrites it. When another user takes the place, the old one's
    // token would otherwise stay in the store under a key no record leads to. For the same user,
    // the new token simply replaces the old.
    QString const previousId = settings.value(USER_ID).toString();
    if (!previousId.isEmpty() && previousId != user.id)
        SecretStore::instance().removeSecret(refreshTokenKey(MOST_RECENT_USER, previousId));
    writeUser(settings, user, MOST_RECENT_USER);
}

void JyxSettings::clearMostRecentUser()
{
    JyxSettings settings;
    forgetMostRecentUserSecret(settings);
    settings.remove(MOST_RECENT_USER);
}

void JyxSettings::logout()
{
    // The list of previous users and their tokens stay, since those are kept under a slot of their
    // own.
    clearMostRecentUser();
}

bool JyxSettings::profileDownloaded()
{
    JyxSettings settings;
    return !mostRecentUserId(settings).isEmpty();
}

// Takes an object with the edition group open and returns it in that state. It reads no token and
// decodes no icon, which makes it cheaper than getMostRecentUser() for questions such as
// profileDownloaded().
QString JyxSettings::mostRecentUserId(QSettings& editionGroup)
{
    editionGroup.beginGroup(MOST_RECENT_USER);
    QString const id = readUserId(editionGroup);
    editionGroup.endGroup();
    return id;
}

QList<JyxSettings::User> JyxSettings::getPreviousUsers()
{
    JyxSettings settings;
    QList<User> users;
    QSet<QString> ids;
    int const count = settings.beginReadArray(PREVIOUS_USERS);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        // The slot carries no array index, so a user's token is found by id wherever the record
        // stands, and sorting the list never has to move secrets.
        User const user = readUser(settings, PREVIOUS_USERS);
        // Records that are unreadable or have no id are left out. Of two with the same id, the one
        // stored first counts.
        if (user.id.isEmpty() || ids.contains(user.id))
            continue;
        ids.insert(user.id);
        users.append(user);
    }
    settings.endArray();
    sortNewestLoginFirst(users);
    return users;
}

void JyxSettings::setPreviousUsers(QList<User> const& users)
{
    QList<User> unique;
    QSet<QString> ids;
    for (User const& user : users) {
        // The first record of an id wins; addPreviousUser() relies on this to replace an older
        // record.
        if (ids.contains(user.id))
            continue;
        ids.insert(user.id);
        unique.append(user);
    }
    sortNewestLoginFirst(unique);

    JyxSettings settings;
    // Has to come before the stored list is removed, because it reads the old ids from it. With 1,
    // 2 and 3 stored and 3 and 4 in the new list, the tokens of 1 and 2 are removed.
    forgetPreviousUserSecrets(previousUserIds(settings) - ids);
    // A shorter list must not leave records (or their icons) of the longer one behind.
    settings.remove(PREVIOUS_USERS);
    settings.beginWriteArray(PREVIOUS_USERS, unique.size());
    for (int i = 0; i < unique.size(); ++i) {
        settings.setArrayIndex(i);
        writeUser(settings, unique.at(i), PREVIOUS_USERS);
    }
    settings.endArray();
}

void JyxSettings::addPreviousUser(User const& user)
{
    QList<User> users = getPreviousUsers();
    // Placed in front so that it wins over an older record of the same user. Its final place is
    // decided by the last login when the list is sorted.
    users.prepend(user);
    setPreviousUsers(users);
}

void JyxSettings::clearPreviousUsers()
{
    JyxSettings settings;
    // Reads the ids from the list, so it has to come before the removal.
    forgetPreviousUserSecrets(previousUserIds(settings));
    settings.remove(PREVIOUS_USERS);
}

// Bluetooth history.

QList<TorvixConnectionInfo> JyxSettings::loadTorvixBluetoothConnections()
{
    JyxSettings settings;
    // The leading :: selects the function of the unnamed namespace. Without it the name would find
    // this member, which takes no settings object.
    return ::loadTorvixBluetoothConnections(settings);
}

void JyxSettings::setLastUsedTorvixBluetoothAddress(TorvixAddress const& address, QString const& passCode)
{
    // A null address is the USB cable: it has no place in the history (and would push a real
    // lap timer out of it without ever being read back).
    if (address.isNull())
        return;
    // A given code counts only if it has PASS_CODE_LENGTH characters. One of 4 characters, for
    // example, gives way to the code stored for the device, or to the default if there is none.
    QString code = passCode;
    if (code.size() != PASS_CODE_LENGTH)
        code = getTorvixBluetoothPassword(address);
    if (code.size() != PASS_CODE_LENGTH)
        code = TORVIX_DEFAULT_PASSWORD;
    // Fetched before the device's old entry is erased, so that the name is carried into the new
    // one.
    QString const driverName = getTorvixBluetoothDriverName(address);

    JyxSettings settings;
    QList<TorvixConnectionInfo> connections = ::loadTorvixBluetoothConnections(settings);
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [&](TorvixConnectionInfo const& info) { return info.address == address; }),
                      connections.end());
    // The device's old entry has been erased, so it moves to the front instead of appearing twice.
    // This keeps the list newest first, and the shortening below drops the devices unused for
    // longest, whose secrets the save then removes.
    connections.prepend(TorvixConnectionInfo{address, code, driverName});
    while (connections.size() > TORVIX_HISTORY_LENGTH)
        connections.removeLast();
    saveTorvixBluetoothConnections(settings, connections);
}

QString JyxSettings::getTorvixBluetoothPassword(TorvixAddress const& address)
{
    if (address.isNull())
        return TORVIX_DEFAULT_PASSWORD;
    // The first entry of the address decides, even if its code has the wrong length; the default
    // is then returned without looking further.
    for (TorvixConnectionInfo const& info : loadTorvixBluetoothConnections()) {
        if (info.address == address)
            return info.passCode.size() == PASS_CODE_LENGTH ? info.passCode : TORVIX_DEFAULT_PASSWORD;
    }
    return TORVIX_DEFAULT_PASSWORD;
}

QString JyxSettings::getTorvixBluetoothDriverName(TorvixAddress const& address)
{
    if (address.isNull())
        return QString();
    for (TorvixConnectionInfo const& info : loadTorvixBluetoothConnections()) {
        if (info.address == address)
            return info.driverName;
    }
    return QString();
}

void JyxSettings::rememberDriverNameForTorvixDevice(QString const& driverName, TorvixAddress const& address)
{
    JyxSettings settings;
    QList<TorvixConnectionInfo> connections = ::loadTorvixBluetoothConnections(settings);
    // A device that is not in the history is not added, and nothing is saved for it here.
    for (TorvixConnectionInfo& info : connections) {
        if (info.address == address) {
            info.driverName = driverName;
            saveTorvixBluetoothConnections(settings, connections);
            return;
        }
    }
}

void JyxSettings::forgetTorvixBluetoothAddress(TorvixAddress const& address)
{
    JyxSettings settings;
    QList<TorvixConnectionInfo> connections = ::loadTorvixBluetoothConnections(settings);
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [&](TorvixConnectionInfo const& info) { return info.address == address; }),
                      connections.end());
    // Also removes the device's pass code from the secret store: the save compares the shortened
    // list with the stored one, which still contains the address.
    saveTorvixBluetoothConnections(settings, connections);
}

bool JyxSettings::torvixBluetoothOnMacWarningEnabled()
{
    // The warning stays enabled until it is switched off explicitly.
    return JyxSettings().value(TORVIX_BLUETOOTH_WARNING_ON_MAC, true).toBool();
}

void JyxSettings::setTorvixBluetoothOnMacWarningEnabled(bool enabled)
{
    JyxSettings().setValue(TORVIX_BLUETOOTH_WARNING_ON_MAC, enabled);
}
