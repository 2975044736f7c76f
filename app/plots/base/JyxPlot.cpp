#include "plots/base/JyxPlot.h"

#include "plots/base/CursorMarker.h"
#include "plots/base/JyxGraph.h"
#include "plots/base/JyxItemText.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <QVarLengthArray>

namespace {

// QCustomPlot keeps a layer's own drawing protected to its friends; the plot replots single
// layers through these members, exactly as the library's QCustomPlot does.
struct LayerAccess : QCPLayer
{
    using QCPLayer::drawToPaintBuffer;
    using QCPLayer::mPaintBuffer;
};

void drawLayerToBuffer(QCPLayer* layer)
{
    (layer->*&LayerAccess::drawToPaintBuffer)();
}

QSharedPointer<QCPAbstractPaintBuffer> layerBuffer(QCPLayer* layer)
{
    return (layer->*&LayerAccess::mPaintBuffer).toStrongRef();
}

struct LayerableAccess : QCPLayerable
{
    using QCPLayerable::applyDefaultAntialiasingHint;
    using QCPLayerable::clipRect;
    using QCPLayerable::draw;
};

// Items of ours that draw from prepared pictures and glyphs: they set the pen, brush and font
// they use and leave the painter otherwise as they found it (their library fallbacks save and
// restore it), so that a run of them shares one saved state.
bool drawsPlainly(QCPLayerable* child)
{
    // The classes themselves are told apart by their meta-object alone, before the casts' walk
    // up the class tree.
    QMetaObject const* const type = child->metaObject();
    if (type == &JyxItemText::staticMetaObject || type == &CursorMarker::staticMetaObject)
        return true;
    return qobject_cast<JyxItemText*>(child) != nullptr || qobject_cast<CursorMarker*>(child) != nullptr;
}

// Clears the rectangles of the layer's own buffer and draws the layer's children into them again,
// each clipped to its own clip rectangle (moved up one pixel, as the library does) within the
// rectangles, once even where it reaches into several: what lies outside them stays as it was.
// Runs of our own plain items share one saved painter state and change the clip only where it
// changes: the value texts and markers of a moving cursor are most of the layer.
void redrawLayerParts(QCPLayer* layer, QCPAbstractPaintBuffer* buffer, QVector<QRect> const& parts)
{
    QCPPainter* painter = buffer->startPainting();
    if (!painter)
        return;
    if (painter->isActive()) {
        // Copying a transparent colour in is a plain fill, far cheaper than a clearing blend.
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        for (QRect const& part : parts)
            painter->fillRect(part, Qt::transparent);
        painter->restore();
        bool inRun = false;
        QRect runClip;
        QVarLengthArray<QRect, 4> pieces;
        for (QCPLayerable* child : layer->children()) {
            if (!child->realVisibility())
                continue;
            QRect const own = (child->*&LayerableAccess::clipRect)().translated(0, -1);
            pieces.clear();
            for (QRect const& part : parts) {
                QRect const piece = own & part;
                if (!piece.isEmpty())
                    pieces.append(piece);
            }
            if (pieces.isEmpty())
                continue;
            bool const plain = pieces.size() == 1 && drawsPlainly(child);
            if (plain) {
                if (!inRun) {
                    painter->save();
                    inRun = true;
                    runClip = QRect();
                }
                if (pieces.first() != runClip) {
                    runClip = pieces.first();
                    // Set as the library sets it, on the painter not yet moved by the half pixel
                    // of antialiasing: the rectangle is mapped through the painter's transform.
                    painter->setAntialiasing(false);
                    painter->setClipRect(runClip);
                }
                (child->*&LayerableAccess::applyDefaultAntialiasingHint)(painter);
                (child->*&LayerableAccess::draw)(painter);
                continue;
            }
            if (inRun) {
                painter->restore();
                inRun = false;
            }
            painter->save();
            if (pieces.size() == 1) {
                painter->setClipRect(pieces.first());
            } else {
                QRegion region;
                for (QRect const& piece : qAsConst(pieces))
                    region += piece;
                painter->setClipRegion(region);
            }
            (child->*&LayerableAccess::applyDefaultAntialiasingHint)(painter);
            (child->*&LayerableAccess::draw)(painter);
            painter->restore();
        }
        if (inRun)
            painter->restore();
    }
    delete painter;
    buffer->donePainting();
}

// Puts the value texts of the layer behind its other children, in their order, so that they are
// drawn last; false when they were there already.
bool raiseTexts(QCPLayer* layer)
{
    QList<QCPLayerable*> const& children = layer->children();
    bool textSeen = false;
    bool ordered = true;
    for (QCPLayerable* child : children) {
        bool const text = qobject_cast<JyxItemText*>(child) != nullptr;
        if (textSeen && !text) {
            ordered = false;
            break;
        }
        textSeen = textSeen || text;
    }
    if (ordered)
        return false;
    QList<QCPLayerable*> texts;
    for (QCPLayerable* child : children)
        if (qobject_cast<JyxItemText*>(child))
            texts.append(child);
    // Moving a child to the layer it is on appends it.
    for (QCPLayerable* text : qAsConst(texts))
        text->setLayer(layer);
    return true;
}

// True when a child of the layer draws anything. The library's selection rectangle is always
// visible and draws only while it is dragged out: a layer with nothing else stays blank and is
// not cleared and drawn again at every cursor move.
bool hasDrawingChild(QCPLayer const* layer)
{
    for (QCPLayerable* child : layer->children()) {
        if (!child->realVisibility())
            continue;
        auto const* selection = qobject_cast<QCPSelectionRect*>(child);
        if (selection && !selection->isActive())
            continue;
        return true;
    }
    return false;
}

} // namespace

