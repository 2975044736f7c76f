#pragma once
// The viewport event filter of the track map's zoom rectangle: a press starts a rectangle, moves
// drag its corner and the release asks for the zoom. It looks at the event type only, not at
// buttons or modifiers, and consumes the mouse events it acts on.

#include <QObject>
#include <QPoint>

class RubberBandMouseHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void selectionChanged(QPoint const& start, QPoint const& end);
    void zoomChanged(QPoint const& start, QPoint const& end);

private:
    QPoint start;
    QPoint end;
    bool active = false;
};
