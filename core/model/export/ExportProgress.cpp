#include "model/export/ExportProgress.h"

#include <cmath>
#include <limits>

namespace {

constexpr int STEPS = 1000;

} // namespace

ExportProgress::ExportProgress(QList<JyxReference<JyxExportableObject>> const& exportables, Report report)
    : m_report(std::move(report))
{
    for (JyxReference<JyxExportableObject> const& exportable : exportables) {
        if (exportable)
            m_total += spanOf(*exportable);
    }
    // Nothing to tell before the caller's 1 when there is no time to write or nobody to tell it.
    m_nextReport = m_total > 0 && m_report ? (m_total + STEPS - 1) / STEPS : std::numeric_limits<qint64>::max();
}

void ExportProgress::beginLap(qint64 span)
{
    m_done += m_span;
    m_span = std::max<qint64>(span, 0);
    reached(0);
}

qint64 ExportProgress::spanOf(JyxExportableObject& exportable)
{
    qint64 span = 0;
    visit(
        exportable,
        [&span](Run& run) {
            for (JyxReference<Lap> const& lap : run.getLaps()) {
                if (lap)
                    span += std::max<qint64>(lap->getLapTime(), 0);
            }
        },
        [&span](Lap& lap) { span = std::max<qint64>(lap.getLapTime(), 0); });
    return span;
}

void ExportProgress::tell(qint64 done)
{
    int const step = std::min(int(double(done) / double(m_total) * STEPS), STEPS - 1);
    if (step > m_step) {
        m_step = step;
        m_report(double(step) / STEPS);
    }
    // The first time at which the share reaches the next thousandth.
    qint64 const next = qint64(std::ceil(double(m_step + 1) * double(m_total) / STEPS));
    m_nextReport = std::max(next, done + 1);
}
