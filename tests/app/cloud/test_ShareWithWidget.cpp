// The recipient entry with handle completion and the recipient list.
#include "support_CloudUiFixture.h"

#include "cloud/ExistingQjHandleModel.h"
#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "model/entities/Team.h"
#include "widgets/Labels.h"

#include <QCompleter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest/QTest>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::share_with_widget_test {
namespace {

using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

// The fixture behind the entry tests: after login the store holds two local handles, the driver
// "ada" and the team "team1", and the loopback server answers every handle search. A test sets the
// text with type(), which checks it against the known handles at once and may start a search, then
// waits with searchAnswered() before it relies on a result from the service.
class ShareWithWidgetTest : public CloudUiTest
{
protected:
    void SetUp() override
    {
        CloudUiTest::SetUp();
        ASSERT_TRUE(logIn());
        cloudDriver(QStringLiteral("d-ada"), QStringLiteral("ada"), QStringLiteral("Ada"));
        JyxReference<Team> team = store->newTeam();
        team->setName(QStringLiteral("Team One"));
        QjStore::setQjId(team.data(), QStringLiteral("t-1"));
        QjStore::setQjHandle(team.data(), QStringLiteral("team1"));
        // The search answers one user "<filter>-x" per request; "typeless" comes without a type.
        cloud->handleApi("GET", QStringLiteral("handles"), [this](Request const& request) {
            QString const filter = QUrlQuery(request.url).queryItemValue(QStringLiteral("filter"));
            // Kept in order of arrival, so that a test can check which searches were sent and that
            // no others were.
            filters << filter;
            QJsonArray rows{QJsonObject{{"handle", filter + "-x"}, {"entityId", "e"}, {"type", "user"}}};
            // Here the handle equals the filter, without the "-x", so the text already typed is
            // the handle found and need not be typed again.
            if (filter == QLatin1String("typeless"))
                rows = QJsonArray{QJsonObject{{"handle", "typeless"}, {"entityId", "e"}}};
            return Response(200, QJsonDocument(rows).toJson());
        });
        // Comes last, so that the local driver and team are stored and the search handler is in
        // place before the entry can use either.
        entry.initialize(store);
    }

    // Replaces the whole text in one step, so one call makes one change and at most one search,
    // where real typing would make one for each character.
    void type(QString const& text) { entry.lineEditWidget()->setText(text); }
    // The condition also holds when no search was started, so call this only after a type() that
    // starts one.
    bool searchAnswered() { return waitFor([this] { return entry.model()->getPendingCallId().isNull(); }); }
    bool shareEnabled() const { return entry.shareButtonWidget()->isEnabled(); }
    QStringList handles() const { return entry.model()->getHandles().keys(); }

    ShareWithWidget entry;
    QStringList filters;
};

// The button is checked right after each change of text, with no wait between. Nothing in the loop
// waits for an answer, so the handles that pass there are the local ones.
TEST_F(ShareWithWidgetTest, ShareFollowsTheRecipientCheck)
{
    struct Case
    {
        char const* text;
        bool enabled;
    };
    Case const cases[] = {
        {"", false},
        {"a@b.c", true},
        {"a@bc", false},                    // no dot after the at sign
        {"@b.c", false},                    // nothing before it
        {"mail me at a@b.co please", true}, // unanchored
        {"ada", true},                      // a local driver's handle
        {"ADA", false},                     // letter case counts
        {"team1", true},                    // a local team's handle
        {"Team One", false},                // a name is no handle
    };
    for (Case const& c : cases) {
        type(QString::fromUtf8(c.text));
        EXPECT_EQ(shareEnabled(), c.enabled) << c.text;
    }
    // A handle the search returned counts too, once its answer is merged.
    type(QStringLiteral("zed"));
    EXPECT_FALSE(shareEnabled());
    ASSERT_TRUE(searchAnswered());
    // "zed-x" extends "zed", so the result merged for "zed" is kept and the text is accepted
    // before its own search is answered. A text that did not begin with "zed" would have dropped
    // that result.
    type(QStringLiteral("zed-x"));
    EXPECT_TRUE(shareEnabled());
}

TEST_F(ShareWithWidgetTest, ConfirmingEmitsRecipientAndTypeThenEmpties)
{
    QSignalSpy shared(&entry, &ShareWithWidget::shareClicked);
    // Sends the key straight to the entry instead of its line edit. A new event starts out
    // accepted, so false means that the entry ignored it and left it to the parent.
    auto pressReturn = [this] {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&entry, &event);
        return event.isAccepted();
    };
    struct Case
    {
        QString typed;
        QString recipient;
        QString type;
    };
    QList<Case> const cases{
        {QStringLiteral("team1"), QStringLiteral("team1"), QStringLiteral("team")},
        {QStringLiteral("ada"), QStringLiteral("ada"), QStringLiteral("user")},
        {QStringLiteral("x@y.org"), QStringLiteral("x@y.org"), QStringLiteral("user")}, // unknown: as typed
    };
    for (Case const& c : cases) {
        type(c.typed);
        EXPECT_TRUE(pressReturn()) << c.typed.toStdString();
        // Stops the test here if nothing was emitted, as takeFirst() needs an element. Taking it
        // also empties the spy, so the expected size is 1 again in the next round.
        ASSERT_EQ(shared.size(), 1);
        EXPECT_EQ(shared.takeFirst(), (QList<QVariant>{c.recipient, c.type}));
        EXPECT_EQ(entry.lineEditWidget()->text(), c.typed) << "emptied on the next turn";
        // Runs the event loop once; the entry empties itself there and not while the signal is
        // being emitted.
        QTest::qWait(0);
        EXPECT_TRUE(entry.lineEditWidget()->text().isEmpty());
        EXPECT_FALSE(shareEnabled());
    }
    EXPECT_FALSE(pressReturn()) << "Return on an empty entry goes on to the parent";
    // The entry is empty and its button disabled, and click() does nothing on a disabled button.
    entry.shareButtonWidget()->click();
    EXPECT_TRUE(shared.isEmpty());

