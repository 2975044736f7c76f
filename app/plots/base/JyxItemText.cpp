#include "plots/base/JyxItemText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStaticText>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

// Laid-out strings kept per font and alignment before the set is started again.
int constexpr MAX_LAYOUTS_PER_FONT = 4096;

// The characters of value texts: numbers, signs, separators and times. Strings made of these
// alone are laid out from the glyphs' advances, without shaping, where the font allows it.
QLatin1String const NUMBER_CHARACTERS("0123456789.,-+:");

} // namespace

struct JyxItemText::FontLayouts
{
    struct Layout
    {
        QSize box;
        QStaticText glyphs;
        bool prepared = false;
    };

    FontLayouts(QFont const& font, Qt::Alignment alignment);

    // The box of a number string laid out from the advances; false when the string or the font
    // needs shaping.
    bool numberBox(QString const& text, QSize& box) const;
    Layout& layout(QString const& text);
    void drawNumber(QCPPainter* painter, QPointF const& topLeft, QString const& text) const;

    QFont font;
    int flags;
    QHash<QString, Layout> strings;
    // The run number strings are drawn through, on the raw font.
    mutable QGlyphRun numberRun;
    // Number strings: the glyph and advance of each character, the line height and ascent.
    bool numbers = false;
    QRawFont raw;
    quint32 glyphs[128] = {};
    qreal advances[128] = {};
    qreal lineHeight = 0;
    qreal ascent = 0;
};

JyxItemText::FontLayouts::FontLayouts(QFont const& font, Qt::Alignment alignment)
    : font(font)
    , flags(Qt::TextDontClip | int(alignment))
    , raw(QRawFont::fromFont(font))
{
    if (!raw.isValid())
        return;
    numberRun.setRawFont(raw);
    for (QChar const c : NUMBER_CHARACTERS) {
        QVector<quint32> const indexes = raw.glyphIndexesForString(QString(c));
        if (indexes.size() != 1 || indexes.first() == 0)
            return;
        glyphs[c.unicode()] = indexes.first();
        advances[c.unicode()] = raw.advancesForGlyphIndexes(indexes).value(0).x();
    }
    QFontMetrics const metrics(font);
    lineHeight = QFontMetricsF(font).height();
    ascent = metrics.ascent();
    // The advances stand for the shaped width only where no pair of these characters is kerned
    // or joined: checked once per font against the laid-out boxes of every pair.
    numbers = true;
    QSize box;
    for (QChar const a : NUMBER_CHARACTERS) {
        for (QChar const b : NUMBER_CHARACTERS) {
            QString const pair = QString(a) + b;
            if (!numberBox(pair, box) || metrics.boundingRect(QRect(), flags, pair).size() != box) {
                numbers = false;
                return;
            }
        }
    }
}

bool JyxItemText::FontLayouts::numberBox(QString const& text, QSize& box) const
{
    if (!numbers || text.isEmpty())
        return false;
    qreal width = 0;
    for (QChar const c : text) {
        ushort const code = c.unicode();
        if (code >= 128 || glyphs[code] == 0)
            return false;
        width += advances[code];
    }
    // Placed as the measuring of a laid-out text places it in an empty rectangle, then widened
    // to whole pixels.
    QRectF placed(0, 0, width, lineHeight);
    if (flags & Qt::AlignHCenter)
        placed.moveLeft(-width / 2);
    else if (flags & Qt::AlignRight)
        placed.moveLeft(-width);
    if (flags & Qt::AlignVCenter)
        placed.moveTop(-lineHeight / 2);
    else if (flags & Qt::AlignBottom)
        placed.moveTop(-lineHeight);
    box = placed.toAlignedRect().size();
    return true;
}

JyxItemText::FontLayouts::Layout& JyxItemText::FontLayouts::layout(QString const& text)
{
    auto found = strings.find(text);
    if (found != strings.end())
        return found.value();
    if (strings.size() >= MAX_LAYOUTS_PER_FONT)
        strings.clear();
    Layout fresh;
    fresh.box = QFontMetrics(font).boundingRect(QRect(), flags, text).size();
    return strings.insert(text, fresh).value();
}

void JyxItemText::FontLayouts::drawNumber(QCPPainter* painter, QPointF const& topLeft, QString const& text) const
{
    // The glyphs and positions are set afresh for each string, in place: nearly every value text
    // of a moving cursor is a new string.
    QVarLengthArray<quint32, 32> indexes;
    QVarLengthArray<QPointF, 32> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (QChar const c : text) {
        indexes.append(glyphs[c.unicode()]);
        positions.append(QPointF(x, ascent));
        x += advances[c.unicode()];
    }
    numberRun.setRawData(indexes.constData(), positions.constData(), indexes.size());
    painter->drawGlyphRun(topLeft, numberRun);
    // The run must not keep pointing at the arrays.
    numberRun.setRawData(nullptr, nullptr, 0);
}

JyxItemText::JyxItemText(QCustomPlot* plot)
    : QCPItemText(plot)
{
}

