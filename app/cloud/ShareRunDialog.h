#pragma once
// ShareRunDialog: the modal dialog in which the owner of a session shares it with cloud users and
// teams, invites recipients by handle or e-mail address and chooses what everyone else sees.
//
// It lists the owner (fixed), the drivers and teams the session is shared with (removable), the
// invitations stored locally (removable, "will be sent") and those the cloud service holds (fixed,
// "has been sent"), with the recipient entry below. Apart from giving the session a cloud id when
// it has none, nothing is written while it is open: OK removes the stored invitations whose rows
// were removed, stores an invitation for each recipient added here that the service does not
// already hold, stops the shares whose rows were removed and stores the visibility when one is
// chosen (a stored value the choices do not offer is kept). Cancel writes nothing. The dialog
// starts no sync. Texts from the service (handles, names) are escaped in its rich-text labels.
// GUI thread only.

#include "model/foundation/JyxReference.h"

#include <QDialog>
#include <QMap>
#include <QSet>
#include <QString>

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class Run;
class ShareWithWidget;
class SharedWithWidget;

class Ui_ShareRunDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frameRunInfo = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frameRunTextInfo = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* labelTrackDate = nullptr;
    QLabel* labelNameDriverCar = nullptr;
    QLabel* labelLapTextInfo = nullptr;
    QLabel* labelDriverImage = nullptr;
    QLabel* labelSharedWith = nullptr;
    SharedWithWidget* sharedWith = nullptr;
    ShareWithWidget* shareWith = nullptr;
    QLabel* labelVisibiltiy = nullptr;
    QComboBox* comboVisibility = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class ShareRunDialog : public QDialog
{
    Q_OBJECT

public:
    struct PendingInvite
    {
        QString recipient;
        QString type;
    };

    ShareRunDialog(JyxReference<Run> const& run, QWidget* parent);
    ~ShareRunDialog() override;

    Ui_ShareRunDialog* form() const { return ui; }
    QMap<QString, PendingInvite> const& getPendingInvites() const { return pendingInvites; }

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    void fillSummary();
    void fillRecipients();
    void showDriverPicture(QString const& driverId, QString const& avatarUrl);
    void writeChanges();

    Ui_ShareRunDialog* ui;
    JyxReference<Run> run;
    // The invitations that are to exist after OK, by recipient.
    QMap<QString, PendingInvite> pendingInvites;
    // Recipients whose invitation the cloud service already holds: never stored again here.
    QSet<QString> serviceInvitations;
};
