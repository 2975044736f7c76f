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
// One row per configuration (FemloxConfigurationListItem, which owns the box window), in a
// ResizingListWidget; below them the two "Add New" rows, for Any and for a typed serial number.
// The "Add New" button of the serial row is disabled while the typed number is one a row has
// already, and the clashing rows are marked pink.
//
// The widgets are built when the list is first shown or first asked about its rows: loading only
// reads the files, so a window that carries the list without showing it pays for no row widgets.
// GUI thread only.

#include "devices/DeviceNotifier.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/channels/Channel.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class FemloxConfigurationListItem;
class FemloxConfigurationListNewItem;
class JyxDataStream;
class QLabel;
class QStackedWidget;
class ResizingListWidget;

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
    void addBoxConfigurationItem(JyxDataStream& stream, unsigned short serialNumber);
    void addBoxConfigurationItem(FemloxConfigurationListItem* source);
    void connectNewBoxConfigurationItem(FemloxConfigurationListItem* item);
    void updateListVisibility();
    FemloxConfigurationListItem* getListItem(int row) const;
    int rowCount() const;

    // The rows' configurations, in display order; setConfigurations replaces every row.
    QList<DramoSensors::FemloxBoxConfiguration> configurations() const;
    void setConfigurations(QList<DramoSensors::FemloxBoxConfiguration> const& configurations);

    ResizingListWidget* rowList() const;
    FemloxConfigurationListNewItem* newSerialRow() const;
    FemloxConfigurationListNewItem* newAnyRow() const;
    bool showsHint() const;

    // The serial number a box file's name stands for: 1 to 65533 for "Femlox_<five digits>.bin",
    // 65534 for "Femlox_Default.bin", 65535 for every other name (never loaded).
    static unsigned short serialNumberOfFileName(QString const& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void handleNewAnyConfigurationClicked();
    void handleNewConfigurationClicked();
    void handleConfigurationCopy();
    void handleConfigurationDelete();
    void updateAddButtonAvailability();

private:
    // Builds the widgets and the rows of the configurations loaded so far, once. The rows are
    // only a view of what was loaded, so a const question may build them.
    void ensureBuilt() const;
    void build();
    void loadNewConfigurationWidgets();
    QString setupFolder() const;
    bool createBackupConfigurations(QStringList const& names) const;

    bool m_built = false;
    // Configurations loaded before the widgets were built.
    QList<DramoSensors::FemloxBoxConfiguration> m_pending;
    QStackedWidget* m_stackedWidget = nullptr;
    QWidget* m_pageList = nullptr;
    QWidget* m_pageLabel = nullptr;
    ResizingListWidget* m_listConfigurations = nullptr;
    ResizingListWidget* m_listNewConfigurations = nullptr;
    FemloxConfigurationListNewItem* m_newItem = nullptr;
    FemloxConfigurationListNewItem* m_newAnyItem = nullptr;
    ChannelSet m_channels;
    Device m_device;
    // The file names the configurations were read from (or last written to), in the volume's
    // "Setup" folder.
    mutable QSet<QString> m_loadedFiles;
};
