/*
 * Keeps value texts that stand close together from covering each other, in two forms of one
 * algorithm. Spreading centres a stack on the mean of its values and holds it inside the axis
 * rectangle; regrouping joins stacks whose boxes intersect, after which the joined stack must be
 * spread again, since its mean and height have changed. TextGroupList moves the plot items
 * directly and leaves the rounds to its caller. TextStacker copies positions, sizes and boxes in
 * add(), runs all rounds on the copies in place() and writes to the items once at the end.
 */
#include "plots/channel/TextGroup.h"

#include "plots/base/JyxItemText.h"

#include <qcustomplot.h>

#include <QVarLengthArray>

#include <algorithm>

QRectF TextGroup::rect() const
{
    if (texts.isEmpty())
        return QRectF(0, 0, 0, 0);
    // Texts between the first and the last do not count, so a wider one in the middle does not
    // widen the box.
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
    // The keys are negated values: keys -30 and -10 add up to -40, which gives the mean value 20.
    return -(sum / texts.size());
}

int TextGroup::totalPixelHeight() const
{
    int height = 0;
    for (JyxItemText* text : texts)
        height += int(text->boxSize().height());
    return height;
}

void TextGroup::spread(QCPAxis* axis)
{
    if (texts.isEmpty())
        return;
    // Bounded before the cast, because converting a double beyond the range of int is undefined.
    int const center = int(qBound(-1e6, axis->coordToPixel(centerValue()), 1e6));
    int const top = axis->axisRect()->top();
    int const bottom = axis->axisRect()->bottom();
    int const height = totalPixelHeight();
    int y = center - height / 2;
    if (y < top)
        y = top;
    // Tested after the top, so it decides when the stack is too tall: with top 0, bottom 100 and
    // height 120, y becomes -20 and the upper texts stick out.
    if (y >= bottom - height)
        y = bottom - height;
    for (JyxItemText* text : texts) {
        // The height of the box does not depend on where the text stands.
        int const h = int(text->boxSize().height());
        text->position->setPixelPosition(QPointF(text->position->pixelPosition().x(), y + h / 2));
        y += h;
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
    // The boxes of the groups in list order. The texts do not move while they are regrouped: a
    // merge changes only the boxes of the groups it took and put in.
    QVarLengthArray<QRectF, 32> rects;
    rects.reserve(groups.size());
    for (TextGroup const& group : qAsConst(groups))
        rects.append(group.rect());
    bool merged = false;
    for (int i = 0; i < groups.size(); ++i) {
        for (int j = groups.size() - 1; j > i; --j) {
            // merge() also removes further groups equal to a or b, so the list can shrink by more
            // than one and leave j past its end.
            if (j >= groups.size())
                continue;
            if (rects.at(i).intersects(rects.at(j))) {
                // Copies, because merge() takes both groups out of the list and references into it
                // would not survive that.
                TextGroup const a = groups.at(i);
                TextGroup const b = groups.at(j);
                int const before = groups.size();
                groups.prepend(merge(a, b));
                merged = true;
                if (groups.size() == before - 1) {
                    // a and b alone went: their boxes go, the merged group's comes in front.
                    rects.remove(j);
                    // The box at j, the higher index, went first, so i still names the box of a.
                    rects.remove(i);
                    rects.insert(0, groups.first().rect());
                } else {
                    rects.clear();
                    for (TextGroup const& group : qAsConst(groups))
                        rects.append(group.rect());
                }
            }
        }
    }
    return merged;
}

TextGroup TextGroupList::merge(TextGroup const& a, TextGroup const& b)
{
    TextGroup result;
    result.texts = a.texts;
    // insert() replaces: where both groups hold the same key, the text of b takes the place of the
    // text of a.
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

void TextStacker::add(JyxItemText* text, double key)
{
    QPointF const at = text->position->pixelPosition();
    entries.push_back({text, key, at.x(), at.y(), text->boxSize(), text->boundingRectAt(at)});
}

QRectF TextStacker::box(int index) const
{
    return entries[size_t(index)].box;
}

QRectF TextStacker::groupRect(Group const& group) const
{
    return QRectF(box(group.first()).topLeft(), box(group.last()).bottomRight());
}

void TextStacker::spread(Group const& group, QCPAxis* axis, int top, int bottom)
{
    // As TextGroup::spread: the keys summed in key order, the heights cut to whole pixels.
    double sum = 0;
    int height = 0;
    for (int index : group) {
        sum += entries[size_t(index)].key;
        height += int(entries[size_t(index)].size.height());
    }
    double const center = -(sum / group.size());
    int const c = int(qBound(-1e6, axis->coordToPixel(center), 1e6));
    int y = c - height / 2;
    if (y < top)
        y = top;
    if (y >= bottom - height)
        y = bottom - height;
    for (int index : group) {
        Entry& entry = entries[size_t(index)];
        int const h = int(entry.size.height());
        entry.y = y + h / 2;
        entry.box = entry.text->boundingRectAt(QPointF(entry.x, entry.y));
        y += h;
    }
}

bool TextStacker::regroup()
{
    // TextGroupList::regroup with the groups disjoint: a merge takes out exactly the two groups.
    rects.clear();
    for (Group const& group : groups)
        rects.push_back(groupRect(group));
    bool merged = false;
    // After a merge at i = 0 the merged group stands at i again and goes on collecting. For a
    // larger i the group before it has moved to i; pairs passed over that way are left to the next
    // round.
    for (int i = 0; i < int(groups.size()); ++i) {
        for (int j = int(groups.size()) - 1; j > i; --j) {
            if (j >= int(groups.size()))
                continue;
            if (!rects[size_t(i)].intersects(rects[size_t(j)]))
                continue;
            Group const& a = groups[size_t(i)];
            Group const& b = groups[size_t(j)];
            Group both;
            both.resize(a.size() + b.size());
            // Keeps the indices ascending and so in key order, which groupRect() relies on when it
            // takes the first and last as top and bottom. It must run before the erasures, as a
            // and b refer into groups.
            std::merge(a.cbegin(), a.cend(), b.cbegin(), b.cend(), both.begin());
            groups.erase(groups.begin() + j);
            groups.erase(groups.begin() + i);
            rects.erase(rects.begin() + j);
            rects.erase(rects.begin() + i);
            groups.insert(groups.begin(), both);
            rects.insert(rects.begin(), groupRect(groups.front()));
            merged = true;
        }
    }
    return merged;
}

void TextStacker::place(QCPAxis* axis)
{
    if (entries.empty())
        return;
    groups.clear();
    for (int i = 0; i < int(entries.size()); ++i) {
        Group single;
        single.append(i);
        groups.push_back(single);
    }
    int const top = axis->axisRect()->top();
    int const bottom = axis->axisRect()->bottom();
    for (Group const& group : groups)
        spread(group, axis, top, bottom);
    for (int round = 1; round <= 10; ++round) {
        if (!regroup())
            break;
        if (round < 10)
            for (Group const& group : groups)
                spread(group, axis, top, bottom);
    }
    int const right = axis->axisRect()->right();
    for (Group const& group : groups) {
        QRectF const r = groupRect(group);
        // With right = 980, a group at x 900 and 80 wide reaches 980, past 975, and moves left by
        // 100 as a whole. Its boxes keep the old x, but nothing reads them after this loop.
        if (r.x() + r.width() >= right - 5) {
            int const dx = int(r.width() + 20);
            for (int index : group)
                entries[size_t(index)].x -= dx;
        }
    }
    for (Entry const& entry : entries)
        entry.text->position->setPixelPosition(QPointF(entry.x, entry.y));
}
