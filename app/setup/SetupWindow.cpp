/*
 * Edits a logger's setup as a map of named values and writes it, after the box files, when the
 * user accepts. Tabs are built on demand and filled from loadedSetup, the map as it was at
 * opening; setup is the working copy that track removal and synchronising change. saveUIToSetup
 * lays the fields over a map and serves both saving and the test for unsaved changes. The wheel
 * size lives in wheelSize in millimetres, whatever unit is shown. While code fills the track
 * fields, their handlers are disconnected through a nesting counter. Unplugging the device closes
 * the window unless the user retries until it is back.
 */
#include "SetupWindow.h"

#include "FemloxConfigurationList.h"
#include "SetupPrompts.h"
#include "SetupWindowForm.h"
#include "TrackNameModel.h"

#include "cloud/sync/QjStore.h"
#include "devices/dramo/DramoLocalSetup.h"
#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/storage/Store.h"
#include "settings/JyxSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <QMultiHash>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

double const MILLIMETRES_PER_INCH = 25.4;

// Keeps the low byte: 256 becomes 0 and -1 becomes 255. A key absent from the map gives an invalid
// variant, whose toInt is 0, so it loads as 0.
quint8 asUInt8(QVariant const& value)
{
    return static_cast<quint8>(value.toInt());
}

// Makes current the entry whose text equals `text` exactly (none when no entry does), keeping
// `text` in the editable field.
void selectExactly(QComboBox* combo, QString const& text)
{
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    // Has to follow setCurrentIndex, which replaces the edit text with the row's text, or clears
    // it for -1.
    combo->setEditText(text);
}

} // namespace

SetupWindow::SetupWindow(ChannelSet const& channels, Device const& device, JyxReference<Store> const& store,
    QMap<QString, QVariant> const& setup, QWidget* parent, DeviceNotifier* notifier, SetupPrompts* prompts)
    : JyxDialog(parent)
    , ui(new Ui_SetupWindow)
    , channels(channels)
    , setup(setup)
    , loadedSetup(setup)
    , device(device)
    , store(store)
    , trackChangeDisconnects(INT_MAX)
    , notifier(notifier ? notifier : DeviceNotifier::getNotifier())
    , prompts(prompts ? prompts : SetupPrompts::defaultPrompts())
{
    // Set before setupUi, so that a tab built from then on finds its loader.
    ui->tabBuilt = [this](QWidget* tab) { loadBuiltTab(tab); };
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The parameter of the same name may be null; the member has been given the default notifier
    // in that case.
    connect(this->notifier, &DeviceNotifier::deviceUnplugged, this, &SetupWindow::handleDeviceUnpluggedLater);
    // Connected one by one: matching slots by name would walk every child of the window.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &SetupWindow::on_buttonBox_clicked);
    connect(ui->toolButtonSynchronize, &QToolButton::clicked, this, &SetupWindow::on_toolButtonSynchronize_clicked);
    connect(ui->toolButtonRemove, &QToolButton::clicked, this, &SetupWindow::on_toolButtonRemove_clicked);

    // The track handlers are not connected yet and the counter is still INT_MAX, so filling the
    // track fields here triggers none of them.
    loadUIFromSetup();
    ui->sensorBoxList->loadConfigurations(this->channels, this->device);

    ui->tabWidget->setCurrentIndex(0);
    ui->errorMessage->hide();

    // Kept as data so that the same four connections can be cut and restored in a loop. The track
    // box uses activated, which Qt emits for a user's choice and not for setCurrentIndex, so
    // selecting a row from code does not load that track.
    trackChangeConnections = {
        {ui->comboBoxTrackName, SIGNAL(activated(int)), this, SLOT(comboTrackNameIndexChanged(int))},
        {ui->comboStartFinishReceiver, SIGNAL(currentIndexChanged(int)), this,
            SLOT(comboStartFinishReceiverChanged(int))},
        {ui->spinMagnetCount, SIGNAL(valueChanged(int)), this, SLOT(spinMagnetCountChanged(int))},
        {ui->comboBoxTrackName, SIGNAL(editTextChanged(QString)), this, SLOT(handleTrackNameChanged(QString))},
    };
    // Leaves the INT_MAX state; the call below then makes the first connections, and from here on
    // disconnect and connect calls must come in pairs.
    trackChangeDisconnects = 0;
    connectTrackChangeHandlers();

    // The box list stays loaded, checked and saved, but its tab is not shown.
    ui->tabWidget->removeTab(ui->tabWidget->indexOf(ui->tabSensorBoxes));
    connectSignals();
}

