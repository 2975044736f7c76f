/*
 * Edits one sensor's record on a port and warns when the port's configuration is no longer valid.
 * The constructor builds all rows, drops the analog ones for sensors other than the custom analog
 * ones, presets values from the other sub-port, then fills the lists and loads the stored record.
 * Later changes go through the base class: saveConfiguration() writes the controls into m_port,
 * then updateWarningVisibility() checks that port and resizes the window. The radio buttons exist
 * for every sensor, even when hidden, because loading and saving use them in all cases.
 */
#include "DramoSensorConfigurationWindow.h"

#include "import/channels/DramoChannels.h"
#include "model/platform/Icons.h"
#include "widgets/Named.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

using namespace DramoSensors;

namespace {

// Name of the dynamic property that carries the wanted warning state from
// updateWarningVisibility() to handleAnimationFinished().
char const* const SHOW_WARNING = "SHOW_WARNING";
// The width is also the lower limit in fittedSize(); the height is only the starting size.
int const FORM_WIDTH = 415;
int const FORM_HEIGHT = 330;

QSet<Channel::Type> typeSet(std::initializer_list<int> types)
{
    QSet<Channel::Type> set;
    for (int type : types)
        set.insert(static_cast<Channel::Type>(type));
    return set;
}

// Two radio buttons side by side in a group of their own; the first one named `first`.
QHBoxLayout* radioPair(QWidget* parent, char const* layoutName, QRadioButton*& first, char const* firstName,
    QString const& firstText, QRadioButton*& second, char const* secondName, QString const& secondText)
{
    auto* layout = named(new QHBoxLayout(), layoutName);
    first = named(new QRadioButton(firstText, parent), firstName);
    second = named(new QRadioButton(secondText, parent), secondName);
    // Both buttons have the dialog as parent, and radio buttons with the same parent exclude each
    // other by default. Without a group per pair, checking a voltage would uncheck the resolution.
    auto* group = new QButtonGroup(parent);
    group->addButton(first);
    group->addButton(second);
    layout->addWidget(first);
    layout->addWidget(second);
    return layout;
}

QPixmap warningPixmap(QWidget* widget)
{
    QIcon icon = getIconIfPresent(QStringLiteral("warning"));
    // Falls back to the style's own warning icon, so the label is not left empty when the named
    // icon is absent.
    if (icon.isNull())
        icon = widget->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return icon.pixmap(32, 32);
}

} // namespace

QSet<Channel::Type> getAllowedChannels(SensorId sensor)
{
    static QSet<Channel::Type> ALL_TYPES;
    static QSet<Channel::Type> const NO_TYPES;
    // Filled on the first call and reused afterwards; the empty test is what makes later calls
    // skip the loop.
    if (ALL_TYPES.isEmpty())
        for (int type = 1; type <= 255; ++type)
            if (Channel::isValidType(type))
                ALL_TYPES.insert(static_cast<Channel::Type>(type));
    static QSet<Channel::Type> const temperatures = typeSet({7, 30, 31, 32});
    static QSet<Channel::Type> const infrared = typeSet({38, 39, 40, 41, 53, 54, 55, 56, 7, 30, 31, 32});
    // The switch is on int because some cases below are plain numbers and not named sensors.
    switch (int(sensor)) {
    case SENSOR_SPEED:
        return typeSet({2});
    case SENSOR_TEMPERATURE:
        return temperatures;
    case SENSOR_ANALOG_LOW:
    case SENSOR_ANALOG_HIGH:
        return ALL_TYPES;
    case SENSOR_RPM:
    case SENSOR_FLEX_RPM:
        return typeSet({4});
    case SENSOR_POWER_VALVE:
        return typeSet({33});
    case SENSOR_LAMBDA:
        return typeSet({34});
    case SENSOR_STEERING_ANGLE:
        return typeSet({11});
    case SENSOR_THROTTLE_POSITION:
        return typeSet({12});
    case SENSOR_BRAKE:
        return typeSet({25});
    case SENSOR_BRAKE_PRESSURE:
        return typeSet({37});
    case SENSOR_LAMBDA_HEATING:
        return typeSet({35});
    case SENSOR_LAMBDA_STATUS:
        return typeSet({36});
    case SENSOR_GYRO_X:
    case SENSOR_GYRO_Y:
    case SENSOR_GYRO_Z:
        // Relies on the three gyro ids being consecutive: X gives 45 + 0 = 45, and an id two
        // higher gives 47. The acceleration case below does the same from 42.
        return typeSet({45 + (sensor - SENSOR_GYRO_X)});
    case SENSOR_ACC_X:
    case SENSOR_ACC_Y:
    case SENSOR_ACC_Z:
        return typeSet({42 + (sensor - SENSOR_ACC_X)});
    case SENSOR_IR_1:
    case SENSOR_IR_2:
    case SENSOR_IR_3:
    case SENSOR_IR_4:
        return infrared;
    case 29:
        return typeSet({48});
    case 30:
        return typeSet({49});
    case 31:
        return typeSet({50});
    case 32:
        return typeSet({51});
    case 35:
        return typeSet({52});
    case SENSOR_AIRSPEED_PRESSURE:
        return typeSet({57});
    default:
        return NO_TYPES;
    }
}

