/*
 * Provides the row that stands for one box configuration and the "Add New" row that asks for
 * another. A configuration row starts with its data in m_config and creates the box window only
 * when it is first needed; from then on the window holds the current state, and box() and
 * getSerialNumber() choose the right source. The constructors build the form, settle m_config and
 * then call completeConstruction(), in that order. Changes travel from the window through the
 * handlers to the label and on to the owning list by signals, while saving serialises box() in
 * memory before a file is touched.
 */
#include "FemloxConfigurationListItem.h"

#include "FemloxConfigurationWidget.h"
#include "SensorConfigurationMenu.h"
#include "devices/dramo/SetupFolder.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/foundation/JyxDataStream.h"
#include "model/platform/Icons.h"
#include "widgets/Labels.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace DramoSensors;

namespace {

QFont courier()
{
    QFont font(QStringLiteral("Courier New"));
    // The hint makes Qt choose another fixed-width font where Courier New is not installed.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString const PINK = QStringLiteral("background-color:pink");

} // namespace

FemloxConfigurationListItem::FemloxConfigurationListItem(
    JyxDataStream& stream, ChannelSet const& channels, unsigned short serialNumber, QWidget* parent)
    : QWidget(parent)
    , m_config(serialNumber)
    , m_channels(channels)
{
    buildForm();
    // The stream is used only during construction, so the caller may close the file as soon as the
    // row exists.
    m_config = readBox(stream, serialNumber);
    completeConstruction();
}

FemloxBoxConfiguration FemloxConfigurationListItem::readBox(JyxDataStream& stream, unsigned short serialNumber)
{
    // A file that does not read gives an empty configuration for the same box.
    FemloxBoxConfiguration box(serialNumber);
    // A failed read may leave box partly filled, so a fresh object replaces it rather than keeping
    // half a configuration.
    if (!box.readConfiguration(stream, serialNumber))
        box = FemloxBoxConfiguration(serialNumber);
    return box;
}

FemloxConfigurationListItem::FemloxConfigurationListItem(
    ChannelSet const& channels, unsigned short serialNumber, QWidget* parent)
    : QWidget(parent)
    , m_config(serialNumber)
    , m_channels(channels)
{
    buildForm();
    completeConstruction();
}

FemloxConfigurationListItem::FemloxConfigurationListItem(
    FemloxConfigurationListItem const* source, ChannelSet const& channels, QWidget* parent)
    : QWidget(parent)
    , m_config(SERIAL_NONE)
    , m_channels(channels)
{
    // m_config starts with SERIAL_NONE, so a copy never clashes with its source; its label is pink
    // and a save skips it until a number is entered.
    buildForm();
    if (source) {
        // The ports and the RPM and IMU switches; neither the serial number nor the active flag.
        FemloxBoxConfiguration const original = source->box();
        // Relies on the port values running without gaps from PORT_RECV_SPEED to PORT_FLEX_D; a
        // port added outside that range would not be copied.
        for (int port = PORT_RECV_SPEED; port <= PORT_FLEX_D; ++port)
            m_config.setConfiguration(FemloxPort(port), original.getConfiguration(FemloxPort(port)));
        m_config.setRPMConnected(original.isRPMConnected());
        m_config.setIMUConnected(original.isIMUConnected());
    }
    completeConstruction();
}

FemloxConfigurationListItem::FemloxConfigurationListItem(
    FemloxBoxConfiguration const& box, ChannelSet const& channels, QWidget* parent)
    : QWidget(parent)
    , m_config(box)
    , m_channels(channels)
{
    buildForm();
    completeConstruction();
}

FemloxBoxConfiguration FemloxConfigurationListItem::box() const
{
    // Once the window exists m_config is no longer updated, so reading it directly would lose the
    // user's edits.
    return m_box ? m_box->box() : m_config;
}

FemloxConfigurationWidget* FemloxConfigurationListItem::configurationWidget()
{
    if (m_box)
        return m_box;
    m_box = new FemloxConfigurationWidget(m_channels, m_config.getSerialNumber(), nullptr, this);
    // Filled before the signals are connected, so loading the window does not come back as a
    // change; the label already shows these values.
    m_box->setBox(m_config);
    m_box->hide();
    connect(m_box, &FemloxConfigurationWidget::serialNumberChanged, this,
        &FemloxConfigurationListItem::handleSerialNumberChanged);
    connect(m_box, &FemloxConfigurationWidget::activeChanged, this, &FemloxConfigurationListItem::handleActiveChanged);
    // The sensor count on the button is brought up to date when the window closes, not during
    // editing.
    connect(m_box, &FemloxConfigurationWidget::closing, this, &FemloxConfigurationListItem::refreshSensorButtonText);
    return m_box;
}

void FemloxConfigurationListItem::buildForm()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(new QLabel(tr("S/N:"), this));
    m_lblActive = new ClickableLabel(this);
    m_lblActive->setObjectName(QStringLiteral("lblActive"));
    m_lblActive->setFixedWidth(64);
    m_lblActive->setFont(courier());
    m_lblActive->setFrameShape(QFrame::StyledPanel);
    m_lblActive->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lblActive);
    m_btnCopy = new QPushButton(tr("Copy"), this);
    m_btnCopy->setToolTip(tr("Copy this configuration to a new one"));
    layout->addWidget(m_btnCopy);
    m_btnDelete = new QPushButton(tr("Delete"), this);
    m_btnDelete->setToolTip(tr("Delete this configuration"));
    layout->addWidget(m_btnDelete);
    m_btnSensors = new QPushButton(this);
    // The style sheet below selects the button by this name, so both must change together.
    m_btnSensors->setObjectName(QStringLiteral("btnSensors"));
    m_btnSensors->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_btnSensors->setIcon(getIcon(QStringLiteral("configure")));
    m_btnSensors->setIconSize(QSize(15, 15));
    m_btnSensors->setToolTip(tr("See configured sensors"));
    m_btnSensors->setStyleSheet(
        QStringLiteral("QPushButton#btnSensors::menu-indicator {image: none; left: 10px }"));
    layout->addWidget(m_btnSensors, 1);
}

