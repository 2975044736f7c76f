// The stacking of value texts on arrays (TextStacker) against the stacking by groups
// (TextGroupList) it stands for: every text ends where the groups put it.

#include "support_PlotFixtures.h"

#include "plots/base/JyxItemText.h"
#include "plots/channel/TextGroup.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace text_stacker_test {

using namespace pellwick::test;

namespace {

struct Placed
{
    QList<QPointF> points;
    int groups = 0;
    bool shifted = false;
};

class TextStackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plot = std::make_unique<JyxPlot>();
        plot->resize(400, 300);
        plot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        plot->yAxis->setRange(0, 100);
        plot->replot();
    }

    // Texts of the given values at x, in ascending key order (descending value), with keys as
    // the rows make them.
    void makeTexts(QList<double> values, int x, QStringList const& strings)
    {
        std::sort(values.begin(), values.end(), std::greater<double>());
        keyed.clear();
        for (int i = 0; i < values.size(); ++i) {
            auto* text = new JyxItemText(plot.get());
            text->setClipAxisRect(plot->axisRect());
            text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            text->position->setType(QCPItemPosition::ptAbsolute);
            text->setText(strings.at(i % strings.size()));
            double key = values.at(i) == 0 ? -0.0001 : -values.at(i);
            while (keyed.contains(key))
                key *= 1.0001;
            keyed.insert(key, text);
            texts.append(text);
            starts.append(QPointF(x, int(plot->yAxis->coordToPixel(values.at(i)))));
        }
    }

    void reset()
    {
        for (int i = 0; i < texts.size(); ++i)
            texts.at(i)->position->setCoords(starts.at(i));
    }

    Placed positions() const
    {
        Placed placed;
        for (JyxItemText* text : texts)
            placed.points.append(text->position->pixelPosition());
        return placed;
    }

    Placed byGroups()
    {
        reset();
        QCPAxis* axis = plot->yAxis;
        TextGroupList list;
        for (auto it = keyed.cbegin(); it != keyed.cend(); ++it)
            list.addGroup().texts.insert(it.key(), it.value());
        list.spread(axis);
        for (int round = 1; round <= 10; ++round) {
            if (!list.regroup())
                break;
            if (round < 10)
                list.spread(axis);
        }
        bool shifted = false;
        for (TextGroup& group : list.groups) {
            QRectF const r = group.rect();
            if (r.x() + r.width() >= axis->axisRect()->right() - 5) {
                group.shiftLeft(int(r.width() + 20));
                shifted = true;
            }
        }
        Placed placed = positions();
        placed.groups = list.groups.size();
        placed.shifted = shifted;
        return placed;
    }

    Placed byStacker()
    {
        reset();
        TextStacker stacker;
        for (auto it = keyed.cbegin(); it != keyed.cend(); ++it)
            stacker.add(it.value(), it.key());
        stacker.place(plot->yAxis);
        return positions();
    }

    void clearTexts()
    {
        for (JyxItemText* text : qAsConst(texts))
            plot->removeItem(text);
        texts.clear();
        starts.clear();
        keyed.clear();
    }

    ScopedPlotState state;
    std::unique_ptr<JyxPlot> plot;
    QMap<double, JyxItemText*> keyed;
    QList<JyxItemText*> texts;
    QList<QPointF> starts;
};

TEST_F(TextStackerTest, PlacesEveryTextWhereTheGroupsPutIt)
{
    QStringList const strings = {"1", "12.5", "-0.25", "1234.567", "88", "-1000", "3:21.456"};
    QRandomGenerator random(43);
    int merged = 0;
    int shifted = 0;
    int clamped = 0;
    for (int round = 0; round < 300; ++round) {
        int const count = 1 + random.bounded(14);
        // Values bunched around a few centres, some equal, some beyond the axis, some 0.
        QList<double> values;
        double const centre = random.bounded(140.0) - 20;
        double const spread = round % 3 == 0 ? 2 : round % 3 == 1 ? 15 : 60;
        for (int i = 0; i < count; ++i) {
            int const kind = random.bounded(10);
            values.append(kind == 0 ? 0.0 : kind == 1 && !values.isEmpty() ? values.last()
                                                                             : centre + random.bounded(spread) - spread / 2);
        }
        int const x = random.bounded(2) ? 30 + random.bounded(200) : 330 + random.bounded(60);
        QStringList shuffled = strings;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(random.generate()));
        makeTexts(values, x, shuffled);
        Placed const expected = byGroups();
        Placed const placed = byStacker();
        ASSERT_EQ(placed.points, expected.points) << "case " << round;
        merged += expected.groups < count;
        shifted += expected.shifted;
        for (QPointF const& point : expected.points)
            if (point.y() < plot->axisRect()->top() + 8 || point.y() > plot->axisRect()->bottom() - 8) {
                ++clamped;
                break;
            }
        clearTexts();
    }
    // The cases reach the merging, the moving left and the edges of the row.
    EXPECT_GT(merged, 50);
    EXPECT_GT(shifted, 50);
    EXPECT_GT(clamped, 20);
}

} // namespace

} // namespace text_stacker_test
