/*
 * Turns stored channel values into editor states and back: a unit into a filled combo, a smoothing
 * into a slider position, display bounds into a check box state. The functions keep no state of
 * their own, so whoever fills an editor with them also decides whether its change signals are live
 * meanwhile.
 */
#include "windows/library/ChannelEditors.h"

#include "model/entities/SortPredicates.h"
#include "model/values/Units.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ChannelEditors {

void fillDisplayUnits(QComboBox* combo, Unit const* unit)
{
    combo->clear();
    if (!unit)
        return;
    QList<Unit const*> units;
    for (Unit const* candidate : Unit::getUnitsByType(unit->unitType)) {
        if (candidate->selectable)
            units.append(candidate);
    }
    std::sort(units.begin(), units.end(), unitsLessThanBySchemeThenFactorThenName);
    for (Unit const* each : units) {
        combo->addItem(each->getName(), int(each->specific));
        // Compared by pointer. A unit that is not selectable is missing from the list, and the
        // first item, which Qt makes current when it is added to an empty combo, then stays
        // current.
        if (each == unit)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

int unitOfItem(QComboBox const* combo, int index)
{
    return combo->itemData(index).toInt();
}

int sliderValueOf(double smoothing)
{
    return int(smoothing);
}

int smoothingOf(QSlider const* slider, int value)
{
    // With the range 100 to 1000, position 100 gives 0 and 101 gives 101, so the slider cannot
    // produce 1 to 100.
    return value == slider->minimum() ? 0 : value;
}

QString smoothingText(int milliseconds)
{
    return QCoreApplication::translate("ChannelManagement", "%1 ms").arg(milliseconds);
}

QHBoxLayout* makeSmoothingRow(QWidget* parent, QSlider*& slider, QLabel*& label)
{
    auto* row = new QHBoxLayout();
    slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("sliderSmoothing"));
    slider->setRange(100, 1000);
    slider->setMinimumWidth(125);
    row->addWidget(slider);
    label = new QLabel(parent);
    label->setObjectName(QStringLiteral("labelSmoothing"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("  1000 ms")));
    row->addWidget(label);
    return row;
}

QPair<double, double> boundsFor(bool ratio)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    return ratio ? qMakePair(0.0, 1.0) : qMakePair(nan, nan);
}

bool isRatio(QPair<double, double> const& bounds)
{
    // Tests for NaN only, so bounds such as (0, 5) count as a ratio too.
    return !std::isnan(bounds.first) && !std::isnan(bounds.second);
}

} // namespace ChannelEditors
