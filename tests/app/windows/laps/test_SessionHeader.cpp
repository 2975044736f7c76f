#include "windows/laps/SessionHeader.h"

#include "support_LapFixture.h"

#include <QCursor>
#include <QImage>
#include <QSignalSpy>

using pellwick::test::LapFixture;

namespace {

class SessionHeaderTest : public LapFixture
{
protected:
    void SetUp() override
    {
        LapFixture::SetUp();
        run = makeRun({70.0, 71.0, 72.0});
        header.resize(400, 34);
        header.move(100, 100);
    }

    void pointCursorAt(QPoint const& local) { QCursor::setPos(header.mapToGlobal(local)); }
    // Somewhere far from the bar.
    static void pointCursorAway() { QCursor::setPos(QPoint(2000, 2000)); }

    static bool reddish(QColor const& c) { return c.red() > c.blue() + 30; }
    static bool bluish(QColor const& c) { return c.blue() > c.red() + 30; }
    // Whether a dark pixel lies within one pixel of the point.
    static bool darkNear(QImage const& image, int x, int y)
    {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (QColor(image.pixel(x + dx, y + dy)).value() < 140)
                    return true;
            }
        }
        return false;
    }

    RunRef run;
    SessionHeader header;
};

} // namespace

TEST_F(SessionHeaderTest, ClicksRequestTheDriverToggleOrClose)
{
    DriverRef const driver = store->newDriver();
    driver->setName(QStringLiteral("Ann"));
    run->setDriver(driver);
    header.setRun(run);
    header.show();
    QSignalSpy toggled(&header, &SessionHeader::clicked);
    QSignalSpy closed(&header, &SessionHeader::closeClicked);
    QSignalSpy asked(&header, &SessionHeader::driverPropertiesRequested);

    pointCursorAway();
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(17, 17));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<DriverRef>(), driver);
    EXPECT_EQ(toggled.count(), 0);

    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(18, 5));
    EXPECT_EQ(toggled.count(), 1);
    QTest::mouseClick(&header, Qt::RightButton, {}, QPoint(200, 20));
    EXPECT_EQ(toggled.count(), 1);

    // The cross: W - 19 < x < W - 1 and H / 2 - 10 < y < H / 2 + 10.
    pointCursorAt(QPoint(399 - 10, 16));
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(399 - 10, 16));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(toggled.count(), 1);

    // Without a driver the icon corner does nothing.
    run->setDriver({});
    pointCursorAway();
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(toggled.count(), 1);
}

TEST_F(SessionHeaderTest, GlyphFollowsTheMouse)
{
    header.setRun(run);
    header.show();
    int const w = 399;
    int const m = 33 / 2;
    struct Case
    {
        bool hovered;
        bool expanded;
        QPoint cursor;
        int glyph;
        int width;
    };
    Case const cases[] = {
        {false, true, QPoint(200, 16), 0, 20}, // outside the bar
        {true, true, QPoint(200, 16), 1, 26}, // in the bar, expanded: up
        {true, false, QPoint(200, 16), 2, 26}, // collapsed: down
        {true, false, QPoint(w - 10, m), 0, 20}, // over the cross
        {true, true, QPoint(w - 19, m), 1, 26}, // bounds are exclusive
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.glyph);
        header.setExpanded(c.expanded);
        pointCursorAt(c.cursor);
        if (c.hovered) {
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(&header, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&header, &leave);
        }
        EXPECT_EQ(header.getGlyphType(), c.glyph);
        EXPECT_EQ(header.getGlyphWidth(), c.width);
        QImage const image = header.grab().toImage();
        if (c.glyph == 0) {
            EXPECT_TRUE(darkNear(image, w - 14, m)); // the cross's centre
            EXPECT_FALSE(darkNear(image, w - 16, m - 5));
        } else if (c.glyph == 1) {
            EXPECT_TRUE(darkNear(image, w - 16, m - 4)); // the peak of the up chevron
            EXPECT_FALSE(darkNear(image, w - 16, m + 4));
        } else {
            EXPECT_TRUE(darkNear(image, w - 16, m + 4));
            EXPECT_FALSE(darkNear(image, w - 16, m - 4));
        }
    }
}

TEST_F(SessionHeaderTest, PaintsOneSlantedBandPerColouredLap)
{
    pointCursorAway();
    header.setRun(run);
    QColor const background = header.palette().color(QPalette::Window);

    // No colour: the plain background, no gloss.
    QImage image = header.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(200, 28)), background);
    EXPECT_EQ(QColor(image.pixel(200, 3)), background);

    // One colour fills the bar; the gloss lightens its top.
    run->getLaps().at(1)->setColor(Qt::red);
    image = header.grab().toImage();
    EXPECT_TRUE(reddish(image.pixel(200, 28)));
    EXPECT_TRUE(reddish(image.pixel(350, 28)));
    EXPECT_GT(QColor(image.pixel(200, 3)).lightness(), QColor(image.pixel(200, 28)).lightness());

    // Two colours meet on a line from (seg + 18, 0) to (seg - 18, H), seg = 200.
    run->getLaps().at(2)->setColor(Qt::blue);
    image = header.grab().toImage();
    double const atTop = 218 - 36.0 * 3 / 33;
    double const atBottom = 218 - 36.0 * 28 / 33;
    EXPECT_TRUE(reddish(image.pixel(int(atTop) - 5, 3)));
    EXPECT_TRUE(bluish(image.pixel(int(atTop) + 5, 3)));
    EXPECT_TRUE(reddish(image.pixel(int(atBottom) - 5, 28)));
    EXPECT_TRUE(bluish(image.pixel(int(atBottom) + 5, 28)));
    // The boundary leans: at the bottom, right of its foot, it is already blue where the top is red.
    EXPECT_TRUE(reddish(image.pixel(int(atBottom) + 20, 3)));
    EXPECT_TRUE(bluish(image.pixel(int(atBottom) + 20, 28)));
}

TEST_F(SessionHeaderTest, ToolTipShowsNamesAsTyped)
{
    DriverRef const driver = store->newDriver();
    driver->setName(QStringLiteral("%2 <b>"));
    run->setDriver(driver);
    run->setName(QStringLiteral("Race & %1"));
    header.setRun(run);
    QString tip = header.toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("<td>%2 &lt;b&gt;</td>"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("<td>Race &amp; %1</td>"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<pre>")));

    // Notes get a fourth row; a change of the run rebuilds the tip.
    run->setNotes(QStringLiteral("wet\n<dry>"));
    tip = header.toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("<td><pre>wet\n&lt;dry&gt;</pre></td>"))) << tip.toStdString();
}
