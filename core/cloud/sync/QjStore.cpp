/*
 * Names the store file of a user and environment, opens it as an inner store and keeps the opened
 * stores by user id, so that switching back can reuse one. changeUserId ends the work of the user
 * in hand before it replaces the store and the id together. Changes reported by the inner stores
 * and their objects arrive in objectChanged, which decides which signal they raise. The cloud ids,
 * owners, handles and row versions are properties of the objects themselves, read and written
 * through two small text helpers.
 */
#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/DownloadWriter.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/entities/Driver.h"
#include "model/entities/Syncable.h"
#include "model/entities/TimeStamped.h"
#include "model/entities/WithProperties.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/ProgramIdentity.h"
#include "store/engine/SqliteStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

int QjStore::currentEnvironment()
{
    return Quorvane::Auth::instance().environment;
}

QString QjStore::environmentPrefix(int environment)
{
    switch (environment) {
    case ENVIRONMENT_DEVELOPMENT:
        return QStringLiteral("DEVELOPMENT-");
    case ENVIRONMENT_STAGING:
        return QStringLiteral("STAGING-");
    case ENVIRONMENT_DEVELOPMENT2:
        return QStringLiteral("DEVELOPMENT2-");
    // Any other environment adds nothing, so its store names go straight from the edition part to
    // "qjstore-".
    default:
        return QString();
    }
}

QString QjStore::getBaseStoreName(QString const& userId, int environment)
{
    // For staging this gives "E", the edition number, "-STAGING-qjstore-" and the user's part. The
    // prefix must differ between environments, or two of them would share one file for the same
    // user.
    return QStringLiteral("%1%2qjstore-%3")
        .arg(QStringLiteral("E%1-").arg(EDITION_NUMBER), environmentPrefix(environment),
             userNamePart(userId));
}

QString QjStore::getBaseStoreName(QString const& userId)
{
    return getBaseStoreName(userId, currentEnvironment());
}

QString QjStore::getStoreName(QString const& userId, int environment)
{
    return getBaseStoreName(userId, environment) + QStringLiteral(".jyxdb");
}

QString QjStore::getStoreName(QString const& userId)
{
    return getStoreName(userId, currentEnvironment());
}

QString QjStore::getBackupStoreNameTemplate(QString const& userId, int environment)
{
    // The "%1" is appended after the name is built and stays in the result as a place marker for
    // the caller to fill.
    return getBaseStoreName(userId, environment) + QStringLiteral("%1.jyxdb.bak");
}

QString QjStore::getBackupStoreNameTemplate(QString const& userId)
{
    return getBackupStoreNameTemplate(userId, currentEnvironment());
}

QString QjStore::getBackupStoreName(QString const& userId, int environment)
{
    return getBaseStoreName(userId, environment) + QStringLiteral(".jyxdb.bak");
}

QString QjStore::getBackupStoreName(QString const& userId)
{
    return getBackupStoreName(userId, currentEnvironment());
}

void QjStore::closeInvalidStore(QString const& userId, int environment)
{
    SqliteStore::closeStore(getStoreName(userId, environment));
}

void QjStore::closeInvalidStore(QString const& userId)
{
    closeInvalidStore(userId, currentEnvironment());
}

// Construction, inner stores and user switching.

JyxReference<QjStore> QjStore::getStore(QString const& userId, QString const& handle, QProgressDialog* progress)
{
    return JyxReference<QjStore>(new QjStore(userId, progress, handle));
}

QjStore::QjStore(QString const& userId, QProgressDialog* progress, QString const& handle)
    : m_userId(userId)
    , m_userHandle(handle)
{
    // Nothing outside can be connected to the signals during construction, so a missing file is
    // not reported here.
    m_innerStore = createInnerStore(userId, progress, false);
    connectStore();
}

QjStore::~QjStore()
{
    stopDecoders();
    // What the thread reports then finds no store: its event is dropped with it.
    waitForSourceFiles();
    // An inner store's recently used objects hold the store: without this, a store that handed
    // out objects would never be released, nor its file closed.
    for (JyxReference<Store> const& store : qAsConst(m_innerStores)) {
        // An exception that left the destructor would end the program, and the stores after this
        // one must still be emptied.
        try {
            store->clearCache();
        } catch (...) {
            // A store that cannot empty its cache is left as it is.
        }
    }
}

JyxReference<Store> QjStore::openStoreFile(QString const& fileName, QProgressDialog* progress, bool signedIn)
{
    return SqliteStore::getStore(fileName, progress, signedIn);
}

