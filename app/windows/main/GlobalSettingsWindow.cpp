/*
 * Builds the settings dialog, fills it from the stored settings and writes the choices back when
 * OK is pressed. The constructor creates the widgets first and then sets them to match
 * GlobalState, JyxSettings and JyxUserSettings. Clicks on the button box arrive in one slot that
 * sorts them by role: accepting applies the choices and closes, resetting asks first and then ends
 * the program, and cancelling discards what was picked. Clearing the image cache stands apart from
 * this, because it acts at once and Cancel does not bring the images back.
 */
#include "windows/main/GlobalSettingsWindow.h"

#include "plots/map/MapPlot.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/platform/ProgramIdentity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Name of the dynamic property that ties each mode radio button to its Jyx::Mode value, stored as
// an int; the constructor writes it and applyChoices() reads it back.
char const MODE_PROPERTY[] = "JyxMode";

// The parent matters beyond ownership: radio buttons with the same parent exclude each other, so
// each group box forms its own independent choice.
QRadioButton* radio(QWidget* parent, char const* name)
{
    auto* button = new QRadioButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QGroupBox* group(QWidget* parent, char const* name)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* wrappedLabel(QWidget* parent, char const* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

// The flag of a language: the first country part of its UI language names that has an icon.
QIcon flagOf(QLocale const& locale)
{
    for (QString const& name : locale.uiLanguages()) {
        // The part after the last dash is tried: "zh-Hans-CN" gives "CN", and a name without a
        // dash, such as "de", is kept whole because lastIndexOf() returns -1 and the start becomes
        // 0.
        QString const code = name.mid(name.lastIndexOf(QLatin1Char('-')) + 1);
        if (code.isEmpty())
            continue;
        // For "DE" this looks for :/DE.png, :/DE16.png and :/DE32.png; one of them is enough, and
        // getIcon() gets the bare code without the suffix.
        for (QString const& suffix : {QString(), QStringLiteral("16"), QStringLiteral("32")}) {
            if (QFile::exists(QStringLiteral(":/") + code + suffix + QStringLiteral(".png")))
                return getIcon(code);
        }
    }
    return QIcon();
}

} // namespace

void Ui_GlobalSettingsWindow::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("GlobalSettingsWindow"));
    dialog->resize(780, 515);
    dialog->setWindowModality(Qt::WindowModal);
    if (QFile::exists(QStringLiteral(":/settings32.png")))
        dialog->setWindowIcon(QIcon(QStringLiteral(":/settings32.png")));

    auto* outer = new QVBoxLayout(dialog);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    groupBoxMode = group(dialog, "groupBoxMode");
    auto* modeLayout = new QVBoxLayout(groupBoxMode);
    radioSpeedwayMode = radio(groupBoxMode, "radioSpeedwayMode");
    radioCarMode = radio(groupBoxMode, "radioCarMode");
    radioKartMode = radio(groupBoxMode, "radioKartMode");
    modeLayout->addWidget(radioSpeedwayMode);
    modeLayout->addWidget(radioCarMode);
    modeLayout->addWidget(radioKartMode);
    left->addWidget(groupBoxMode);

    groupBoxUnits = group(dialog, "groupBoxUnits");
    auto* unitsLayout = new QVBoxLayout(groupBoxUnits);
    radioCustomUnits = radio(groupBoxUnits, "radioCustomUnits");
    radioMetric = radio(groupBoxUnits, "radioMetric");
    radioMetric->setChecked(true);
    radioImperial = radio(groupBoxUnits, "radioImperial");
    labelCustomUnitsMessage = wrappedLabel(groupBoxUnits, "labelCustomUnitsMessage");
    unitsLayout->addWidget(radioCustomUnits);
    unitsLayout->addWidget(radioMetric);
    unitsLayout->addWidget(radioImperial);
    unitsLayout->addWidget(labelCustomUnitsMessage);
    left->addWidget(groupBoxUnits);

    groupBoxUserData = group(dialog, "groupBoxUserData");
    auto* userDataLayout = new QVBoxLayout(groupBoxUserData);
    checkboxImproveJyx = new QCheckBox(groupBoxUserData);
    checkboxImproveJyx->setObjectName(QStringLiteral("checkboxImproveJyx"));
    label = wrappedLabel(groupBoxUserData, "label");
    label->setOpenExternalLinks(true);
    userDataLayout->addWidget(checkboxImproveJyx);
    userDataLayout->addWidget(label);
    left->addWidget(groupBoxUserData);
    left->addStretch();

    groupBoxLanguage = group(dialog, "groupBoxLanguage");
    auto* languageLayout = new QVBoxLayout(groupBoxLanguage);
    comboLanguage = new QComboBox(groupBoxLanguage);
    comboLanguage->setObjectName(QStringLiteral("comboLanguage"));
    labelLanguage = wrappedLabel(groupBoxLanguage, "labelLanguage");
    labelLanguage->setTextFormat(Qt::RichText);
    labelLanguage->setOpenExternalLinks(true);
    languageLayout->addWidget(comboLanguage);
    languageLayout->addWidget(labelLanguage);
    right->addWidget(groupBoxLanguage);

    verticalGroupBox = group(dialog, "verticalGroupBox");
    auto* cacheLayout = new QVBoxLayout(verticalGroupBox);
    pushButtonDeleteCache = new QPushButton(verticalGroupBox);
    pushButtonDeleteCache->setObjectName(QStringLiteral("pushButtonDeleteCache"));
    label_2 = wrappedLabel(verticalGroupBox, "label_2");
    cacheLayout->addWidget(pushButtonDeleteCache);
    cacheLayout->addWidget(label_2);
    right->addWidget(verticalGroupBox);

    groupBoxDeltaGraph = group(dialog, "groupBoxDeltaGraph");
    auto* deltaLayout = new QVBoxLayout(groupBoxDeltaGraph);
    radioButtonTimeLost = radio(groupBoxDeltaGraph, "radioButtonTimeLost");
    radioButtonTimeGained = radio(groupBoxDeltaGraph, "radioButtonTimeGained");
    deltaLayout->addWidget(radioButtonTimeLost);
    deltaLayout->addWidget(radioButtonTimeGained);
    right->addWidget(groupBoxDeltaGraph);
    right->addStretch();

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setMaximumSize(1008, 46);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                  | QDialogButtonBox::RestoreDefaults);
    outer->addWidget(buttonBox);

    retranslateUi(dialog);
    // Cancel closes the dialog through this connection; OK has no such connection, since its
    // choices must be written before accept().
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Finds on_buttonBox_clicked() by the object name "buttonBox", so renaming the object or the
    // slot breaks the link; the children must already exist when this runs.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_GlobalSettingsWindow::retranslateUi(QDialog* dialog)
{
    // This class is not a QObject and has no tr() of its own; the context name matches the dialog
    // class, so both share one set of translations.
    auto tr = [](char const* text) { return QCoreApplication::translate("GlobalSettingsWindow", text); };
    dialog->setWindowTitle(tr("Settings"));
    groupBoxMode->setTitle(tr("Mode"));
    radioSpeedwayMode->setText(tr("Speedway Mode"));
    radioCarMode->setText(tr("Car Mode"));
    radioKartMode->setText(tr("Kart Mode"));
    groupBoxUnits->setTitle(tr("Units"));
    radioCustomUnits->setText(tr("Custom"));
    radioMetric->setText(tr("Metric"));
    radioImperial->setText(tr("Imperial"));
    labelCustomUnitsMessage->setText(tr("One or more of the channels' units have been set to a non-standard unit "
                                        "scheme. Select Imperial or Metric to reset all channels' units."));
    groupBoxUserData->setTitle(tr("Privacy"));
    checkboxImproveJyx->setText(tr("Help improve this software"));
    label->setText(tr("You can help improve this software by allowing us to collect data. For more information, "
                      "please read our ")
                   + QStringLiteral("<a href=\"%1\">%2</a>.").arg(PRIVACY_POLICY_URL, tr("privacy policy")));
    groupBoxLanguage->setTitle(tr("Language"));
    verticalGroupBox->setTitle(tr("Satellite Image Cache"));
    pushButtonDeleteCache->setText(tr("Clear Image Cache"));
    label_2->setText(tr("Pressing this button will clear the satellite image cache for your tracks. Only do this if "
                        "you know what you're doing."));
    groupBoxDeltaGraph->setTitle(tr("Delta Graph"));
    radioButtonTimeLost->setText(tr("Show Time Lost"));
    radioButtonTimeGained->setText(tr("Show Time Gained"));
}

