/*
 * Supplies the texts and widgets that the lap-timer dialogs have in common, as free functions
 * without shared state.
 */
#include "windows/import/TorvixDialogParts.h"

#include "devices/torvix/TorvixConnection.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

QString torvixConnectionHint(TorvixAddress const& address, TorvixConnection const* failed)
{
    // Tested before the address, because a refused port needs its own advice. The connection is
    // optional and may be null.
    if (failed && failed->isAccessRefused())
        return QDialog::tr("Unable to open the lap timer's USB port: your user may not use serial ports. Add "
                           "yourself to the group \"dialout\" (sudo adduser $USER dialout), then log out and in "
                           "again.");
    if (address.isNull())
        return QDialog::tr("Unable to connect. Please make sure that the lap timer is in USB mode and that it is "
                           "plugged into your computer. You may need to install special drivers.");
    return QDialog::tr("Unable to connect. Please make sure that the lap timer is in Bluetooth mode and that it is "
                       "paired in your operating system's Bluetooth settings.");
}

QString torvixBluetoothProblemText(TorvixDiscoverer::BluetoothProblem problem)
{
    // There is no default case, so compilers can warn about an enumerator that is not handled. The
    // missing adapter leaves the switch and gets the text below it.
    switch (problem) {
    case TorvixDiscoverer::BluetoothProblem::NoBluetoothService:
        return QDialog::tr("Bluetooth is not available: BlueZ, the Linux Bluetooth service, is not running. Install "
                           "the package bluez and start it (sudo systemctl start bluetooth), or use the USB cable.");
    case TorvixDiscoverer::BluetoothProblem::NoAdapter:
        break;
    }
    return QDialog::tr("Bluetooth is not available: this computer has no Bluetooth adapter. Plug one in, or use "
                       "the USB cable.");
}

void setUpPassCodeEdit(QLineEdit* edit)
{
    edit->setObjectName(QStringLiteral("lineEditPassword"));
    edit->setMaximumWidth(100);
    QFont font = edit->font();
    font.setPointSize(16);
    edit->setFont(font);
    // A 9 in a Qt input mask requires a digit, so five digits do not yet count as acceptable
    // input.
    edit->setInputMask(QStringLiteral("999999"));
    edit->setMaxLength(6);
    edit->setAlignment(Qt::AlignCenter);
}

QVBoxLayout* makeTorvixPageLayout(QWidget* page, char const* name, bool noSpacing)
{
    // Passing the page installs the layout on it and makes the page its owner; the page must not
    // have a layout already.
    auto* layout = new QVBoxLayout(page);
    layout->setObjectName(QLatin1String(name));
    // Otherwise the style's default spacing stays.
    if (noSpacing)
        layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