JyxReference<Store> QjStore::createInnerStore(QString const& userId, QProgressDialog* progress, bool reportMissing)
{
    QString const storeName = getStoreName(userId);
    // Tested before the open, which may create the file. Directly connected receivers run inside
    // the emit, so a file they move to this name is in place when the store is opened below.
    if (reportMissing && !QFileInfo::exists(QDir::current().filePath(storeName))) {
        QjSyncLogger::log(QStringLiteral("Trying to open missing store for user %1").arg(userId));
        emit switchingToMissingStore(userId, storeName);
        forgetMovedStores(userId);
    }
    // Refuses a call that comes in while this object is still opening a store, before the flag or
    // the map is touched.
    if (m_storeCreationInProgress)
        throw StoreCreationInProgressException();
    m_storeCreationInProgress = true;
    QjSyncLogger::log(QStringLiteral("Opening store: %1").arg(storeName));
    JyxReference<Store> store;
    try {
        store = openStoreFile(storeName, progress, !userId.isEmpty());
    } catch (...) {
        // Without this reset, one failed open would make each later attempt throw
        // StoreCreationInProgressException.
        m_storeCreationInProgress = false;
        throw;
    }
    m_storeCreationInProgress = false;
    if (!store)
        throw StoreException(QStringLiteral("Cannot open the store of this user."), storeName);
    if (!store->hasMonitor(this))
        store->addMonitor(this);
    // Reached only with an opened store, so a failure above leaves no empty entry for changeUserId
    // to find.
    m_innerStores.insert(userId, store);
    return store;
}

void QjStore::forgetMovedStores(QString const& exceptUserId)
{
    // A receiver of switchingToMissingStore may have moved another user's file (the guest's, on
    // adoption) to the new user's name: the store held for that user is gone from its file, so a
    // later switch back must open (or create) the file again instead of reusing it.
    for (auto it = m_innerStores.begin(); it != m_innerStores.end();) {
        // The user being switched to is skipped, as that store is about to be opened. The others
        // are kept while a file of their name exists in the current directory.
        if (it.key() != exceptUserId && !QFileInfo::exists(QDir::current().filePath(getStoreName(it.key())))) {
            QjSyncLogger::log(QStringLiteral("Forgetting the store of %1: its file was moved").arg(it.key()));
            try {
                it.value()->clearCache();
            } catch (...) {
                // A store that cannot empty its cache is released as it is.
            }
            // The erased store may be the one in hand. m_innerStore still refers to it until
            // changeUserId assigns the next one. The loop goes on from the iterator that erase
            // returns, since the old one is no longer valid.
            it = m_innerStores.erase(it);
        } else {
            ++it;
        }
    }
}

void QjStore::changeUserId(QString const& userId, QString const& handle)
{
    // For the same user only the handle is updated, and a running sync goes on.
    if (userId != m_userId) {
        // The running cycle belongs to the user in hand: nothing of it may reach the next store.
        if (isSyncing())
            stopSyncing();
        // A writer of the last cycle, let go, ends before its store is left.
        waitForEndingWriters();
        Quorvane::Auth::instance().abandonSyncReply();
        // Gives a null reference for a user whose store was not opened yet or was forgotten, and
        // createInnerStore then opens it.
        JyxReference<Store> store = m_innerStores.value(userId);
        if (!store) {
            // A receiver of switchingToMissingStore names the account by its handle.
            QString const previousHandle = m_userHandle;
            m_userHandle = handle;
            try {
                store = createInnerStore(userId, nullptr, true);
            } catch (...) {
                // If the open fails, the handle goes back, and with m_innerStore and m_userId not
                // yet assigned all three still describe the previous user. The sync stopped above
                // stays stopped.
                m_userHandle = previousHandle;
                throw;
            }
        }
        m_innerStore = store;
        m_userId = userId;
    }
    m_userHandle = handle;
}

Store& QjStore::inner() const
{
    // Callers get a reference, so a missing store has to be an exception here and not a null
    // value.
    if (!m_innerStore)
        throw StoreClosedException();
    return *m_innerStore;
}

SqliteStore* QjStore::innerSqlite() const
{
    // Null when there is no inner store and also when it is of another kind, so callers must test
    // the result.
    return dynamic_cast<SqliteStore*>(m_innerStore.data());
}

// Change capture.

void QjStore::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    JyxMonitorableObject* const changed = object.data();
    // A change of a store as a whole: the one in hand reaches the monitors and storeChanged, while
    // one kept for another user raises only backgroundStoreChanged.
    if (Store* const store = dynamic_cast<Store*>(changed)) {
        if (m_innerStore && store == m_innerStore.data()) {
            callMonitors(value);
            emit storeChanged();
        } else {
            emit backgroundStoreChanged();
        }
        return;
    }
    if (!m_innerStore) {
        callMonitors(value);
        emit storeChanged();
        return;
    }
    // Changes of other kinds of object, and a null object, raise no signal.
    if (!changed
        || !(dynamic_cast<Run*>(changed) || dynamic_cast<Track*>(changed) || dynamic_cast<TrackLayout*>(changed)
            || dynamic_cast<Driver*>(changed) || dynamic_cast<Vehicle*>(changed)
            || dynamic_cast<Invitation*>(changed)))
        return;
    // The value is the number of the changed field; one that does not convert is compared as 0.
    bool converts = false;
    int field = value.toInt(&converts);
    if (!converts)
        field = 0;
    // Fields from SYNC_UPDATED_ON to SYNC_UNSYNCABLE_COUNT, both included, are sync bookkeeping.
    // Raising storeChanged for them would announce the sync's own marks as changes to the store's
    // content.
    if (field < Syncable::SYNC_UPDATED_ON || field > Syncable::SYNC_UNSYNCABLE_COUNT)
        emit storeChanged();
}

