#pragma once
// What the lap-timer dialogs share: the hint shown when the link fails (by transport), the pass
// code field and the page layouts without spacing.

#include "devices/bluetooth/TorvixAddress.h"

#include <QString>

class QLineEdit;
class QVBoxLayout;
class QWidget;

// The hint for a failed link: USB for a null address, Bluetooth otherwise.
QString torvixConnectionHint(TorvixAddress const& address);
// Six required digits, centred, in a large font.
void setUpPassCodeEdit(QLineEdit* edit);
// A vertical page layout with no margins and, unless told otherwise, no spacing.
QVBoxLayout* makeTorvixPageLayout(QWidget* page, char const* name, bool noSpacing = true);