void FemloxConfigurationListItem::completeConstruction()
{
    // A configuration read as inactive stays inactive: the flag is the file's.
    m_menu = new SensorConfigurationMenu(m_btnSensors);
    m_btnSensors->setMenu(m_menu);
    // The menu is filled each time it opens, so it shows the sensors as they are in the window at
    // that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &FemloxConfigurationListItem::handleAboutToShowSensorMenu);
    connect(m_menu, &SensorConfigurationMenu::configurePressed, this,
        &FemloxConfigurationListItem::handleConfigurePressed);
    // The signals carry no row, so the list identifies this one through sender(); they must be
    // emitted by the item itself.
    connect(m_btnCopy, &QPushButton::clicked, this, &FemloxConfigurationListItem::copyRequested);
    connect(m_btnDelete, &QPushButton::clicked, this, &FemloxConfigurationListItem::deleteRequested);
    connect(m_lblActive, &ClickableLabel::clicked, this, &FemloxConfigurationListItem::handleSerialNumberClicked);
    // Runs the same handlers as a later change, so the label starts in a matching state. m_config
    // must be final by now and the label built.
    handleSerialNumberChanged(m_config.getSerialNumber());
    handleActiveChanged(m_config.isActive());
    refreshSensorButtonText();
}

unsigned short FemloxConfigurationListItem::getSerialNumber() const
{
    return m_box ? m_box->getSerialNumber() : m_config.getSerialNumber();
}

bool FemloxConfigurationListItem::validateSerialNumber(unsigned short serialNumber)
{
    // Returns true when the numbers differ, and recolours the label either way, so a mark from an
    // earlier clash disappears once the typed number changes.
    bool differs = getSerialNumber() != serialNumber;
    m_lblActive->setStyleSheet(differs ? QString() : PINK);
    return differs;
}

bool FemloxConfigurationListItem::writeConfiguration(QString const& mountPath) const
{
    // One snapshot supplies both the file name and the content, so the two cannot disagree.
    FemloxBoxConfiguration const configuration = box();
    unsigned short serialNumber = configuration.getSerialNumber();
    // Having nothing to write counts as success, so an unnumbered row does not make the whole save
    // fail.
    if (serialNumber == SERIAL_NONE)
        return true;
    QString path = QStringLiteral("%1/%2").arg(mountPath, getConfigurationFilename(serialNumber));
    // The configuration is serialised to memory first; the && chain reaches replaceSetupFile()
    // only if that worked, so a failed serialisation leaves the existing file alone.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    JyxDataStream stream(&buffer);
    stream.setVersion(17);
    bool written = configuration.writeConfiguration(stream);
    QString error;
    return written && stream.status() == QDataStream::Ok && DramoSetup::replaceSetupFile(path, buffer.data(), &error);
}

FemloxConfigurationWidget* FemloxConfigurationListItem::getDefaultConfigurationWidget(unsigned short serialNumber)
{
    // Gives a new window on every call and does not store it in m_box, so edits made there do not
    // reach box(). The row is its parent and deletes it at the latest.
    return new FemloxConfigurationWidget(m_channels, serialNumber, nullptr, this);
}

void FemloxConfigurationListItem::handleConfigurePressed(unsigned short chId)
{
    FemloxConfigurationWidget* window = configurationWidget();
    window->activateWindow();
    window->show(chId);
}

void FemloxConfigurationListItem::handleActiveChanged(bool active)
{
    // Qt gives a disabled widget no mouse clicks, so the window of an inactive box is reached
    // through the sensor button, as the tooltip says.
    m_lblActive->setEnabled(active);
    QFont font = m_lblActive->font();
    font.setStrikeOut(!active);
    m_lblActive->setFont(font);
    m_lblActive->setToolTip(active ? QString()
                                   : tr("This box configuration is inactive. You can change this by clicking on the "
                                        "\"Configure\" button on the right."));
}

