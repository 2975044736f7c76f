/*
 * Builds the About dialog and keeps its update button in step with an UpdateManager. The
 * constructor lays out the widgets, subscribes to stateChanged and then applies the current state
 * itself, so the first display does not wait for a change. Later states pass through
 * updateStateChanged, which looks up the button's text and behaviour in a table and also rewrites
 * the heading and window title. A click goes the other way, to checkForUpdate. A language change
 * repeats the text steps in the same order.
 */
#include "windows/dialogs/AboutDialog.h"

#include "model/platform/ProgramIdentity.h"
#include "model/storage/Store.h"
#include "widgets/WaitButton.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString const MAKER_WEB_SITE = QStringLiteral("https://www.pellwick.com");
}

// Creates the widgets, then fills in the fixed texts and connects the slots; these last steps need
// the finished, named widgets. Ownership passes to the dialog through Qt's parent links.
void Ui_AboutDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("AboutDialog"));
    dialog->resize(566, 411);
    dialog->setModal(true);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    labelIcon = new QLabel(dialog);
    labelIcon->setObjectName(QStringLiteral("labelIcon"));
    labelIcon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/jyx128.png")));
    labelIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout->addWidget(labelIcon);
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    labelPellwick = new QLabel(dialog);
    labelPellwick->setObjectName(QStringLiteral("labelPellwick"));
    labelPellwick->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    labelPellwick->setTextFormat(Qt::RichText);
    labelPellwick->setWordWrap(true);
    labelPellwick->setMargin(4);
    labelPellwick->setOpenExternalLinks(true);
    labelPellwick->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    horizontalLayout_2->addWidget(labelPellwick);
    verticalLayout_2->addLayout(horizontalLayout_2);
    buttonCheckForUpdates = new WaitButton(dialog);
    buttonCheckForUpdates->setObjectName(QStringLiteral("buttonCheckForUpdates"));
    verticalLayout_2->addWidget(buttonCheckForUpdates);
    // This spacer takes up spare height, so the label and button stay at the top and the framed
    // text at the bottom.
    verticalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalFrame = new QFrame(dialog);
    verticalFrame->setObjectName(QStringLiteral("verticalFrame"));
    verticalFrame->setFrameShape(QFrame::Panel);
    verticalFrame->setFrameShadow(QFrame::Sunken);
    verticalLayout_3 = new QVBoxLayout(verticalFrame);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    labelSpecialThanks = new QLabel(verticalFrame);
    labelSpecialThanks->setObjectName(QStringLiteral("labelSpecialThanks"));
    labelSpecialThanks->setWordWrap(true);
    labelSpecialThanks->setMargin(4);
    verticalLayout_3->addWidget(labelSpecialThanks);
    labelLongText = new QLabel(verticalFrame);
    labelLongText->setObjectName(QStringLiteral("labelLongText"));
    labelLongText->setFrameShadow(QFrame::Sunken);
    // Plain text keeps the blank line between the paragraphs, which rich text would collapse.
    labelLongText->setTextFormat(Qt::PlainText);
    labelLongText->setWordWrap(true);
    labelLongText->setMargin(4);
    labelLongText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    verticalLayout_3->addWidget(labelLongText);
    verticalLayout_2->addWidget(verticalFrame);
    horizontalLayout->addLayout(verticalLayout_2);
    verticalLayout->addLayout(horizontalLayout);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // Binds on_buttonCheckForUpdates_clicked by matching its name to the object name set above, so
    // renaming just one of them disconnects the click.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_AboutDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "About Pellwick"));
    buttonCheckForUpdates->setText(QCoreApplication::translate("AboutDialog", "Check for update"));
}

