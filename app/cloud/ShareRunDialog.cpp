/*
 * Shows a session's summary and lets the user choose whom it is shared with and what everyone else
 * sees. While the dialog is open, changes are only collected: rows in the sharedWith widget,
 * invitations in pendingInvites, and those known to the service in serviceInvitations. Stored
 * invitations are loaded into pendingInvites as well, so that on Ok writeChanges can compare it
 * with the store and add or remove just the difference. Avatars and service invitations come later
 * through signals of the shared client, so their handlers check that an answer is meant for this
 * dialog.
 */
#include "cloud/ShareRunDialog.h"

#include "cloud/QuorvaneSyncManager.h"
#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/values/ValueFormatter.h"
#include "settings/JyxSettings.h"
#include "state/GlobalState.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// "<a href="<root>/<kind>/<id>">name</a>": the id percent-encoded as one path segment, address
// and name escaped for rich text.
QString webLink(QString const& kind, QString const& id, QString const& name)
{
    // Trailing slashes are cut off, however many there are, because the pattern below puts in its
    // own.
    QString root = QuorvaneSyncManager::webSiteRoot();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The id is encoded so that a slash in it does not start a new segment: "a/b" becomes "a%2Fb".
    // All values go into a single arg call, which does not search inserted text for place markers;
    // in chained calls the "%2" of that id would be taken for one.
    QString const address
        = QStringLiteral("%1/%2/%3").arg(root, kind, QString::fromLatin1(QUrl::toPercentEncoding(id)));
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), name.toHtmlEscaped());
}

// The name a share row shows for a driver or team: its handle, else its name.
template <class T>
QString recipientName(JyxReference<T> const& object)
{
    // writeChanges finds out who was removed by comparing these strings with the names in the
    // list, so rows for drivers and teams have to be filled with this very function.
    QString const handle = QjStore::getQjHandle(object.data());
    return handle.isEmpty() ? object->getName() : handle;
}

} // namespace

void Ui_ShareRunDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ShareRunDialog"));
    dialog->resize(419, 452);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    frameRunInfo = new QFrame(dialog);
    frameRunInfo->setObjectName(QStringLiteral("frameRunInfo"));
    horizontalLayout_2 = new QHBoxLayout(frameRunInfo);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    frameRunTextInfo = new QFrame(frameRunInfo);
    frameRunTextInfo->setObjectName(QStringLiteral("frameRunTextInfo"));
    verticalLayout_3 = new QVBoxLayout(frameRunTextInfo);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    labelTrackDate = new QLabel(frameRunTextInfo);
    labelTrackDate->setObjectName(QStringLiteral("labelTrackDate"));
    // Rich text because webLink supplies anchors, which means that plain names put into this label
    // have to be escaped. The same holds for labelNameDriverCar.
    labelTrackDate->setTextFormat(Qt::RichText);
    labelTrackDate->setOpenExternalLinks(true);
    verticalLayout_3->addWidget(labelTrackDate);
    labelNameDriverCar = new QLabel(frameRunTextInfo);
    labelNameDriverCar->setObjectName(QStringLiteral("labelNameDriverCar"));
    labelNameDriverCar->setTextFormat(Qt::RichText);
    labelNameDriverCar->setOpenExternalLinks(true);
    verticalLayout_3->addWidget(labelNameDriverCar);
    labelLapTextInfo = new QLabel(frameRunTextInfo);
    labelLapTextInfo->setObjectName(QStringLiteral("labelLapTextInfo"));
    // Plain text, so the lap summary is set without escaping.
    labelLapTextInfo->setTextFormat(Qt::PlainText);
    verticalLayout_3->addWidget(labelLapTextInfo);
    horizontalLayout_2->addWidget(frameRunTextInfo);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labelDriverImage = new QLabel(frameRunInfo);
    labelDriverImage->setObjectName(QStringLiteral("labelDriverImage"));
    labelDriverImage->setStyleSheet(QStringLiteral("background-color: black;"));
    labelDriverImage->setFrameShape(QFrame::Box);
    horizontalLayout_2->addWidget(labelDriverImage);
    verticalLayout->addWidget(frameRunInfo);

    verticalLayout->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
    QFont bold = dialog->font();
    bold.setWeight(75);
    labelSharedWith = new QLabel(dialog);
    labelSharedWith->setObjectName(QStringLiteral("labelSharedWith"));
    labelSharedWith->setFont(bold);
    verticalLayout->addWidget(labelSharedWith);
    sharedWith = new SharedWithWidget(dialog);
    sharedWith->setObjectName(QStringLiteral("sharedWith"));
    verticalLayout->addWidget(sharedWith);
    shareWith = new ShareWithWidget(dialog);
    shareWith->setObjectName(QStringLiteral("shareWith"));
    verticalLayout->addWidget(shareWith);
    verticalLayout->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
    labelVisibiltiy = new QLabel(dialog);
    labelVisibiltiy->setObjectName(QStringLiteral("labelVisibiltiy"));
    labelVisibiltiy->setFont(bold);
    verticalLayout->addWidget(labelVisibiltiy);
    comboVisibility = new QComboBox(dialog);
    comboVisibility->setObjectName(QStringLiteral("comboVisibility"));
    comboVisibility->setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalLayout->addWidget(comboVisibility);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_ShareRunDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(ShareRunDialog::tr("Share run ..."));
    labelSharedWith->setText(ShareRunDialog::tr("Shared with:"));
    labelVisibiltiy->setText(ShareRunDialog::tr("Everyone else:"));
}

