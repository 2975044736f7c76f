#pragma once
// PlotState: what the plots read of the application's shared state: the colour scheme, the grid
// switch and the data cursor's raw x value, with the two change signals the rows follow.
//
// The plots reach it through PlotState::instance(). Until the application installs its own
// (install(), which forwards the shared state's signals), a default one serves, loaded from the
// user settings ("GraphsColors", "GraphsGrids") when first used, with no cursor (NaN). Tests
// install their own and set the values with the setters, which emit like the shared state: only
// on a real change. The installed object is not owned: its owner uninstalls it (install(nullptr))
// before destroying it.

#include "settings/ColorScheme.h"

#include <QColor>
#include <QObject>

class PlotState : public QObject
{
    Q_OBJECT

public:
    explicit PlotState(QObject* parent = nullptr);
    ~PlotState() override;

    static PlotState* instance();
    static void install(PlotState* state);

    virtual ColorScheme getColorScheme() const { return m_scheme; }
    virtual bool getGridVisibility() const { return m_gridVisible; }
    virtual double getCursorRawValue() const { return m_cursorRawValue; }

    void setColorScheme(ColorScheme const& scheme);
    void setGridVisibility(bool visible);
    void setCursorRawValue(double value) { m_cursorRawValue = value; }

    // A series colour (a lap's or a channel's) as it is drawn under a scheme: lighter by 125 %
    // on the dark scheme, darker by 125 % on any other.
    static QColor seriesColor(QColor const& color, ColorScheme const& scheme);

signals:
    void colorSchemeChanged(ColorScheme const& scheme);
    void gridVisibilityChanged(bool visible);

private:
    ColorScheme m_scheme;
    bool m_gridVisible = false;
    double m_cursorRawValue;
};
