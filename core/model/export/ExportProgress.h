#pragma once
// How far an export of runs and laps has come: the share of the recorded time written, the whole
// being the lap times of everything exported summed (every lap of an exported run, hidden laps
// included, and each exported lap). The row writers tell it each lap they begin and the time
// they have reached in it; it hands its report a fraction from 0 to 1 each time that grows by a
// thousandth, and never 1 itself: the caller reports 1 once the file is whole.
//
// The report may throw to stop the export (a Cancel): the exception leaves the writer at the
// row it was writing, and what was written is the caller's to drop. Writers take a pointer to
// the progress, null when nobody watches.

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxReference.h"

#include <QList>

#include <algorithm>
#include <functional>

class ExportProgress
{
public:
    using Report = std::function<void(double)>;

    ExportProgress(QList<JyxReference<JyxExportableObject>> const& exportables, Report report);

    // A lap of `span` ns begins; the lap before it counts as written whole.
    void beginLap(qint64 span);
    // `time` ns of the current lap are written (a time outside the lap counts as its nearer end).
    void reached(qint64 time)
    {
        qint64 const done = m_done + std::clamp<qint64>(time, 0, m_span);
        if (done >= m_nextReport)
            tell(done);
    }

    // The time an export of the object covers: a run's lap times summed, a lap's time, else 0.
    static qint64 spanOf(JyxExportableObject& exportable);

    // Calls onRun with the object as a run, or onLap with it as a lap; nothing for other objects.
    template <class OnRun, class OnLap>
    static void visit(JyxExportableObject& exportable, OnRun const& onRun, OnLap const& onLap)
    {
        if (auto* run = dynamic_cast<Run*>(&exportable))
            onRun(*run);
        else if (auto* lap = dynamic_cast<Lap*>(&exportable))
            onLap(*lap);
    }

private:
    void tell(qint64 done);

    Report m_report;
    qint64 m_total = 0;
    qint64 m_done = 0; // in the laps before the current one
    qint64 m_span = 0; // of the current lap
    int m_step = 0; // thousandths told
    qint64 m_nextReport = 0; // the time written at which the next thousandth is due
};