ShareRunDialog::ShareRunDialog(JyxReference<Run> const& run, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ShareRunDialog)
    , run(run)
{
    ui->setupUi(this);
    // Connected by hand, since setupUi does not connect slots by name. Adding that there could
    // connect this handler a second time, as its name fits Qt's pattern.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &ShareRunDialog::on_buttonBox_clicked);
    ui->comboVisibility->addItem(tr("can see a summary", "[everyone else] can see a summary"), 1);
    ui->comboVisibility->addItem(tr("can see nothing", "[everyone else] can see nothing"), 0);
    // The item data are the stored visibility values. For a value not offered, findData gives -1
    // and the box shows no choice, which writeChanges takes as "leave it as it is".
    ui->comboVisibility->setCurrentIndex(ui->comboVisibility->findData(int(run->getVisibility()), Qt::UserRole));
    // Stays hidden unless showDriverPicture receives a picture, so a driver without one leaves no
    // black box.
    ui->labelDriverImage->hide();

    fillSummary();
    // Nothing is sent yet: the choice becomes a row and a pending entry. The map is keyed by
    // recipient, so choosing the same one again replaces the entry with the newer type.
    connect(ui->shareWith, &ShareWithWidget::shareClicked, this, [this](QString const& recipient, QString const& type) {
        pendingInvites.insert(recipient, {recipient, type});
        ui->sharedWith->add(recipient, true, true, SharedWithWidget::shareTypeFromString(type));
    });
    fillRecipients();
    ui->shareWith->initialize(GlobalState::instance()->getStore());
}

ShareRunDialog::~ShareRunDialog()
{
    // The widgets belong to the dialog as children; only the struct that points to them is freed
    // here.
    delete ui;
}

