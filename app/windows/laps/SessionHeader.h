#pragma once
// SessionHeader: the 34 pixel title bar of a session in the lap panel.
//
// It paints the driver's icon, the driver's (else the vehicle's) name, the start time, one
// slanted band per coloured lap of the run (a quarter of each colour's opacity) under a gloss,
// and at its right end a close cross, or a chevron while the mouse is in the bar away from the
// cross. A click toggles the lap list, a click on the cross closes the session, a click on the
// driver icon asks for the driver, a double click edits the session. The tool tip lists the
// session's name, driver, vehicle and notes (escaped: names and notes are the user's text).

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/SimpleChangeMonitor.h"

#include <QWidget>

class QPainter;

class SessionHeader : public QWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    explicit SessionHeader(QWidget* parent = nullptr);
    ~SessionHeader() override;

    void setRun(JyxReference<Run> const& run);
    JyxReference<Run> const& getRun() const { return run; }

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    bool mouseOverGlyph() const;
    // 0 close cross, 1 up chevron, 2 down chevron.
    int getGlyphType() const;
    int getGlyphWidth() const;

    bool isExpanded() const { return expanded; }
    void setExpanded(bool value) { expanded = value; }
    bool isHovered() const { return hovered; }

    // Wide enough for the whole title and start time beside the widest glyph.
    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();
    void closeClicked();
    void driverPropertiesRequested(DriverRef const& driver);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintLapColors(QPainter& painter);
    void paintText(QPainter& painter);
    void paintGlyph(QPainter& painter);
    QString title() const;
    QString startTimeText() const;
    void unwatchAll();
    void buildToolTip();

    JyxReference<Run> run;
    LapList laps;
    JyxReference<Vehicle> vehicle;
    JyxReference<Driver> driver;
    bool expanded = false;
    bool hovered = false;
};
