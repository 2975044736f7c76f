/*
 * Shows one port of the box and lets the user choose, set up and remove what is plugged into it,
 * either whole or through a splitter with two halves. The state is in m_port, and refresh()
 * redraws the buttons from it. A click opens a menu whose entries carry the choice as properties;
 * getConfiguredModule() turns it into a proposal, configureModule() runs the matching dialog, and
 * an accepted result is stored in m_port. After that handleConfigurationChanged() takes the
 * channels off the other half and emits channelSelected() for the owner to clear them elsewhere.
 */
#include "FemloxSensorButton.h"

#include "DramoIRBoxConfigurationWindow.h"
#include "DramoLambdaConfigurationWindow.h"
#include "DramoPositionSensorConfigurationWindow.h"
#include "DramoSensorConfigurationWindow.h"
#include "SetupPrompts.h"

#include "import/channels/DramoChannels.h"
#include "model/channels/ColorManager.h"
#include "model/foundation/JyxDataStream.h"
#include "model/platform/Icons.h"

#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace DramoSensors;

namespace {

// Names of the dynamic properties on the menu actions. The slots take no arguments, so they read
// the chosen half and the module or sensor from the sending action through these.
char const* const SENSOR_SPLIT = "SENSOR_SPLIT";
char const* const MODULE_ID = "MODULE_ID";
char const* const SENSOR_ID = "SENSOR_ID";

// Where the port's name sits: under the buttons for the ports on the lower edge of the box
// picture, above them for those on the upper edge.
QBoxLayout::Direction const PORT_LABEL_LAYOUT_DIRECTIONS[] = {
    QBoxLayout::TopToBottom, // none
    QBoxLayout::TopToBottom, // Recv/Speed
    QBoxLayout::TopToBottom, // Temp A
    QBoxLayout::BottomToTop, // Temp B
    QBoxLayout::TopToBottom, // Flex A
    QBoxLayout::BottomToTop, // Flex B
    QBoxLayout::TopToBottom, // Flex C
    QBoxLayout::BottomToTop, // Flex D
    QBoxLayout::TopToBottom, // RPM
    QBoxLayout::BottomToTop, // Exp
    QBoxLayout::TopToBottom, // Internal
};

// Checkable so that a configured sensor looks pressed in. A click flips that state by itself, so
// refreshSplit() has to set it again from the configuration.
QToolButton* sensorToolButton(QWidget* parent, QString const& text)
{
    auto* button = new QToolButton(parent);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setCheckable(true);
    button->setIcon(getIcon(QStringLiteral("disconnect")));
    button->setIconSize(QSize(32, 32));
    button->setText(text);
    return button;
}

// Tells whether a dialog changed anything: configureModule() hands back its input on cancel, so
// equal records mean there is nothing new to store.
bool sameRecords(ModuleConfiguration const& a, ModuleConfiguration const& b)
{
    return a.port == b.port && a.sensors == b.sensors;
}

// Takes the module by value, so the caller's copy keeps its records.
ModuleConfiguration emptied(ModuleConfiguration module)
{
    module.clear();
    return module;
}

} // namespace

