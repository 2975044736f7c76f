/*
 * Shows the licence text with a data-collection check box and turns the user's answer into
 * settings. The constructor builds the widgets, loads the text and falls back to an error display
 * if the file is missing or cannot be opened. A press of Ok is noted in members only; applyResult,
 * meant to be called once the dialog has closed, writes the settings and tells the caller whether
 * to go on. m_licenseLoaded and m_accepted together decide that result.
 */
#include "windows/dialogs/EULAWindow.h"

#include "model/platform/ProgramFiles.h"
#include "model/platform/ProgramIdentity.h"
#include "settings/JyxSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

void Ui_EULAWindow::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("EULAWindow"));
    dialog->resize(414, 670);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    verticalLayout->addWidget(label);
    textBrowser = new QTextBrowser(dialog);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    verticalLayout->addWidget(textBrowser);
    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    verticalLayout_2 = new QVBoxLayout(groupBox);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    labelSharingInfo = new QLabel(groupBox);
    labelSharingInfo->setObjectName(QStringLiteral("labelSharingInfo"));
    labelSharingInfo->setAlignment(Qt::AlignCenter);
    labelSharingInfo->setWordWrap(true);
    labelSharingInfo->setOpenExternalLinks(true);
    verticalLayout_2->addWidget(labelSharingInfo);
    checkboxShare = new QCheckBox(groupBox);
    checkboxShare->setObjectName(QStringLiteral("checkboxShare"));
    verticalLayout_2->addWidget(checkboxShare);
    verticalLayout->addWidget(groupBox);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Connects on_buttonBox_clicked through the object name "buttonBox", beside the explicit
    // connections that close the dialog.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_EULAWindow::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("EULAWindow", "End User License Agreement"));
    label->setText(QCoreApplication::translate("EULAWindow",
        "Our End User License Agreement (EULA) has changed. Please review and click \"Agree\" if you agree to the "
        "new terms."));
    groupBox->setTitle(QCoreApplication::translate("EULAWindow", "Privacy"));
    checkboxShare->setText(QCoreApplication::translate("EULAWindow", "Help improve this software"));
}

EULAWindow::EULAWindow(bool allowedToCollectData, QWidget* parent, QString const& resourceFolder)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(new Ui_EULAWindow)
    , m_allowedToCollectData(allowedToCollectData)
{
    ui->setupUi(this);
    if (QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setText(tr("Accept"));
    if (QPushButton* cancel = ui->buttonBox->button(QDialogButtonBox::Cancel))
        cancel->setText(tr("Reject"));
    QString const LICENSE_FILENAME = QStringLiteral("LICENSE.txt");
    // An empty folder starts the search beside the program; a given one is used as it stands. This
    // comes after setupUi because a failure changes the widgets.
    loadLicense(resourceFolder.isEmpty() ? findLicenseFile(QCoreApplication::applicationDirPath())
                                         : resourceFolder + QLatin1Char('/') + LICENSE_FILENAME);
    setConsentText();
    ui->checkboxShare->setChecked(allowedToCollectData);
}

EULAWindow::~EULAWindow()
{
    // The struct holds only pointers; Qt deletes the widgets as children of the dialog.
    delete ui;
}

QString EULAWindow::findLicenseFile(QString const& programFolder)
{
    return findBesideProgram(programFolder,
        {QStringLiteral("../share/pellwick/LICENSE.txt"), QStringLiteral("../resources/LICENSE.txt"),
            QStringLiteral("LICENSE.txt")});
}

void EULAWindow::loadLicense(QString const& path)
{
    QFile file(path);
    QString problem;
    if (!file.exists())
        problem = tr("Unable to find license. Please re-install %1.").arg(PROGRAM_NAME);
    else if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        problem = tr("Unable to open license. Please re-install %1.").arg(PROGRAM_NAME);
    if (!problem.isEmpty()) {
        // Kept so that changeEvent can put it back after retranslateUi has overwritten the label.
        m_problem = problem;
        ui->label->setText(problem);
        ui->textBrowser->hide();
        // Replaces both buttons, so button(Ok) returns null from here on and on_buttonBox_clicked
        // cannot record an acceptance.
        ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
        return;
    }
    m_licenseLoaded = true;
    QTextStream stream(&file);
    // Set before reading, otherwise the stream would decode with the system locale's codec.
    stream.setCodec("UTF-8");
    ui->textBrowser->setText(stream.readAll());
}

void EULAWindow::setConsentText()
{
    // The link opens outside the dialog because setupUi enabled external links on this label.
    ui->labelSharingInfo->setText(
        tr("You can help improve this software by allowing us to collect data. For more information, please read "
           "our <a href=\"%1\">privacy policy</a>.")
            .arg(PRIVACY_POLICY_URL));
}

void EULAWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setConsentText();
        if (!m_problem.isEmpty())
            ui->label->setText(m_problem);
    }
    QDialog::changeEvent(event);
}

// Records the answer without storing it. Consent is read from the box only on Ok, so after Reject
// the member still holds the constructor's value.
void EULAWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    if (button != ui->buttonBox->button(QDialogButtonBox::Ok))
        return;
    m_accepted = true;
    m_allowedToCollectData = ui->checkboxShare->isChecked();
}

EULAWindow::Outcome EULAWindow::applyResult() const
{
    // Without a licence text there was nothing to accept, so the program goes on and no setting is
    // touched.
    if (!m_licenseLoaded)
        return Outcome::Continue;
    // Covers Reject as well as Escape and the window's close button, since only Ok sets
    // m_accepted.
    if (!m_accepted)
        return Outcome::Quit;
    // Reached only with a loaded and accepted licence. Consent is stored even when it is withheld:
    // an unticked box writes false.
    JyxSettings::setAgreedEULAVersion(1);
    JyxSettings::setAllowedToHarvestData(m_allowedToCollectData);
    return Outcome::Continue;
}
