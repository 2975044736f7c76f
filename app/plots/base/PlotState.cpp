/*
 * Gives the plots their display settings. A new object starts from the user settings with no
 * cursor; the setters defined here store a differing value before they emit, so a slot that reads
 * back sees the new state.
 */
#include "plots/base/PlotState.h"

#include "settings/JyxUserSettings.h"

#include <QPointer>

#include <limits>

namespace {
// A QPointer turns null when the installed object is destroyed, so instance() then falls back to
// its default.
QPointer<PlotState> s_installed;
}

PlotState::PlotState(QObject* parent)
    : QObject(parent)
    , m_cursorRawValue(std::numeric_limits<double>::quiet_NaN())
{
    JyxUserSettings settings;
    m_scheme = settings.getColorScheme();
    m_gridVisible = settings.getGridVisibility();
}

PlotState::~PlotState() = default;

PlotState* PlotState::instance()
{
    if (s_installed)
        return s_installed;
    static PlotState* fallback = new PlotState;
    return fallback;
}

void PlotState::install(PlotState* state)
{
    s_installed = state;
}

void PlotState::setColorScheme(ColorScheme const& scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged(m_scheme);
}

void PlotState::setGridVisibility(bool visible)
{
    if (visible == m_gridVisible)
        return;
    m_gridVisible = visible;
    emit gridVisibilityChanged(visible);
}

QColor PlotState::seriesColor(QColor const& color, ColorScheme const& scheme)
{
    return scheme == ColorScheme::COLOR_SCHEME_DARK ? color.lighter(125) : color.darker(125);
}