FemloxSensorButton::FemloxSensorButton(QWidget* parent)
    : QWidget(parent)
    , m_prompts(SetupPrompts::defaultPrompts())
{
    resize(127, 111);
    m_topLevelLayout = new QVBoxLayout(this);
    m_topLevelLayout->setSpacing(0);
    m_topLevelLayout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout();
    grid->setSpacing(0);
    QMargins margins = grid->contentsMargins();
    margins.setBottom(0);
    grid->setContentsMargins(margins);

    m_frameSplit = new QFrame(this);
    m_frameSplit->setLineWidth(0);
    auto* splitLayout = new QVBoxLayout(m_frameSplit);
    splitLayout->setSpacing(0);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    m_btnSplitter = new QToolButton(m_frameSplit);
    m_btnSplitter->setObjectName(QStringLiteral("btnSplitter"));
    m_btnSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_btnSplitter->setCheckable(true);
    m_btnSplitter->setChecked(true);
    m_btnSplitter->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_btnSplitter->setText(tr("Splitter"));
    splitLayout->addWidget(m_btnSplitter);
    auto* subPorts = new QHBoxLayout();
    subPorts->setSpacing(0);
    subPorts->setContentsMargins(0, 0, 0, 0);
    m_btnSensorA = sensorToolButton(m_frameSplit, QStringLiteral("Chan A"));
    m_btnSensorA->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_btnSensorB = sensorToolButton(m_frameSplit, QStringLiteral("Chan B"));
    m_btnSensorB->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    subPorts->addWidget(m_btnSensorA);
    subPorts->addWidget(m_btnSensorB);
    splitLayout->addLayout(subPorts, 1);

    m_frameUnsplit = new QFrame(this);
    m_frameUnsplit->setLineWidth(0);
    auto* unsplitLayout = new QVBoxLayout(m_frameUnsplit);
    unsplitLayout->setSpacing(0);
    unsplitLayout->setContentsMargins(0, 0, 0, 0);
    m_btnSensor = sensorToolButton(m_frameUnsplit, QStringLiteral("Chan"));
    m_btnSensor->setToolButtonStyle(Qt::ToolButtonIconOnly);
    unsplitLayout->addWidget(m_btnSensor);

    // Both frames share one grid cell, and refresh() shows just one of them, so the button keeps
    // its place when the port is split.
    grid->addWidget(m_frameSplit, 0, 0);
    grid->addWidget(m_frameUnsplit, 0, 0);
    m_topLevelLayout->addLayout(grid);
    m_labelSensorName = new QLabel(QStringLiteral("Example Sensor"), this);
    m_labelSensorName->setAlignment(Qt::AlignCenter);
    m_labelSensorName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_topLevelLayout->addWidget(m_labelSensorName);
    m_frameSplit->setVisible(false);

    m_port.setPort(PORT_NONE);
    // The map serves both ways: refreshSplit() finds the button of a half, and btnSensor_clicked()
    // finds the half of the clicked button.
    m_buttons.insert(SPLITTER_WHOLE_PORT, m_btnSensor);
    m_buttons.insert(SPLITTER_1, m_btnSensorA);
    m_buttons.insert(SPLITTER_2, m_btnSensorB);
    for (QToolButton* button : qAsConst(m_buttons))
        connect(button, &QToolButton::clicked, this, &FemloxSensorButton::btnSensor_clicked);
    connect(m_btnSplitter, &QToolButton::clicked, this, &FemloxSensorButton::on_btnSplitter_clicked);
    refresh();
}

// PORT_NONE leaves text and layout alone. For the other ports the steps are ordered around
// refresh(), which sets the text and style of an empty port's button and would overwrite anything
// special written before it.
void FemloxSensorButton::setPort(FemloxPort port)
{
    m_port.setPort(port);
    if (port == PORT_NONE) {
        update();
        return;
    }
    if (port == PORT_EXP) {
        setSplit(false);
    } else {
        // Undoes the fixed text and the disabled state left behind if the button stood for
        // PORT_EXP before.
        m_btnSensor->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_btnSensor->setEnabled(true);
        m_btnSensor->setText(QString());
    }
    m_labelSensorName->setText(getPortDisplayName(port));
    // Guards the table lookup, which has one row per port from PORT_NONE to PORT_INTERNAL in enum
    // order.
    if (port >= PORT_NONE && port <= PORT_INTERNAL)
        m_topLevelLayout->setDirection(PORT_LABEL_LAYOUT_DIRECTIONS[port]);
    refresh();
    // The expansion port is detected by itself, so its button is a disabled label. This has to
    // follow refresh(), which would otherwise replace the text with the disconnected icon.
    if (port == PORT_EXP) {
        m_btnSensor->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_btnSensor->setEnabled(false);
        m_btnSensor->setText(tr("Autoconnected\n(Dramo or\nFemlox)"));
    }
    update();
}

void FemloxSensorButton::setPrompts(SetupPrompts* prompts)
{
    m_prompts = prompts ? prompts : SetupPrompts::defaultPrompts();
}

// Keeps this button's own port whatever port the given configuration names, so a copy or a default
// value cannot turn Flex A into another port. It does not redraw; callers follow it with
// refresh().
void FemloxSensorButton::setPortConfiguration(PortConfiguration const& configuration)
{
    FemloxPort port = m_port.getPort();
    m_port = configuration;
    m_port.setPort(port);
}

