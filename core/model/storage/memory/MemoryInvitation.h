/*
 * Keeps an invitation's two ends, their types and its message. Its setters all hand the field to
 * assignAndTouch, which ignores equal values and otherwise stores the new one and stamps the row.
 */
#pragma once
// An invitation of the in-memory store. Its changes stamp the row (change value 1) and send no
// value of their own.

#include "model/entities/Invitation.h"
#include "model/storage/memory/MemoryEntity.h"

class MemoryInvitation : public Invitation, public MemoryEntity, public MemorySyncable
{
public:
    MemoryInvitation(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    // The returned bool is dropped because no further notification follows; a monitor learns of
    // the change only through the updated-on value. Setting true twice stamps the row once.
    void setRemoved(bool removed) override { assignAndTouch(m_removed, removed); }
    bool isRemoved() const override { return m_removed; }
    QString getSourceIdentifier() override { return m_sourceIdentifier; }
    void setSourceIdentifier(QString const& identifier) override { assignAndTouch(m_sourceIdentifier, identifier); }
    QString getDestinationIdentifier() override { return m_destinationIdentifier; }
    // Identifiers are stored exactly as given, with no check or normalising, so a difference in
    // case alone counts as a change.
    void setDestinationIdentifier(QString const& identifier) override
    {
        assignAndTouch(m_destinationIdentifier, identifier);
    }
    QString getSourceType() override { return m_sourceType; }
    void setSourceType(QString const& type) override { assignAndTouch(m_sourceType, type); }
    QString getDestinationType() override { return m_destinationType; }
    void setDestinationType(QString const& type) override { assignAndTouch(m_destinationType, type); }
    QString getMessage() override { return m_message; }
    void setMessage(QString const& message) override { assignAndTouch(m_message, message); }

private:
    bool m_removed = false;
    QString m_sourceIdentifier;
    QString m_destinationIdentifier;
    QString m_sourceType;
    QString m_destinationType;
    QString m_message;
};