char const* const JyxPlot::CURVE_LAYER = "main";
char const* const JyxPlot::CURSOR_LAYER = "cursor";

QStringList JyxPlot::cursorLayers()
{
    return {QString::fromLatin1(CURSOR_LAYER), QStringLiteral("legend"), QStringLiteral("overlay")};
}

JyxPlot::JyxPlot(QWidget* parent)
    : QCustomPlot(parent)
{
    // One buffer for the curves, one for each layer above them: a cursor move redraws only those.
    layer(QString::fromLatin1(CURVE_LAYER))->setMode(QCPLayer::lmBuffered);
    addLayer(QString::fromLatin1(CURSOR_LAYER), layer(QStringLiteral("axes")), limAbove);
    for (QString const& name : cursorLayers())
        if (QCPLayer* above = layer(name))
            above->setMode(QCPLayer::lmBuffered);
    // The library's own replot (still reached through QCustomPlot pointers) draws the curves too.
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        m_curvesStale = false;
        // Every layer was just drawn afresh: those with nothing to draw are blank.
        m_blankLayers.clear();
        for (QString const& name : cursorLayers()) {
            QCPLayer* each = layer(name);
            if (each && each->mode() == QCPLayer::lmBuffered && !hasDrawingChild(each))
                m_blankLayers.insert(each);
        }
    });
}

JyxPlot::~JyxPlot() = default;

void JyxPlot::invalidateGraphsCache()
{
    for (int i = 0; i < graphCount(); ++i)
        if (auto* jyxGraph = qobject_cast<JyxGraph*>(graph(i)))
            jyxGraph->invalidateCache();
    m_curvesStale = true;
}

void JyxPlot::replot()
{
    replot(rpRefreshHint, QRectF());
}

void JyxPlot::replot(QCustomPlot::RefreshPriority refreshPriority)
{
    replot(refreshPriority, QRectF());
}