// Switching in either direction disconnects both halves and the whole port, so sensors chosen
// before the change have to be chosen again. Asking for the present state returns early and keeps
// them.
void FemloxSensorButton::setSplit(bool split)
{
    if (split == m_port.isSplit())
        return;
    if (split)
        m_port.split();
    else
        m_port.unsplit();
    m_frameSplit->setVisible(split);
    m_frameSplit->setEnabled(split);
    m_frameUnsplit->setVisible(!split);
    m_frameUnsplit->setEnabled(!split);
    m_btnSplitter->setChecked(split);
    for (FemloxSplitter s : {SPLITTER_1, SPLITTER_2, SPLITTER_WHOLE_PORT})
        disconnectSensor(s);
    update();
}

void FemloxSensorButton::refresh()
{
    bool split = m_port.isSplit();
    m_frameSplit->setVisible(split);
    m_frameUnsplit->setVisible(!split);
    if (split) {
        refreshSplit(SPLITTER_1);
        refreshSplit(SPLITTER_2);
    } else {
        refreshSplit(SPLITTER_WHOLE_PORT);
    }
    update();
}

// Draws one half, or the whole port, which has no label of its own. A configured button shows what
// it logs with the half's label on a second line, for example a channel name followed by "Split
// 1".
void FemloxSensorButton::refreshSplit(FemloxSplitter splitter)
{
    QToolButton* button = m_buttons.value(splitter);
    if (!button)
        return;
    QString label;
    if (splitter == SPLITTER_1)
        label = tr("Split 1", "Femlox Splitter 1");
    else if (splitter == SPLITTER_2)
        label = tr("Split 2", "Femlox Splitter 2");
    ModuleConfiguration module = m_port.getConfiguration(splitter);
    if (!module.isConfigured()) {
        button->setChecked(false);
        button->setIconSize(QSize(32, 32));
        button->setIcon(getIcon(QStringLiteral("disconnect")));
        button->setText(label);
        button->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
        return;
    }
    button->setChecked(true);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QString suffix = label.isEmpty() ? QString() : QStringLiteral("\n%0").arg(label);
    // Several records have no single channel to name, so the module's name stands for them.
    if (module.sensors.size() >= 2) {
        button->setText(getModuleDisplayName(module.getModuleId()) + suffix);
        button->setIcon(getIcon(QStringLiteral("connect")));
        return;
    }
    SensorConfiguration const& record = module.sensors.first();
    // A receiver is shown by its sensor name, ahead of the channel lookup below.
    if (record.getSensorId() == SENSOR_RECEIVER) {
        button->setText(getDisplayName(SENSOR_RECEIVER, true) + suffix);
        button->setIcon(getIcon(QStringLiteral("connect")));
        return;
    }
    if (record.channelId == CHANNEL_NOT_SET || record.channelId == NO_CHANNEL)
        return; // keeps the text and icon it had
    // The store's own channel comes first, giving the user's name and colour. Without one, the
    // built-in Dramo name is used with the plain connect icon.
    JyxReference<Channel> channel = m_channels.getChannelMappedToDramo(record.channelId);
    QString name;
    if (channel) {
        name = channel->getDisplayName();
        // Only the name is measured, since the suffix starts a new line. The short form is taken
        // without measuring it again.
        if (isTextTooWide(splitter, name))
            name = channel->getShortDisplayName();
        button->setIcon(ColorManager::newIcon(channel->getColor(), 16, 16));
    } else {
        name = DramoChannels::getDisplayName(record.channelId);
        if (isTextTooWide(splitter, name))
            name = DramoChannels::getShortDisplayName(record.channelId);
        button->setIcon(getIcon(QStringLiteral("connect")));
    }
    button->setText(name + suffix);
}

// Compares pixel widths in the button's current font, so the answer depends on the size the button
// has when it is drawn. Text exactly as wide as the button still counts as fitting.
bool FemloxSensorButton::isTextTooWide(FemloxSplitter splitter, QString const& text) const
{
    QToolButton* button = m_buttons.value(splitter);
    if (!button)
        return false;
    return QFontMetrics(button->font()).horizontalAdvance(text) > button->width();
}