void ShareRunDialog::fillSummary()
{
    JyxReference<Lap> best = run->getBestLap(false);
    // The second lookup is made only when the first finds no lap. If both find none, the label
    // shows just the count.
    if (!best)
        best = run->getBestLap(true);
    int const lapCount = run->getLapCount();
    if (best)
        ui->labelLapTextInfo->setText(QStringLiteral("%1, %2: %3")
                                          .arg(tr("%n lap(s)", nullptr, lapCount), tr("best lap"),
                                              formatTimeDelta(best->getLapTime(), false)));
    else
        ui->labelLapTextInfo->setText(QStringLiteral("%1 lap(s)").arg(lapCount));

    // Holds finished rich text, each part escaped or linked before it goes in. Missing parts are
    // left out, so the joined line has no stray commas: without a run name it starts with the
    // driver.
    QStringList parts;
    if (!run->getName().isEmpty())
        parts << run->getName().toHtmlEscaped();
    if (JyxReference<Driver> const driver = run->getDriver()) {
        QString const handle = QjStore::getQjHandle(driver.data());
        // Only a driver with a handle is linked; otherwise the name stands as escaped text.
        parts << (handle.isEmpty() ? driver->getName().toHtmlEscaped()
                                   : webLink(QStringLiteral("users"), handle, driver->getName()));
        QString const avatarUrl = QjStore::getQjAvatarUrl(driver.data());
        if (!avatarUrl.isEmpty())
            showDriverPicture(QjStore::getQjId(driver.data()), avatarUrl);
    }
    if (JyxReference<Vehicle> const vehicle = run->getVehicle()) {
        QString handle = QjStore::getQjHandle(vehicle.data());
        // Unlike a driver, a vehicle without a handle is linked by its cloud id; only one with
        // neither is shown as plain text.
        if (handle.isEmpty())
            handle = QjStore::getQjId(vehicle.data());
        parts << (handle.isEmpty() ? vehicle->getName().toHtmlEscaped()
                                   : webLink(QStringLiteral("vehicles"), handle, vehicle->getName()));
    }
    ui->labelNameDriverCar->setText(parts.join(QStringLiteral(", ")));

    JyxReference<TrackLayout> const layout = run->getTrackLayout();
    QString const name = layout ? layout->getName() : tr("Unknown Track");
    QString const date = QLocale().toString(run->getStartTime(), QLocale::ShortFormat);
    // Without a layout there is no track and so no id, which leads to the unlinked text at the end
    // with "Unknown Track" as its name.
    JyxReference<Track> const track = layout ? layout->getTrack() : JyxReference<Track>();
    QString trackId = track ? QjStore::getQjHandle(track.data()) : QString();
    if (trackId.isEmpty() && track)
        trackId = QjStore::getQjId(track.data());
    if (!trackId.isEmpty())
        ui->labelTrackDate->setText(
            QStringLiteral("%1, %2").arg(webLink(QStringLiteral("tracks"), trackId, name), date.toHtmlEscaped()));
    else
        ui->labelTrackDate->setText(QStringLiteral("%1, %2").arg(name.toHtmlEscaped(), date.toHtmlEscaped()));
}