void FemloxConfigurationListItem::handleSerialNumberChanged(unsigned short serialNumber)
{
    m_lblActive->setText(formatSerialNumber(serialNumber));
    // Must come before the signal: the list may answer it by marking this row pink for a clash,
    // and setting the style afterwards would wipe that mark.
    m_lblActive->setStyleSheet(serialNumber == SERIAL_NONE ? PINK : QString());
    emit serialNumberChanged(serialNumber);
}

void FemloxConfigurationListItem::refreshSensorButtonText()
{
    // tr() puts the count in place of %n and lets a translation pick the plural form;
    // untranslated, 3 gives "3 sensor(s) configured".
    m_btnSensors->setText(tr("%n sensor(s) configured", nullptr, box().getSensorCount()));
}

void FemloxConfigurationListItem::handleAboutToShowSensorMenu()
{
    m_menu->setConfiguration(box().getSensorConfigurations(), m_channels);
}

void FemloxConfigurationListItem::handleSerialNumberClicked()
{
    handleConfigurePressed(FemloxConfigurationWidget::NO_CHANNEL);
}

FemloxConfigurationListNewItem::FemloxConfigurationListNewItem(bool any, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(new QLabel(tr("S/N:"), this));
    // Both pages are built for either kind of row, so m_lineEditSerialNumber is never null; the
    // page on top tells the kinds apart.
    m_stackedWidget = new QStackedWidget(this);
    auto* pageAny = new QWidget(m_stackedWidget);
    auto* anyLayout = new QHBoxLayout(pageAny);
    anyLayout->setContentsMargins(0, 0, 0, 0);
    auto* labelAny = new QLabel(tr("Any"), pageAny);
    labelAny->setFixedWidth(64);
    labelAny->setFont(courier());
    labelAny->setFrameShape(QFrame::StyledPanel);
    labelAny->setAlignment(Qt::AlignCenter);
    anyLayout->addWidget(labelAny);
    m_pageSN = new QWidget(m_stackedWidget);
    auto* snLayout = new QHBoxLayout(m_pageSN);
    snLayout->setContentsMargins(0, 0, 0, 0);
    m_lineEditSerialNumber = new QLineEdit(m_pageSN);
    m_lineEditSerialNumber->setObjectName(QStringLiteral("lineEditSerialNumber"));
    m_lineEditSerialNumber->setFixedWidth(64);
    m_lineEditSerialNumber->setFont(courier());
    m_lineEditSerialNumber->setMaxLength(5);
    m_lineEditSerialNumber->setAlignment(Qt::AlignCenter);
    m_lineEditSerialNumber->setPlaceholderText(tr("Serial"));
    snLayout->addWidget(m_lineEditSerialNumber);
    m_stackedWidget->addWidget(pageAny);
    m_stackedWidget->addWidget(m_pageSN);
    m_stackedWidget->setFixedWidth(64);
    layout->addWidget(m_stackedWidget);
    m_pushButton = new QPushButton(getIcon(QStringLiteral("add")), tr("Add New"), this);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));
    layout->addWidget(m_pushButton);
    m_labelHelp = new QLabel(this);
    layout->addWidget(m_labelHelp);
    layout->addStretch(1);
    m_lineEditSerialNumber->setValidator(new FemloxSerialNumberValidator(this));
    // Connects the on_<object name>_<signal> slots, so the children must already exist and be
    // named. Renaming "pushButton" or "lineEditSerialNumber" without its slot would break the link
    // with no compile error.
    QMetaObject::connectSlotsByName(this);

    if (any) {
        m_stackedWidget->setCurrentWidget(pageAny);
        m_pushButton->setEnabled(true);
        m_labelHelp->setText(tr("Choose this if you have only one Femlox."));
        m_labelHelp->setToolTip(tr("This configuration will apply to any Femlox that doesn't have a configuration "
                                   "with a serial number."));
    } else {
        m_stackedWidget->setCurrentWidget(m_pageSN);
        m_labelHelp->setText(tr("Choose this if you have multiple boxes."));
    }
}

unsigned short FemloxConfigurationListNewItem::getSerialNumber() const
{
    // The Any row answers by its page alone, whatever its hidden text field holds.
    if (m_stackedWidget->currentWidget() != m_pageSN)
        return SERIAL_ANY;
    return parseSerialText(m_lineEditSerialNumber->text());
}

void FemloxConfigurationListNewItem::setAddEnabled(bool enabled)
{
    m_pushButton->setEnabled(enabled);
}

void FemloxConfigurationListNewItem::on_pushButton_clicked()
{
    // Emitted before the field is cleared, because the list reads the typed number while handling
    // the signal. Clearing a typed number then fires textChanged, which makes the list check its
    // rows again.
    emit addNewClicked();
    m_lineEditSerialNumber->clear();
}

void FemloxConfigurationListNewItem::on_lineEditSerialNumber_textChanged(QString const& text)
{
    // Enabled first, so that the list can overrule it while handling the signal below: if 40 is
    // typed and a row has 40, the button is switched on here and off again by
    // setAddEnabled(false).
    if (!text.isEmpty())
        m_pushButton->setEnabled(true);
    emit serialNumberChanged(getSerialNumber());
}
