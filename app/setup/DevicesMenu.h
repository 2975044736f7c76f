#pragma once
// The main window's Devices menu: one entry per mounted volume that holds a logger setup
// ("Setup/LocalSetup.bin" or "Setup/GlobalSetup.bin"), each opening that logger's setup window.
// The menu shows only while there is such a volume, and follows the device notifier as volumes
// come and go. A setup that cannot be read is reported in its own words and opens nothing.
// GUI thread only.

#include "devices/DeviceNotifier.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QObject>

class QMenu;
class QWidget;
class SetupPrompts;
class SetupWindow;

class DevicesMenu : public QObject
{
    Q_OBJECT

public:
    // None of the pointers is owned; `window` is the setup windows' parent.
    DevicesMenu(QMenu* menu, JyxReference<Store> const& store, DeviceNotifier* notifier, SetupPrompts* prompts,
        QWidget* window);

    // The volumes with a logger setup, in mount-path order.
    QList<Device> setupDevices() const;
    static bool holdsSetup(Device const& device);

    // Opens the setup window of the volume (window-modal, deleted when closed); null when the
    // setup cannot be read.
    SetupWindow* openDeviceSettings(Device const& device);

public slots:
    void updateDeviceList();

private:
    QMenu* m_menu;
    JyxReference<Store> m_store;
    DeviceNotifier* m_notifier;
    SetupPrompts* m_prompts;
    QWidget* m_window;
};
