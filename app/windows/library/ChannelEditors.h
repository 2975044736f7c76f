#pragma once
// What the channel dialog and the channel properties tool window edit alike: the list of display
// units a channel may take, the smoothing slider (its minimum stands for no smoothing) and the
// display bounds that "Show as ratio between 0 and 1" stands for.

#include <QPair>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QSlider;
class Unit;

namespace ChannelEditors {

// Empties the combo and lists the selectable units of the unit's type, by scheme, factor and
// name, each with its Unit::Specific number as item data; the unit's own item becomes current.
// Nothing is listed for a null unit.
void fillDisplayUnits(QComboBox* combo, Unit const* unit);
// The unit number of a combo item (0 when the item has none).
int unitOfItem(QComboBox const* combo, int index);

// The slider position that shows a smoothing (below the minimum: the minimum).
int sliderValueOf(double smoothing);
// The smoothing a slider position stands for: 0 at the slider's minimum.
int smoothingOf(QSlider const* slider, int value);
// The smoothing slider (100 to 1000 ms, at least 125 wide) and its right-aligned label ("0 ms",
// room for "  1000 ms"), side by side in the returned layout.
QHBoxLayout* makeSmoothingRow(QWidget* parent, QSlider*& slider, QLabel*& label);
// "%1 ms" with the whole number.
QString smoothingText(int milliseconds);

// (0, 1) when shown as a ratio, (NaN, NaN) otherwise.
QPair<double, double> boundsFor(bool ratio);
// True when neither bound is NaN.
bool isRatio(QPair<double, double> const& bounds);

} // namespace ChannelEditors
