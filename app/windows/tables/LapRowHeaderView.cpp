/*
 * Draws the tint after the base class, so it covers the finished section, text included.
 */
#include "windows/tables/LapRowHeaderView.h"

#include <QPainter>

LapRowHeaderView::LapRowHeaderView(JyxReference<Run> const& run, QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
    , m_run(run)
{
}

LapRowHeaderView::~LapRowHeaderView() = default;

void LapRowHeaderView::paintSection(QPainter* painter, QRect const& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // Rows past the last lap, such as the table's summary rows, have no lap to look up and stay
    // untinted.
    if (!m_run || logicalIndex >= m_run->getLapCount())
        return;
    JyxReference<Lap> const lap = m_run->getLapAt(logicalIndex);
    if (lap && lap->getColor().isValid())
        painter->fillRect(rect, lap->getSemiTransparentColor());
}
