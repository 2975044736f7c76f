/*
 * Builds the controls of the setup dialog and hands them out as members; loading and saving their
 * values is left to other code. setupUi makes the frame with the Track and Femlox tabs filled, and
 * four pages that stay empty until needed. Such a page holds its pending build in beforeFirstShow;
 * showing the page, buildTab or buildAllTabs runs it once, and tabBuilt then tells the owner that
 * the controls exist. Until then the member pointers to that tab's controls must not be used,
 * which isBuilt lets a caller check.
 */
#include "SetupWindowForm.h"

#include "widgets/Named.h"
#include "widgets/WheelGuard.h"

#include "FemloxConfigurationList.h"
#include "TrackNameModel.h"

#include "devices/dramo/DramoLocalSetup.h"
#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The context equals the class name that tr() uses inside SetupWindow, so texts made here and
// there are looked up in the same set of translations.
QString tr(char const* text)
{
    return QCoreApplication::translate("SetupWindow", text);
}

// The label has no parent yet; addRow gives it to the widget that owns the form. Word wrap lets a
// long text break instead of widening the label column.
QLabel* rowLabel(char const* text)
{
    auto* label = new QLabel(tr(text));
    label->setWordWrap(true);
    return label;
}

// A tab whose rows sit in a frameless, resizable scroll area with a transparent background: the
// area's viewport and contents paint no background of their own. (Without style sheets: a style
// sheet on the window would send every control of every tab through the style-sheet style, and
// re-polish each tab's controls whenever the tab is moved into the tab widget.)
QFormLayout* scrolledForm(QWidget* tab)
{
    auto* outer = new QVBoxLayout(tab);
    auto* area = new QScrollArea(tab);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollAreaContents"));
    // The area takes ownership of inner and places it in its viewport.
    area->setWidget(inner);
    inner->setAutoFillBackground(false); // setWidget turns it on
    // The rows' boxes take the wheel only once clicked into: the tab scrolls under it.
    WheelGuard::guardChildren(inner);
    outer->addWidget(area);
    // The layout belongs to inner, not to the tab, so the rows added by the caller become children
    // of the scrolled widget and move with it.
    return new QFormLayout(inner);
}

QPushButton* disabledButton(char const* text, char const* name)
{
    auto* button = named(new QPushButton(tr(text)), name);
    button->setEnabled(false);
    return button;
}

// Puts a slider beside its value text. The row and both widgets get their parent when the caller
// adds the row to a form.
QHBoxLayout* sliderRow(QSlider* slider, QLabel* label)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(15);
    row->addWidget(slider);
    row->addWidget(label);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest text is reserved once, measured in the label's present font. Without it
    // the slider would change length as its text grows, say from "0" to "100%".
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-100%")));
    return row;
}

// An icon read from its file once (QIcon decodes the file when made) and shared by every window.
QIcon formIcon(QString const& path)
{
    // Entries stay until the program ends, and a path that gives an empty icon is kept too, so it
    // is not tried again. There is no lock: GUI thread only.
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(path);
    if (found == icons.constEnd())
        found = icons.insert(path, QIcon(path));
    return found.value();
}

} // namespace