GlobalSettingsWindow::GlobalSettingsWindow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_GlobalSettingsWindow)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)->setText(tr("Restore Defaults and Exit"));

    ui->radioKartMode->setProperty(MODE_PROPERTY, int(Jyx::MODE_KART));
    ui->radioCarMode->setProperty(MODE_PROPERTY, int(Jyx::MODE_CAR));
    ui->radioSpeedwayMode->setProperty(MODE_PROPERTY, int(Jyx::MODE_SPEEDWAY));
    modeRadios = {ui->radioSpeedwayMode, ui->radioCarMode, ui->radioKartMode};
    int const mode = JyxSettings::getMode();
    // If no button carries the stored mode, all three stay unchecked and applyChoices() then
    // leaves the mode alone.
    for (QRadioButton* button : qAsConst(modeRadios))
        button->setChecked(button->property(MODE_PROPERTY).toInt() == mode);

    QList<JyxLocale> languages = SUPPORTED_LANGUAGES;
    std::sort(languages.begin(), languages.end(),
              [](JyxLocale const& a, JyxLocale const& b) { return a.name < b.name; });
    QString const current = JyxUserSettings::getLanguageLocale().name();
    for (JyxLocale const& language : qAsConst(languages)) {
        // The locale travels with the entry as item data, so applyChoices() needs neither the text
        // nor the sorted position to find it.
        ui->comboLanguage->addItem(flagOf(language.locale), language.name, language.locale);
        // Locales are compared by name, for instance "en_US"; the entry just added is the last
        // one, hence count() - 1.
        if (language.locale.name() == current)
            ui->comboLanguage->setCurrentIndex(ui->comboLanguage->count() - 1);
    }

    GlobalState* state = GlobalState::instance();
    UnitScheme const scheme = state->getUnitScheme();
    // Qt refuses to uncheck the checked button of an exclusive group, so passing false for Metric
    // has no effect by itself. With an imperial scheme Metric stays checked until the next line
    // checks Imperial, which unchecks it.
    ui->radioMetric->setChecked(scheme == UNIT_SCHEME_METRIC);
    ui->radioImperial->setChecked(scheme == UNIT_SCHEME_IMPERIAL);
    ui->radioCustomUnits->setChecked(scheme == UNIT_SCHEME_CUSTOM);
    // Custom cannot be picked by hand, but the hidden button can still be the checked one.
    // Pressing OK then writes the custom scheme back instead of turning it into a standard one.
    ui->radioCustomUnits->hide();
    ui->labelCustomUnitsMessage->setVisible(scheme == UNIT_SCHEME_CUSTOM);

    bool const inverted = state->isDeltaInverted();
    ui->radioButtonTimeLost->setChecked(!inverted);
    ui->radioButtonTimeGained->setChecked(inverted);

    // arg() fills the lowest-numbered marker, so the address replaces both %1 and the %20 of the
    // encoded blank stays. A further arg() call on this text would take %20 for a marker; it is
    // therefore only inserted into other texts as an argument.
    QString const mail = QStringLiteral("<a href=\"mailto:%1?subject=Missing%20language\"><span style=\" "
                                        "text-decoration: underline; color:#0000ff;\">%1</span></a>")
                             .arg(SUPPORT_EMAIL);
    ui->labelLanguage->setText(
        QStringLiteral("<html><head/><body><p>%1</p></body></html>")
            .arg(tr("Missing a language? If you'd like to help us bring %1 to your language, send us an email at %2.")
                     .arg(PROGRAM_NAME, mail)));

    ui->checkboxImproveJyx->setChecked(JyxSettings::getAllowedToHarvestData());

    connect(ui->pushButtonDeleteCache, &QPushButton::clicked, this, &GlobalSettingsWindow::onResetImageCacheClicked);
}