void JyxPlot::replot(QCustomPlot::RefreshPriority refreshPriority, QRectF const& updateHint)
{
    if (refreshPriority == rpQueuedReplot) {
        // One replot from the event loop for every request until then, through the replot slot
        // of the plot's own class; none when a full replot ran meanwhile: that one drew what
        // they asked for.
        if (!mReplotQueued) {
            mReplotQueued = true;
            QTimer::singleShot(0, this, [this] {
                if (mReplotQueued)
                    QMetaObject::invokeMethod(this, "replot", Qt::DirectConnection);
            });
        }
        return;
    }
    if (mReplotting)
        return;
    mReplotting = true;
    mReplotQueued = false;
    emit beforeReplot();

    QElapsedTimer timer;
    timer.start();

    m_updateRect = roundedHint(updateHint);
    keepTextsOnTop();
    updateLayout();
    setupPaintBuffers();
    for (QCPLayer* each : qAsConst(mLayers))
        drawLayerToBuffer(each);
    for (auto const& buffer : qAsConst(mPaintBuffers))
        buffer->setInvalidated(false);
    m_curvesStale = false;

    refreshScreen(refreshPriority, m_updateRect);

    mReplotTime = double(timer.nsecsElapsed()) * 1e-6;
    if (!qFuzzyIsNull(mReplotTimeAverage))
        mReplotTimeAverage = mReplotTimeAverage * 0.9 + mReplotTime * 0.1;
    else
        mReplotTimeAverage = mReplotTime;
    m_updateRect = QRect();
    emit afterReplot();
    mReplotting = false;
}

bool JyxPlot::buffersCurrent(QRectF const& hint)
{
    if (mReplotting)
        return false;
    if (m_curvesStale || hasInvalidatedPaintBuffers() || mPaintBuffers.isEmpty()) {
        replot(rpQueuedRefresh, hint);
        return false;
    }
    return true;
}

void JyxPlot::refreshCursorLayers(QRectF const& hint)
{
    refreshCursorLayers(QVector<QRectF>{hint});
}

void JyxPlot::refreshCursorLayers(QVector<QRectF> const& hints)
{
    QRectF all;
    for (QRectF const& hint : hints)
        all = all.isNull() ? hint : (hint.isNull() ? all : all | hint);
    bool whole = hints.isEmpty();
    QVector<QRect> parts;
    for (QRectF const& hint : hints) {
        QRect const part = roundedHint(hint);
        whole = whole || part.isNull();
        parts.append(part);
    }
    // A fallback replot is asked for the rectangle around them all, or the whole widget.
    QRectF const fallback = whole ? QRectF() : all;
    if (!buffersCurrent(fallback))
        return;
    QList<QCPLayer*> layers;
    for (QString const& name : cursorLayers()) {
        QCPLayer* each = layer(name);
        if (!each)
            continue;
        if (each->mode() != QCPLayer::lmBuffered || !layerBuffer(each)) {
            replot(rpQueuedRefresh, fallback);
            return;
        }
        layers.append(each);
    }
    if (keepTextsOnTop()) {
        // Texts drawn under what was put on their layer after them: the layer is drawn again.
        replot(rpQueuedRefresh, fallback);
        return;
    }
    for (QCPLayer* each : qAsConst(layers)) {
        QSharedPointer<QCPAbstractPaintBuffer> const buffer = layerBuffer(each);
        if (!hasDrawingChild(each)) {
            if (!m_blankLayers.contains(each)) {
                buffer->clear(Qt::transparent);
                m_blankLayers.insert(each);
            }
            buffer->setInvalidated(false);
            continue;
        }
        m_blankLayers.remove(each);
        if (whole) {
            buffer->clear(Qt::transparent);
            drawLayerToBuffer(each);
        } else {
            redrawLayerParts(each, buffer.data(), parts);
        }
        buffer->setInvalidated(false);
    }
    if (whole) {
        refreshScreen(rpQueuedRefresh, QRect());
        return;
    }
    for (QRect const& part : qAsConst(parts))
        refreshScreen(rpQueuedRefresh, part);
}