    // A search record without a type is shared as a user.
    type(QStringLiteral("typeless"));
    // Without this wait the handle would still be unknown, and unknown text is shared as a user
    // too; the test would then pass without reaching the record that has no type.
    ASSERT_TRUE(searchAnswered());
    EXPECT_TRUE(pressReturn());
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.takeFirst(), (QList<QVariant>{QStringLiteral("typeless"), QStringLiteral("user")}));
}

TEST_F(ShareWithWidgetTest, CompletionChoicesCarryTheirType)
{
    QSignalSpy shared(&entry, &ShareWithWidget::shareClicked);
    QCompleter* completer = entry.lineEditWidget()->completer();
    ASSERT_TRUE(completer);
    // Matching for the list is looser than the check for the button: "TEAM" may offer "team1",
    // though "TEAM" itself is no known handle.
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(completer->filterMode(), Qt::MatchContains);

    type(QStringLiteral("TEAM"));
    ExistingQjHandleModel* model = entry.model();
    // The loading row comes after the handles: with the two local ones rowCount() is 3 and this is
    // row 2. It exists only while a search is pending, which the next line makes sure of.
    int const loadingRow = model->rowCount() - 1;
    ASSERT_FALSE(model->getPendingCallId().isNull());
    EXPECT_EQ(model->data(model->index(loadingRow), Qt::DisplayRole).toString(), QStringLiteral("Loading..."));
    // The display role is what the list shows; the edit role is what QCompleter matches by
    // default. Holding the typed text there keeps the loading row among the matches.
    EXPECT_EQ(model->data(model->index(loadingRow), Qt::EditRole).toString(), QStringLiteral("TEAM"));
    // Choosing the loading row shares the typed part itself.
    emit completer->activated(model->data(model->index(loadingRow), Qt::EditRole).toString());
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.takeFirst(), (QList<QVariant>{QStringLiteral("TEAM"), QStringLiteral("user")}));
    // Nobody typed "team1" here: recipient and type follow from the text the completer passes on.
    emit completer->activated(QStringLiteral("team1"));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.takeFirst(), (QList<QVariant>{QStringLiteral("team1"), QStringLiteral("team")}));
}

TEST_F(ShareWithWidgetTest, ExtendingKeepsEarlierResultsOtherChangesDropThem)
{
    QStringList const local{QStringLiteral("ada"), QStringLiteral("team1")};
    type(QStringLiteral("ab"));
    EXPECT_EQ(entry.model()->rowCount(), 3) << "two local handles and the loading row";
    ASSERT_TRUE(searchAnswered());
    EXPECT_EQ(handles(), (QStringList{QStringLiteral("ab-x")} + local));

    type(QStringLiteral("abc")); // extends
    ASSERT_TRUE(searchAnswered());
    // The list is in sorted order: "ab-x" comes before "abc-x" because '-' sorts before 'c'.
    EXPECT_EQ(handles(), (QStringList{QStringLiteral("ab-x"), QStringLiteral("abc-x")} + local));

    type(QStringLiteral("ab")); // shortens: starts again from the local handles
    // Checked before the new answer arrives: the old results go when the text changes, not when
    // the next search is merged.
    EXPECT_EQ(handles(), local);
    ASSERT_TRUE(searchAnswered());
    EXPECT_EQ(handles(), (QStringList{QStringLiteral("ab-x")} + local));

    type(QStringLiteral("xy")); // replaced
    EXPECT_EQ(handles(), local);
    ASSERT_TRUE(searchAnswered());

    // Clearing starts no search; a pending search keeps its loading row until it is answered.
    type(QStringLiteral("xyz"));
    // Remembered to show that clearing the text neither cancels the running search nor starts
    // another in its place.
    QUuid const pending = entry.model()->getPendingCallId();
    type(QString());
    EXPECT_EQ(entry.model()->getPendingCallId(), pending);
    EXPECT_EQ(entry.model()->rowCount(), handles().size() + 1);
    ASSERT_TRUE(searchAnswered());
    // Five searches for six changes of text, as the clearing sent none. The second "ab" is asked
    // again because its earlier result had been dropped.
    EXPECT_EQ(filters, (QStringList{"ab", "abc", "ab", "xy", "xyz"}));
}

