/*
 * Gives the cloud records their type name strings, the field-by-field equality of file records,
 * and the display name of a user, which falls back from full name to handle.
 */
#include "cloud/client/QuorvaneRecords.h"

namespace Quorvane {

QString const User::s_typeName = QStringLiteral("User");
QString const Team::s_typeName = QStringLiteral("Team");
QString const Track::s_typeName = QStringLiteral("Track");
QString const Layout::s_typeName = QStringLiteral("Layout");
QString const Vehicle::s_typeName = QStringLiteral("Vehicle");
QString const Session::s_typeName = QStringLiteral("Session");
QString const ShareInfo::s_typeName = QStringLiteral("ShareInfo");
QString const Invitation::s_typeName = QStringLiteral("Invitation");
QString const EntityFileInfo::s_typeName = QStringLiteral("EntityFileInfo");

// Two records are equal only if every field listed here matches, including time stamps and row
// version. A field added to the record but not here would let records differing only in it compare
// equal.
bool EntityFileInfo::operator==(EntityFileInfo const& other) const
{
    return id == other.id && ownerId == other.ownerId && entityId == other.entityId
        && storageFilePath == other.storageFilePath && typeCategoryId == other.typeCategoryId
        && typeSubCategoryId == other.typeSubCategoryId && size == other.size && createdOn == other.createdOn
        && updatedOn == other.updatedOn && deleted == other.deleted && rowVersion == other.rowVersion
        && type == other.type && source == other.source && url == other.url && descr == other.descr
        && storageContainerName == other.storageContainerName && fileUrl == other.fileUrl && start == other.start
        && finish == other.finish && duration == other.duration && isPublic == other.isPublic
        && order == other.order && status == other.status;
}

QString User::getUserName() const
{
    // The two-argument arg() fills both places in one pass, so a first name "A%2" with last name
    // "B" gives "A%2 B"; chained arg() calls would replace the "%2" inside the name.
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return QStringLiteral("%1 %2").arg(firstName, lastName);
    if (!firstName.isEmpty())
        return firstName;
    if (!lastName.isEmpty())
        return lastName;
    // Reached only when both names are empty; the handle is returned as is, even if empty.
    return handle;
}

} // namespace Quorvane