// Call once, before any other method, since buildTab works on the pages made here. No signals are
// connected here and tabBuilt is not called for Track or Femlox, so the owner must connect and
// load those two itself. Tabs appear in the order of the addTab calls, which puts the four late
// pages between Track and Femlox.
void Ui_SetupWindow::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SetupWindow"));
    dialog->resize(504, 450);
    dialog->setWindowTitle(tr("Setup"));
    dialog->setWindowIcon(formIcon(QStringLiteral(":/dramo.png")));
    auto* layout = new QVBoxLayout(dialog);
    tabWidget = named(new QTabWidget(dialog), "tabWidget");
    layout->addWidget(tabWidget);

    // Track (in the tab widget before its rows: moving a filled page there would re-parent every row)
    tabTrack = named(new QWidget, "tabTrack");
    // The first page added becomes the current one. If a late page came first, opening the window
    // would build it at once.
    tabWidget->addTab(tabTrack, tr("Track"));
    auto* track = new QFormLayout(tabTrack);
    checkAutoSelectTrack = named(new QCheckBox, "checkAutoSelectTrack");
    track->addRow(rowLabel("Auto Select Track"), checkAutoSelectTrack);
    comboBoxTrackName = named(new QComboBox, "comboBoxTrackName");
    // The tracks are set in one go (TrackNameModel). The line edit is given directly: setEditable
    // would also build the drop-down list, which is otherwise built when first opened.
    trackNames = new TrackNameModel(comboBoxTrackName);
    comboBoxTrackName->setModel(trackNames);
    auto* trackNameEdit = new QLineEdit(comboBoxTrackName);
    trackNameEdit->setPalette(comboBoxTrackName->palette());
    // This makes the box editable and gives it ownership of the edit.
    comboBoxTrackName->setLineEdit(trackNameEdit);
    // Pressing Enter on a typed name leaves it in the edit only; it does not add a track to the
    // list.
    comboBoxTrackName->setInsertPolicy(QComboBox::NoInsert);
    comboBoxTrackName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolButtonSynchronize = named(new QToolButton, "toolButtonSynchronize"); // its icon tells the tracks' state
    toolButtonSynchronize->setIconSize(QSize(16, 16));
    toolButtonRemove = named(new QToolButton, "toolButtonRemove");
    toolButtonRemove->setEnabled(false);
    toolButtonRemove->setIcon(formIcon(QStringLiteral(":/delete16.png")));
    toolButtonRemove->setToolTip(tr("Delete track with this name"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(comboBoxTrackName);
    nameRow->addWidget(toolButtonSynchronize);
    nameRow->addWidget(toolButtonRemove);
    track->addRow(rowLabel("Name"), nameRow);
    comboStartFinishReceiver = named(new QComboBox, "comboStartFinishReceiver");
    // The type number is stored as item data, so a choice can be read and found by type even if
    // the first type is not 0 and index and type differ. RECEIVER_COUNT is the end mark and gets
    // no item.
    for (int type = DramoSetup::RECEIVER_MAGNET; type < DramoSetup::RECEIVER_COUNT; ++type)
        comboStartFinishReceiver->addItem(DramoSetup::getReceiverTypeName(DramoSetup::ReceiverType(type)), type);
    track->addRow(rowLabel("Receiver"), comboStartFinishReceiver);
    spinMagnetCount = named(new QSpinBox, "spinMagnetCount");
    // As with every spin box here, a value set from outside the range is clamped: a magnet count
    // of 8 is shown, and read back, as 6.
    spinMagnetCount->setRange(1, 6);
    track->addRow(rowLabel("Magnet Count"), spinMagnetCount);
    spinMagnetDelay = named(new QSpinBox, "spinMagnetDelay");
    spinMagnetDelay->setRange(0, 6);
    track->addRow(rowLabel("Magnet Delay"), spinMagnetDelay);
    timeIROrLoopDelay = named(new QSpinBox, "timeIROrLoopDelay");
    // The suffix is display only, value() gives the bare number. A delay of 0 cannot be held and
    // becomes 1.
    timeIROrLoopDelay->setRange(1, 600);
    timeIROrLoopDelay->setSuffix(QStringLiteral(" s"));
    track->addRow(rowLabel("IR or Loop Delay"), timeIROrLoopDelay);

    // Kart, Engine, Dramo and Driver: built on first show.
    for (auto [page, name, title] : {std::make_tuple(&tabVehicle, "tabVehicle", "Kart"),
             std::make_tuple(&tabEngine, "tabEngine", "Engine"), std::make_tuple(&tabLogger, "tabLogger", "Dramo"),
             std::make_tuple(&tabDriver, "tabDriver", "Driver")}) {
        // The tuples are copies, but page is the address of the member, so writing through it sets
        // tabVehicle and the others. That must happen before a build, because buildTab picks the
        // builder by comparing against those members.
        auto* lazyPage = named(new SetupTabPage, name);
        QWidget* const tab = lazyPage;
        // The callback keeps this, so the Ui_SetupWindow must stay at its address as long as a
        // page is unbuilt. Adding the page afterwards builds nothing, as the tab widget hides
        // pages that are not current.
        lazyPage->beforeFirstShow = [this, tab] { buildTab(tab); };
        *page = lazyPage;
        tabWidget->addTab(lazyPage, tr(title));
    }

    // Femlox
    tabSensorBoxes = named(new QWidget, "tabSensorBoxes");
    auto* boxes = new QVBoxLayout(tabSensorBoxes);
    sensorBoxList = named(new FemloxConfigurationList(tabSensorBoxes), "sensorBoxList");
    boxes->addWidget(sensorBoxList);
    boxes->addStretch();
    tabWidget->addTab(tabSensorBoxes, tr("Femlox"));

    auto* bottom = new QHBoxLayout;
    errorMessage = named(new QLabel, "errorMessage"); // pink when shown (SetupWindow)
    errorMessage->setFrameShape(QFrame::Panel);
    errorMessage->setFrameShadow(QFrame::Sunken);
    errorMessage->setAlignment(Qt::AlignCenter);
    errorMessage->setWordWrap(true);
    errorMessage->setMargin(5);
    // The message takes all the spare width, the buttons keep their natural size at the right.
    bottom->addWidget(errorMessage, 1);
    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);
}

