/*
 * Lays out the box window in code and moves the configuration between the controls and a
 * FemloxBoxConfiguration value: box() collects them, setBox() and readConfiguration() spread a
 * value over them, and counting and writing work on a fresh box(). A port button that settles on a
 * channel reaches portChannelSelected(), which strips the channel from the other ports and clears
 * the switch that stands for it. A click on a switch takes the opposite way through the same
 * disconnectConnectedChannel(). Construction order matters, because the slots are bound by object
 * name at the end of buildForm().
 */
#include "FemloxConfigurationWidget.h"

#include "FemloxSensorButton.h"
#include "import/channels/DramoChannels.h"
#include "model/channels/ColorManager.h"
#include "model/platform/Icons.h"
#include "settings/JyxSettings.h"
#include "widgets/ClickableLineEdit.h"
#include "widgets/Labels.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DramoSensors;

namespace {

// The style hint makes Qt pick another fixed-width font where Courier New is not installed.
QFont courier()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

QToolButton* connectionToggle(QWidget* parent, QString const& name, QString const& icon, QString const& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setMinimumSize(40, 42);
    button->setIcon(getIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(text);
    return button;
}

} // namespace

// The upper bound stops short of 65534 and 65535, which mean Any and no number, so neither can be
// typed as a box's own number.
FemloxSerialNumberValidator::FemloxSerialNumberValidator(QObject* parent)
    : QIntValidator(1, 65533, parent)
{
}

QValidator::State FemloxSerialNumberValidator::validate(QString& text, int& pos) const
{
    // QIntValidator lets a leading plus through, so it is refused here. A minus needs no test of
    // its own, because the lower bound of 1 already rules it out.
    if (text.contains(QLatin1Char('+')))
        return Invalid;
    return QIntValidator::validate(text, pos);
}

FemloxConfigurationWidget::FemloxConfigurationWidget(
    ChannelSet const& storeChannels, int serialNumber, FemloxConfigurationWidget* source, QWidget* parent)
    : QWidget(parent)
    , m_channels(storeChannels)
{
    // Has to come first, as everything below uses the controls it creates. The named slots are
    // bound when it returns, so filling in the serial number already runs them, but no outside
    // listener can be connected yet to hear serialNumberChanged().
    buildForm();
    // With a parent the widget would be embedded in it; the flag makes it a window of its own
    // while the parent still owns it.
    setWindowFlag(Qt::Window);
    setWindowModality(Qt::WindowModal);
    // Closing only hides the window, so the controls keep the configuration and it can be shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_labelAny->setHoverHighlight(false);

    m_lineEditSerialNumber->setValidator(new FemloxSerialNumberValidator(this));
    if (isSerialNumberValid(serialNumber))
        m_lineEditSerialNumber->setText(QString::number(serialNumber));
    else if (serialNumber == SERIAL_ANY)
        m_radioAny->setChecked(true);

    // arg() fills the lowest-numbered marker, so both %1 in the link become the address while %20
    // stays as the encoded space of the subject. The outer text uses replace() to put the finished
    // link in.
    m_labelHelp->setText(tr("Questions? Contact us at %0.")
                             .replace(QStringLiteral("%0"),
                                 QStringLiteral("<a href=\"mailto:%1?subject=Femlox%20Configuration\">%1</a>")
                                     .arg(JyxSettings::getFemloxSupportAddress().toHtmlEscaped())));

    // Only the seven ports in m_ports get store channels and a connection. The two expansion
    // buttons are given their port below and stay outside the configuration.
    for (auto it = m_ports.constBegin(); it != m_ports.constEnd(); ++it) {
        it.value()->setPort(it.key());
        it.value()->setStoreChannels(m_channels);
        connect(it.value(), &FemloxSensorButton::channelSelected, this, &FemloxConfigurationWidget::portChannelSelected);
    }
    m_btnExp1->setPort(PORT_EXP);
    m_btnExp2->setPort(PORT_EXP);

    // The colour swatch is added for the On state only, so the switch shows the first RPM
    // channel's colour while checked and its ordinary icon while unchecked.
    ChannelSet rpmChannels = m_channels.getChannelsWithType(Channel::TYPE_RPM);
    if (!rpmChannels.isEmpty()) {
        QIcon swatch = ColorManager::newIcon((*rpmChannels.begin())->getColor(), 16, 16);
        QIcon icon = m_btnRpmConnected->icon();
        icon.addPixmap(swatch.pixmap(m_btnRpmConnected->iconSize()), QIcon::Normal, QIcon::On);
        m_btnRpmConnected->setIcon(icon);
    }

    // Serial number and active flag are deliberately left out of the copy. Each port needs
    // refresh() because setPortConfiguration() changes the data without redrawing the button.
    if (source) {
        for (auto it = m_ports.constBegin(); it != m_ports.constEnd(); ++it) {
            it.value()->setPortConfiguration(source->getConfiguration(it.key()));
            it.value()->refresh();
        }
        m_btnRpmConnected->setChecked(source->isRPMConnected());
        m_btnIMUConnected->setChecked(source->isIMUConnected());
    }
    connect(m_groupActive, &QGroupBox::toggled, this, &FemloxConfigurationWidget::activeChanged);
}

FemloxConfigurationWidget::~FemloxConfigurationWidget() = default;

void FemloxConfigurationWidget::buildForm()
{
    setObjectName(QStringLiteral("FemloxConfigurationWidget"));
    setWindowTitle(tr("Femlox Configuration"));
    resize(713, 320);
    auto* outer = new QVBoxLayout(this);
    m_groupActive = new QGroupBox(tr("Femlox active"), this);
    m_groupActive->setObjectName(QStringLiteral("groupActive"));
    m_groupActive->setCheckable(true);
    m_groupActive->setChecked(true);
    auto* grid = new QGridLayout(m_groupActive);

    auto portButton = [this](char const* name) {
        auto* button = new FemloxSensorButton(m_groupActive);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(96, 96);
        return button;
    };
    auto* btnRecvSpeed = portButton("btnRecvSpeed");
    auto* btnTempA = portButton("btnTempA");
    auto* btnTempB = portButton("btnTempB");
    auto* btnFlexA = portButton("btnFlexA");
    auto* btnFlexB = portButton("btnFlexB");
    auto* btnFlexC = portButton("btnFlexC");
    auto* btnFlexD = portButton("btnFlexD");
    m_btnExp1 = portButton("btnExp1");
    m_btnExp2 = portButton("btnExp2");

    auto* upper = new QHBoxLayout();
    upper->setContentsMargins(50, 0, 0, 0);
    // The casts give the braced list one element type; with mixed pointer types the loop could not
    // deduce it. The order is the left-to-right order on screen.
    for (QWidget* w : {static_cast<QWidget*>(btnFlexD), static_cast<QWidget*>(btnFlexB),
             static_cast<QWidget*>(btnTempB), static_cast<QWidget*>(m_btnExp1), static_cast<QWidget*>(m_btnExp2)})
        upper->addWidget(w);
    grid->addLayout(upper, 0, 2);

    auto* toggles = new QVBoxLayout();
    m_btnRpmConnected = connectionToggle(m_groupActive, QStringLiteral("btnRpmConnected"),
        QStringLiteral("bandwidth"), tr("RPM"));
    m_btnIMUConnected = connectionToggle(m_groupActive, QStringLiteral("btnIMUConnected"),
        QStringLiteral("joystick"), tr("IMU"));
    toggles->addWidget(m_btnRpmConnected);
    toggles->addWidget(m_btnIMUConnected);
    grid->addLayout(toggles, 0, 3);

    auto* frame = new QFrame(m_groupActive);
    frame->setObjectName(QStringLiteral("frame_10"));
    frame->setMinimumSize(96, 96);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addStretch();
    auto* labelSerialNumber = new QLabel(tr("Serial\nNumber"), frame);
    labelSerialNumber->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(labelSerialNumber);
    auto* form = new QFormLayout();
    m_radioAny = new QRadioButton(frame);
    m_radioAny->setObjectName(QStringLiteral("radioAny"));
    m_labelAny = new ClickableLabel(frame);
    m_labelAny->setObjectName(QStringLiteral("labelAny"));
    m_labelAny->setText(tr("Any"));
    m_labelAny->setAlignment(Qt::AlignCenter);
    m_labelAny->setFont(courier());
    m_labelAny->setFrameShape(QFrame::StyledPanel);
    m_labelAny->setFixedHeight(19);
    form->addRow(m_radioAny, m_labelAny);
    m_radioSerialNumber = new QRadioButton(frame);
    m_radioSerialNumber->setObjectName(QStringLiteral("radioSerialNumber"));
    // Both radio buttons share the frame as parent, which makes them exclusive: checking one
    // unchecks the other. This happens before the slots are bound, so it sends no signal.
    m_radioSerialNumber->setChecked(true);
    m_lineEditSerialNumber = new ClickableLineEdit(frame);
    m_lineEditSerialNumber->setObjectName(QStringLiteral("lineEditSerialNumber"));
    m_lineEditSerialNumber->setPlaceholderText(tr("Serial"));
    // Five characters are enough for the largest number, 65533.
    m_lineEditSerialNumber->setMaxLength(5);
    m_lineEditSerialNumber->setAlignment(Qt::AlignCenter);
    m_lineEditSerialNumber->setFont(courier());
    m_lineEditSerialNumber->setFixedHeight(19);
    m_lineEditSerialNumber->setMaximumWidth(96);
    form->addRow(m_radioSerialNumber, m_lineEditSerialNumber);
    frameLayout->addLayout(form);

    auto* lower = new QHBoxLayout();
    lower->setContentsMargins(0, 0, 50, 0);
    for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(btnFlexC), static_cast<QWidget*>(btnFlexA),
             static_cast<QWidget*>(btnRecvSpeed), static_cast<QWidget*>(btnTempA)})
        lower->addWidget(w);
    grid->addLayout(lower, 2, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 2, 3);
    outer->addWidget(m_groupActive);

    auto* bottom = new QHBoxLayout();
    m_labelHelp = new QLabel(this);
    m_labelHelp->setObjectName(QStringLiteral("labelHelp"));
    m_labelHelp->setOpenExternalLinks(true);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    bottom->addWidget(m_labelHelp);
    bottom->addWidget(m_buttonBox);
    outer->addLayout(bottom);

    // The map decides which ports belong to the configuration: box(), setBox(),
    // readConfiguration() and the channel exclusion all walk it. A port button that is not
    // inserted here is drawn but never stored.
    m_ports.insert(PORT_RECV_SPEED, btnRecvSpeed);
    m_ports.insert(PORT_TEMP_A, btnTempA);
    m_ports.insert(PORT_TEMP_B, btnTempB);
    m_ports.insert(PORT_FLEX_A, btnFlexA);
    m_ports.insert(PORT_FLEX_B, btnFlexB);
    m_ports.insert(PORT_FLEX_C, btnFlexC);
    m_ports.insert(PORT_FLEX_D, btnFlexD);
    // Binds each on_<object name>_<signal> slot to the child of that name. It must follow the
    // creation and naming of the controls, and renaming an object without its slot breaks the
    // connection.
    QMetaObject::connectSlotsByName(this);
}