bool FemloxSensorButton::isTemperaturePort() const
{
    return m_port.getPort() == PORT_TEMP_A || m_port.getPort() == PORT_TEMP_B;
}

bool FemloxSensorButton::isFlexPort() const
{
    return m_port.isFlexPort();
}

// Tests a range of the enum, so an input type inserted between these two values would count as a
// flex input too.
bool FemloxSensorButton::isFlexInput(FemloxInput input)
{
    return input >= INPUT_ANALOG_LOW && input <= INPUT_MYLAPS;
}

bool FemloxSensorButton::hasReceiverSensor() const
{
    return m_port.hasReceiverSensor();
}

// Decides what the menu offers. Temperature ports take temperature alone, and Recv/Speed takes a
// speed sensor or a receiver as long as it has none. On the flex ports half 1 takes analog low or
// flex RPM and half 2 analog high or a bus: INPUT_MYLAPS on half 2 is refused on Flex A to C but
// accepted on Flex D, where INPUT_MODULE_BUS is refused instead.
bool FemloxSensorButton::isValidInput(FemloxInput input, FemloxSplitter splitter) const
{
    FemloxPort port = m_port.getPort();
    if (isTemperaturePort())
        return input == INPUT_TEMPERATURE;
    if (port == PORT_RECV_SPEED)
        return input == INPUT_SPEED || (input == INPUT_RECEIVER && !hasReceiverSensor());
    if (isFlexPort() && !isFlexInput(input))
        return false;
    if (port == PORT_FLEX_A || port == PORT_FLEX_B || port == PORT_FLEX_C) {
        if (input == INPUT_MYLAPS)
            return false;
        if (splitter == SPLITTER_2)
            return input == INPUT_ANALOG_HIGH || input == INPUT_MODULE_BUS;
        if (splitter == SPLITTER_1)
            return input == INPUT_ANALOG_LOW || input == INPUT_FLEX_RPM;
        // An unsplit flex port takes whatever flex input passed the tests above, including the
        // ones that a splitter would assign to separate halves.
        return true;
    }
    if (port == PORT_FLEX_D) {
        if (input == INPUT_MODULE_BUS)
            return false;
        if (splitter == SPLITTER_2)
            return input == INPUT_ANALOG_HIGH || input == INPUT_MYLAPS;
        if (splitter == SPLITTER_1)
            return input == INPUT_ANALOG_LOW || input == INPUT_FLEX_RPM;
        return true;
    }
    return true;
}

// An occupied half offers only Configure and Disconnect, so a sensor has to be disconnected before
// another can be chosen. A free one lists the modules and sensors that isValidInput() accepts for
// it.
void FemloxSensorButton::buildSensorMenu(FemloxSplitter splitter, QMenu* menu)
{
    ModuleConfiguration module = m_port.getConfiguration(splitter);
    if (module.isConfigured()) {
        if (module.isConfigurable()) {
            QAction* action = menu->addAction(getIcon(QStringLiteral("configure")), tr("Configure"), this,
                &FemloxSensorButton::handleConfigureSensor);
            action->setProperty(SENSOR_SPLIT, int(splitter));
        }
        QAction* action = menu->addAction(getIcon(QStringLiteral("disconnect")), tr("Disconnect"), this,
            &FemloxSensorButton::handleDisconnectSensor);
        action->setProperty(SENSOR_SPLIT, int(splitter));
        return;
    }
    if (!m_port.isSplit()) {
        menu->addAction(getIcon(QStringLiteral("splitter")), tr("Splitter"), this, &FemloxSensorButton::split);
        menu->addSeparator();
    }
    bool offered = false;
    // The loops count through the enums up to a named last value, so a module or sensor added
    // after that value would not be offered until the bound moves.
    for (int m = MODULE_NONE; m <= MODULE_MYLAPS; ++m) {
        auto id = ModuleId(m);
        if (!getSelectable(id) || !isValidInput(getFemloxInput(id), splitter))
            continue;
        QAction* action = menu->addAction(getModuleDisplayName(id), this, &FemloxSensorButton::handleSensorActionClick);
        action->setProperty(MODULE_ID, uint(id));
        action->setProperty(SENSOR_SPLIT, int(splitter));
        offered = true;
    }
    for (int s = SENSOR_NONE; s <= SENSOR_AIRSPEED_PRESSURE; ++s) {
        auto id = SensorId(s);
        if (!getSelectable(id) || !isValidInput(getFemloxInput(id), splitter))
            continue;
        QAction* action = menu->addAction(getDisplayName(id, false), this, &FemloxSensorButton::handleSensorActionClick);
        action->setProperty(SENSOR_ID, uint(id));
        action->setProperty(SENSOR_SPLIT, int(splitter));
        offered = true;
    }
    // On an unsplit port the Splitter entry is already in the menu, so this placeholder appears
    // only for a half of a split port.
    if (!offered && menu->actions().isEmpty())
        menu->addAction(tr("No sensors available for this port"))->setEnabled(false);
}