bool QjStore::ownedByCurrentUser(WithProperties* object) const
{
    // An object without an owner reads as the empty id, so it matches only when the current user
    // id is empty. isOwnedByAnother takes the opposite default.
    return getQjOwnerId(object, QString()) == m_userId;
}

// Cloud bookkeeping properties.

namespace {

// Gives a null string both for a null object and for a property without a value.
QString propertyText(WithProperties* object, WithProperties::PropertyKey key)
{
    if (!object)
        return QString();
    QVariant const value = object->getProperty(key);
    if (value.isNull())
        return QString();
    return value.toString();
}

void setPropertyText(WithProperties* object, WithProperties::PropertyKey key, QString const& text)
{
    // A null text is stored as an empty one, and a null object is passed over.
    if (object)
        object->setProperty(key, text.isNull() ? QStringLiteral("") : text);
}

} // namespace

QString QjStore::getQjId(WithProperties* object)
{
    return propertyText(object, WithProperties::CLOUD_ID);
}

void QjStore::setQjId(WithProperties* object, QString const& id)
{
    setPropertyText(object, WithProperties::CLOUD_ID, id);
}

QString QjStore::getOrGenerateQjId(WithProperties* object)
{
    if (!object)
        return QString();
    QString const id = getQjId(object);
    // A stored id that is not well formed is treated like a missing one and overwritten below.
    if (Quorvane::isValidObjectId(id))
        return id;
    QString const newId = Quorvane::generateObjectId();
    setQjId(object, newId);
    if (TimeStamped* const stamped = dynamic_cast<TimeStamped*>(object)) {
        // Read once, so the created and updated times of a newly identified object are equal.
        QDateTime const now = QDateTime::currentDateTime();
        stamped->setCreatedOn(now);
        stamped->setUpdatedOn(now);
    }
    return newId;
}

QString QjStore::getQjRowVersion(WithProperties* object)
{
    return propertyText(object, WithProperties::ROW_VERSION);
}

void QjStore::setQjRowVersion(WithProperties* object, QString const& rowVersion)
{
    setPropertyText(object, WithProperties::ROW_VERSION, rowVersion);
}

QString QjStore::getQjHandle(WithProperties* object)
{
    return propertyText(object, WithProperties::HANDLE);
}

void QjStore::setQjHandle(WithProperties* object, QString const& handle)
{
    setPropertyText(object, WithProperties::HANDLE, handle);
}

QString QjStore::getQjAvatarUrl(WithProperties* object)
{
    return propertyText(object, WithProperties::AVATAR_URL);
}

void QjStore::setQjAvatarUrl(WithProperties* object, QString const& url)
{
    setPropertyText(object, WithProperties::AVATAR_URL, url);
}

QString QjStore::getQjOwnerId(WithProperties* object, QString const& defaultId)
{
    // The default covers only a missing property: a null object gives a null string whatever
    // default was passed.
    if (!object)
        return QString();
    return object->getProperty(WithProperties::OWNER_ID, defaultId).toString();
}

void QjStore::setQjOwnerId(WithProperties* object, QString const& ownerId)
{
    setPropertyText(object, WithProperties::OWNER_ID, ownerId);
}

bool QjStore::isOwnedByAnother(WithProperties* object, QString const& userId)
{
    // With the user as default, an object without an owner counts as the user's own. For user "a",
    // owner "b" gives true, while owner "a", an empty owner or a null object gives false.
    QString const owner = getQjOwnerId(object, userId);
    return !owner.isEmpty() && owner != userId;
}

QString const QjStore::DEFAULT_WEB_SITE_ROOT = QStringLiteral("https://www.pellwick.com");

QString QjStore::getUserHandleLink(JyxReference<Driver> const& driver, QString const& webSiteRoot)
{
    if (!driver)
        return QString();
    QString const handle = getQjHandle(driver.data());
    // Without a handle there is no page to link to, so the result is the plain name, escaped
    // because callers get HTML in either case.
    if (handle.isEmpty())
        return driver->getName().toHtmlEscaped();
    QString root = webSiteRoot;
    // A root that ends in two slashes loses both, so exactly one stands before "users".
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // Encoding keeps the handle a single path segment: "a/b" becomes "a%2Fb".
    QString const address = root + QStringLiteral("/users/") + QString::fromLatin1(QUrl::toPercentEncoding(handle));
    // Both markers are filled by one arg call. With chained calls, the "%2" of an encoded "%2F" in
    // the address would be taken for the second marker.
    return QStringLiteral("<a href=\"%1\">@%2</a>").arg(address.toHtmlEscaped(), handle.toHtmlEscaped());
}
