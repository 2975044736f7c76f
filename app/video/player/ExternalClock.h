#pragma once
// A clock that is set from outside and then runs at the speed of its time source: the position of
// a video player's picture, or of a lap's video on its chain of chapters.
//
// reset() stops it at 0. start() makes it run from its value; pause(true) freezes it, pause(false)
// lets it run on. updateExternalClock(ms) sets it to a value and keeps it running or frozen as it
// was. It is active while it runs. GUI thread (like any QObject without locks).

#include "video/player/TimeSource.h"

#include <QObject>

class ExternalClock : public QObject
{
    Q_OBJECT

public:
    // An empty time source means the steady clock.
    explicit ExternalClock(QObject* parent = nullptr, TimeSource source = TimeSource());

    void setTimeSource(TimeSource source);

    void start();
    void pause(bool paused);
    void reset();
    void updateExternalClock(qint64 ms);

    // Seconds.
    double value() const;
    qint64 valueMs() const;
    bool isActive() const { return m_running; }

private:
    qint64 now() const { return m_now(); }

    TimeSource m_now;
    qint64 m_baseMs = 0; // the value when the clock last started running or was set
    qint64 m_runningSince = 0; // the source's time at that moment
    bool m_running = false;
};