TEST_F(ShareWithWidgetTest, OnlyTheNewestSearchIsMerged)
{
    QSignalSpy received(entry.model(), &ExistingQjHandleModel::handlesReceived);
    QSignalSpy answers(&Quorvane::Auth::instance(), &Quorvane::Auth::handleInfosDownloaded);
    type(QStringLiteral("q1"));
    type(QStringLiteral("q12")); // both requests are out; the first answer is stale
    // Counts the answers themselves, as waiting for the pending call to end would only tell that
    // the newest one had come.
    ASSERT_TRUE(waitFor([&answers] { return answers.size() == 2; }));
    EXPECT_TRUE(entry.model()->getHandles().contains(QStringLiteral("q12-x")));
    // "q12" extends "q1", but that only keeps results already merged, and the answer for "q1" had
    // not been merged when the text changed.
    EXPECT_FALSE(entry.model()->getHandles().contains(QStringLiteral("q1-x")));
    EXPECT_EQ(received.size(), 1);
    // Someone else's answer is not merged either.
    emit Quorvane::Auth::instance().handleInfosDownloaded({{QStringLiteral("other"), QString(), QString()}}, QUuid::createUuid());
    EXPECT_FALSE(entry.model()->getHandles().contains(QStringLiteral("other")));
}

TEST(SharedWithWidget, RowsAreUniqueAndRemovable)
{
    SharedWithWidget list;
    QSignalSpy removed(&list, &SharedWithWidget::removed);
    // The first flag gives the row its remove control, the second makes it an invitation. An
    // invitation that can be removed reads "will be sent", one that cannot reads "has been sent".
    EXPECT_TRUE(list.add(QStringLiteral("owner"), false, false, SharedWithWidget::UserRecipient));
    // Markup in the name shows that the tool tip escapes it, while row(), names() and the removed
    // signal use the name as given.
    EXPECT_TRUE(list.add(QStringLiteral("<b>x</b>"), true, true, SharedWithWidget::TeamRecipient));
    // "Team" with a capital converts to UnknownRecipient, and such a row is accepted as well.
    EXPECT_TRUE(list.add(QStringLiteral("sent"), false, true, SharedWithWidget::shareTypeFromString("Team")));
    // The name alone decides what is a duplicate: other flags and another type do not make a new
    // row.
    EXPECT_FALSE(list.add(QStringLiteral("<b>x</b>"), false, false, SharedWithWidget::UserRecipient));

    // Returns the first tool tip among the row's own labels. The remove control can carry one too,
    // so this relies on the envelope coming before it.
    auto envelope = [&](QString const& name) {
        QList<QLabel*> labels = list.row(name)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (QLabel* label : labels)
            if (!label->toolTip().isEmpty())
                return label->toolTip();
        return QString();
    };
    // The second add changed nothing: still an invitation with its remove control.
    EXPECT_EQ(envelope(QStringLiteral("<b>x</b>")), QStringLiteral("<p>Invitation will be sent to &lt;b&gt;x&lt;/b&gt;</p>"));
    EXPECT_EQ(envelope(QStringLiteral("sent")), QStringLiteral("<p>Invitation has been sent to sent</p>"));
    EXPECT_TRUE(envelope(QStringLiteral("owner")).isEmpty());
    EXPECT_FALSE(list.row(QStringLiteral("owner"))->findChild<ClickableLabel*>()) << "the owner cannot be removed";
    EXPECT_FALSE(list.row(QStringLiteral("sent"))->findChild<ClickableLabel*>());

    // Removing a name that has no row is ignored and emits nothing.
    list.remove(QStringLiteral("nobody"));
    EXPECT_TRUE(removed.isEmpty());
    emit list.row(QStringLiteral("<b>x</b>"))->findChild<ClickableLabel*>()->clicked();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().first().toString(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("owner"), QStringLiteral("sent")}));

    struct Kind
    {
        char const* text;
        SharedWithWidget::ShareType type;
    };
    // The words are matched with their letter case, and "driver" means the same as "user".
    // Anything else, the empty string included, is unknown.
    for (Kind const& kind : {Kind{"team", SharedWithWidget::TeamRecipient}, Kind{"user", SharedWithWidget::UserRecipient},
             Kind{"driver", SharedWithWidget::UserRecipient}, Kind{"Team", SharedWithWidget::UnknownRecipient},
             Kind{"", SharedWithWidget::UnknownRecipient}})
        EXPECT_EQ(SharedWithWidget::shareTypeFromString(QString::fromUtf8(kind.text)), kind.type) << kind.text;
}

} // namespace
} // namespace pellwick::test::share_with_widget_test