// Fills one late page on first request. Null, the Track and Femlox pages and pages already built
// fall out at the first check, so repeated calls do nothing.
void Ui_SetupWindow::buildTab(QWidget* tab)
{
    auto* page = dynamic_cast<SetupTabPage*>(tab);
    if (!page || !page->beforeFirstShow)
        return;
    // Cleared before building, so a nested call, for instance from a tabBuilt handler that asks
    // for all tabs, returns at once instead of adding the controls twice. It also means isBuilt is
    // already true while the handler runs.
    page->beforeFirstShow = nullptr;
    if (tab == tabVehicle)
        buildVehicleTab();
    else if (tab == tabEngine)
        buildEngineTab();
    else if (tab == tabLogger)
        buildLoggerTab();
    else if (tab == tabDriver)
        buildDriverTab();
    // Runs after the controls exist and, when the page is being shown, before it becomes visible,
    // so values loaded here are there from the start.
    if (tabBuilt)
        tabBuilt(tab);
}

// For callers that need controls of tabs the user may not have opened. Each tab not yet built goes
// through tabBuilt as usual.
void Ui_SetupWindow::buildAllTabs()
{
    for (QWidget* tab : {tabVehicle, tabEngine, tabLogger, tabDriver})
        buildTab(tab);
}

// Null gives false. A page that is no SetupTabPage has nothing pending and gives true, so tabTrack
// counts as built right after setupUi.
bool Ui_SetupWindow::isBuilt(QWidget* tab) const
{
    auto* page = dynamic_cast<SetupTabPage*>(tab);
    return tab && !(page && page->beforeFirstShow);
}