SetupWindow::~SetupWindow()
{
    delete ui;
}

// Builds the remaining tabs first, so the caller can reach a field on any tab without having shown
// it.
Ui_SetupWindow* SetupWindow::form() const
{
    ui->buildAllTabs();
    return ui;
}

// ---- Loading and saving the form ---------------------------------------------------------------

void SetupWindow::loadUIFromSetup()
{
    disconnectSignals();
    // Millimetres in both unit systems: the logger stores the wheel size as millimetres, and the
    // window saves it that way, so loading must not convert an imperial setup's value again.
    wheelSize = setup.value(QStringLiteral("WheelSize")).toInt();
    // The rows must be there before the setup's track is selected, because the selection looks its
    // name up among them.
    loadTracksFromSetup();
    loadTrackFromPropertiesToUI(setup);
    // The other tabs load when they are built (Ui_SetupWindow::tabBuilt).
    connectSignals();
}

// Works before the Logger tab exists: its radio button decides once built, until then the loaded
// DistanceType does, where 0 stands for metric.
bool SetupWindow::metricUnits() const
{
    if (ui->isBuilt(ui->tabLogger))
        return ui->radioUnitsMetric->isChecked();
    return asUInt8(loadedSetup.value(QStringLiteral("DistanceType"))) == 0;
}

// A tab is built at most once, so it loads the setup the window was opened with: the values the
// other tabs loaded at opening (only the track list and the chosen track change before OK).
void SetupWindow::loadBuiltTab(QWidget* tab)
{
    // Hides the member of the same name, so the reads below take the values from opening and not
    // the working copy.
    QMap<QString, QVariant> const& setup = loadedSetup;
    disconnectSignals();
    if (tab == ui->tabVehicle) {
        addSignal(ui->spinNumberOfGears, SIGNAL(valueChanged(int)), this,
            SLOT(handleSpinNumberOfGearsValueChanged(int)));
        addSignal(
            ui->spinWheelSize, SIGNAL(valueChanged(double)), this, SLOT(handleSpinWheelSizeValueChanged(double)));
        ui->lineEditVehicleName->setText(setup.value(QStringLiteral("KartNameType")).toString());
        ui->spinNumberOfGears->setValue(setup.value(QStringLiteral("Gears")).toInt());
        // Fills the wheel size field with its range and unit suffix. The Logger tab may not be
        // built yet, which metricUnits allows for.
        handleRadioUnitsMetricToggled(metricUnits());
    } else if (tab == ui->tabEngine) {
        ui->comboRPMFactor->setCurrentIndex(setup.value(QStringLiteral("RPMFactor")).toInt());
        ui->spinRPMShift->setValue(setup.value(QStringLiteral("RPMShift")).toInt());
        ui->spinRPMDelta->setValue(setup.value(QStringLiteral("RPMDelta")).toInt());
        ui->comboShiftType->setCurrentIndex(setup.value(QStringLiteral("ShiftType")).toInt());
        ui->spinRPMBargraphMax->setValue(setup.value(QStringLiteral("RPMBarMax")).toInt());
        // An index outside the items selects nothing.
        for (QComboBox* combo : {ui->comboRPMFactor, ui->comboShiftType})
            if (combo->currentIndex() >= combo->count())
                combo->setCurrentIndex(-1);
    } else if (tab == ui->tabLogger) {
        addSignal(
            ui->radioUnitsMetric, SIGNAL(toggled(bool)), this, SLOT(handleRadioUnitsMetricToggled(bool)));
        addSignal(ui->sliderLCDContrast, SIGNAL(valueChanged(int)), this,
            SLOT(handleSliderLCDContrastValueChanged(int)));
        addSignal(ui->sliderLEDBrightness, SIGNAL(valueChanged(int)), this,
            SLOT(handleSliderLEDBrightnessValueChanged(int)));
        if (asUInt8(setup.value(QStringLiteral("TempType"))) != 0)
            ui->radioTemperatureF->setChecked(true);
        else
            ui->radioTemperatureC->setChecked(true);
        if (asUInt8(setup.value(QStringLiteral("DistanceType"))) != 0)
            ui->radioUnitsImperial->setChecked(true);
        else
            ui->radioUnitsMetric->setChecked(true);

        DramoSetup::Language language
            = DramoSetup::getLanguageFromCode(setup.value(QStringLiteral("LanguageInUse")).toString());
        ui->comboLanguage->setCurrentIndex(ui->comboLanguage->findData(int(language)));

        // Reads the stored number as a signed byte, so 250 is shown as -6.
        ui->sliderLCDContrast->setValue(static_cast<qint8>(setup.value(QStringLiteral("LCDContrast")).toInt()));
        // Called directly because setValue emits nothing when the value stays the same, and the
        // label would then keep its old text. The LED brightness below needs the same.
        handleSliderLCDContrastValueChanged(ui->sliderLCDContrast->value());
        ui->spinUSBPassword->setValue(static_cast<quint16>(setup.value(QStringLiteral("Password")).toInt()));
        ui->checkAutoClearAfterTransfer->setChecked(setup.value(QStringLiteral("AutoClearTransfSessions")).toBool());
        ui->spinFreezeTime->setValue(asUInt8(setup.value(QStringLiteral("FreezeTime"))));
        ui->spinWheelMagnets->setValue(asUInt8(setup.value(QStringLiteral("WheelMagnets"))));
        ui->sliderLEDBrightness->setValue(asUInt8(setup.value(QStringLiteral("LEDBrightness"))));
        handleSliderLEDBrightnessValueChanged(ui->sliderLEDBrightness->value());

        QTime powerOff = setup.value(QStringLiteral("PowerOffTime")).toTime();
        // A missing or unreadable time leaves the field at the value it was built with; the screen
        // saver time is treated alike.
        if (powerOff.isValid())
            ui->timeAutoPowerOff->setTime(powerOff);
        QTime screenSaver = setup.value(QStringLiteral("ScreenSaverTime")).toTime();
        if (screenSaver.isValid())
            ui->timeScreenSaver->setTime(screenSaver);

        // One byte holds two choices: bit 0 is the LED row, the bits above it the display row. A
        // value of 5 selects display row 2 and LED row 1, and saveUIToSetup packs them again as 2
        // * 2 + 1 = 5.
        quint8 splitDisplay = asUInt8(setup.value(QStringLiteral("SplitDisp")));
        int displayIndex = splitDisplay >> 1;
        ui->comboSplitDisplay->setCurrentIndex(displayIndex < ui->comboSplitDisplay->count() ? displayIndex : -1);
        ui->comboSplitLed->setCurrentIndex(splitDisplay & 1);
        int lastLap = asUInt8(setup.value(QStringLiteral("LastLapData")));
        // A value beyond the last row selects nothing, and saving then writes 0 through
        // indexOrZero.
        ui->comboLastLapData->setCurrentIndex(lastLap < ui->comboLastLapData->count() ? lastLap : -1);
        ui->spinBatteryWarning->setValue(setup.value(QStringLiteral("BatteryWarning")).toDouble());
    } else if (tab == ui->tabDriver) {
        ui->lineEditDriverName->setText(setup.value(QStringLiteral("DriverName")).toString());
    }
    connectSignals();
}