// exec() returns after the chosen action's slot has run, so refresh() sees the new configuration.
// It is needed even when the menu was dismissed, because the click itself flipped the button's
// checked state.
void FemloxSensorButton::btnSensor_clicked()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    FemloxSplitter splitter = m_buttons.key(button, SPLITTER_UNSET);
    QMenu menu(this);
    buildSensorMenu(splitter, &menu);
    menu.exec(QCursor::pos());
    refresh();
}

void FemloxSensorButton::on_btnSplitter_clicked()
{
    QMenu menu;
    menu.addAction(getIcon(QStringLiteral("disconnect")), tr("Disconnect"), this, &FemloxSensorButton::unsplit);
    menu.exec(QCursor::pos());
    // The click toggled the button, so its state is taken from m_port again, whether the splitter
    // was removed or the menu was closed without a choice.
    m_btnSplitter->setChecked(m_port.isSplit());
}

void FemloxSensorButton::handleSensorActionClick()
{
    QObject* action = sender();
    if (!action)
        return;
    auto splitter = FemloxSplitter(action->property(SENSOR_SPLIT).toInt());
    ModuleConfiguration module;
    // An action carries one of the two ids. Testing isValid() instead of the number lets an id of
    // zero still count as given.
    if (action->property(SENSOR_ID).isValid())
        module = getConfiguredModule(SensorId(action->property(SENSOR_ID).toUInt()), splitter);
    else if (action->property(MODULE_ID).isValid())
        module = getConfiguredModule(ModuleId(action->property(MODULE_ID).toUInt()), splitter);
    // A cancelled choice comes back cleared and stops here, leaving m_port as it was. Modules that
    // need no dialog, such as a receiver or MYLAPS, are stored only at this point.
    if (module.isValid() && module.isConfigured()) {
        m_port.setConfiguration(splitter, module);
        handleConfigurationChanged(module);
    }
    refresh();
}

// Receiver, RPM and MYLAPS sensors have ready-made configurations and return without a dialog.
// Sensors of the IR box and lambda modules are handed to the overload for the whole module, and
// the rest become a single-record proposal for the dialog.
ModuleConfiguration FemloxSensorButton::getConfiguredModule(SensorId id, FemloxSplitter s)
{
    FemloxPort port = m_port.getPort();
    FemloxInput input = getFemloxInput(id);
    if (input == INPUT_RECEIVER) {
        ModuleConfiguration module = getRecvConfiguration(s);
        module.setPort(port);
        return module;
    }
    if (input == INPUT_RPM) {
        ModuleConfiguration module = getRPMConfiguration();
        module.setPort(port);
        return module;
    }
    if (getModule(id) == MODULE_MYLAPS)
        return getMyLapsConfiguration(port, s);
    if (getModule(id) == MODULE_IR_BOX || getModule(id) == MODULE_LAMBDA)
        return getConfiguredModule(getModule(id), s);

    ModuleConfiguration current = m_port.getConfiguration(s);
    current.setPort(port);
    // Starting from an existing record carries its other settings into the new proposal. The
    // input, half, type and any required voltage or range are then set for the chosen sensor.
    SensorConfiguration record = current.isConfigured() ? current.sensors.first() : SensorConfiguration();
    record.inputType = input;
    record.splitter = s;
    if (getRequiredVoltage(id) != VOLTAGE_UNSET)
        record.supplyVoltage = getRequiredVoltage(id);
    if (getRequiredRange(id) != RANGE_UNSET)
        record.analogRange = getRequiredRange(id);
    record.sensorType = getType(id);
    // Cleared so that the new sensor does not inherit the channel of the record it started from.
    record.channelId = CHANNEL_NOT_SET;
    ModuleConfiguration proposal;
    proposal.addSensor(record);
    proposal.setPort(port);
    ModuleConfiguration result = configureModule(proposal, s, getModule(id), {id});
    // An unchanged proposal means the dialog was cancelled or accepted as it stood. In the second
    // case configureModule() has already stored it, so the caller has nothing left to do either
    // way.
    return sameRecords(result, proposal) ? emptied(current) : result;
}

