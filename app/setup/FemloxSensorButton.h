#pragma once
// One port of a Femlox box in the box window: shows what sits on the port (or on each of its two
// sub-ports when a splitter cable is fitted), offers in a menu only the modules and sensors the
// port's input accepts, splits and unsplits the port, and owns the port's configuration.
//
// Choosing a single sensor, an IR box or a lambda module opens its settings dialog on a copy of
// the port; the choice is stored only when the dialog is accepted. The receiver and the RPM input
// have no settings. Every channel a newly configured module logs is announced with
// channelSelected, so the box window can take it away from its other ports.
//
// The menus are built by buildSensorMenu, which tests inspect without running them; the settings
// dialogs and the receiver's note run through the SetupPrompts seam. GUI thread only.

#include "devices/femlox/PortConfiguration.h"
#include "model/channels/Channel.h"

#include <QMap>
#include <QWidget>

class JyxDataStream;
class QBoxLayout;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class SetupPrompts;

class FemloxSensorButton : public QWidget
{
    Q_OBJECT

public:
    static constexpr unsigned short CHANNEL_NOT_SET = 135;
    static constexpr unsigned short NO_CHANNEL = 136;

    explicit FemloxSensorButton(QWidget* parent = nullptr);

    void setPort(DramoSensors::FemloxPort port);
    void setStoreChannels(ChannelSet const& channels) { m_channels = channels; }
    // Where the dialogs and the receiver's note run (not owned); the default seam when null.
    void setPrompts(SetupPrompts* prompts);
    DramoSensors::PortConfiguration getPortConfiguration() const { return m_port; }
    // Replaces the port's configuration (the box window does so when it reads a file); the port
    // stays this button's. Call refresh() afterwards.
    void setPortConfiguration(DramoSensors::PortConfiguration const& configuration);
    void setSplit(bool split);
    void refresh();
    bool configure(unsigned short channel);
    void disconnectDuplicateChannels(unsigned short channel);
    void stopLoggingChannel(DramoSensors::FemloxSplitter splitter, unsigned short channel);
    void disconnectSensor(DramoSensors::FemloxSplitter splitter);
    bool writeConfiguration(JyxDataStream& stream, unsigned short serialNumber) const;

    QList<DramoSensors::SensorId> getConnectedSensorIds(DramoSensors::FemloxSplitter splitter) const;
    DramoSensors::ModuleId getConnectedModuleId(DramoSensors::FemloxSplitter splitter) const;
    bool isTemperaturePort() const;
    bool isFlexPort() const;
    static bool isFlexInput(DramoSensors::FemloxInput input);
    bool hasReceiverSensor() const;
    bool isValidInput(DramoSensors::FemloxInput input, DramoSensors::FemloxSplitter splitter) const;
    bool isTextTooWide(DramoSensors::FemloxSplitter splitter, QString const& text) const;

    // Fills `menu` with the entries for the sub-port (what a click on its button shows).
    void buildSensorMenu(DramoSensors::FemloxSplitter splitter, QMenu* menu);
    QToolButton* buttonFor(DramoSensors::FemloxSplitter splitter) const { return m_buttons.value(splitter); }
    QToolButton* splitterButton() const { return m_btnSplitter; }
    QLabel* nameLabel() const { return m_labelSensorName; }

signals:
    void channelSelected(unsigned short channel);

public slots:
    void split() { setSplit(true); }
    void unsplit() { setSplit(false); }
    void btnSensor_clicked();
    void on_btnSplitter_clicked();
    void handleSensorActionClick();
    void handleDisconnectSensor();
    void handleConfigureSensor();

private:
    void refreshSplit(DramoSensors::FemloxSplitter splitter);
    DramoSensors::ModuleConfiguration getConfiguredModule(DramoSensors::SensorId id, DramoSensors::FemloxSplitter s);
    DramoSensors::ModuleConfiguration getConfiguredModule(DramoSensors::ModuleId id, DramoSensors::FemloxSplitter s);
    // Runs the settings dialog of the module placed at `s` and stores what an accepted dialog
    // edited; returns that, or the module unchanged when the dialog was cancelled or the module
    // has no dialog, or an empty module for a kind no dialog edits.
    DramoSensors::ModuleConfiguration configureModule(DramoSensors::ModuleConfiguration const& module,
        DramoSensors::FemloxSplitter s, DramoSensors::ModuleId moduleId, QList<DramoSensors::SensorId> const& sensorIds);
    DramoSensors::ModuleConfiguration configureModule(DramoSensors::ModuleConfiguration const& module);
    DramoSensors::ModuleConfiguration configureModule(DramoSensors::FemloxSplitter s);
    void handleConfigurationChanged(DramoSensors::ModuleConfiguration const& module);

    ChannelSet m_channels;
    SetupPrompts* m_prompts;
    DramoSensors::PortConfiguration m_port;
    QMap<DramoSensors::FemloxSplitter, QToolButton*> m_buttons;
    QBoxLayout* m_topLevelLayout;
    QFrame* m_frameSplit;
    QFrame* m_frameUnsplit;
    QToolButton* m_btnSplitter;
    QToolButton* m_btnSensor;
    QToolButton* m_btnSensorA;
    QToolButton* m_btnSensorB;
    QLabel* m_labelSensorName;
};
