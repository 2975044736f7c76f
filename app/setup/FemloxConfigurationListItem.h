#pragma once
// The rows of the Femlox box list.
//
// FemloxConfigurationListItem: one box configuration. It owns the configuration's box window,
// built the first time it is asked for (until then the row holds the configuration as a value,
// which keeps a logger with many boxes quick to open), and shows a one-line summary: the serial number (pink while missing),
// struck out while the configuration is inactive, and how many sensors it configures, with Copy,
// Delete and a menu of its sensors. It writes its box file on request.
//
// FemloxConfigurationListNewItem: the row that adds a configuration, for Any or for a typed serial
// number. GUI thread only.

#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/channels/Channel.h"

#include <QWidget>

class ClickableLabel;
class FemloxConfigurationWidget;
class JyxDataStream;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SensorConfigurationMenu;

class FemloxConfigurationListItem : public QWidget
{
    Q_OBJECT

public:
    // Read from a box file; a file that does not read gives an empty configuration.
    FemloxConfigurationListItem(JyxDataStream& stream, ChannelSet const& channels, unsigned short serialNumber,
        QWidget* parent);
    // Empty, for a serial number, Any (65534) or none (65535).
    FemloxConfigurationListItem(ChannelSet const& channels, unsigned short serialNumber, QWidget* parent);
    // A copy of the source's configuration, without serial number.
    FemloxConfigurationListItem(FemloxConfigurationListItem const* source, ChannelSet const& channels, QWidget* parent);
    // Holding the given configuration.
    FemloxConfigurationListItem(DramoSensors::FemloxBoxConfiguration const& box, ChannelSet const& channels,
        QWidget* parent);

    // The configuration a box file holds; an empty one for the serial number when it does not read.
    static DramoSensors::FemloxBoxConfiguration readBox(JyxDataStream& stream, unsigned short serialNumber);

    unsigned short getSerialNumber() const;
    bool validateSerialNumber(unsigned short serialNumber);
    // Writes the box file below the volume's mount path; true also when there is nothing to write
    // (no serial number). Links are replaced, never written through.
    bool writeConfiguration(QString const& mountPath) const;
    FemloxConfigurationWidget* getDefaultConfigurationWidget(unsigned short serialNumber);
    // The box window, built on first use.
    FemloxConfigurationWidget* configurationWidget();
    // The configuration as the box window (or, before it exists, the row) holds it.
    DramoSensors::FemloxBoxConfiguration box() const;

    ClickableLabel* serialLabel() const { return m_lblActive; }
    QPushButton* copyButton() const { return m_btnCopy; }
    QPushButton* deleteButton() const { return m_btnDelete; }
    QPushButton* sensorsButton() const { return m_btnSensors; }
    SensorConfigurationMenu* sensorMenu() const { return m_menu; }

signals:
    void copyRequested();
    void deleteRequested();
    void serialNumberChanged(unsigned short serialNumber);

private slots:
    void handleConfigurePressed(unsigned short chId);
    void handleActiveChanged(bool active);
    void handleSerialNumberChanged(unsigned short serialNumber);
    void refreshSensorButtonText();
    void handleAboutToShowSensorMenu();
    void handleSerialNumberClicked();

private:
    void buildForm();
    void completeConstruction();

    ClickableLabel* m_lblActive = nullptr;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnSensors = nullptr;
    SensorConfigurationMenu* m_menu = nullptr;
    FemloxConfigurationWidget* m_box = nullptr;
    DramoSensors::FemloxBoxConfiguration m_config; // until the box window exists
    ChannelSet m_channels;
};

class FemloxConfigurationListNewItem : public QWidget
{
    Q_OBJECT

public:
    FemloxConfigurationListNewItem(bool any, QWidget* parent);

    unsigned short getSerialNumber() const;
    void setAddEnabled(bool enabled);

    QLineEdit* serialField() const { return m_lineEditSerialNumber; }
    QPushButton* addButton() const { return m_pushButton; }
    QLabel* helpLabel() const { return m_labelHelp; }

signals:
    void addNewClicked();
    void serialNumberChanged(unsigned short serialNumber);

private slots:
    void on_pushButton_clicked();
    void on_lineEditSerialNumber_textChanged(QString const& text);

private:
    QStackedWidget* m_stackedWidget;
    QWidget* m_pageSN;
    QLineEdit* m_lineEditSerialNumber;
    QPushButton* m_pushButton;
    QLabel* m_labelHelp;
};