// Builds the module's standard set of sensors as the proposal. An id without a branch here returns
// what the half already holds.
ModuleConfiguration FemloxSensorButton::getConfiguredModule(ModuleId id, FemloxSplitter s)
{
    FemloxPort port = m_port.getPort();
    ModuleConfiguration current = m_port.getConfiguration(s);
    current.setPort(port);
    ModuleConfiguration proposal;
    if (id == MODULE_IR_BOX)
        proposal = getIRBoxConfiguration(port, s);
    else if (id == MODULE_LAMBDA)
        proposal = getLambdaConfiguration(port, s);
    else if (id == MODULE_MYLAPS)
        return getMyLapsConfiguration(port, s);
    else
        return current;
    ModuleConfiguration result = configureModule(proposal, s, id, proposal.getSensorIds());
    return sameRecords(result, proposal) ? emptied(current) : result;
}

// Returns the module it was given when the user cancels, which is how callers recognise a cancel.
// An accepted result is stored and announced here, before it is returned.
ModuleConfiguration FemloxSensorButton::configureModule(
    ModuleConfiguration const& module, FemloxSplitter s, ModuleId moduleId, QList<SensorId> const& sensorIds)
{
    // Receivers are set up elsewhere, so the user gets a note and the module comes back unchanged.
    if (module.getInputType() == INPUT_RECEIVER) {
        SetupPrompts::Question note{QMessageBox::NoIcon, tr("Not configured here"),
            tr("Receivers are different for every track, so those settings are set in the Track portion of the "
               "Dramo setup."),
            QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, getIcon(QStringLiteral("track")).pixmap(32, 32),
            getIcon(QStringLiteral("configure"))};
        m_prompts->ask(this, note);
        return module;
    }
    if (module.getInputType() == INPUT_RPM)
        return module;
    // The dialog gets a copy of the port with the proposal in place, so cancelling leaves m_port
    // untouched.
    PortConfiguration candidate = m_port;
    candidate.setConfiguration(s, module);
    ModuleConfiguration placed = candidate.getConfiguration(s);
    std::unique_ptr<DramoModuleConfigurationWindow> dialog;
    // The dialog is chosen by the module as the copied port reports it, not by the moduleId
    // argument, which is only passed on to the single-sensor dialog.
    switch (placed.getModuleId()) {
    case MODULE_SINGLE_SENSOR:
        if (placed.isPositionSensor())
            dialog.reset(new DramoPositionSensorConfigurationWindow(m_channels, candidate, s, this));
        else
            dialog.reset(new DramoSensorConfigurationWindow(
                m_channels, moduleId, sensorIds.value(0, SENSOR_NONE), candidate, s, this));
        break;
    case MODULE_IR_BOX:
        dialog.reset(new DramoIRBoxConfigurationWindow(m_channels, candidate, s, this));
        break;
    case MODULE_LAMBDA:
        dialog.reset(new DramoLambdaConfigurationWindow(m_channels, candidate, s, this));
        break;
    // No dialog handles such a module, so an empty one is returned and m_port is not changed here.
    default:
        return ModuleConfiguration();
    }
    if (m_prompts->runDialog(dialog.get()) != QDialog::Accepted)
        return module;
    ModuleConfiguration result = dialog->getModuleConfiguration();
    // Stored under the half named in the result rather than under `s`. The dialog is still alive
    // at this point because the unique_ptr holds it until the method returns.
    m_port.setConfiguration(result.getSplitter(), result);
    handleConfigurationChanged(result);
    return result;
}

