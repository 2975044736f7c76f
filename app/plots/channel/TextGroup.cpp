#include "plots/channel/TextGroup.h"

#include "plots/base/JyxItemText.h"

#include <qcustomplot.h>

#include <QVector>

QRectF TextGroup::rect() const
{
    if (texts.isEmpty())
        return QRectF(0, 0, 0, 0);
    return QRectF(texts.first()->boundingRect().topLeft(), texts.last()->boundingRect().bottomRight());
}

void TextGroup::shiftLeft(int dx)
{
    for (JyxItemText* text : texts) {
        QPointF const at = text->position->pixelPosition();
        text->position->setPixelPosition(QPointF(at.x() - dx, at.y()));
    }
}

double TextGroup::centerValue() const
{
    if (texts.isEmpty())
        return 0;
    double sum = 0;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        sum += it.key();
    return -(sum / texts.size());
}

int TextGroup::totalPixelHeight() const
{
    int height = 0;
    for (JyxItemText* text : texts)
        height += int(text->boundingRect().height());
    return height;
}

void TextGroup::spread(QCPAxis* axis)
{
    if (texts.isEmpty())
        return;
    int const center = int(qBound(-1e6, axis->coordToPixel(centerValue()), 1e6));
    int const top = axis->axisRect()->top();
    int const bottom = axis->axisRect()->bottom();
    int const height = totalPixelHeight();
    int y = center - height / 2;
    if (y < top)
        y = top;
    if (y >= bottom - height)
        y = bottom - height;
    for (JyxItemText* text : texts) {
        int const h = int(text->boundingRect().height());
        text->position->setPixelPosition(QPointF(text->position->pixelPosition().x(), y + h / 2));
        y += int(text->boundingRect().height());
    }
}

TextGroup& TextGroupList::addGroup()
{
    groups.append(TextGroup());
    return groups.last();
}

void TextGroupList::spread(QCPAxis* axis)
{
    for (TextGroup& group : groups)
        group.spread(axis);
}

bool TextGroupList::regroup()
{
    // The boxes of the groups, measured again only when two groups merged: the texts do not move
    // while they are regrouped.
    auto measure = [this] {
        QVector<QRectF> rects;
        rects.reserve(groups.size());
        for (TextGroup const& group : qAsConst(groups))
            rects.append(group.rect());
        return rects;
    };
    QVector<QRectF> rects = measure();
    bool merged = false;
    for (int i = 0; i < groups.size(); ++i) {
        for (int j = groups.size() - 1; j > i; --j) {
            if (j >= groups.size())
                continue;
            if (rects.at(i).intersects(rects.at(j))) {
                TextGroup const a = groups.at(i);
                TextGroup const b = groups.at(j);
                groups.prepend(merge(a, b));
                merged = true;
                rects = measure();
            }
        }
    }
    return merged;
}

TextGroup TextGroupList::merge(TextGroup const& a, TextGroup const& b)
{
    TextGroup result;
    result.texts = a.texts;
    for (auto it = b.texts.cbegin(); it != b.texts.cend(); ++it)
        result.texts.insert(it.key(), it.value());
    groups.removeAll(a);
    groups.removeAll(b);
    return result;
}

int TextGroupList::itemCount() const
{
    int count = 0;
    for (TextGroup const& group : groups)
        count += group.texts.size();
    return count;
}