QAbstractButton* FemloxConfigurationWidget::closeButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Close);
}

// Any wins over the field: a number typed earlier stays in the field while Any is checked, but
// does not count.
unsigned short FemloxConfigurationWidget::getSerialNumber() const
{
    if (m_radioAny->isChecked())
        return SERIAL_ANY;
    return parseSerialText(m_lineEditSerialNumber->text());
}

// Moving from Any to a number can send serialNumberChanged() twice. Unchecking Any reports the
// number still in the field, then the new text reports the new one, so listeners should act on the
// last value.
void FemloxConfigurationWidget::setSerialNumber(unsigned short serialNumber)
{
    if (serialNumber == SERIAL_ANY) {
        m_radioAny->setChecked(true);
        return;
    }
    m_radioSerialNumber->setChecked(true);
    m_lineEditSerialNumber->setText(formatSerialNumber(serialNumber));
}

bool FemloxConfigurationWidget::isActive() const
{
    return m_groupActive->isChecked();
}

void FemloxConfigurationWidget::setActive(bool active)
{
    m_groupActive->setChecked(active);
}

bool FemloxConfigurationWidget::isRPMConnected() const
{
    return m_btnRpmConnected->isChecked();
}

bool FemloxConfigurationWidget::isIMUConnected() const
{
    return m_btnIMUConnected->isChecked();
}