DramoSensorConfigurationWindow::DramoSensorConfigurationWindow(ChannelSet const& channels, ModuleId module,
    SensorId sensor, PortConfiguration const& port, FemloxSplitter splitter, QWidget* parent)
    : DramoModuleConfigurationWindow(port, splitter, parent)
    , m_channels(channels)
    , m_module(module)
    , m_sensor(sensor)
{
    buildForm();

    // For all other sensors the analog rows are taken out of the form. The buttons must survive
    // this, since loadConfiguration() still sets them and saveConfiguration() still reads them;
    // untouched, they stand for 5.5V and 5.0V.
    if (!isCustomAnalog()) {
        for (QLabel* label : {m_labelAnalogRange, m_labelSupplyVoltage, m_labelResolution})
            label->hide();
        for (QRadioButton* radio : {m_radio25, m_radio55, m_radio33, m_radio50, m_radioHigh, m_radioLow})
            radio->hide();
        m_form->removeWidget(m_labelAnalogRange);
        m_form->removeItem(m_layoutRange);
        m_form->removeWidget(m_labelSupplyVoltage);
        m_form->removeItem(m_layoutSupply);
        m_form->removeWidget(m_labelResolution);
        m_form->removeItem(m_layoutResolution);
        // The hidden buttons stay children of the dialog; their layouts go.
        for (QHBoxLayout*& row : {std::ref(m_layoutRange), std::ref(m_layoutSupply), std::ref(m_layoutResolution)}) {
            // Removing an item from the form does not delete it, so the layout is deleted here.
            // The loop runs over references to the members, so setting row to null clears the
            // member itself and leaves no dangling pointer.
            delete row;
            row = nullptr;
        }
        m_rangeRowHidden = true;
    } else if (splitter == SPLITTER_1 || splitter == SPLITTER_2) {
        if (splitter == SPLITTER_1)
            m_radioLow->setChecked(true);
        // Takes range and supply voltage over from the sensor on the other sub-port. Only 2.5V and
        // 3.3V need handling, as buildForm() has already checked 5.5V and 5.0V. These are presets:
        // loadConfiguration() runs later and overrides them with values the edited module has set.
        ModuleConfiguration other = m_port.getConfiguration(splitter == SPLITTER_1 ? SPLITTER_2 : SPLITTER_1);
        if (other.isConfigured()) {
            if (other.getAnalogRange() == RANGE_2V5)
                m_radio25->setChecked(true);
            if (other.getSupplyVoltage() == VOLTAGE_3V3)
                m_radio33->setChecked(true);
        }
    }
    m_frameWarning->hide();

    // Replaces the general title given in setUpForm() with the sensor's name, or the module's name
    // when it is not a single-sensor module.
    QString name = module == MODULE_SINGLE_SENSOR ? getDisplayName(sensor, false) : getModuleDisplayName(module);
    setWindowTitle(QStringLiteral("%1 %2").arg(name, tr("Configuration")));

    fillSampleRates();
    fillChannels();
    loadConfiguration();
    // Loading clears a selection when the stored value is not in the list, for example a rate
    // above a speed sensor's limit. The first item is taken then, since saving with no selection
    // would write 0. No signal is registered yet, so this reaches m_port with the next change or
    // with OK.
    if (m_comboChannel->currentIndex() < 0 && m_comboChannel->count() > 0)
        m_comboChannel->setCurrentIndex(0);
    if (m_comboSampleRate->currentIndex() < 0 && m_comboSampleRate->count() > 0)
        m_comboSampleRate->setCurrentIndex(0);

    addSignal(m_comboChannel, SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
    addSignal(m_comboSampleRate, SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
    // One button of each pair is enough: its toggled signal fires both when it is checked and when
    // its partner takes over. Connecting both would save twice per click.
    addSignal(m_radio25, SIGNAL(toggled(bool)), this, SLOT(handleConfigurationChanged()));
    addSignal(m_radio33, SIGNAL(toggled(bool)), this, SLOT(handleConfigurationChanged()));
    addSignal(m_radioHigh, SIGNAL(toggled(bool)), this, SLOT(handleConfigurationChanged()));
    connectSignals();
}

void DramoSensorConfigurationWindow::buildForm()
{
    QVBoxLayout* layout = setUpForm(
        "DramoSensorConfigurationWindow", QSize(FORM_WIDTH, FORM_HEIGHT), tr("Sensor Configuration"), &m_form);

    m_labelResolution = named(new QLabel(tr("Resolution"), this), "labelResolution");
    m_layoutResolution = radioPair(
        this, "layoutResolution", m_radioHigh, "radioHigh", tr("High"), m_radioLow, "radioLow", tr("Low"));
    // The buttons checked in this method (High, 5.0V, 5.5V) are the defaults that remain when
    // neither the other sub-port nor the stored module says otherwise.
    m_radioHigh->setChecked(true);
    m_form->addRow(m_labelResolution, m_layoutResolution);

    m_labelSupplyVoltage = named(new QLabel(tr("Supply Voltage"), this), "labelSupplyVoltage");
    m_layoutSupply = radioPair(this, "layoutSupply", m_radio33, "radio33", QStringLiteral("3.3V"), m_radio50,
        "radio50", QStringLiteral("5.0V"));
    m_radio50->setChecked(true);
    m_form->addRow(m_labelSupplyVoltage, m_layoutSupply);

    m_labelAnalogRange = named(new QLabel(tr("Analog Range"), this), "labelAnalogRange");
    m_layoutRange = radioPair(this, "layoutRange", m_radio25, "radio25", QStringLiteral("2.5V"), m_radio55,
        "radio55", QStringLiteral("5.5V"));
    m_radio55->setChecked(true);
    m_form->addRow(m_labelAnalogRange, m_layoutRange);

    m_comboSampleRate = named(new QComboBox(this), "comboSampleRate");
    m_form->addRow(named(new QLabel(tr("Sample Rate"), this), "labelSampleRate"), m_comboSampleRate);
    m_comboChannel = named(new QComboBox(this), "comboChannel");
    m_form->addRow(named(new QLabel(tr("Channel"), this), "labelChannel"), m_comboChannel);

    m_frameWarning = named(new QFrame(this), "frameWarning");
    m_frameWarning->setFrameShape(QFrame::StyledPanel);
    m_frameWarning->setFrameShadow(QFrame::Sunken);
    auto* warningLayout = new QHBoxLayout(m_frameWarning);
    auto* icon = named(new QLabel(m_frameWarning), "labelWarningIcon");
    icon->setPixmap(warningPixmap(this));
    warningLayout->addWidget(icon);
    auto* text = named(new QLabel(tr("This sensor is incompatible with the sensor on the other connector on the "
                                     "splitter. It will not work in the current configuration."),
                           m_frameWarning),
        "labelWarning");
    text->setWordWrap(true);
    warningLayout->addWidget(text, 1);
    // Added before the button box so that the warning appears between the form and the buttons.
    layout->addWidget(m_frameWarning);
    addButtonBox(layout);
}

bool DramoSensorConfigurationWindow::isCustomAnalog() const
{
    return m_sensor == SENSOR_ANALOG_LOW || m_sensor == SENSOR_ANALOG_HIGH;
}

// Appends to the list without clearing it, so it is meant to run once, from the constructor.
void DramoSensorConfigurationWindow::fillSampleRates()
{
    disconnectSignals();
    // A speed sensor logs at 15 Hz at most.
    fillRates(m_comboSampleRate, false, m_sensor == SENSOR_SPEED ? 9 : 12);
    connectSignals();
}

void DramoSensorConfigurationWindow::fillChannels()
{
    // Clearing and refilling changes the current index; with the signals connected, a half-filled
    // list would be saved into m_port.
    disconnectSignals();
    m_comboChannel->clear();
    QSet<Channel::Type> const allowed = getAllowedChannels(m_sensor);
    for (int id = 0; id < DramoChannels::getChannelCount(); ++id) {
        Channel::Type type = DramoChannels::getChannelType(id);
        // Type 0 is skipped whatever the allowed set holds; the set for the custom analog sensors
        // starts at type 1 as well.
        if (type == 0 || !allowed.contains(type))
            continue;
        addChannelItem(m_comboChannel, m_channels, id);
    }
    connectSignals();
}

void DramoSensorConfigurationWindow::loadConfiguration()
{
    disconnectSignals();
    ModuleConfiguration module = getModuleConfiguration();
    // Each unset value is skipped so that the button preset by the constructor stays checked. The
    // input type matters only for the custom analog sensors, the only ones with a resolution to
    // choose.
    if (isCustomAnalog() && module.getInputType() != INPUT_NONE)
        (module.getInputType() == INPUT_ANALOG_HIGH ? m_radioHigh : m_radioLow)->setChecked(true);
    if (module.getSupplyVoltage() != VOLTAGE_UNSET)
        (module.getSupplyVoltage() == VOLTAGE_3V3 ? m_radio33 : m_radio50)->setChecked(true);
    if (module.getAnalogRange() != RANGE_UNSET)
        (module.getAnalogRange() == RANGE_2V5 ? m_radio25 : m_radio55)->setChecked(true);
    SensorConfiguration record = getSensorConfiguration();
    selectData(m_comboSampleRate, record.loggingFrequency);
    selectData(m_comboChannel, record.channelId);
    // Without animation, so the window already has its final size when it first appears.
    updateWarningVisibility(false);
    connectSignals();
}

SensorConfiguration DramoSensorConfigurationWindow::getSensorConfiguration() const
{
    ModuleConfiguration module = getModuleConfiguration();
    return module.isConfigured() ? module.sensors.first() : SensorConfiguration();
}

void DramoSensorConfigurationWindow::saveConfiguration()
{
    // Works on a copy of the stored record, so fields without a control keep their values. The
    // other sub-port in m_port is left alone.
    SensorConfiguration record = getSensorConfiguration();
    record.channelId = quint16(m_comboChannel->currentData().toInt());
    record.dataType = quint8(DramoChannels::getChannelDataType(record.channelId));
    record.loggingFrequency = quint8(m_comboSampleRate->currentData().toInt());
    record.analogRange = m_radio25->isChecked() ? RANGE_2V5 : RANGE_5V5;
    record.supplyVoltage = m_radio33->isChecked() ? VOLTAGE_3V3 : VOLTAGE_5V0;
    // For other sensors the hidden High/Low buttons say nothing about the input, so the record
    // keeps its own input type.
    if (isCustomAnalog())
        record.inputType = m_radioHigh->isChecked() ? INPUT_ANALOG_HIGH : INPUT_ANALOG_LOW;
    m_port.setConfiguration(m_splitter, getSingleSensorModule(record));
}

void DramoSensorConfigurationWindow::updateWarningVisibility(bool animate)
{
    // Judges the edited port and not the controls, so saveConfiguration() has to run before this.
    bool const showWarning = !m_port.isValid();
    // The warning is already on show and still needed, so the size is right as it is.
    if (showWarning && !m_frameWarning->isHidden())
        return;
    // Set to its final state first, because fittedSize() has to measure the window with or without
    // the warning. The layout is invalidated so that no cached size hint is used.
    m_frameWarning->setVisible(showWarning);
    layout()->invalidate();
    if (!animate) {
        resize(fittedSize());
        return;
    }
    auto* animation = new QPropertyAnimation(this, "size", this);
    animation->setDuration(100);
    animation->setStartValue(size());
    animation->setEndValue(fittedSize());
    animation->setProperty(SHOW_WARNING, showWarning);
    connect(animation, &QPropertyAnimation::finished, this, &DramoSensorConfigurationWindow::handleAnimationFinished);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Kept out of sight while the window grows, so it is not squeezed into too little room. When
    // the port turns invalid, the frame is shown for measuring, hidden here and shown again by
    // handleAnimationFinished(); when it turns valid, it simply stays hidden.
    m_frameWarning->hide();
}

void DramoSensorConfigurationWindow::handleAnimationFinished()
{
    // sender() is null when this is called directly and not by a signal; nothing happens then.
    auto* animation = qobject_cast<QPropertyAnimation*>(sender());
    if (animation && animation->property(SHOW_WARNING).toBool())
        m_frameWarning->show();
}

QSize DramoSensorConfigurationWindow::fittedSize() const
{
    // As high as the rows need, never narrower than the form was drawn: fitted to the two rows
    // of a plain sensor alone, the window would be too narrow for its own title.
    QSize hint = sizeHint();
    // A hint of 300 x 140 becomes 415 x 140, while one of 500 x 140 is kept.
    return QSize(qMax(hint.width(), FORM_WIDTH), hint.height());
}

int DramoSensorConfigurationWindow::getCurrentWindowState() const
{
    // A plain sensor without a warning gives 1 + 2 = 3, a custom analog sensor with the warning on
    // show gives 0. While the window is growing, the warning still counts as hidden.
    int state = 0;
    if (m_frameWarning->isHidden())
        state |= 1;
    if (m_rangeRowHidden)
        state |= 2;
    return state;
}
