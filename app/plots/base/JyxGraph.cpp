/*
 * Changes of data, style and scale go to QCPGraph or straight to its data container, followed by
 * invalidateCache, which reports them to the parent JyxPlot. The graph keeps no picture and
 * repaints nothing itself: the plot decides when draw runs. The library methods wrapped here are
 * not virtual, so a call through a QCPGraph pointer skips the report.
 */
#include "plots/base/JyxGraph.h"

#include "plots/base/JyxPlot.h"

#include <atomic>

namespace {
std::atomic<qint64> s_totalRenders{0};
}

JyxGraph::JyxGraph(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPGraph(keyAxis, valueAxis)
{
    // The string form picks the one-argument rangeChanged; QCPAxis has a second overload that also
    // carries the old range.
    if (keyAxis)
        connect(keyAxis, SIGNAL(rangeChanged(QCPRange)), this, SLOT(invalidateCache()));
    if (valueAxis)
        connect(valueAxis, SIGNAL(rangeChanged(QCPRange)), this, SLOT(invalidateCache()));
}

qint64 JyxGraph::totalRenderCount()
{
    return s_totalRenders.load();
}

void JyxGraph::invalidateCache()
{
    // In a plot that is not a JyxPlot the cast gives null and nothing is marked.
    if (auto* plot = qobject_cast<JyxPlot*>(mParentPlot))
        plot->markCurvesStale();
}

void JyxGraph::draw(QCPPainter* painter)
{
    QCPAxis const* keyAxis = mKeyAxis.data();
    if (!keyAxis || !mValueAxis || keyAxis->range().size() <= 0 || mDataContainer->isEmpty())
        return;
    if (mLineStyle == lsNone && mScatterStyle.isNone())
        return;
    // Counted after the early returns: an empty graph drawn ten times still reports 0 renders.
    ++m_renders;
    ++s_totalRenders;
    QCPGraph::draw(painter);
}

void JyxGraph::setData(QSharedPointer<QCPGraphDataContainer> data)
{
    QCPGraph::setData(data);
    invalidateCache();
}

void JyxGraph::setData(QVector<double> const& keys, QVector<double> const& values, bool alreadySorted)
{
    QCPGraph::setData(keys, values, alreadySorted);
    invalidateCache();
}

void JyxGraph::addData(QVector<double> const& keys, QVector<double> const& values, bool alreadySorted)
{
    QCPGraph::addData(keys, values, alreadySorted);
    invalidateCache();
}

void JyxGraph::addData(double key, double value)
{
    QCPGraph::addData(key, value);
    invalidateCache();
}

void JyxGraph::removeDataBefore(double key)
{
    // With keys 1, 2 and 3, a key of 2 leaves 2 and 3: the point at the key stays.
    mDataContainer->removeBefore(key);
    invalidateCache();
}

void JyxGraph::removeDataAfter(double key)
{
    mDataContainer->removeAfter(key);
    invalidateCache();
}

void JyxGraph::removeData(double fromKey, double toKey)
{
    // Both ends are included, yet 5 to 5 removes nothing: a single key needs the other overload.
    mDataContainer->remove(fromKey, toKey);
    invalidateCache();
}

void JyxGraph::removeData(double key)
{
    mDataContainer->remove(key);
    invalidateCache();
}

void JyxGraph::clearData()
{
    mDataContainer->clear();
    invalidateCache();
}

void JyxGraph::setLineStyle(LineStyle style)
{
    if (style == mLineStyle)
        return;
    QCPGraph::setLineStyle(style);
    invalidateCache();
}

void JyxGraph::setScatterStyle(QCPScatterStyle const& style)
{
    QCPGraph::setScatterStyle(style);
    invalidateCache();
}

void JyxGraph::setChannelFillGraph(QCPGraph* targetGraph)
{
    QCPGraph::setChannelFillGraph(targetGraph);
    invalidateCache();
}

void JyxGraph::setAdaptiveSampling(bool enabled)
{
    if (enabled == mAdaptiveSampling)
        return;
    QCPGraph::setAdaptiveSampling(enabled);
    invalidateCache();
}

void JyxGraph::rescaleAxes(bool onlyEnlarge)
{
    QCPGraph::rescaleAxes(onlyEnlarge);
    // An axis whose range changed has already reported it through its signal; this also marks the
    // curves when the range stayed the same.
    invalidateCache();
}

void JyxGraph::rescaleKeyAxis(bool onlyEnlarge)
{
    QCPGraph::rescaleKeyAxis(onlyEnlarge);
    invalidateCache();
}

void JyxGraph::rescaleValueAxis(bool onlyEnlarge, bool inKeyRange)
{
    QCPGraph::rescaleValueAxis(onlyEnlarge, inKeyRange);
    invalidateCache();
}