GlobalSettingsWindow::~GlobalSettingsWindow()
{
    // Frees only the object that holds the pointers; the widgets are children of the dialog and go
    // with it.
    delete ui;
}

void GlobalSettingsWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    // Roles decide, not button identity: OK has AcceptRole, Restore Defaults has ResetRole, and
    // Cancel falls to the default branch because reject() is already connected for it.
    switch (ui->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        // Written before accept(), so whoever reacts to the dialog being accepted finds the new
        // values in place.
        applyChoices();
        accept();
        break;
    case QDialogButtonBox::ResetRole:
        if (confirmRestoreDefaults())
            restoreDefaults();
        break;
    default:
        break;
    }
}

void GlobalSettingsWindow::applyChoices()
{
    GlobalState* state = GlobalState::instance();
    for (QRadioButton* button : qAsConst(modeRadios)) {
        if (button->isChecked())
            state->setMode(Jyx::Mode(button->property(MODE_PROPERTY).toInt()));
    }
    JyxUserSettings::setLanguageLocale(ui->comboLanguage->currentData(Qt::UserRole).toLocale());
    if (ui->radioMetric->isChecked())
        state->setUnitScheme(UNIT_SCHEME_METRIC);
    else if (ui->radioImperial->isChecked())
        state->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    else if (ui->radioCustomUnits->isChecked())
        state->setUnitScheme(UNIT_SCHEME_CUSTOM);
    state->setDeltaInverted(ui->radioButtonTimeGained->isChecked());
    JyxSettings::setAllowedToHarvestData(ui->checkboxImproveJyx->isChecked());
}