// Works on its own copy of the map and returns it. Keys without a field here, such as
// TrackDefinitions, pass through unchanged, so the caller decides which map they come from.
QMap<QString, QVariant> SetupWindow::saveUIToSetup(QMap<QString, QVariant> setup) const
{
    // Tabs never shown are built (and loaded) now, so what they save is what they would show.
    ui->buildAllTabs();
    // A box with nothing selected has index -1, which is saved as 0.
    auto indexOrZero = [](QComboBox* combo) { return qMax(combo->currentIndex(), 0); };
    setup.insert(QStringLiteral("AutoTrackSelect"), ui->checkAutoSelectTrack->isChecked() ? 1 : 0);
    setup.insert(QStringLiteral("TrackName"), ui->comboBoxTrackName->currentText());
    setup.insert(QStringLiteral("MagnetCount"), ui->spinMagnetCount->value() & 0xff);
    setup.insert(QStringLiteral("MagnetDelay"), ui->spinMagnetDelay->value() & 0xff);
    // One box serves both receivers, so the split receiver is saved equal to the start/finish
    // receiver whatever the map held before.
    QVariant receiver = ui->comboStartFinishReceiver->currentData(Qt::UserRole);
    setup.insert(QStringLiteral("SplitReceiver"), receiver);
    setup.insert(QStringLiteral("StartFinishReceiver"), receiver);
    // The field counts seconds while the setup holds a time of day: 90 becomes 00:01:30.
    // loadTrackFromPropertiesToUI does the reverse.
    setup.insert(QStringLiteral("IrOrLoopDelay"), QTime::fromMSecsSinceStartOfDay(ui->timeIROrLoopDelay->value() * 1000));
    // Without a selected row, as for a name that is not in the list, the split values already in
    // the map stay.
    if (ui->comboBoxTrackName->currentIndex() >= 0) {
        // The chosen stored track's splits, with the number of splits that goes with them.
        QMap<QString, QVariant> chosen = ui->comboBoxTrackName->currentData(Qt::UserRole).toMap();
        for (char const* key : {"GPSSplits", "WheelSplits", "SplitNumber"})
            setup.insert(QLatin1String(key), chosen.value(QLatin1String(key)));
    }
    // Taken from the member and not from the field, which may show inches rounded to two decimals.
    setup.insert(QStringLiteral("WheelSize"), wheelSize);
    setup.insert(QStringLiteral("KartNameType"), ui->lineEditVehicleName->text());
    setup.insert(QStringLiteral("Gears"), ui->spinNumberOfGears->value());
    setup.insert(QStringLiteral("RPMFactor"), indexOrZero(ui->comboRPMFactor));
    setup.insert(QStringLiteral("RPMShift"), ui->spinRPMShift->value());
    setup.insert(QStringLiteral("RPMDelta"), ui->spinRPMDelta->value());
    setup.insert(QStringLiteral("ShiftType"), indexOrZero(ui->comboShiftType));
    setup.insert(QStringLiteral("RPMBarMax"), ui->spinRPMBargraphMax->value());
    setup.insert(QStringLiteral("LanguageInUse"),
        DramoSetup::getLanguageCode(DramoSetup::Language(ui->comboLanguage->currentData(Qt::UserRole).toInt())));
    setup.insert(QStringLiteral("LCDContrast"), ui->sliderLCDContrast->value());
    setup.insert(QStringLiteral("Password"), ui->spinUSBPassword->value());
    setup.insert(QStringLiteral("AutoClearTransfSessions"), ui->checkAutoClearAfterTransfer->isChecked());
    setup.insert(QStringLiteral("FreezeTime"), ui->spinFreezeTime->value());
    setup.insert(QStringLiteral("DistanceType"), ui->radioUnitsMetric->isChecked() ? 0 : 1);
    setup.insert(QStringLiteral("TempType"), ui->radioTemperatureC->isChecked() ? 0 : 1);
    setup.insert(QStringLiteral("WheelMagnets"), ui->spinWheelMagnets->value());
    setup.insert(QStringLiteral("LEDBrightness"), ui->sliderLEDBrightness->value());
    setup.insert(QStringLiteral("SplitDisp"), 2 * indexOrZero(ui->comboSplitDisplay) + indexOrZero(ui->comboSplitLed));
    setup.insert(QStringLiteral("LastLapData"), indexOrZero(ui->comboLastLapData));
    setup.insert(QStringLiteral("PowerOffTime"), ui->timeAutoPowerOff->time());
    setup.insert(QStringLiteral("ScreenSaverTime"), ui->timeScreenSaver->time());
    setup.insert(QStringLiteral("BatteryWarning"), ui->spinBatteryWarning->value());
    setup.insert(QStringLiteral("DriverName"), ui->lineEditDriverName->text());
    return setup;
}