void Ui_SetupWindow::buildVehicleTab()
{
    auto* vehicle = new QFormLayout(tabVehicle);
    spinWheelSize = named(new QDoubleSpinBox, "spinWheelSize");
    // Decimals, range and suffix are those of the metric display. The limits count in the shown
    // unit, so showing another unit means changing all three together. With no decimals, a set
    // value of 1049.6 becomes 1050.
    spinWheelSize->setDecimals(0);
    spinWheelSize->setRange(600, 2000);
    spinWheelSize->setSuffix(QStringLiteral(" mm"));
    vehicle->addRow(rowLabel("Wheel Size"), spinWheelSize);
    buttonEditTireWear = disabledButton("Edit...", "buttonEditTireWear");
    vehicle->addRow(rowLabel("Tire Wear"), buttonEditTireWear);
    lineEditVehicleName = named(new QLineEdit, "lineEditVehicleName");
    // The limit counts characters, not encoded bytes; longer text set by code is cut to 31.
    lineEditVehicleName->setMaxLength(31);
    vehicle->addRow(rowLabel("Name/Type"), lineEditVehicleName);
    spinNumberOfGears = named(new QSpinBox, "spinNumberOfGears");
    spinNumberOfGears->setRange(1, 6);
    // Shown in place of the minimum: one gear reads "fixed", while value() is still 1.
    spinNumberOfGears->setSpecialValueText(tr("fixed"));
    vehicle->addRow(rowLabel("Number of Gears"), spinNumberOfGears);
    buttonEditGears = disabledButton("Edit...", "buttonEditGears");
    vehicle->addRow(rowLabel("Edit Gears"), buttonEditGears);

}

void Ui_SetupWindow::buildEngineTab()
{
    auto* engine = scrolledForm(tabEngine);
    buttonEditEngineTimers = disabledButton("Edit...", "buttonEditEngineTimers");
    engine->addRow(rowLabel("Engine Timers"), buttonEditEngineTimers);
    comboRPMFactor = named(new QComboBox, "comboRPMFactor");
    // SPEED_DIV4 is itself a choice, hence <=. A type added to the enum after it is not offered
    // until this bound is moved.
    for (int type = DramoSetup::RPM_X2; type <= DramoSetup::SPEED_DIV4; ++type)
        comboRPMFactor->addItem(DramoSetup::getRPMFactorTypeName(DramoSetup::RPMFactorType(type)), type);
    engine->addRow(rowLabel("RPM Factor"), comboRPMFactor);
    spinRPMBargraphMax = named(new QSpinBox, "spinRPMBargraphMax");
    spinRPMBargraphMax->setRange(10000, 20000);
    // The step binds the arrows only. 12500 can be typed, and the next step up gives 13500.
    spinRPMBargraphMax->setSingleStep(1000);
    spinRPMBargraphMax->setSuffix(QStringLiteral(" RPM"));
    engine->addRow(rowLabel("RPM Bargraph Max"), spinRPMBargraphMax);
    spinRPMDelta = named(new QSpinBox, "spinRPMDelta");
    spinRPMDelta->setRange(10, 500);
    spinRPMDelta->setSingleStep(5);
    spinRPMDelta->setSuffix(QStringLiteral(" RPM"));
    engine->addRow(rowLabel("RPM Delta"), spinRPMDelta);
    comboShiftType = named(new QComboBox, "comboShiftType");
    // The last shift type is included here too, and the type is again the item data.
    for (int type = DramoSetup::SHIFT_OFF; type <= DramoSetup::SHIFT_ALL_LEDS; ++type)
        comboShiftType->addItem(DramoSetup::getShiftTypeName(DramoSetup::ShiftType(type)), type);
    engine->addRow(rowLabel("RPM Shift Type"), comboShiftType);
    spinRPMShift = named(new QSpinBox, "spinRPMShift");
    spinRPMShift->setRange(1000, 20000);
    spinRPMShift->setSingleStep(25);
    spinRPMShift->setSuffix(QStringLiteral(" RPM"));
    engine->addRow(rowLabel("RPM Shift"), spinRPMShift);

}

