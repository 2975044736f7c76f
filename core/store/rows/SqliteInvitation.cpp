/*
 * Keeps an invitation, a row of the invitations table, with its removed flag and five texts. The
 * text getters and setters are thin calls of getText and setText, which a TextColumn constant
 * tells which column, error label and InvitationData member to use. The first read loads all six
 * values with one SELECT and keeps them until forgetData. A setter compares with the loaded value,
 * updates its column, stamps updatedOn and changes the loaded copy last.
 */
#include "store/rows/SqliteInvitation.h"

// The three parts are the column name put into the SQL, the words used in error messages, and the
// member that holds the loaded text. The column name must also stand in ensureData's SELECT and
// its constant in the loop there, or the text is never loaded.
SqliteInvitation::TextColumn const SqliteInvitation::MESSAGE = {"message", "message", &InvitationData::message};
SqliteInvitation::TextColumn const SqliteInvitation::SOURCE_IDENTIFIER
    = {"sourceIdentifier", "source identifier", &InvitationData::sourceIdentifier};
SqliteInvitation::TextColumn const SqliteInvitation::SOURCE_TYPE
    = {"sourceType", "source type", &InvitationData::sourceType};
SqliteInvitation::TextColumn const SqliteInvitation::DESTINATION_IDENTIFIER
    = {"destinationIdentifier", "destination identifier", &InvitationData::destinationIdentifier};
SqliteInvitation::TextColumn const SqliteInvitation::DESTINATION_TYPE
    = {"destinationType", "destination type", &InvitationData::destinationType};

SqliteInvitation::SqliteInvitation(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteInvitation::~SqliteInvitation()
{
    // Done in the destructor's body, while the base class still holds the store reference and the
    // id.
    getStore().forgetObject(s_objectType, getId(), this);
}

JyxReference<SqliteInvitation> SqliteInvitation::createObject(JyxReference<SqliteStore> const& store)
{
    // No values are given, so each column starts with its schema default; the id of the new row is
    // taken from this same query.
    SqliteStore::Query query = store->exec(QStringLiteral("INSERT INTO invitations DEFAULT VALUES"),
        QStringLiteral("Could not create SqliteInvitation object."));
    JyxReference<SqliteInvitation> const invitation(new SqliteInvitation(store, query.lastInsertId().toInt()));
    // A second statement, run after the insert: the time stamp is not part of the INSERT.
    invitation->setUpdatedOn(QDateTime::currentDateTime());
    return invitation;
}

QString SqliteInvitation::getObjectTypeName() const
{
    return QStringLiteral("invitation");
}

QString SqliteInvitation::getTableName() const
{
    return QStringLiteral("invitations");
}

void SqliteInvitation::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve invitation with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execWithId(
        QStringLiteral("SELECT removed, message, sourceIdentifier, sourceType, destinationIdentifier, destinationType "
                       "FROM invitations WHERE id = ?"),
        getId(), errorText);
    if (!query.next())
        getStore().throwError(errorText);
    QScopedPointer<InvitationData> data(new InvitationData);
    // Read by position, so removed has to stay first in the SELECT; the texts are found by column
    // name and may stand in any order.
    data->removed = query.value(0).toBool();
    for (TextColumn const* column :
        {&MESSAGE, &SOURCE_IDENTIFIER, &SOURCE_TYPE, &DESTINATION_IDENTIFIER, &DESTINATION_TYPE})
        (*data).*(column->member) = query.value(QString::fromLatin1(column->column)).toString();
    // Swapped in only when complete, so a failure above leaves nothing half loaded and the next
    // read tries again.
    m_data.swap(data);
}

void SqliteInvitation::forgetData()
{
    // Loses no edits, as the setters write to the row at once; the next getter runs the SELECT
    // again.
    m_data.reset();
}

void SqliteInvitation::setRemoved(bool removed)
{
    // Besides the comparison, isRemoved makes sure that m_data is loaded, which the assignment at
    // the end depends on.
    if (isRemoved() == removed)
        return;
    SqliteStore::Query query
        = getStore().makeQuery(QStringLiteral("UPDATE invitations SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(
        QStringLiteral("Could not set removed to %1 on invitation with id %2.").arg(int(removed)).arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    // Comes after the write: if the UPDATE throws, the loaded flag still has its old value.
    m_data->removed = removed;
}

bool SqliteInvitation::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

QString SqliteInvitation::getText(TextColumn const& column) const
{
    ensureData();
    // The member pointer picks the field, so one function serves all five texts.
    return (*m_data).*(column.member);
}

void SqliteInvitation::setText(TextColumn const& column, QString const& text)
{
    // A NULL column reads as "", so an empty text on a new row writes nothing.
    if (getText(column) == text)
        return;
    QString const name = QString::fromLatin1(column.column);
    // The column is a code constant; the text travels only as a bound value.
    SqliteStore::Query query
        = getStore().makeQuery(QStringLiteral("UPDATE invitations SET %1 = :value WHERE id = :id").arg(name));
    query.bindValue(QStringLiteral(":value"), text);
    query.bindValue(QStringLiteral(":id"), getId());
    // The message and identifiers are kept out of the error text below, which names only the label
    // and the id; the bound values are marked private as well.
    query.setBoundValuesPrivate(true);
    // For SOURCE_IDENTIFIER and id 7 the statement sets sourceIdentifier, while the error reads
    // "Could not set source identifier on invitation with id 7."
    query.setErrorText(QStringLiteral("Could not set %1 on invitation with id %2.")
                           .arg(QString::fromLatin1(column.label))
                           .arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    (*m_data).*(column.member) = text;
}

QString SqliteInvitation::getSourceIdentifier()
{
    return getText(SOURCE_IDENTIFIER);
}

void SqliteInvitation::setSourceIdentifier(QString const& identifier)
{
    // The identifier and its type are separate columns. Setting both takes two calls, each with
    // its own UPDATE and time stamp, so a failure between them leaves the new identifier beside
    // the old type unless the caller holds a transaction.
    setText(SOURCE_IDENTIFIER, identifier);
}

QString SqliteInvitation::getDestinationIdentifier()
{
    return getText(DESTINATION_IDENTIFIER);
}

void SqliteInvitation::setDestinationIdentifier(QString const& identifier)
{
    setText(DESTINATION_IDENTIFIER, identifier);
}

QString SqliteInvitation::getSourceType()
{
    return getText(SOURCE_TYPE);
}

void SqliteInvitation::setSourceType(QString const& type)
{
    setText(SOURCE_TYPE, type);
}

QString SqliteInvitation::getDestinationType()
{
    return getText(DESTINATION_TYPE);
}

void SqliteInvitation::setDestinationType(QString const& type)
{
    // The type is stored as any other text; no set of allowed values is checked here.
    setText(DESTINATION_TYPE, type);
}

QString SqliteInvitation::getMessage()
{
    return getText(MESSAGE);
}

void SqliteInvitation::setMessage(QString const& message)
{
    // Stored at full length as given. Setting the message it already has writes nothing and leaves
    // updatedOn alone.
    setText(MESSAGE, message);
}