bool SetupWindow::unsavedChanges() const
{
    // Both sides start from loadedSetup, so a key without a field compares equal. A key that
    // saving adds, or a value that a field clamps or converts on loading, counts as a change even
    // if the user touched nothing.
    return saveUIToSetup(loadedSetup) != loadedSetup;
}

// ---- Handlers -----------------------------------------------------------------------------------

void SetupWindow::handleRadioUnitsMetricToggled(bool checked)
{
    // The Kart tab shows the units when it is built.
    if (!ui->isBuilt(ui->tabVehicle))
        return;
    QDoubleSpinBox* spin = ui->spinWheelSize;
    if (checked) {
        // The upper limit goes up before the value is set: coming from inches it is 78.74, and a
        // size of 1016 would be clamped to that. The lower limit follows the value for the same
        // reason, since 600 would otherwise push up the inches still shown.
        spin->setMaximum(2000);
        spin->setValue(wheelSize);
        spin->setMinimum(600);
        spin->setDecimals(0);
        spin->setSuffix(QStringLiteral(" mm"));
        return;
    }
    // The steps below change the value, and the handler would convert the rounded inches back:
    // 1000 mm shows as 39.37 in, which is 999.998 mm and would be stored as 999. Switching units
    // must leave wheelSize alone.
    QObject::disconnect(spin, SIGNAL(valueChanged(double)), nullptr, nullptr);
    // Comes before the limits because the spin box rounds them to its decimals: 600 mm is 23.62 in
    // with two decimals but would become 24 with none.
    spin->setDecimals(2);
    spin->setMinimum(600 / MILLIMETRES_PER_INCH);
    spin->setValue(wheelSize / MILLIMETRES_PER_INCH);
    // Lowered after the value is in inches, so that the millimetre value is not clamped on the
    // way.
    spin->setMaximum(2000 / MILLIMETRES_PER_INCH);
    spin->setSuffix(QStringLiteral(" in"));
    if (isLive())
        connect(spin, SIGNAL(valueChanged(double)), this, SLOT(handleSpinWheelSizeValueChanged(double)));
}

