#pragma once
// Stacks of value texts of one channel row, so that texts of close values stay readable.
//
// The boxes of the texts are their JyxItemText::boundingRect(), measured once per text; their
// heights JyxItemText::boxSize().
//
// A TextGroup maps a key to a text; the key is minus the text's value, so ascending key order is
// descending value, top to bottom on screen. Groups share their texts (the map holds pointers,
// owned by the plot). A TextGroupList lives only while the row places its texts for one cursor
// position: every text starts in a group of its own, groups are centred on the mean value of
// their texts (spread) and overlapping groups merge (regroup) until nothing overlaps or ten
// rounds have run.
//
// TextStacker does the same work on plain arrays: the same positions in every case, without a map
// per group or a measuring of every box after each merge. The rows place their texts with it at
// every cursor move.

#include <QList>
#include <QMap>
#include <QRectF>
#include <QVarLengthArray>

#include <vector>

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

Q_DECLARE_TYPEINFO(TextGroup, Q_MOVABLE_TYPE);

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

class TextStacker
{
public:
    // The texts of one row in ascending key order, standing at their x already.
    void add(JyxItemText* text, double key);
    bool isEmpty() const { return entries.empty(); }
    // What TextGroupList does with a group per text: spread on the axis, up to ten rounds of
    // regrouping (spread again after each of the first nine that merged), then the groups that
    // reach within 5 pixels of the axis rectangle's right edge moved left by their width + 20.
    // Sets the positions of the texts.
    void place(QCPAxis* axis);

private:
    struct Entry
    {
        JyxItemText* text;
        double key;
        double x;
        double y;
        QSizeF size;
        // The text's box standing at (x, y), kept with y.
        QRectF box;
    };
    using Group = QVarLengthArray<int, 12>;

    QRectF box(int index) const;
    QRectF groupRect(Group const& group) const;
    void spread(Group const& group, QCPAxis* axis, int top, int bottom);
    bool regroup();

    std::vector<Entry> entries;
    std::vector<Group> groups;
    std::vector<QRectF> rects;
};