// A port without an entry in m_ports, such as PORT_EXP, gives a default PortConfiguration instead
// of a null access.
PortConfiguration FemloxConfigurationWidget::getConfiguration(FemloxPort port) const
{
    FemloxSensorButton* button = m_ports.value(port);
    return button ? button->getPortConfiguration() : PortConfiguration();
}

FemloxBoxConfiguration FemloxConfigurationWidget::box() const
{
    FemloxBoxConfiguration box(getSerialNumber());
    box.setActive(isActive());
    for (auto it = m_ports.constBegin(); it != m_ports.constEnd(); ++it)
        box.setConfiguration(it.key(), it.value()->getPortConfiguration());
    box.setRPMConnected(isRPMConnected());
    box.setIMUConnected(isIMUConnected());
    return box;
}

// Setting the switches from code emits toggled() but not clicked(), so
// on_btnRpmConnected_clicked() and on_btnIMUConnected_clicked() do not run and the ports just
// filled in keep their channels.
void FemloxConfigurationWidget::setBox(FemloxBoxConfiguration const& box)
{
    setSerialNumber(box.getSerialNumber());
    setActive(box.isActive());
    for (auto it = m_ports.constBegin(); it != m_ports.constEnd(); ++it) {
        it.value()->setPortConfiguration(box.getConfiguration(it.key()));
        it.value()->refresh();
    }
    m_btnRpmConnected->setChecked(box.isRPMConnected());
    m_btnIMUConnected->setChecked(box.isIMUConnected());
}