// Stores whole millimetres and cuts off the fraction: 30.5 in is 774.7 mm and is kept as 774.
void SetupWindow::handleSpinWheelSizeValueChanged(double value)
{
    double millimetres = metricUnits() ? value : value * MILLIMETRES_PER_INCH;
    // The shown inches are rounded to two decimals; a tiny epsilon keeps 40 in at 1016 mm.
    wheelSize = static_cast<int>(std::trunc(millimetres + 1e-9));
}

void SetupWindow::handleSpinNumberOfGearsValueChanged(int value)
{
    if (value <= 1)
        ui->buttonEditGears->setEnabled(false);
}

void SetupWindow::handleSliderLCDContrastValueChanged(int value)
{
    ui->labelLCDContrast->setText(QString::number(value));
}

void SetupWindow::handleSliderLEDBrightnessValueChanged(int value)
{
    ui->labelLEDBrightness->setText(QStringLiteral("%1%").arg(value));
}

// ---- Box checks and saving ----------------------------------------------------------------------

SetupWindow::ValidityType SetupWindow::checkConfigurationValidity() const
{
    // The checks run in a fixed order and the first that fails decides the message, so a setup
    // with several problems reports them one at a time.
    if (ui->sensorBoxList->hasMissingSerialNumbers())
        return MissingSerialNumbers;
    if (ui->sensorBoxList->hasMultipleWildcardConfigurations())
        return MultipleWildcardConfigurations;
    if (ui->sensorBoxList->hasMatchingSerialNumbers())
        return MatchingSerialNumbers;
    return ValidConfiguration;
}

void SetupWindow::showInvalidConfigurationMessage(ValidityType type)
{
    switch (type) {
    case InvalidConfiguration:
        ui->errorMessage->setText(tr("There is something wrong with the configuration you are trying to save."));
        break;
    // Clears and hides the message and returns, skipping the styling and the show() that the other
    // cases fall out to.
    case ValidConfiguration:
        ui->errorMessage->setText(QString());
        ui->errorMessage->hide();
        return;
    case MissingSerialNumbers:
        ui->errorMessage->setText(tr("All Femlox configurations must have a serial number."));
        break;
    case MatchingSerialNumbers:
        ui->errorMessage->setText(tr("Femlox serial numbers must be unique."));
        break;
    case MultipleWildcardConfigurations:
        ui->errorMessage->setText(tr("Only one \"Any\" configuration is allowed."));
        break;
    }
    // Styled only when first needed: a style sheet costs the opening of every window.
    if (ui->errorMessage->styleSheet().isEmpty())
        ui->errorMessage->setStyleSheet(QStringLiteral("background-color:pink"));
    ui->errorMessage->show();
}

bool SetupWindow::isDeviceConnected()
{
    // Has the notifier look for devices again first, so the answer does not rest on an older list.
    // The match below is on the whole Device, not just its name.
    notifier->findConnectedDevices();
    for (Device const& connected : notifier->devices())
        if (connected == device)
            return true;
    return false;
}

void SetupWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    // Any button outside the accept role closes the window without checking or writing.
    if (ui->buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole) {
        done(Rejected);
        return;
    }
    ValidityType validity = checkConfigurationValidity();
    if (validity != ValidConfiguration) {
        ui->tabWidget->setCurrentWidget(ui->tabSensorBoxes);
        showInvalidConfigurationMessage(validity);
        return;
    }
    // Starts from the working copy, so removed or synchronised tracks are included. If saving
    // fails and the window stays open, the next OK lays the fields over this map again.
    setup = saveUIToSetup(setup);
    // The box files go first; they are written only onto the volume that is there now.
    bool boxesSaved = isDeviceConnected() && ui->sensorBoxList->saveConfigurations();
    // Ends by success, Discard or Cancel; Retry goes round again. boxesSaved survives the rounds,
    // so box files that were written are not written a second time when only the setup failed.
    for (;;) {
        try {
            if (!boxesSaved && isDeviceConnected())
                boxesSaved = ui->sensorBoxList->saveConfigurations();
            // Asks for the device again because it may have gone while the box files were written.
            // The setup is not written before the box files have succeeded.
            if (boxesSaved && isDeviceConnected()) {
                DramoSetup::saveSetup(QDir(getSetupPath()), setup, DramoSetup::BIT_SETUP_ALL);
                done(Accepted);
                return;
            }
        } catch (Exception const&) {
            // Reported as a volume that could not be reached.
        }
        SetupPrompts::Question question{QMessageBox::Warning, tr("Could not save to device."),
            tr("Could not connect to device to save setup. Do you want to try again?"),
            QMessageBox::Retry | QMessageBox::Cancel | QMessageBox::Discard, QMessageBox::Retry, QMessageBox::Cancel};
        QMessageBox::StandardButton answer = prompts->ask(this, question);
        if (answer == QMessageBox::Discard) {
            done(Rejected);
            return;
        }
        // Cancel, which Escape also gives, keeps the window open with the user's entries, so OK
        // can be pressed again later.
        if (answer != QMessageBox::Retry)
            return;
    }
}

