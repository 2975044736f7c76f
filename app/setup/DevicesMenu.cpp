/*
 * Fills a menu from the notifier's current devices and opens a setup window for the chosen entry.
 * Each refresh looks at the volumes again and rebuilds the whole list, so no device list is kept
 * between calls. A click parses the volume's setup first and builds the window only if that
 * succeeds; the window gets the same store, notifier and prompts.
 */
#include "DevicesMenu.h"

#include "SetupPrompts.h"
#include "SetupWindow.h"
#include "devices/dramo/DramoSetup.h"
#include "model/foundation/Exception.h"
#include "model/platform/Icons.h"
#include "model/storage/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

DevicesMenu::DevicesMenu(
    QMenu* menu, JyxReference<Store> const& store, DeviceNotifier* notifier, SetupPrompts* prompts, QWidget* window)
    : QObject(menu)
    , m_menu(menu)
    , m_store(store)
    , m_notifier(notifier ? notifier : DeviceNotifier::getNotifier())
    , m_prompts(prompts ? prompts : SetupPrompts::defaultPrompts())
    , m_window(window)
{
    connect(m_notifier, &DeviceNotifier::devicePluggedIn, this, &DevicesMenu::updateDeviceList);
    connect(m_notifier, &DeviceNotifier::deviceUnplugged, this, &DevicesMenu::updateDeviceList);
    // While the menu is hidden it cannot be opened, so the notifier signals are what bring it
    // back. This signal catches a setup file that came or went on a volume already mounted.
    connect(m_menu, &QMenu::aboutToShow, this, &DevicesMenu::updateDeviceList);
    updateDeviceList();
}

bool DevicesMenu::holdsSetup(Device const& device)
{
    QDir folder(QStringLiteral("%1/Setup").arg(device.mountPath));
    for (auto type : {DramoSetup::SETUP_LOCAL, DramoSetup::SETUP_GLOBAL})
        if (QFileInfo(folder.filePath(DramoSetup::getSetupFileName(type))).isFile())
            return true;
    return false;
}

QList<Device> DevicesMenu::setupDevices() const
{
    QList<Device> found;
    for (Device const& device : m_notifier->devices())
        if (holdsSetup(device))
            found.append(device);
    // Sorting keeps the entries' order independent of the order in which the notifier lists the
    // devices.
    std::sort(found.begin(), found.end(),
        [](Device const& a, Device const& b) { return a.mountPath < b.mountPath; });
    return found;
}

void DevicesMenu::updateDeviceList()
{
    // Also deletes the old actions, which the menu owns, and with them their connections.
    m_menu->clear();
    QList<Device> const devices = setupDevices();
    for (Device const& device : devices) {
        QString name = device.volumeName.isEmpty() ? device.bsdName : device.volumeName;
        QAction* action = m_menu->addAction(getIconIfPresent(QStringLiteral("dramo")), tr("%1 Setup...").arg(name));
        action->setToolTip(device.mountPath);
        // The device is captured by value because the list it comes from is gone by the time of
        // the click.
        connect(action, &QAction::triggered, this, [this, device] { openDeviceSettings(device); });
    }
    m_menu->menuAction()->setVisible(!devices.isEmpty());
}

SetupWindow* DevicesMenu::openDeviceSettings(Device const& device)
{
    QMap<QString, QVariant> setup;
    try {
        setup = DramoSetup::parseSetupIntoProperties(
            QDir(QStringLiteral("%1/Setup").arg(device.mountPath)), DramoSetup::BIT_SETUP_ALL, {});
    } catch (Exception const& error) {
        SetupPrompts::Question question{QMessageBox::Warning, tr("Logger Setup"),
            tr("The setup of %1 cannot be read: %2").arg(device.volumeName, error.getMessage()), QMessageBox::Ok,
            QMessageBox::Ok, QMessageBox::Ok};
        m_prompts->ask(m_window, question);
        return nullptr;
    }
    // Without a store the window still opens, with an empty channel set.
    ChannelSet channels = m_store ? m_store->getChannels() : ChannelSet();
    auto* window = new SetupWindow(channels, device, m_store, setup, m_window, m_notifier, m_prompts);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
    return window;
}
