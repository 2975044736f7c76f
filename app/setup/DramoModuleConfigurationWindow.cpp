/*
 * Common part of the module settings dialogs: it builds the frame around a subclass's form, turns
 * control changes and button clicks into saveConfiguration() calls, and fills and searches the
 * combo boxes. A subclass calls setUpForm(), adds its rows and finishes with addButtonBox(). The
 * shared state is m_port, which saveConfiguration() updates from the controls. Combo boxes carry
 * their values as item data, so selecting and saving never depend on the displayed text.
 */
#include "DramoModuleConfigurationWindow.h"

#include "devices/femlox/DramoSensors.h"
#include "import/channels/DramoChannels.h"
#include "model/channels/Channel.h"
#include "model/channels/ColorManager.h"
#include "widgets/Named.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QVBoxLayout>

using namespace DramoSensors;

DramoModuleConfigurationWindow::DramoModuleConfigurationWindow(
    PortConfiguration const& port, FemloxSplitter splitter, QWidget* parent)
    : QDialog(parent)
    , m_port(port)
    , m_splitter(splitter)
{
}

void DramoModuleConfigurationWindow::handleConfigurationChanged()
{
    // The warning may be judged from m_port, so the controls have to be written there first; in
    // the other order it would lag one change behind.
    saveConfiguration();
    updateWarningVisibility(true);
}

void DramoModuleConfigurationWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    QDialogButtonBox::ButtonRole role = m_buttonBox->buttonRole(button);
    if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole) {
        // Saves again although each change was already written: values selected while the dialog
        // was being set up reach m_port here even if the user touched nothing.
        saveConfiguration();
        done(QDialog::Accepted);
    } else {
        done(QDialog::Rejected);
    }
}

QVBoxLayout* DramoModuleConfigurationWindow::setUpForm(
    char const* objectName, QSize size, QString const& title, QFormLayout** formLayout)
{
    setObjectName(QString::fromLatin1(objectName));
    resize(size);
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    *formLayout = named(new QFormLayout(), "formLayout");
    layout->addLayout(*formLayout, 1);
    return layout;
}

void DramoModuleConfigurationWindow::addButtonBox(QVBoxLayout* layout)
{
    auto* line = named(new QFrame(this), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox");
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &DramoModuleConfigurationWindow::on_buttonBox_clicked);
}

void DramoModuleConfigurationWindow::fillRates(QComboBox* combo, bool withOff, int lastEntry)
{
    if (withOff)
        combo->addItem(tr("Off"), 0);
    // Entry 0 of the table is never listed, and the size test cuts off a lastEntry beyond its end.
    // With lastEntry 9, entries 1 to 9 are added.
    for (int i = 1; i <= lastEntry && i < int(LOGGING_FREQUENCIES.size()); ++i)
        combo->addItem(tr("%1 Hz").arg(LOGGING_FREQUENCIES[size_t(i)]), LOGGING_FREQUENCIES[size_t(i)]);
}

void DramoModuleConfigurationWindow::addChannelItem(QComboBox* combo, ChannelSet const& channels, int dramoChannel)
{
    // Both branches store the logger channel as item data, so selectData() finds the item whether
    // or not a store channel is mapped to it.
    JyxReference<Channel> channel = channels.getChannelMappedToDramo(dramoChannel);
    if (channel)
        combo->addItem(
            ColorManager::newIcon(channel->getColor(), 16, 16), channel->getDisplayName(), dramoChannel);
    else
        combo->addItem(DramoChannels::getDisplayName(dramoChannel), dramoChannel);
}

void DramoModuleConfigurationWindow::selectData(QComboBox* combo, int value)
{
    // findData() returns -1 for an unknown value, which clears the selection;
    // currentData().toInt() then gives 0.
    combo->setCurrentIndex(combo->findData(value));
}

SensorConfiguration DramoModuleConfigurationWindow::firstRecordOf(
    QList<SensorConfiguration> const& records, SensorId sensor)
{
    for (SensorConfiguration const& record : records)
        if (record.getSensorId() == sensor)
            return record;
    return SensorConfiguration::getInvalidSensorConfiguration();
}

SensorConfiguration DramoModuleConfigurationWindow::keptOrDefaultRecord(
    QList<SensorConfiguration> const& kept, ModuleConfiguration const& defaults, SensorId sensor)
{
    SensorConfiguration record = firstRecordOf(kept, sensor);
    // A miss comes back as the invalid record, so this one test covers both a missing and an
    // invalid kept record.
    return record.isValid() ? record : firstRecordOf(defaults.sensors, sensor);
}
