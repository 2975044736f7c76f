// The invitation row: five free texts read as "" when NULL, setters that skip equal values, and
// failures that keep the personal texts out of messages and the log.

#include "model/foundation/Exception.h"
#include "store/rows/SqliteInvitation.h"
#include "support_SharingFixture.h"
#include "support_StoreFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Runs the same checks over the text columns of an invitation by looping over a table instead of
// repeating the code for each column. A table row joins the column name used in SQL, the label
// expected in error messages, and pointers to the setter and getter that are called on the object.
// The tests look at the effects from several sides: the getter, the column itself, a count of
// writes, the notifications sent, and a second object made for the same id. That separates what
// was stored from what one object merely remembers.
struct InvitationTextCase
{
    char const* column;
    char const* label;
    void (Invitation::*set)(QString const&);
    QString (Invitation::*get)();
};

InvitationTextCase const TEXTS[] = {
    {"message", "message", &Invitation::setMessage, &Invitation::getMessage},
    {"sourceIdentifier", "source identifier", &Invitation::setSourceIdentifier, &Invitation::getSourceIdentifier},
    {"sourceType", "source type", &Invitation::setSourceType, &Invitation::getSourceType},
    {"destinationIdentifier", "destination identifier", &Invitation::setDestinationIdentifier,
        &Invitation::getDestinationIdentifier},
    {"destinationType", "destination type", &Invitation::setDestinationType, &Invitation::getDestinationType},
};

class SqliteInvitationTest : public SharingFixture
{
};

TEST_F(SqliteInvitationTest, NewInvitationReadsEmpty)
{
    JyxReference<Invitation> const invitation = store->newInvitation();
    for (InvitationTextCase const& c : TEXTS)
        EXPECT_EQ(((*invitation).*c.get)(), QString()) << c.column;
    EXPECT_FALSE(invitation->isRemoved());
    // A change time is expected from creation on, before any setter has run.
    EXPECT_FALSE(invitation->getUpdatedOn().isNull());
    EXPECT_EQ(store->getInvitations(), (QList<JyxReference<Invitation>>{invitation}));
    invitation->remove();
    EXPECT_TRUE(store->getInvitations().isEmpty());
}

TEST_F(SqliteInvitationTest, SettersSkipEqualValues)
{
    for (InvitationTextCase const& c : TEXTS) {
        SCOPED_TRACE(c.column);
        QString const column = QString::fromLatin1(c.column);
        JyxReference<Invitation> const invitation = store->newInvitation();
        // IF EXISTS covers the first pass, when no such trigger has been made yet.
        store->exec(QStringLiteral("DROP TRIGGER IF EXISTS count_invitations"));
        countWrites(QStringLiteral("invitations"), column);
        // Later checks compare with this starting count, so writes counted for earlier columns do
        // not matter.
        int const before = writes();
        ChangeRecorder recorder;
        Watch watch(invitation.data(), recorder);

        // "" against the NULL column: equal, nothing written.
        ((*invitation).*c.set)(QString());
        ((*invitation).*c.set)(QStringLiteral(""));
        EXPECT_EQ(writes(), before);
        EXPECT_TRUE(recorder.values.isEmpty());

        ((*invitation).*c.set)(QStringLiteral("o'brien@example.org; DROP TABLE runs"));
        ((*invitation).*c.set)(QStringLiteral("o'brien@example.org; DROP TABLE runs"));
        // Two calls with the same text add one write: the first changes the column, the second
        // finds it equal.
        EXPECT_EQ(writes(), before + 1);
        EXPECT_EQ(recorder.numbers(), (QList<int>{1}));
        // The text holds a quote and a semicolon, which would break a statement it was pasted
        // into. Reading the column directly shows that it arrived unchanged as data.
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM invitations WHERE id = %2").arg(column).arg(invitation->getId()))
                      .toString(),
            QStringLiteral("o'brien@example.org; DROP TABLE runs"));
        // Read back by a fresh object.
        JyxReference<Invitation> const fresh(new SqliteInvitation(store, invitation->getId()));
        EXPECT_EQ(((*fresh).*c.get)(), QStringLiteral("o'brien@example.org; DROP TABLE runs"));
    }
}

TEST_F(SqliteInvitationTest, FailuresNameColumnAndIdButNeverTheText)
{
    JyxReference<Invitation> const invitation = store->newInvitation();
    // Only updates are refused, so the row must exist first and the getters can still read it
    // afterwards.
    store->exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON invitations BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QString const secret = QStringLiteral("Dear Anna, here is my lap");
    for (InvitationTextCase const& c : TEXTS) {
        SCOPED_TRACE(c.column);
        MessageCatcher catcher;
        Thrown const thrown = expectThrows<StoreException>([&] { ((*invitation).*c.set)(secret); });
        // The whole message is compared, so the text cannot slip into it. The label appears
        // instead of the column name: "source identifier", not "sourceIdentifier".
        EXPECT_EQ(thrown.message, QStringLiteral("Could not set %1 on invitation with id %2.")
                                      .arg(QString::fromLatin1(c.label))
                                      .arg(invitation->getId()));
        // Without a caught line the loop below would pass having checked nothing.
        ASSERT_FALSE(catcher.problems().isEmpty());
        for (QString const& line : catcher.problems())
            EXPECT_FALSE(line.contains(QStringLiteral("Anna"))) << line.toStdString();
        // Nothing cached.
        EXPECT_EQ(((*invitation).*c.get)(), QString());
    }
}

TEST_F(SqliteInvitationTest, MissingRowSaysInvitation)
{
    // Making the object for an absent row is not expected to fail; the getter's read is what
    // throws.
    JyxReference<Invitation> const invitation(new SqliteInvitation(store, 42));
    MessageCatcher catcher;
    Thrown const thrown = expectThrows<StoreException>([&] { invitation->getMessage(); });
    EXPECT_EQ(thrown.detail, QStringLiteral("Could not retrieve invitation with id 42."));
}

} // namespace
