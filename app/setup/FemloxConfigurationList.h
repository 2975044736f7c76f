#pragma once
// The Femlox box configurations of a logger volume: one per box file in the volume's "Setup"
// folder ("Femlox_<five digits>.bin" for the boxes 1 to 65533, "Femlox_Default.bin" for any box
// without a file of its own). "Femlox_Factory.bin" is only read, as the start of a new Any
// configuration; files with other names are never loaded, written or removed.
//
// Saving checks the volume first, backs every loaded file up to "<name>.bak" (stopping when a
// backup fails), writes each configuration through a temporary file that replaces the old one,
// and only then removes the loaded files that no configuration writes any more. Links inside the
// folder are not followed: a link is replaced, never written through.
//
// The rows of the list (one widget per box) are still to come; today the list holds the
// configurations as values. GUI thread only.

#include "devices/DeviceNotifier.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/channels/Channel.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class FemloxConfigurationList : public QWidget
{
    Q_OBJECT

public:
    explicit FemloxConfigurationList(QWidget* parent = nullptr);

    void loadConfigurations(ChannelSet const& channels, Device const& device);
    // True when every loaded or added configuration was written and the files no configuration
    // writes were removed; false (the folder as it was, or with the backups made) otherwise.
    bool saveConfigurations() const;

    bool hasMissingSerialNumbers() const;
    bool hasMatchingSerialNumbers() const;
    bool hasMultipleWildcardConfigurations() const;

    void addBoxConfigurationItem(unsigned short serialNumber);
    QList<DramoSensors::FemloxBoxConfiguration> configurations() const { return m_configurations; }
    void setConfigurations(QList<DramoSensors::FemloxBoxConfiguration> const& configurations)
    {
        m_configurations = configurations;
    }

    // The serial number a box file's name stands for: 1 to 65533 for "Femlox_<five digits>.bin",
    // 65534 for "Femlox_Default.bin", 65535 for every other name (never loaded).
    static unsigned short serialNumberOfFileName(QString const& fileName);

private:
    QString setupFolder() const;
    bool createBackupConfigurations(QStringList const& names) const;

    ChannelSet m_channels;
    Device m_device;
    QList<DramoSensors::FemloxBoxConfiguration> m_configurations;
    // The file names the configurations were read from (or last written to), in the volume's
    // "Setup" folder.
    mutable QSet<QString> m_loadedFiles;
};
