#pragma once
// The settings dialogs of a module on a Femlox port share this base: each edits a copy of the
// port's configuration (both sub-ports, so a dialog can check what it may share a splitter with)
// and the module at one splitter position inside it. Every change of a control is written into
// that copy at once (handleConfigurationChanged); the opener reads getPortConfiguration() after the
// dialog was accepted and drops it otherwise.
//
// The helpers fill the lists every dialog has: logging rates ("%1 Hz", the rate as item data,
// optionally led by "Off" = 0) and logger channels (the store channel mapped to the logger
// channel, with its colour, or the logger's own name), and select an item by its data. GUI thread
// only.

#include "devices/femlox/PortConfiguration.h"
#include "widgets/ConnectionManager.h"

#include <QDialog>

class ChannelSet;
class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QVBoxLayout;

class DramoModuleConfigurationWindow : public QDialog, public ConnectionManager
{
    Q_OBJECT

public:
    DramoModuleConfigurationWindow(
        DramoSensors::PortConfiguration const& port, DramoSensors::FemloxSplitter splitter, QWidget* parent);

    DramoSensors::PortConfiguration getPortConfiguration() const { return m_port; }
    DramoSensors::FemloxSplitter getSplitter() const { return m_splitter; }
    // The module being edited (a copy).
    DramoSensors::ModuleConfiguration getModuleConfiguration() const { return m_port.getConfiguration(m_splitter); }

    // Writes the controls into the edited port configuration.
    virtual void saveConfiguration() = 0;
    // Shows or hides the dialog's incompatibility warning (the dialogs without one do nothing).
    virtual void updateWarningVisibility(bool animate) = 0;

    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    void handleConfigurationChanged();
    // OK (or Apply) saves and closes with 1, any other button closes with 0.
    void on_buttonBox_clicked(QAbstractButton* button);

protected:
    // Names, sizes and titles the dialog, drops its context-help button and gives its vertical
    // layout, which holds the form; `formLayout` receives the form.
    QVBoxLayout* setUpForm(char const* objectName, QSize size, QString const& title, QFormLayout** formLayout);
    // Adds the horizontal line and the OK/Cancel box at the end of the dialog's layout.
    void addButtonBox(QVBoxLayout* layout);

    // Appends "Off" (0 Hz) when asked, then the logging rates from 1 Hz up to and including
    // LOGGING_FREQUENCIES[lastEntry].
    static void fillRates(QComboBox* combo, bool withOff, int lastEntry = 12);
    static void addChannelItem(QComboBox* combo, ChannelSet const& channels, int dramoChannel);
    // Selects the item whose data is `value`; no item when none is.
    static void selectData(QComboBox* combo, int value);
    // The first of the records that is of the sensor; the invalid record when none is.
    static DramoSensors::SensorConfiguration firstRecordOf(
        QList<DramoSensors::SensorConfiguration> const& records, DramoSensors::SensorId sensor);
    // The first valid record of the sensor among those kept, else among the module's defaults;
    // the invalid record when neither has one.
    static DramoSensors::SensorConfiguration keptOrDefaultRecord(QList<DramoSensors::SensorConfiguration> const& kept,
        DramoSensors::ModuleConfiguration const& defaults, DramoSensors::SensorId sensor);

    DramoSensors::PortConfiguration m_port;
    DramoSensors::FemloxSplitter m_splitter;

private:
    QDialogButtonBox* m_buttonBox = nullptr;
};