void Ui_SetupWindow::buildLoggerTab()
{
    auto* logger = scrolledForm(tabLogger);
    comboLanguage = named(new QComboBox, "comboLanguage");
    for (int language = DramoSetup::LAN_ENGLISH; language < DramoSetup::LAN_COUNT; ++language)
        comboLanguage->addItem(DramoSetup::getLanguageIcon(DramoSetup::Language(language)),
            DramoSetup::getLanguageName(DramoSetup::Language(language)), language);
    logger->addRow(rowLabel("Language"), comboLanguage);
    buttonScreens = disabledButton("Edit...", "buttonScreens");
    logger->addRow(rowLabel("Screens"), buttonScreens);
    buttonWarningLEDs = disabledButton("Edit...", "buttonWarningLEDs");
    logger->addRow(rowLabel("Warning LEDs"), buttonWarningLEDs);
    sliderLCDContrast = named(new QSlider(Qt::Horizontal), "sliderLCDContrast");
    sliderLCDContrast->setRange(-15, 15);
    sliderLCDContrast->setPageStep(3);
    // The text matches the slider's starting value. Setting the slider to 0 then emits no
    // valueChanged, so no handler would fill in an empty label.
    labelLCDContrast = named(new QLabel(QStringLiteral("0")), "labelLCDContrast");
    logger->addRow(rowLabel("LCD Contrast"), sliderRow(sliderLCDContrast, labelLCDContrast));
    sliderLEDBrightness = named(new QSlider(Qt::Horizontal), "sliderLEDBrightness");
    sliderLEDBrightness->setRange(0, 100);
    labelLEDBrightness = named(new QLabel(QStringLiteral("0")), "labelLEDBrightness");
    logger->addRow(rowLabel("LED Brightness"), sliderRow(sliderLEDBrightness, labelLEDBrightness));
    timeScreenSaver = named(new QTimeEdit, "timeScreenSaver");
    // QTime takes hours first, so this is 1 to 30 minutes. In the format below, 'min' is quoted
    // because a bare m would be read as the minutes field.
    timeScreenSaver->setTimeRange(QTime(0, 1), QTime(0, 30));
    timeScreenSaver->setDisplayFormat(QStringLiteral("m:ss 'min'"));
    logger->addRow(rowLabel("Screen Saver Time"), timeScreenSaver);
    timeAutoPowerOff = named(new QTimeEdit, "timeAutoPowerOff");
    timeAutoPowerOff->setTimeRange(QTime(0, 0), QTime(0, 30));
    timeAutoPowerOff->setDisplayFormat(QStringLiteral("m:ss 'min'"));
    // Replaces the display of the minimum, so 0:00 reads as "Always On" and the time itself stays
    // zero.
    timeAutoPowerOff->setSpecialValueText(tr("Always On"));
    timeAutoPowerOff->setCurrentSection(QDateTimeEdit::MinuteSection);
    logger->addRow(rowLabel("Auto Power-Off Time"), timeAutoPowerOff);
    spinWheelMagnets = named(new QSpinBox, "spinWheelMagnets");
    spinWheelMagnets->setRange(1, 6);
    // Without this the box would start at its minimum, 1.
    spinWheelMagnets->setValue(6);
    logger->addRow(rowLabel("Wheel Magnets"), spinWheelMagnets);
    // The texts begin with the masculine ordinal indicator, as the logger's own display does.
    radioTemperatureC = named(new QRadioButton(QString::fromUtf8("\u00BA") + QStringLiteral("C")), "radioTemperatureC");
    radioTemperatureF = named(new QRadioButton(QString::fromUtf8("\u00BA") + QStringLiteral("F")), "radioTemperatureF");
    radioTemperatureC->setChecked(true);
    // Radio buttons exclude each other among siblings. Each pair has its own parent widget; placed
    // directly in the form, temperature and units would act as one group of four, and choosing
    // Imperial would clear the temperature choice.
    auto* temperature = new QWidget;
    auto* temperatureRow = new QHBoxLayout(temperature);
    temperatureRow->setContentsMargins(0, 0, 0, 0);
    temperatureRow->addWidget(radioTemperatureC);
    temperatureRow->addWidget(radioTemperatureF);
    temperatureRow->addStretch();
    logger->addRow(rowLabel("Temperature"), temperature);
    radioUnitsMetric = named(new QRadioButton(tr("Metric")), "radioUnitsMetric");
    radioUnitsImperial = named(new QRadioButton(tr("Imperial")), "radioUnitsImperial");
    // Agrees with the millimetres the Kart tab starts in. Checking it again emits no toggled
    // signal.
    radioUnitsMetric->setChecked(true);
    auto* units = new QWidget;
    auto* unitsRow = new QHBoxLayout(units);
    unitsRow->setContentsMargins(0, 0, 0, 0);
    unitsRow->addWidget(radioUnitsMetric);
    unitsRow->addWidget(radioUnitsImperial);
    unitsRow->addStretch();
    logger->addRow(rowLabel("Units"), units);
    comboLastLapData = named(new QComboBox, "comboLastLapData");
    // These items carry no item data, so the index is the value: 0 Off, 1 Maximum Values, 2 Delta
    // Time, 3 Both. Reordering them would change what an index means; the same holds for the two
    // split boxes below.
    comboLastLapData->addItems({tr("Off"), tr("Maximum Values"), tr("Delta Time"), tr("Both")});
    logger->addRow(rowLabel("Last Lap Data"), comboLastLapData);
    spinFreezeTime = named(new QSpinBox, "spinFreezeTime");
    spinFreezeTime->setRange(3, 20);
    spinFreezeTime->setSuffix(QStringLiteral(" sec"));
    logger->addRow(rowLabel("Freeze Time"), spinFreezeTime);
    comboSplitDisplay = named(new QComboBox, "comboSplitDisplay");
    comboSplitDisplay->addItems({tr("None"), tr("Split Time"), tr("Delta Split Time")});
    logger->addRow(rowLabel("Split Display"), comboSplitDisplay);
    comboSplitLed = named(new QComboBox, "comboSplitLed");
    comboSplitLed->addItems({tr("Off"), tr("On")});
    logger->addRow(rowLabel("Split LED"), comboSplitLed);
    spinBatteryWarning = named(new QDoubleSpinBox, "spinBatteryWarning");
    spinBatteryWarning->setDecimals(1);
    spinBatteryWarning->setRange(5.0, 10.5);
    spinBatteryWarning->setSingleStep(0.5);
    spinBatteryWarning->setSuffix(QStringLiteral(" V"));
    logger->addRow(rowLabel("Battery Warning"), spinBatteryWarning);
    checkAutoClearAfterTransfer = named(new QCheckBox, "checkAutoClearAfterTransfer");
    logger->addRow(rowLabel("Auto-Clear After Transfer"), checkAutoClearAfterTransfer);
    spinUSBPassword = named(new QSpinBox, "spinUSBPassword");
    spinUSBPassword->setRange(0, 999);
    // 0 is shown as "Off", so it cannot serve as a password. Leading zeros are not kept: 007 is
    // the number 7.
    spinUSBPassword->setSpecialValueText(tr("Off"));
    logger->addRow(rowLabel("USB Password"), spinUSBPassword);
    buttonRestoreFactorySettings = disabledButton("Restore", "buttonRestoreFactorySettings");
    logger->addRow(rowLabel("Restore Factory Settings"), buttonRestoreFactorySettings);

}

void Ui_SetupWindow::buildDriverTab()
{
    auto* driver = scrolledForm(tabDriver);
    lineEditDriverName = named(new QLineEdit, "lineEditDriverName");
    lineEditDriverName->setMaxLength(31);
    driver->addRow(rowLabel("Name"), lineEditDriverName);

}

// The tab widget shows a page through this call when its tab is chosen. Building comes before the
// base call so the page appears already filled; hiding never builds.
void SetupTabPage::setVisible(bool visible)
{
    if (visible && beforeFirstShow) {
        // Running the member itself would destroy the callback, with the pointers it captured, in
        // the middle of its own call.
        std::function<void()> const build = beforeFirstShow; // it clears beforeFirstShow
        build();
    }
    QWidget::setVisible(visible);
}