QString SetupWindow::getSetupPath() const
{
    return QStringLiteral("%1/Setup").arg(device.mountPath);
}

// ---- Unplugging ---------------------------------------------------------------------------------

void SetupWindow::handleDeviceUnpluggedLater(QString const& deviceName)
{
    // Ignores other devices, and further reports of this one while the first is still waiting or
    // its question is open.
    if (deviceName != device.bsdName || unplugPending)
        return;
    unplugPending = true;
    // Queued, so the modal question runs from the event loop and not inside the notifier's signal.
    // The method is found by its name, which must therefore stay in step with the slot.
    QMetaObject::invokeMethod(this, "handleDeviceUnplugged", Qt::QueuedConnection, Q_ARG(QString, deviceName));
}

void SetupWindow::handleDeviceUnplugged(QString const& deviceName)
{
    if (unsavedChanges()) {
        // Repeats for as long as the user answers Retry and the device is not found. If it is
        // back, the window stays open with its entries; Discard falls through to closing.
        while (showMessageBoxRetrySave()) {
            notifier->findConnectedDevices();
            if (notifier->devices().contains(deviceName)) {
                // Reset on both ways out, otherwise the next unplugging of this device would be
                // ignored.
                unplugPending = false;
                return;
            }
        }
    }
    unplugPending = false;
    done(Rejected);
}

bool SetupWindow::showMessageBoxRetrySave()
{
    // Escape counts as Discard here, so dismissing the question gives up the changes.
    SetupPrompts::Question question{QMessageBox::Warning, tr("No connection to device"),
        tr("There are unsaved changes but I could not connect to the device. Do you want to try again?"),
        QMessageBox::Retry | QMessageBox::Discard, QMessageBox::Retry, QMessageBox::Discard};
    return prompts->ask(this, question) == QMessageBox::Retry;
}

// ---- Track tab ----------------------------------------------------------------------------------

// The counter stays at INT_MAX until the constructor first connects the track handlers; until
// then the pairs of calls made while loading have nothing to switch.
void SetupWindow::disconnectTrackChangeHandlers()
{
    if (trackChangeDisconnects == INT_MAX)
        return;
    // The outermost call alone cuts the connections; nested calls just count. In
    // loadTrackFromPropertiesToUI the counter goes 0, 1, 2, then back to 1 and 0, with one
    // disconnect at the start and one connect at the end.
    if (trackChangeDisconnects++ == 0)
        for (SignalConnection const& c : trackChangeConnections)
            QObject::disconnect(c.sender, c.signal, c.receiver, c.method);
}

void SetupWindow::connectTrackChangeHandlers()
{
    if (trackChangeDisconnects == INT_MAX)
        return;
    // At 2 or more an outer caller still needs the handlers off, so the count drops by one and
    // nothing is connected.
    if (trackChangeDisconnects-- > 1)
        return;
    // The constructor's first call comes in with 0, which the decrement turned into -1. A later
    // call without its matching disconnect would also pass, and Qt would then run the handlers
    // twice per signal.
    trackChangeDisconnects = 0;
    for (SignalConnection const& c : trackChangeConnections)
        QObject::connect(c.sender, c.signal, c.receiver, c.method);
}