QList<SensorConfiguration> FemloxConfigurationWidget::getSensorConfigurations() const
{
    return box().getSensorConfigurations();
}

int FemloxConfigurationWidget::getSensorCount() const
{
    return box().getSensorCount();
}

bool FemloxConfigurationWidget::writeConfiguration(JyxDataStream& stream) const
{
    return box().writeConfiguration(stream);
}

// Parses into a copy taken from box(), so a failed read returns before any control is touched.
// Unlike setBox(), it only ever turns the RPM and IMU switches on, and it leaves the choice
// between Any and a number alone.
bool FemloxConfigurationWidget::readConfiguration(JyxDataStream& stream, unsigned short serialNumber)
{
    FemloxBoxConfiguration read = box();
    if (!read.readConfiguration(stream, serialNumber))
        return false;
    setActive(read.isActive());
    for (auto it = m_ports.constBegin(); it != m_ports.constEnd(); ++it) {
        it.value()->setPortConfiguration(read.getConfiguration(it.key()));
        it.value()->refresh();
    }
    if (read.isRPMConnected())
        m_btnRpmConnected->setChecked(true);
    if (read.isIMUConnected())
        m_btnIMUConnected->setChecked(true);
    if (isSerialNumberValid(serialNumber))
        m_lineEditSerialNumber->setText(formatSerialNumber(serialNumber));
    return true;
}

void FemloxConfigurationWidget::setPrompts(SetupPrompts* prompts)
{
    for (FemloxSensorButton* port : qAsConst(m_ports))
        port->setPrompts(prompts);
}

