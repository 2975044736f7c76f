// The review page's share rows with the cloud-backed store: they list the signed-in user and the
// user's teams, collect the recipients entered (and forget removed ones), and every run imported
// afterwards invites each recipient under its new cloud id. The rows stay hidden in this edition.

#include "support_ImportFixture.h"

#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "cloud/sync/QjStore.h"
#include "settings/JyxSettings.h"
#include "widgets/Labels.h"

#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/entities/Team.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pellwick::test;

namespace {

QString const USER_ID = QStringLiteral("0f2c6a51-93c4-4d1e-9a43-7b2b9c1d5e01");

class ImportSharing : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        store->close();
        JyxSettings::User user;
        user.id = USER_ID;
        user.handle = QStringLiteral("maria.k");
        JyxSettings::setMostRecentUser(user);
        store = QjStore::getStore(USER_ID, user.handle, nullptr);
        JyxReference<Driver> me = store->newDriver();
        me->setName(QStringLiteral("Maria Keller"));
        QjStore::setQjId(me.data(), USER_ID);
        QjStore::setQjHandle(me.data(), user.handle);
        JyxReference<Team> redline = store->newTeam();
        redline->setName(QStringLiteral("Redline Karting"));
        QjStore::setQjHandle(redline.data(), QStringLiteral("redline"));
        redline->addMember(me);
        JyxReference<Team> crew = store->newTeam(); // no handle yet: listed by its name
        crew->setName(QStringLiteral("Night Crew"));
        crew->addMember(me);
        // A team the user is not in, known to the store: offered by the entry as a team.
        JyxReference<Team> juniors = store->newTeam();
        juniors->setName(QStringLiteral("Junior Squad"));
        QjStore::setQjHandle(juniors.data(), QStringLiteral("junior-squad"));
    }
    void TearDown() override
    {
        JyxSettings::clearMostRecentUser();
        ImportFixture::TearDown();
    }

    // Types the recipient into the entry and confirms it with Return.
    static void share(Ui_ImportWidget* ui, QString const& recipient)
    {
        ui->shareWith->lineEditWidget()->setText(recipient);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(ui->shareWith, &event);
    }
    // "removable", "invitation" or both, by the row's controls.
    static QString kindOfRow(SharedWithWidget* list, QString const& name)
    {
        QFrame* const row = list->row(name);
        if (!row)
            return QStringLiteral("missing");
        QStringList kind;
        if (row->findChild<ClickableLabel*>())
            kind << QStringLiteral("removable");
        for (QLabel* label : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->toolTip().contains(QStringLiteral("Invitation")))
                kind << QStringLiteral("invitation");
        }
        return kind.join(QLatin1Char(' '));
    }
    static QStringList invitations(RunRef const& run)
    {
        QStringList found;
        for (JyxReference<Invitation> const& invitation : run->getInvitations(QjStore::getQjId(run.data())))
            found << invitation->getDestinationIdentifier() + QLatin1Char('/') + invitation->getDestinationType();
        found.sort();
        return found;
    }
};

TEST_F(ImportSharing, RecipientsEnteredAreInvitedToEveryRunImportedAfterwards)
{
    auto widget = start({write("a.fake", "2")});
    Ui_ImportWidget* ui = widget->form();
    for (QWidget* shareRow : std::initializer_list<QWidget*>{ui->labelShareWith, ui->shareWith, ui->labelSharedWith, ui->sharedWith})
        EXPECT_TRUE(shareRow->isHidden()) << shareRow->objectName().toStdString();

    // The user cannot be taken off; the user's teams, by handle or else by name, can.
    EXPECT_EQ(ui->sharedWith->names(), (QStringList{"Night Crew", "maria.k", "redline"}));
    EXPECT_EQ(kindOfRow(ui->sharedWith, "maria.k"), QString());
    EXPECT_EQ(kindOfRow(ui->sharedWith, "redline"), "removable");
    EXPECT_EQ(kindOfRow(ui->sharedWith, "Night Crew"), "removable");

    share(ui, QStringLiteral("dad@example.org"));
    share(ui, QStringLiteral("junior-squad"));
    share(ui, QStringLiteral("mum@example.org"));
    for (char const* name : {"dad@example.org", "junior-squad", "mum@example.org"})
        EXPECT_EQ(kindOfRow(ui->sharedWith, name), "removable invitation") << name;
    // A recipient taken off again is not invited; taking off a team listed at the start
    // invites nobody either.
    emit ui->sharedWith->row(QStringLiteral("mum@example.org"))->findChild<ClickableLabel*>()->clicked();
    emit ui->sharedWith->row(QStringLiteral("redline"))->findChild<ClickableLabel*>()->clicked();
    EXPECT_EQ(ui->sharedWith->names(), (QStringList{"Night Crew", "dad@example.org", "junior-squad", "maria.k"}));

    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    RunList const imported = store->getRuns();
    ASSERT_EQ(imported.size(), 2);
    for (RunRef const& run : imported) {
        EXPECT_EQ(QjStore::getQjOwnerId(run.data(), QString()), USER_ID);
        EXPECT_FALSE(QjStore::getQjId(run.data()).isEmpty());
        EXPECT_EQ(invitations(run), (QStringList{"dad@example.org/user", "junior-squad/team"}));
    }
}

TEST_F(ImportSharing, APlainStoreListsNobodyAndTakesNoRecipient)
{
    store->close();
    store = SqliteStore::getStore(true);
    auto widget = start({write("a.fake", "1")});
    EXPECT_TRUE(widget->form()->sharedWith->names().isEmpty());
    EXPECT_FALSE(widget->form()->shareWith->lineEditWidget()->isEnabled());
}

} // namespace