void JyxPlot::refreshScreenPart(QRectF const& hint)
{
    if (buffersCurrent(hint))
        refreshScreen(rpQueuedRefresh, roundedHint(hint));
}

QRect JyxPlot::roundedHint(QRectF const& hint)
{
    if (hint.width() == 0 && hint.height() == 0)
        return QRect();
    return QRect(qRound(hint.x()), qRound(hint.y()), qRound(hint.width()), qRound(hint.height()));
}

void JyxPlot::refreshScreen(QCustomPlot::RefreshPriority refreshPriority, QRect const& hint)
{
    if (refreshPriority == rpImmediateRefresh
        || (refreshPriority == rpRefreshHint && mPlottingHints.testFlag(QCP::phImmediateRefresh)))
        repaint();
    else if (!hint.isNull())
        update(hint);
    else
        update();
}

bool JyxPlot::keepTextsOnTop()
{
    QCPLayer* cursor = layer(QString::fromLatin1(CURSOR_LAYER));
    if (!cursor)
        return false;
    // Children are appended at the end and taken out anywhere: a layer whose count and ends are
    // those of the last check is still in order.
    QList<QCPLayerable*> const& children = cursor->children();
    QCPLayerable* first = children.isEmpty() ? nullptr : children.first();
    QCPLayerable* last = children.isEmpty() ? nullptr : children.last();
    if (children.size() == m_checkedCount && first == m_checkedFirst && last == m_checkedLast)
        return false;
    bool const moved = raiseTexts(cursor);
    m_checkedCount = children.size();
    m_checkedFirst = children.isEmpty() ? nullptr : children.first();
    m_checkedLast = children.isEmpty() ? nullptr : children.last();
    return moved;
}

void JyxPlot::draw(QCPPainter* painter)
{
    keepTextsOnTop();
    QCustomPlot::draw(painter);
}

void JyxPlot::drawBuffers(QCPPainter& painter)
{
    if (mBackgroundBrush.style() != Qt::NoBrush)
        painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
    for (auto const& buffer : qAsConst(mPaintBuffers))
        buffer->draw(&painter);
}

void JyxPlot::paintEvent(QPaintEvent* event)
{
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QRect const exposed = event->rect();
    painter.setClipRect(exposed);
    drawBuffers(painter);
    if (mHoveredElement)
        drawHighlight(painter, mHoveredElement, exposed);
    if (mDraggedElement && mDraggedElement != mHoveredElement)
        drawHighlight(painter, mDraggedElement, exposed);
}

void JyxPlot::drawHighlight(QCPPainter& painter, QCPLayoutElement* element, QRect const& exposed)
{
    painter.setClipRect(exposed);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
    QRect const band = element->outerRect().translated(0, -10) & exposed;
    if (band.isEmpty())
        return;
    painter.save();
    painter.setClipRect(band);
    drawBuffers(painter);
    painter.restore();
}

void JyxPlot::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
    invalidateGraphsCache();
    setViewport(rect());
    replot(rpQueuedRefresh);
}

void JyxPlot::setColorScheme(ColorScheme const& scheme)
{
    setBackground(QBrush(scheme.background));
}

void JyxPlot::setHoveredElement(QCPLayoutElement* element)
{
    if (mHoveredElement == element)
        return;
    mHoveredElement = element;
    update();
}

void JyxPlot::setDraggedElement(QCPLayoutElement* element)
{
    if (mDraggedElement == element)
        return;
    mDraggedElement = element;
    update();
}

qint64 JyxPlot::paintBufferBytes() const
{
    qint64 bytes = 0;
    for (auto const& buffer : mPaintBuffers) {
        QSize const size = buffer->size();
        double const ratio = buffer->devicePixelRatio();
        bytes += qint64(size.width() * ratio) * qint64(size.height() * ratio) * 4;
    }
    return bytes;
}
