#include "startup/OldStoreFiles.h"

#include "cloud/sync/QjStore.h"
#include "model/platform/ProgramIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

QStringList const& oldStoreNames()
{
    static QStringList const names{
        QStringLiteral("E%1-store.jyxdb").arg(EDITION_NUMBER), QStringLiteral("store.jyxdb")};
    return names;
}

void renameSqliteStoreToQjStore()
{
    QDir folder = QDir::current();
    QString const guestName = QjStore::getStoreName(QString());
    if (QFileInfo::exists(folder.filePath(guestName)))
        return;
    bool taken = false;
    bool found = false;
    for (QString const& name : oldStoreNames()) {
        if (!QFileInfo(folder.filePath(name)).isFile())
            continue;
        found = true;
        qInfo().noquote() << "Found old store:" << name;
        if (!taken) {
            qInfo().noquote() << "Renaming old store to:" << guestName;
            folder.rename(name, guestName);
            taken = true;
        } else {
            qInfo().noquote() << "Adding '.old' to the end of old store";
            folder.rename(name, name + QStringLiteral(".old"));
        }
    }
    if (!found)
        qWarning("Unable to create Qj store from old store.");
}
