#pragma once
// ImportMenu: where every import starts: a Torvix lap timer over Bluetooth or USB, logger files,
// or one of the lap timers used before over Bluetooth (listed above the Bluetooth entry, newest
// first). It only emits the choice; its owner runs the import. The entries are rebuilt each time
// the menu opens.

#include "devices/bluetooth/TorvixAddress.h"

#include <QMenu>

class ImportMenu : public QMenu
{
    Q_OBJECT

public:
    enum SourceType : int {
        FROM_BLUETOOTH = 1,
        FROM_USB = 2,
        FROM_FILE = 3,
    };
    Q_ENUM(SourceType)

    explicit ImportMenu(QWidget* parent = nullptr);

    // Rebuilds the fixed entries (also after a language change).
    void fill();

signals:
    void triggered(ImportMenu::SourceType source);
    void torvixBluetoothTriggered(TorvixAddress address);

private:
    void refill();
    QAction* addSource(QString const& icon, QString const& text, SourceType source);
};