// The manager must not be null, as it is used here at once. The widgets have to exist before
// updateStateChanged writes to them.
AboutDialog::AboutDialog(UpdateManager* updateManager, JyxReference<Store> const& store, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(new Ui_AboutDialog)
    , m_updateManager(updateManager)
    , m_store(store)
{
    ui->setupUi(this);
    connect(m_updateManager, &UpdateManager::stateChanged, this, &AboutDialog::updateStateChanged);
    updateStateChanged(m_updateManager->state());
    setTexts();
    // Deferred to the event loop, so the size hint is taken with all texts in place; it replaces
    // the 566 by 411 set in setupUi.
    QTimer::singleShot(0, this, &AboutDialog::setToMinimumSize);
}

AboutDialog::~AboutDialog()
{
    // Frees only the struct of pointers; the widgets are the dialog's children and are deleted by
    // Qt.
    delete ui;
}

void AboutDialog::setTexts()
{
    ui->labelLongText->setText(
        tr("%1 is made by %2. It reads what your data logger or lap timer recorded and shows where the time "
           "is gained and lost, lap by lap.\n\n"
           "%1 is free software: you may pass it on and change it under the terms of the GNU General Public "
           "License, version 3 or (at your option) any later version. It comes with no warranty.")
            .arg(PROGRAM_NAME, ORGANIZATION_NAME));
    ui->labelSpecialThanks->setText(
        tr("Special thanks to the drivers and teams who tested %1 and to the authors of Qt, SQLite and "
           "QCustomPlot.")
            .arg(PROGRAM_NAME));
}

// Uses the state's number as the row of the table, so the rows must stay in the order of the
// UpdateManager::State values. Number 2, for example, shows "Checking for update...", disables the
// button and starts its wait animation.
void AboutDialog::updateStateChanged(UpdateManager::State state)
{
    struct Display
    {
        char const* text;
        bool enabled;
        bool waiting;
    };
    // QT_TRANSLATE_NOOP only marks the texts for extraction. The table keeps the source strings
    // and translate runs on each call, so a language change takes effect.
    static Display const displays[] = {
        {QT_TRANSLATE_NOOP("AboutDialog", "Check for Update"), true, false},
        {QT_TRANSLATE_NOOP("AboutDialog", "Up to date. Click to check again."), true, false},
        {QT_TRANSLATE_NOOP("AboutDialog", "Checking for update..."), false, true},
        {QT_TRANSLATE_NOOP("AboutDialog", "Update found. Downloading..."), false, true},
        {QT_TRANSLATE_NOOP("AboutDialog", "Restart application to apply update."), false, false},
        {QT_TRANSLATE_NOOP("AboutDialog", "Error finding update. Click to retry."), true, false},
        {QT_TRANSLATE_NOOP("AboutDialog", "Updates come with the installed package."), false, false},
    };
    int const index = int(state);
    // A state without a row leaves the button as it was, while the heading and title are still
    // set.
    if (index >= 0 && index < int(sizeof(displays) / sizeof(displays[0]))) {
        Display const& display = displays[index];
        ui->buttonCheckForUpdates->setText(QCoreApplication::translate("AboutDialog", display.text));
        ui->buttonCheckForUpdates->setEnabled(display.enabled);
        if (display.waiting)
            ui->buttonCheckForUpdates->startWaiting();
        else
            ui->buttonCheckForUpdates->stopWaiting();
    }
    // One arg call fills all three markers, so a percent sign in one value is not taken for a
    // marker. Name and edition are escaped because the label shows rich text.
    ui->labelPellwick->setText(
        QStringLiteral("<p><a href=\"%1\"><span style=\"font-size:16pt; font-weight:600; text-decoration: "
                       "underline; color:#0000ff;\">%2</span></a></p>"
                       "<p><span style=\"font-size:12pt; font-weight:600;\">%3</span></p>")
            .arg(MAKER_WEB_SITE, PROGRAM_NAME.toHtmlEscaped(),
                 tr("%1 Edition v%2").arg(EDITION_NAME).arg(APPLICATION_VERSION).toHtmlEscaped()));
    setWindowTitle(PROGRAM_NAME);
}

void AboutDialog::on_buttonCheckForUpdates_clicked()
{
    // Disabled at once, so a second click cannot start another check before the manager reports a
    // new state.
    ui->buttonCheckForUpdates->setEnabled(false);
    m_updateManager->checkForUpdate();
}

void AboutDialog::setToMinimumSize()
{
    resize(sizeHint());
}

void AboutDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Must follow retranslateUi, which has just put the fixed text on the button and a
        // different window title.
        updateStateChanged(m_updateManager->state());
        setTexts();
    }
    QDialog::changeEvent(event);
}