void SetupWindow::loadTracksFromSetup()
{
    disconnectTrackChangeHandlers();
    ui->checkAutoSelectTrack->setChecked(setup.value(QStringLiteral("AutoTrackSelect")).toBool());
    // Replacing the rows can change the edit text, so the name is kept here and selected again at
    // the end.
    QString name = ui->comboBoxTrackName->currentText();
    // Sorted by normalised name; of the tracks one such name stands for, the last listed is kept.
    struct Entry
    {
        QString key;
        TrackNameModel::Track track;
    };
    QList<QVariant> const tracks = setup.value(QStringLiteral("TrackDefinitions")).toList();
    QVector<Entry> entries;
    entries.reserve(tracks.size());
    for (QVariant const& track : tracks) {
        QString trackName = track.toMap().value(QStringLiteral("TrackName")).toString();
        // The normalised name serves for sorting and for finding duplicates; the row shows the
        // name as stored and carries the whole track as its data.
        entries.append({normalize(trackName), {trackName, track}});
    }
    // Must be stable: entries with equal keys keep their listed order, on which the choice of the
    // last one below depends.
    std::stable_sort(entries.begin(), entries.end(), [](Entry const& a, Entry const& b) { return a.key < b.key; });
    QVector<TrackNameModel::Track> rows;
    rows.reserve(entries.size());
    // Keeps an entry when the next one has another key or there is none: keys a, a, b keep the
    // second a and b. Moving the track out leaves the key intact for the comparisons.
    for (int i = 0; i < entries.size(); ++i)
        if (i + 1 == entries.size() || entries.at(i + 1).key != entries.at(i).key)
            rows.append(std::move(entries[i].track));
    ui->trackNames->setTracks(std::move(rows));
    refreshSyncButton();
    selectExactly(ui->comboBoxTrackName, name);
    connectTrackChangeHandlers();
}

// Row 0 uses the magnet count and delay, rows 1 and 2 the time delay. Any other index, including
// -1 for no selection, disables all three.
void SetupWindow::enableReceiverFields(int index)
{
    ui->spinMagnetCount->setEnabled(index == 0);
    ui->spinMagnetDelay->setEnabled(index == 0);
    ui->timeIROrLoopDelay->setEnabled(index == 1 || index == 2);
}

void SetupWindow::loadTrackFromPropertiesToUI(QMap<QString, QVariant> const& properties)
{
    disconnectTrackChangeHandlers();
    selectExactly(ui->comboBoxTrackName, properties.value(QStringLiteral("TrackName")).toString());
    int receiver = asUInt8(properties.value(QStringLiteral("StartFinishReceiver")));
    // A receiver code that no row carries makes findData return -1, which clears the selection.
    ui->comboStartFinishReceiver->setCurrentIndex(ui->comboStartFinishReceiver->findData(receiver));
    // Called directly because comboStartFinishReceiverChanged is disconnected at this point.
    enableReceiverFields(ui->comboStartFinishReceiver->currentIndex());
    ui->spinMagnetCount->setValue(asUInt8(properties.value(QStringLiteral("MagnetCount"))));
    disconnectTrackChangeHandlers();
    // The delay is limited to one less than the count: 3 magnets allow up to 2. The limit must be
    // set before the delay, or a larger delay would be clamped to the previous track's limit.
    ui->spinMagnetDelay->setMaximum(ui->spinMagnetCount->value() - 1);
    connectTrackChangeHandlers();
    ui->spinMagnetDelay->setValue(asUInt8(properties.value(QStringLiteral("MagnetDelay"))));
    // Seconds since midnight: 00:01:30 gives 90. An invalid time gives 0.
    ui->timeIROrLoopDelay->setValue(QTime(0, 0).secsTo(properties.value(QStringLiteral("IrOrLoopDelay")).toTime()));
    connectTrackChangeHandlers();
}

void SetupWindow::comboTrackNameIndexChanged(int index)
{
    if (index < 0)
        return;
    // The row's data is the stored track's map, with the same keys as the setup, so the loader
    // used at opening serves here too.
    loadTrackFromPropertiesToUI(ui->comboBoxTrackName->itemData(index, Qt::UserRole).toMap());
    ui->toolButtonRemove->setEnabled(true);
}

void SetupWindow::handleTrackNameChanged(QString const& text)
{
    int index = ui->comboBoxTrackName->currentIndex();
    // Typing can leave the selected row in place while the text differs from it; removal is
    // offered just while the two agree.
    ui->toolButtonRemove->setEnabled(index >= 0 && ui->comboBoxTrackName->itemText(index) == text);
}

void SetupWindow::comboStartFinishReceiverChanged(int index)
{
    enableReceiverFields(index);
}

void SetupWindow::spinMagnetCountChanged(int value)
{
    // Lowering the limit can change the delay as well; the track handlers stay off until that has
    // settled.
    disconnectTrackChangeHandlers();
    ui->spinMagnetDelay->setMaximum(value - 1);
    connectTrackChangeHandlers();
}

