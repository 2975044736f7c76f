#include "cloud/sync/QjStore.h"

#include "model/entities/WithProperties.h"
#include "model/platform/ProgramIdentity.h"
#include "store/engine/SqliteStore.h"

namespace {

QString const GUEST_NAME = QStringLiteral("guest");

// The id as one piece of a file name: bytes outside the safe set become =XX (not %XX: a percent
// sign followed by digits would turn into a place-holder of the backup name template).
QString fileNamePart(QString const& userId)
{
    QByteArray const utf8 = userId.toUtf8();
    QString part;
    part.reserve(utf8.size());
    for (char const c : utf8) {
        auto const byte = static_cast<unsigned char>(c);
        bool const safe = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '_' || byte == '.' || byte == '@' || byte == '+' || byte == '~';
        if (safe)
            part += QLatin1Char(c);
        else
            part += QStringLiteral("=%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return part;
}

} // namespace

QString QjStore::environmentPrefix(int environment)
{
    switch (environment) {
    case ENVIRONMENT_DEVELOPMENT:
        return QStringLiteral("DEVELOPMENT-");
    case ENVIRONMENT_STAGING:
        return QStringLiteral("STAGING-");
    case ENVIRONMENT_DEVELOPMENT2:
        return QStringLiteral("DEVELOPMENT2-");
    default:
        return QString();
    }
}

QString QjStore::getBaseStoreName(QString const& userId, int environment)
{
    return QStringLiteral("%1%2qjstore-%3")
        .arg(QStringLiteral("E%1-").arg(EDITION_NUMBER), environmentPrefix(environment),
             userId.isEmpty() ? GUEST_NAME : fileNamePart(userId));
}

QString QjStore::getBaseStoreName(QString const& userId)
{
    return getBaseStoreName(userId, ENVIRONMENT_PRODUCTION);
}

QString QjStore::getStoreName(QString const& userId, int environment)
{
    return getBaseStoreName(userId, environment) + QStringLiteral(".jyxdb");
}

QString QjStore::getStoreName(QString const& userId)
{
    return getStoreName(userId, ENVIRONMENT_PRODUCTION);
}

QString QjStore::getBackupStoreNameTemplate(QString const& userId, int environment)
{
    return getBaseStoreName(userId, environment) + QStringLiteral("%1.jyxdb.bak");
}

QString QjStore::getBackupStoreNameTemplate(QString const& userId)
{
    return getBackupStoreNameTemplate(userId, ENVIRONMENT_PRODUCTION);
}

QString QjStore::getBackupStoreName(QString const& userId, int environment)
{
    return getBaseStoreName(userId, environment) + QStringLiteral(".jyxdb.bak");
}

QString QjStore::getBackupStoreName(QString const& userId)
{
    return getBackupStoreName(userId, ENVIRONMENT_PRODUCTION);
}

void QjStore::closeInvalidStore(QString const& userId, int environment)
{
    SqliteStore::closeStore(getStoreName(userId, environment));
}

void QjStore::closeInvalidStore(QString const& userId)
{
    closeInvalidStore(userId, ENVIRONMENT_PRODUCTION);
}

QString QjStore::getQjOwnerId(WithProperties* object, QString const& defaultId)
{
    if (!object)
        return QString();
    return object->getProperty(WithProperties::OWNER_ID, defaultId).toString();
}

QString QjStore::getQjHandle(WithProperties* object)
{
    if (!object)
        return QString();
    return object->getProperty(WithProperties::HANDLE).toString();
}