JyxItemText::FontLayouts& JyxItemText::fontLayouts() const
{
    // The item's own members are read in place: a copy of a font or string per call costs more
    // than the rest of the measuring.
    if (!m_layouts || (!m_layoutsFont.isCopyOf(mFont) && m_layoutsFont != mFont)
        || m_layoutsAlignment != mTextAlignment) {
        // Made once and kept for the life of the program: the glyphs refer to font engines that
        // must not be released after the application object is gone.
        static auto* const layoutsByFont = new QHash<QString, FontLayouts*>();
        QString const key = mFont.key() + QLatin1Char('|') + QString::number(int(mTextAlignment));
        FontLayouts*& layouts = (*layoutsByFont)[key];
        if (!layouts)
            layouts = new FontLayouts(mFont, mTextAlignment);
        m_layouts = layouts;
        m_layoutsFont = mFont;
        m_layoutsAlignment = mTextAlignment;
    }
    return *m_layouts;
}

QSizeF JyxItemText::textBoxSize() const
{
    // The kept copies mostly share their data with the item's own: compared by that first.
    if (!m_measured || (!m_measuredText.isSharedWith(mText) && m_measuredText != mText)
        || m_measuredAlignment != mTextAlignment || m_measuredPadding != mPadding
        || (!m_measuredFont.isCopyOf(mFont) && m_measuredFont != mFont)) {
        FontLayouts& layouts = fontLayouts();
        QSize box;
        if (!layouts.numberBox(mText, box))
            box = layouts.layout(mText).box;
        m_measuredSize = QSizeF(box.width() + mPadding.left() + mPadding.right(),
                                box.height() + mPadding.top() + mPadding.bottom());
        m_measuredText = mText;
        m_measuredAlignment = mTextAlignment;
        m_measuredPadding = mPadding;
        m_measuredFont = mFont;
        m_measured = true;
    }
    return m_measuredSize;
}

QRectF JyxItemText::boundingRect() const
{
    return boundingRectAt(position->pixelPosition());
}

QRectF JyxItemText::boundingRectAt(QPointF const& point) const
{
    QSizeF const size = textBoxSize();
    double const w = size.width();
    double const h = size.height();
    double x = point.x();
    double y = point.y();
    Qt::Alignment const alignment = positionAlignment();
    if (alignment & Qt::AlignHCenter)
        x -= w / 2;
    else if (alignment & Qt::AlignRight)
        x -= w;
    if (alignment & Qt::AlignVCenter)
        y -= h / 2;
    else if (alignment & Qt::AlignBottom)
        y -= h;
    // A point far outside the widget (or undefined) is held where qRound still gives an int.
    x = std::isnan(x) ? 0 : qBound(-1e6, x, 1e6);
    y = std::isnan(y) ? 0 : qBound(-1e6, y, 1e6);
    return QRectF(qRound(x), qRound(y), w, h);
}

bool JyxItemText::drawnPlainly() const
{
    // The item's own members are read in place: asked at every cursor move.
    QBrush const& brush = mSelected ? mSelectedBrush : mBrush;
    QPen const& pen = mSelected ? mSelectedPen : mPen;
    bool const framed = (brush.style() != Qt::NoBrush && brush.color().alpha() != 0)
                        || (pen.style() != Qt::NoPen && pen.color().alpha() != 0);
    // A selected text in its own font is rare and left to the library. Value texts are a few
    // characters long: a plain walk finds a line break sooner than the library's search.
    QChar const* const text = mText.constData();
    return qFuzzyIsNull(mRotation) && !framed
           && std::none_of(text, text + mText.size(), [](QChar c) { return c == QLatin1Char('\n'); })
           && !(mSelected && mSelectedFont != mFont);
}

void JyxItemText::draw(QCPPainter* painter)
{
    // Exports to vector formats (PDF, SVG, printing) get the library's real text.
    QPaintEngine const* engine = painter->paintEngine();
    if (!drawnPlainly() || !engine || engine->type() != QPaintEngine::Raster) {
        // The library's drawing moves the painter and leaves it so.
        painter->save();
        QCPItemText::draw(painter);
        painter->restore();
        return;
    }
    QPointF const pos = position->pixelPosition();
    QSizeF const box = textBoxSize();
    QPointF corner(0, 0);
    Qt::Alignment const alignment = mPositionAlignment;
    if (alignment & Qt::AlignHCenter)
        corner.rx() -= box.width() / 2;
    else if (alignment & Qt::AlignRight)
        corner.rx() -= box.width();
    if (alignment & Qt::AlignVCenter)
        corner.ry() -= box.height() / 2;
    else if (alignment & Qt::AlignBottom)
        corner.ry() -= box.height();
    QPointF const topLeft = pos + QPointF(corner.toPoint()) + QPointF(mPadding.left(), mPadding.top());
    if (!QRectF(pos + QPointF(corner.toPoint()), box).intersects(clipRect()))
        return;
    painter->setPen(QPen(mSelected ? mSelectedColor : mColor));
    painter->setBrush(Qt::NoBrush);
    FontLayouts& layouts = fontLayouts();
    QSize numberBox;
    if (layouts.numberBox(mText, numberBox)) {
        // The glyph run carries its font: the painter's is not used.
        layouts.drawNumber(painter, topLeft, mText);
        return;
    }
    painter->setFont(mFont);
    FontLayouts::Layout& shared = layouts.layout(mText);
    if (!shared.prepared) {
        shared.glyphs.setText(mText);
        shared.glyphs.setTextFormat(Qt::PlainText);
        shared.glyphs.prepare(QTransform(), mFont);
        shared.prepared = true;
    }
    painter->drawStaticText(topLeft, shared.glyphs);
}