void SetupWindow::on_toolButtonRemove_clicked()
{
    // Read before the row goes, since removing it changes the text; the name is still needed to
    // find the track in the setup.
    QString name = ui->comboBoxTrackName->currentText();
    int index = ui->comboBoxTrackName->currentIndex();
    QString current = index >= 0 ? ui->comboBoxTrackName->itemText(index) : QString();
    // Repeats the test for the button's state: if the text does not name the selected row, nothing
    // is removed and the button is switched off.
    if (index < 0 ? !name.isEmpty() : current != name) {
        ui->toolButtonRemove->setEnabled(false);
        return;
    }
    ui->comboBoxTrackName->removeItem(index);
    QList<QVariant> tracks = setup.value(QStringLiteral("TrackDefinitions")).toList();
    for (int i = 0; i < tracks.size(); ++i) {
        if (tracks.at(i).toMap().value(QStringLiteral("TrackName")).toString() == name) {
            tracks.removeAt(i);
            break;
        }
    }
    // Changes the working copy in memory; the device sees the shorter list when the setup is saved
    // on OK.
    setup.insert(QStringLiteral("TrackDefinitions"), QVariant(tracks));
    // The removed track may have been one of the user's own, in which case the button must offer
    // copying again.
    refreshSyncButton();
}

QList<JyxReference<TrackLayout>> SetupWindow::ownTrackLayouts() const
{
    if (!store)
        return {};
    QList<JyxReference<TrackLayout>> layouts = store->getUserTrackLayouts();
    // Without a downloaded profile the layouts are not compared with a user, and the whole list
    // counts as the user's own.
    if (!JyxSettings::profileDownloaded())
        return layouts;
    QString userId = JyxSettings::getMostRecentUser().id;
    QList<JyxReference<TrackLayout>> own;
    for (JyxReference<TrackLayout> const& layout : layouts) {
        if (!QjStore::isOwnedByAnother(dynamic_cast<WithProperties*>(layout.data()), userId))
            own.append(layout);
    }
    return own;
}

// In step means that every own track has an equal one on the logger. Tracks found just on the
// logger do not count against it, and with no own tracks the tick is shown.
void SetupWindow::refreshSyncButton()
{
    QVector<DramoSetup::TrackInfo> const own = DramoSetup::getTrackInfosFromTrackLayouts(ownTrackLayouts());
    // Without layouts of our own there is nothing to compare the logger's tracks with.
    QVector<DramoSetup::TrackInfo> const logger
        = own.isEmpty() ? QVector<DramoSetup::TrackInfo>() : DramoSetup::buildTracksFromDramoSetup(setup);
    // Candidates by name, so the test stays close to linear in the two lists.
    QMultiHash<QByteArray, int> loggerByName;
    // Several logger tracks may share a name, hence a multi-hash. The key is the text up to the
    // first zero byte, so whatever follows it in the name array plays no part.
    for (int i = 0; i < logger.size(); ++i)
        loggerByName.insert(QByteArray(logger.at(i).name.data()), i);
    bool inStep = true;
    for (DramoSetup::TrackInfo const& record : own) {
        bool found = false;
        // Entries with equal keys lie next to each other, so the walk stops at the first other
        // key. The name just narrows the candidates; the whole record has to be equal.
        for (auto it = loggerByName.constFind(QByteArray(record.name.data())); !found && it != loggerByName.constEnd()
             && it.key() == QByteArray(record.name.data());
             ++it)
            found = logger.at(it.value()) == record;
        if (!found) {
            inStep = false;
            break;
        }
    }
    if (inStep) {
        ui->toolButtonSynchronize->setIcon(getIcon(QStringLiteral("tick")));
        ui->toolButtonSynchronize->setToolTip(tr("All tracks have been copied to the Dramo."));
    } else {
        ui->toolButtonSynchronize->setIcon(getIcon(QStringLiteral("update")));
        ui->toolButtonSynchronize->setToolTip(tr("Copy tracks from Jyx to the Dramo"));
    }
}

void SetupWindow::on_toolButtonSynchronize_clicked()
{
    QVector<DramoSetup::TrackInfo> records;
    for (JyxReference<TrackLayout> const& layout : ownTrackLayouts()) {
        DramoSetup::TrackInfo record = DramoSetup::getTrackInfoFromTrackLayout(layout, false);
        // A layout whose name is empty in the logger's form is left out.
        if (record.name[0] != 0)
            records.append(record);
    }
    // Replaces the working copy and writes nothing to the device; that waits for OK.
    setup = DramoSetup::parseTracksIntoProperties(records, setup);
    // Refills the track box from the new setup, keeps the name entered there, and updates the
    // synchronise button on the way.
    loadTracksFromSetup();
}