// `button` is the port that just took the channel and keeps it. Null means a switch took it: then
// every port gives it up and the switches are left alone, or the switch just clicked would turn
// itself off again. For example, channel 46 chosen on Flex A is removed from the other six ports
// and unchecks IMU.
void FemloxConfigurationWidget::disconnectConnectedChannel(unsigned short channel, FemloxSensorButton* button)
{
    for (FemloxSensorButton* port : qAsConst(m_ports))
        if (port != button)
            port->disconnectDuplicateChannels(channel);
    if (!button)
        return;
    if (channel == 4)
        m_btnRpmConnected->setChecked(false);
    else if (DramoChannels::channelIsIMU(DramoChannels::DramoChannelId(channel)))
        m_btnIMUConnected->setChecked(false);
}

// The warning icon needs both an invalid state and a checked switch, while the tooltip follows the
// invalid state alone. An unchecked switch therefore keeps its normal icon but still explains the
// limit.
void FemloxConfigurationWidget::setRPMConnectionValid(bool valid)
{
    bool warn = !valid && m_btnRpmConnected->isChecked();
    m_btnRpmConnected->setIcon(getIcon(warn ? QStringLiteral("warning") : QStringLiteral("bandwidth")));
    m_btnRpmConnected->setToolTip(
        valid ? QString() : tr("RPM connected on multiple boxes. It can only be selected on one box."));
}

// Keeps the Close button disabled until a box is named, so the user cannot leave through it
// without a number or Any.
void FemloxConfigurationWidget::updateCloseButton()
{
    QAbstractButton* close = closeButton();
    if (!close)
        return;
    bool known = getSerialNumber() != SERIAL_NONE;
    close->setEnabled(known);
    close->setToolTip(known ? QString() : tr("Select \"Any\" or enter a serial number"));
}

// Hides QWidget::show() to open the window at a channel. NO_CHANNEL puts the cursor in the serial
// number field instead, and a channel that is not found on a port just leaves the window open.
void FemloxConfigurationWidget::show(unsigned short chId)
{
    QWidget::show();
    if (chId == NO_CHANNEL) {
        m_lineEditSerialNumber->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The search ends at the first port that reports the channel as its own, even if the user
    // cancels the dialog that configure() opened.
    if (chId <= 75)
        for (FemloxSensorButton* port : qAsConst(m_ports))
            if (port->configure(chId))
                return;
}

// Relies on sender() to know which port to spare, so it has to be reached through the signal.
// Called directly, it would pass null and the choosing port would lose the channel too.
void FemloxConfigurationWidget::portChannelSelected(unsigned short channel)
{
    disconnectConnectedChannel(channel, qobject_cast<FemloxSensorButton*>(sender()));
}

void FemloxConfigurationWidget::on_btnRpmConnected_clicked()
{
    if (m_btnRpmConnected->isChecked())
        disconnectConnectedChannel(4, nullptr);
}

// Takes channels 44 to 49, six in all, off the ports. Unchecking the switch gives nothing back to
// them.
void FemloxConfigurationWidget::on_btnIMUConnected_clicked()
{
    if (m_btnIMUConnected->isChecked())
        for (unsigned short channel = 44; channel <= 49; ++channel)
            disconnectConnectedChannel(channel, nullptr);
}

// Runs for both directions, since unchecking Any is how choosing a number shows up here. The field
// is usable only while Any is off.
void FemloxConfigurationWidget::on_radioAny_toggled(bool checked)
{
    m_lineEditSerialNumber->setEnabled(!checked);
    emit serialNumberChanged(getSerialNumber());
    updateCloseButton();
}

void FemloxConfigurationWidget::on_lineEditSerialNumber_textChanged(QString const&)
{
    emit serialNumberChanged(getSerialNumber());
    updateCloseButton();
}

void FemloxConfigurationWidget::on_labelAny_clicked()
{
    m_radioAny->setChecked(true);
}

void FemloxConfigurationWidget::on_lineEditSerialNumber_clicked()
{
    m_radioSerialNumber->setChecked(true);
}

void FemloxConfigurationWidget::on_buttonBox_clicked(QAbstractButton* button)
{
    if (button != closeButton())
        return;
    // Sent before close(), so listeners still find the window open.
    emit closing();
    close();
}
