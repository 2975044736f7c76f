#pragma once
// The window that edits one Femlox box configuration: whether it is active, the box it belongs to
// (a serial number, or Any for every box without a configuration of its own), what sits on each
// of the seven ports (one FemloxSensorButton per port), and the RPM and IMU switches. The
// configuration lives in the controls; box() gives it as a FemloxBoxConfiguration value, which
// writes and reads the box file.
//
// At most one port of a box logs a channel: choosing a channel on a port takes it away from the
// others, the RPM switch takes channel 4, the IMU switch channels 44 to 49.
//
// FemloxSerialNumberValidator accepts whole numbers from 1 to 65533 (never a sign). GUI thread only.

#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/channels/Channel.h"

#include <QIntValidator>
#include <QMap>
#include <QWidget>

class ClickableLabel;
class ClickableLineEdit;
class FemloxSensorButton;
class JyxDataStream;
class QAbstractButton;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;
class SetupPrompts;

class FemloxSerialNumberValidator : public QIntValidator
{
    Q_OBJECT

public:
    explicit FemloxSerialNumberValidator(QObject* parent = nullptr);
    State validate(QString& text, int& pos) const override;
};

class FemloxConfigurationWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr unsigned short NO_CHANNEL = 136;

    // `source` (may be null) gives the ports and the RPM and IMU switches to start from.
    FemloxConfigurationWidget(ChannelSet const& storeChannels, int serialNumber, FemloxConfigurationWidget* source,
        QWidget* parent = nullptr);
    ~FemloxConfigurationWidget() override;

    unsigned short getSerialNumber() const;
    void setSerialNumber(unsigned short serialNumber);
    bool isActive() const;
    void setActive(bool active);
    bool isRPMConnected() const;
    bool isIMUConnected() const;
    DramoSensors::PortConfiguration getConfiguration(DramoSensors::FemloxPort port) const;
    QList<DramoSensors::SensorConfiguration> getSensorConfigurations() const;
    int getSensorCount() const;
    // The configuration as the controls hold it.
    DramoSensors::FemloxBoxConfiguration box() const;
    // Puts a configuration into the controls (serial number, active flag, ports and switches).
    void setBox(DramoSensors::FemloxBoxConfiguration const& box);

    bool writeConfiguration(JyxDataStream& stream) const;
    // False for a file the box cannot read; the controls may then be half set.
    bool readConfiguration(JyxDataStream& stream, unsigned short serialNumber);

    // Where the ports' settings dialogs run (not owned); the default seam when null.
    void setPrompts(SetupPrompts* prompts);
    void disconnectConnectedChannel(unsigned short channel, FemloxSensorButton* button);
    void setRPMConnectionValid(bool valid);
    void updateCloseButton();

    FemloxSensorButton* portButton(DramoSensors::FemloxPort port) const { return m_ports.value(port); }
    QToolButton* rpmButton() const { return m_btnRpmConnected; }
    QToolButton* imuButton() const { return m_btnIMUConnected; }
    ClickableLineEdit* serialField() const { return m_lineEditSerialNumber; }
    QRadioButton* anyButton() const { return m_radioAny; }
    QGroupBox* activeGroup() const { return m_groupActive; }
    QAbstractButton* closeButton() const;

public slots:
    void show(unsigned short chId);
    void portChannelSelected(unsigned short channel);
    void on_btnRpmConnected_clicked();
    void on_btnIMUConnected_clicked();
    void on_radioAny_toggled(bool checked);
    void on_lineEditSerialNumber_textChanged(QString const& text);
    void on_labelAny_clicked();
    void on_lineEditSerialNumber_clicked();
    void on_buttonBox_clicked(QAbstractButton* button);

signals:
    void serialNumberChanged(unsigned short serialNumber);
    void activeChanged(bool active);
    void closing();

private:
    void buildForm();

    ChannelSet m_channels;
    QMap<DramoSensors::FemloxPort, FemloxSensorButton*> m_ports;
    QGroupBox* m_groupActive;
    QRadioButton* m_radioAny;
    QRadioButton* m_radioSerialNumber;
    ClickableLabel* m_labelAny;
    ClickableLineEdit* m_lineEditSerialNumber;
    QToolButton* m_btnRpmConnected;
    QToolButton* m_btnIMUConnected;
    FemloxSensorButton* m_btnExp1;
    FemloxSensorButton* m_btnExp2;
    QLabel* m_labelHelp;
    QDialogButtonBox* m_buttonBox;
};
