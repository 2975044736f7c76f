/*
 * Builds the import entries and turns a chosen one into a signal, carrying either the source kind
 * or the address of a known device. fill makes the fixed entries; refill runs before the menu
 * shows, calls fill and puts the saved connections on top.
 */
#include "windows/import/ImportMenu.h"

#include "settings/JyxSettings.h"

#include "model/platform/Icons.h"

#include <QAction>

ImportMenu::ImportMenu(QWidget* parent)
    : QMenu(parent)
{
    // Registered by name so that these types can travel through queued signal connections.
    qRegisterMetaType<ImportMenu::SourceType>("ImportMenu::SourceType");
    qRegisterMetaType<TorvixAddress>("TorvixAddress");
    fill();
    connect(this, &QMenu::aboutToShow, this, &ImportMenu::refill);
}

QAction* ImportMenu::addSource(QString const& icon, QString const& text, SourceType source)
{
    QAction* action = addAction(getIcon(icon), text + " ...");
    action->setShortcut(QKeySequence());
    connect(action, &QAction::triggered, this, [this, source] { emit triggered(source); });
    return action;
}

void ImportMenu::fill()
{
    for (QAction* action : actions()) {
        removeAction(action);
        // Deleted from the event loop, so an action whose signal is still being delivered stays
        // valid until then.
        action->deleteLater();
    }
    addSource("bluetooth", tr("From Bluetooth"), FROM_BLUETOOTH);
    addSource("connect", tr("From USB"), FROM_USB);
    if (!actions().isEmpty())
        addSeparator();
    addSource("page", tr("From file"), FROM_FILE);
    setToolTipsVisible(true);
}

void ImportMenu::refill()
{
    fill();
    // Each device entry goes in before this same action, which keeps the order of the saved list.
    QAction* first = actions().value(0);
    for (TorvixConnectionInfo const& info : JyxSettings::loadTorvixBluetoothConnections()) {
        QString name = info.address.getDeviceName();
        if (!info.driverName.isEmpty())
            name += QString(" (%1)").arg(info.driverName);
        auto* action = new QAction(getIcon("bluetooth"), tr("From %1 ...").arg(name), this);
        TorvixAddress const address = info.address;
        connect(action, &QAction::triggered, this, [this, address] { emit torvixBluetoothTriggered(address); });
        insertAction(first, action);
    }
}