ModuleConfiguration FemloxSensorButton::configureModule(ModuleConfiguration const& module)
{
    return configureModule(module, module.getSplitter(), module.getModuleId(), module.getSensorIds());
}

ModuleConfiguration FemloxSensorButton::configureModule(FemloxSplitter s)
{
    return configureModule(m_port.getConfiguration(s), s, m_port.getModuleId(s), m_port.getSensorIds(s));
}

// Keeps a channel from being logged twice. If half 1 takes channel 4 while half 2 logs it, half 2
// stops logging it first, then channelSelected(4) lets the box window clear it from the other
// ports and uncheck its RPM switch.
void FemloxSensorButton::handleConfigurationChanged(ModuleConfiguration const& module)
{
    if (!module.isConfigured())
        return;
    if (m_port.isSplit()) {
        FemloxSplitter other = module.getSplitter() == SPLITTER_1 ? SPLITTER_2 : SPLITTER_1;
        ModuleConfiguration otherModule = m_port.getConfiguration(other);
        for (SensorConfiguration const& record : module.sensors) {
            if (otherModule.getConfigurationForChannel(record.channelId).isValid()) {
                stopLoggingChannel(other, record.channelId);
                refresh();
            }
        }
    }
    for (SensorConfiguration const& record : module.sensors)
        emit channelSelected(record.channelId);
}

void FemloxSensorButton::handleConfigureSensor()
{
    QObject* action = sender();
    if (!action)
        return;
    auto splitter = FemloxSplitter(action->property(SENSOR_SPLIT).toInt());
    // On cancel configureModule() returns the module it started from, so this writes back the same
    // configuration.
    m_port.setConfiguration(splitter, configureModule(splitter));
    refresh();
}

void FemloxSensorButton::handleDisconnectSensor()
{
    QObject* action = sender();
    if (!action)
        return;
    disconnectSensor(FemloxSplitter(action->property(SENSOR_SPLIT).toInt()));
}

// The result says whether this port logs the channel, not whether anything was changed: it is true
// after a cancelled dialog and for modules without settings. The box window stops searching at the
// first true.
bool FemloxSensorButton::configure(unsigned short channel)
{
    ModuleConfiguration module = m_port.getConfigurationForChannel(channel);
    if (!module.isValid() || !module.isConfigured())
        return false;
    if (module.isConfigurable()) {
        ModuleConfiguration result = configureModule(module);
        refreshSplit(result.getSplitter());
    }
    return true;
}

// Called by the box window when another port or a switch takes the channel. Each module is fetched
// as a local copy, so the change counts only once it is set on the port again.
void FemloxSensorButton::disconnectDuplicateChannels(unsigned short channel)
{
    for (FemloxSplitter s : {SPLITTER_1, SPLITTER_2}) {
        ModuleConfiguration module = m_port.getConfiguration(s);
        if (!module.isConfigured())
            continue;
        module.stopLoggingChannel(channel);
        m_port.setConfiguration(s, module);
    }
    refresh();
}

// Does not redraw; handleConfigurationChanged() calls refresh() after it.
void FemloxSensorButton::stopLoggingChannel(FemloxSplitter splitter, unsigned short channel)
{
    ModuleConfiguration module = m_port.getConfiguration(splitter);
    module.stopLoggingChannel(channel);
    m_port.setConfiguration(splitter, module);
}

void FemloxSensorButton::disconnectSensor(FemloxSplitter splitter)
{
    m_port.disconnect(splitter);
    refresh();
}

bool FemloxSensorButton::writeConfiguration(JyxDataStream& stream, unsigned short serialNumber) const
{
    return m_port.writeConfiguration(stream, serialNumber);
}

QList<SensorId> FemloxSensorButton::getConnectedSensorIds(FemloxSplitter splitter) const
{
    return m_port.getSensorIds(splitter);
}

ModuleId FemloxSensorButton::getConnectedModuleId(FemloxSplitter splitter) const
{
    return m_port.getModuleId(splitter);
}
