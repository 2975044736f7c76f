#pragma once
// Stacks of value texts of one channel row, so that texts of close values stay readable.
//
// The boxes of the texts are their JyxItemText::boundingRect(), measured once per text.
//
// A TextGroup maps a key to a text; the key is minus the text's value, so ascending key order is
// descending value, top to bottom on screen. Groups share their texts (the map holds pointers,
// owned by the plot). A TextGroupList lives only while the row places its texts for one cursor
// position: every text starts in a group of its own, groups are centred on the mean value of
// their texts (spread) and overlapping groups merge (regroup) until nothing overlaps or ten
// rounds have run.

#include <QList>
#include <QMap>
#include <QRectF>

class QCPAxis;
class JyxItemText;

class TextGroup
{
public:
    QMap<double, JyxItemText*> texts;

    // From the first text's top-left corner to the last text's bottom-right corner;
    // (0, 0, 0, 0) for an empty group.
    QRectF rect() const;
    void shiftLeft(int dx);
    // The mean value of the texts (minus the mean key); 0 for an empty group.
    double centerValue() const;
    int totalPixelHeight() const;
    // Stacks the texts from the pixel row of centerValue() on the axis, centred on it, never
    // above the axis rectangle's top nor below its bottom (the bottom wins).
    void spread(QCPAxis* axis);

    bool operator==(TextGroup const& other) const { return texts == other.texts; }
};

class TextGroupList
{
public:
    QList<TextGroup> groups;

    TextGroup& addGroup();
    void spread(QCPAxis* axis);
    // Merges every pair of groups whose boxes intersect, the merged group put in front; true
    // when something was merged.
    bool regroup();
    // A group with the texts of both; every group equal to either is removed from the list.
    TextGroup merge(TextGroup const& a, TextGroup const& b);
    int itemCount() const;
};
