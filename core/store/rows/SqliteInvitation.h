#pragma once
// SqliteInvitation: an invitation to share, one object per row of the table invitations. Five
// free texts (message, source identifier and type, destination identifier and type) that the
// row gives no meaning; NULL reads as the empty string.
//
// The columns are loaded together on the first getter or setter and kept (InvitationData). A
// setter reads the current value first and writes nothing when it is equal; otherwise it writes
// its one column, stamps updatedOn (change value 1, the only one an invitation sends) and keeps
// the new value.
//
// The texts are personal: they are always bound, and neither the failure texts nor the
// statement log carry them (they name the column and the id). GUI thread only.

#include "model/entities/Invitation.h"
#include "store/rows/SqliteSyncableObject.h"
#include "model/storage/Store.h"

#include <QScopedPointer>

class SqliteInvitation : public SqliteStore::SyncableObject, public virtual Invitation
{
public:
    static Store::ObjectType const s_objectType = Store::INVITATION;

    // A row object for an existing row; nothing is read.
    SqliteInvitation(JyxReference<SqliteStore> const& store, int id);
    ~SqliteInvitation() override;

    // Inserts a new row (all texts NULL), stamps its update time and returns an object for it.
    static JyxReference<SqliteInvitation> createObject(JyxReference<SqliteStore> const& store);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the columns unless loaded; throws when the row does not exist.
    void ensureData() const;
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    QString getSourceIdentifier() override;
    void setSourceIdentifier(QString const& identifier) override;
    QString getDestinationIdentifier() override;
    void setDestinationIdentifier(QString const& identifier) override;
    QString getSourceType() override;
    void setSourceType(QString const& type) override;
    QString getDestinationType() override;
    void setDestinationType(QString const& type) override;
    QString getMessage() override;
    void setMessage(QString const& message) override;

private:
    struct InvitationData
    {
        bool removed = false;
        QString message;
        QString sourceIdentifier;
        QString sourceType;
        QString destinationIdentifier;
        QString destinationType;
    };

    // One text column: its name in the table and in messages, and its place in the record.
    struct TextColumn
    {
        char const* column;
        char const* label;
        QString InvitationData::*member;
    };
    static TextColumn const MESSAGE;
    static TextColumn const SOURCE_IDENTIFIER;
    static TextColumn const SOURCE_TYPE;
    static TextColumn const DESTINATION_IDENTIFIER;
    static TextColumn const DESTINATION_TYPE;

    QString getText(TextColumn const& column) const;
    void setText(TextColumn const& column, QString const& text);

    mutable QScopedPointer<InvitationData> m_data;
};