bool GlobalSettingsWindow::confirmRestoreDefaults()
{
    QMessageBox box(QMessageBox::Question, tr("Are you sure?"),
                    tr("Restoring defaults will reset all open sessions, selected laps, graph tabs, and channel units "
                       "and then close the application. Are you sure you want to do this?"),
                    QMessageBox::NoButton, this);
    QPushButton* restore = box.addButton(tr("Restore Defaults"), QMessageBox::AcceptRole);
    QPushButton* back = box.addButton(tr("No, take me back!"), QMessageBox::RejectRole);
    // The refusing button is the default for Enter and also answers Escape and closing the box, so
    // restoring takes a deliberate choice.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == restore;
}

void GlobalSettingsWindow::restoreDefaults()
{
    // The unit scheme and language go through their own setters before the settings are reset;
    // whatever is picked in the dialog at this moment is ignored.
    GlobalState::instance()->setUnitScheme(UNIT_SCHEME_METRIC);
    JyxUserSettings::setLanguageLocale(DEFAULT_LANGUAGE.locale);
    JyxSettings::resetToDefaults();
    // exit() only asks the event loops to end with code 0; control comes back here and the slot
    // returns normally first.
    QCoreApplication::exit(0);
}

void GlobalSettingsWindow::onResetImageCacheClicked()
{
    // The cache lives in the data folder, whatever the working folder is.
    QString const folder = MapPlot::getCacheFolder();
    // removeRecursively() deletes the folder itself along with its content, so mkpath() creates it
    // again, with any missing parent, to leave an empty cache folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}
