#pragma once
// Fixture of the split-point window tests: the track fixture's store, kart mode, no satellite
// image (no network), GPS runs on the oval, and the speed plot's mouse driven through its signals.

#include "support_OvalRun.h"
#include "support_TracksFixture.h"

#include "windows/tracks/LapTraceWidget.h"
#include "windows/tracks/SplitPointForms.h"

#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/values/Units.h"

#include <QProgressDialog>

#include <cmath>
#include <limits>

namespace pellwick::test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class SplitPointsFixture : public TracksFixture
{
protected:
    void SetUp() override
    {
        TracksFixture::SetUp();
        JyxUserSettings::setGpsImageVisibility(false);
        JyxSettings::setMode(Jyx::MODE_KART);
    }

    void TearDown() override
    {
        TrackPrompts::setSplitsDialogRunner({});
        TrackPrompts::setProgressObserver({});
        GlobalState* const state = GlobalState::instance();
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
        TracksFixture::TearDown();
    }

    // A GPS-timed layout of the type with these split points.
    JyxReference<TrackLayout> gpsLayout(QString const& name, LocationList const& points = {},
                                        TrackLayout::Type type = TrackLayout::KART)
    {
        JyxReference<TrackLayout> const made = layout(name);
        made->setType(type);
        made->setSplitPoints(points);
        return made;
    }

    // The oval's places, metres along the lap from the line.
    LocationList along(std::initializer_list<double> metres) const
    {
        LocationList points;
        for (double m : metres)
            points.append(oval.pointAt(m));
        return points;
    }

    // Moves the speed plot's cursor to `metres` from the trace start, as the plot reports it (in
    // the x axis' display unit).
    static void hover(LapTraceWidget& widget, double metres)
    {
        Unit const* unit = widget.getSpeedView()->getDisplayXUnit();
        double const x = unit ? Unit::getSpecificUnit(Unit::METERS)->convertTo(unit, metres) : metres;
        emit widget.form()->speedTrace->cursorAt(x);
    }

    static void click(LapTraceWidget& widget, double metres)
    {
        hover(widget, metres);
        emit widget.form()->speedTrace->clickedAt(metres);
    }

    static Qt::CursorShape cursorShape(LapTraceWidget const& widget)
    {
        return widget.form()->speedTrace->cursor().shape();
    }

    OvalRun oval;
};

} // namespace pellwick::test