void ShareRunDialog::showDriverPicture(QString const& driverId, QString const& avatarUrl)
{
    Quorvane::Auth& client = Quorvane::Auth::instance();
    // Connected before the request, so that an answer given during the call is not missed. The
    // client is shared by the whole program and reports other avatars through the same signal,
    // hence the check of the id. The connection ends with the dialog, as this is its context.
    connect(&client, &Quorvane::Auth::avatarReady, this, [this, driverId](QString const& id, QPixmap const& picture) {
        if (id != driverId || picture.isNull())
            return;
        // Fits the picture into 64 by 64 and keeps its shape: 200 by 100 becomes 64 by 32.
        ui->labelDriverImage->setPixmap(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        ui->labelDriverImage->show();
    });
    client.getAvatar(driverId, avatarUrl);
}

void ShareRunDialog::fillRecipients()
{
    JyxReference<Store> const store = GlobalState::instance()->getStore();
    // Shares and invitations are listed only for the cloud-backed store; with another store the
    // list is not filled.
    if (!qobject_cast<QjStore*>(store.data()))
        return;
    QString const userId = JyxSettings::getMostRecentUser().id;
    if (QjStore::isOwnedByAnother(run.data(), userId))
        return; // another user's session

    // The user's own session, also one imported before logging in (its owner is empty).
    JyxReference<Driver> const owner
        = userId.isEmpty() ? JyxReference<Driver>() : store->getDriverWithProperty(WithProperties::CLOUD_ID, userId);
    if (owner)
        ui->sharedWith->add(recipientName(owner), false, false, SharedWithWidget::UserRecipient);
    for (JyxReference<Driver> const& driver : run->getDriversSharedWith())
        ui->sharedWith->add(recipientName(driver), true, false, SharedWithWidget::UserRecipient);
    for (JyxReference<Team> const& team : run->getTeamsSharedWith())
        ui->sharedWith->add(recipientName(team), true, false, SharedWithWidget::TeamRecipient);

    // Gives the session an id if it has none yet. Stored invitations, the request to the service
    // and writeChanges all use this id, so it has to be the same throughout.
    QString const sessionId = QjStore::getOrGenerateQjId(run.data());
    for (JyxReference<Invitation> const& invitation : run->getInvitations(sessionId)) {
        QString const recipient = invitation->getDestinationIdentifier();
        if (recipient.isEmpty())
            continue;
        QString const type = invitation->getDestinationType();
        // Stored invitations have to be entered here as well, because writeChanges removes a
        // stored one whose recipient is not among the pending.
        pendingInvites.insert(recipient, {recipient, type});
        ui->sharedWith->add(recipient, true, true, SharedWithWidget::shareTypeFromString(type));
    }

    Quorvane::Auth& client = Quorvane::Auth::instance();
    // Connected before getInvitations is called, and filtered by session, since the shared client
    // may report invitations to other sessions. Each one arrives by itself and adds its row while
    // the dialog is already in use.
    connect(&client, &Quorvane::Auth::invitationDownloaded, this, [this, sessionId](Quorvane::Invitation const& invitation) {
        if (invitation.targetSpec != sessionId)
            return;
        pendingInvites.insert(invitation.recipientSpec, {invitation.recipientSpec, invitation.recipientType});
        // Remembered apart from pendingInvites, so that writeChanges can tell an invitation the
        // service has from one the user has just added.
        serviceInvitations.insert(invitation.recipientSpec);
        ui->sharedWith->add(
            invitation.recipientSpec, false, true, SharedWithWidget::shareTypeFromString(invitation.recipientType));
    });
    client.getInvitations(sessionId);
    // Taking a row away only drops the pending entry. If the invitation was stored, writeChanges
    // then finds it no longer wanted and removes it.
    connect(ui->sharedWith, &SharedWithWidget::removed, this, [this](QString const& recipient) {
        pendingInvites.remove(recipient);
    });
}

// QDialogButtonBox emits clicked before accepted, so the changes are written before the dialog
// closes. Cancel writes nothing.
void ShareRunDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    if (button == ui->buttonBox->button(QDialogButtonBox::Ok))
        writeChanges();
}

// Compares the pending invitations with the stored ones. With A and B stored, and B, C and D
// pending, of which D came from the service: A is removed, B is left alone, C is created and D is
// passed over.
void ShareRunDialog::writeChanges()
{
    QString const sessionId = QjStore::getOrGenerateQjId(run.data());
    // A copy, which shrinks to the invitations not stored yet; pendingInvites itself stays whole.
    QMap<QString, PendingInvite> toInvite = pendingInvites;
    for (JyxReference<Invitation> const& invitation : run->getInvitations(sessionId)) {
        QString const recipient = invitation->getDestinationIdentifier();
        if (toInvite.contains(recipient))
            toInvite.remove(recipient); // stored already: left as it is
        else
            invitation->remove();
    }
    for (PendingInvite const& invite : toInvite) {
        // An invitation the service holds is sent already; storing it would send it again.
        if (!serviceInvitations.contains(invite.recipient))
            run->inviteToShare(sessionId, invite.recipient, invite.type, QString());
    }

    // Drivers and teams are matched to the rows by their shown name. A set makes each lookup cheap
    // and takes the same name twice without harm.
    QSet<QString> names;
    for (QString const& name : ui->sharedWith->names())
        names.insert(name);
    for (JyxReference<Team> const& team : run->getTeamsSharedWith())
        if (!names.contains(recipientName(team)))
            run->stopSharingWith(team);
    for (JyxReference<Driver> const& driver : run->getDriversSharedWith())
        if (!names.contains(recipientName(driver)))
            run->stopSharingWith(driver);

    // A stored value the choices do not offer shows no choice: it is kept unless one is chosen.
    if (ui->comboVisibility->currentIndex() >= 0)
        run->setVisibility(SessionVisibility(ui->comboVisibility->currentData().toInt()));
}
