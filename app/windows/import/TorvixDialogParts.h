#pragma once
// What the lap-timer dialogs share: the hint shown when the link fails (by transport, or why
// Bluetooth is not available), the pass code field and the page layouts without spacing.

#include "devices/bluetooth/TorvixAddress.h"
#include "devices/torvix/TorvixDiscoverer.h"

#include <QString>

class QLineEdit;
class QVBoxLayout;
class QWidget;
class TorvixConnection;

// The hint for a failed link: USB for a null address, Bluetooth otherwise; for a USB port this
// user may not open (the failed connection says so), how to get the right to.
QString torvixConnectionHint(TorvixAddress const& address, TorvixConnection const* failed = nullptr);
// That Bluetooth is not available, and why.
QString torvixBluetoothProblemText(TorvixDiscoverer::BluetoothProblem problem);
// Six required digits, centred, in a large font.
void setUpPassCodeEdit(QLineEdit* edit);
// A vertical page layout with no margins and, unless told otherwise, no spacing.
QVBoxLayout* makeTorvixPageLayout(QWidget* page, char const* name, bool noSpacing = true);
