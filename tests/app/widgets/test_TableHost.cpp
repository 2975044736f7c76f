// The table host that fits its MDI sub-window to the table, the hint band of the text edit, and
// the key filter.

#include "widgets/TableHost.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Checks a widget that resizes its enclosing MDI sub-window around a table view, a text edit with
// a separate hint widget below it, and an event filter that turns key presses into signals. The
// MDI tests wrap a table widget with host(), ask for a resize and call settle(), because follow-up
// passes are queued on the event loop and geometry read earlier would be provisional. The other
// two tests build their own windows and wait for exposure before they rely on focus, pixels or key
// handling.
class TableWindow : public ResizeToFitTableWidget
{
public:
    explicit TableWindow(int rows, int columns)
        : table(new QTableView(this))
    {
        model.setRowCount(rows);
        model.setColumnCount(columns);
        table->setModel(&model);
        auto* layout = new QVBoxLayout(this);
        // Without margins the table fills the widget, so sub-window width minus table width is
        // just the sub-window's own frame.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
    }
    void retranslateUi() override { ++retranslations; }

    // As a member, the model is destroyed before the child view, which goes in the QWidget
    // destructor. Qt's views detach from a model that is destroyed first.
    QStandardItemModel model;
    QTableView* table;
    int retranslations = 0;
};

class Mdi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        area.resize(500, 400);
        area.show();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test measures an
        // unexposed area.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    QMdiSubWindow* host(TableWindow* window)
    {
        // addSubWindow() wraps the widget in a new sub-window and takes ownership, so tests
        // allocate with new and never delete.
        QMdiSubWindow* sub = area.addSubWindow(window);
        sub->setGeometry(40, 30, 150, 120);
        sub->show();
        return sub;
    }
    // Runs queued passes until none is left.
    static void settle()
    {
        // A pass may queue another, so one call is not enough. The fixed count also ends the loop
        // if passes were queued without end.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    QMdiArea area;
};

TEST_F(Mdi, WideTableTakesTheRoomToTheRightEdgeAndStops)
{
    auto* window = new TableWindow(3, 30);
    QMdiSubWindow* sub = host(window);
    window->resizeParentToFitTable(window->table);
    settle();
    // With the area 500 wide and the sub-window at x 40, the width must come out as 460. Thirty
    // columns need more, hence the scroll bar.
    EXPECT_EQ(sub->width(), area.width() - sub->frameGeometry().x());
    EXPECT_TRUE(window->table->horizontalScrollBar()->isVisible());
    EXPECT_LE(window->resizePasses(), ResizeToFitTableWidget::MAX_RESIZE_PASSES);

    QSize const settled = sub->size();
    // Repeats the request from a size that already fits. The count of 1 afterwards covers this
    // request alone, not the sum of both.
    window->resizeParentToFitTable(window->table);
    settle();
    EXPECT_EQ(sub->size(), settled);
    EXPECT_EQ(window->resizePasses(), 1) << "a fitting size queues no further pass";
}

TEST_F(Mdi, SmallTableShrinksTheSubWindowToFit)
{
    auto* window = new TableWindow(2, 2);
    QMdiSubWindow* sub = host(window);
    // Starts larger than a 2 by 2 table needs; from host()'s 150 by 120 a shrink might not show.
    sub->resize(450, 350);
    window->resizeParentToFitTable(window->table);
    settle();
    QTableView* t = window->table;
    EXPECT_LT(sub->width(), 450);
    EXPECT_LT(sub->height(), 350);
    // This term cancels out below, so the check is really that the table's width equals its
    // columns plus the row header's hint plus 2.
    int const frameWidth = sub->width() - t->width();
    EXPECT_EQ(sub->width(),
              frameWidth + t->horizontalHeader()->length() + t->verticalHeader()->sizeHint().width() + 2);
}

TEST_F(Mdi, NothingOutsideASubWindowAndNoPassForAGoneTable)
{
    // Has no sub-window around it, so the request must leave its size alone.
    TableWindow loose(3, 3);
    QSize const before = loose.size();
    loose.resizeParentToFitTable(loose.table);
    EXPECT_EQ(loose.size(), before);

    auto* window = new TableWindow(3, 30);
    QMdiSubWindow* sub = host(window);
    QSize const start = sub->size();
    // Only queues the pass. The table is deleted before settle() runs it, so the pass has to
    // notice that and leave the geometry as it was.
    window->resizeParentToFitTableLater(window->table);
    delete window->table; // gone before the queued pass runs
    settle();
    EXPECT_EQ(sub->size(), start);
}

TEST_F(Mdi, LanguageChangeRetranslates)
{
    auto* window = new TableWindow(1, 1);
    host(window);
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers synchronously and does not take ownership, so the event can live on the
    // stack and no settle() is needed.
    QApplication::sendEvent(window, &change);
    EXPECT_EQ(window->retranslations, 1);
}

// Pixels of the band's colour in a row of the image.
int bandPixels(QImage const& image, int y, QColor const& colour)
{
    // Only exact matches count. Blended edge pixels of the message text drop out, so callers
    // compare with half the band's width.
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += image.pixel(x, y) == colour.rgb() ? 1 : 0;
    return count;
}

// The hint shows under the field, outside its frame: the box keeps its lower border and every
// line of its text area, and it goes for good at the first focus.
TEST(PlainTextEditWithMessage, HintBandUnderTheFieldUntilTheFirstFocusOnly)
{
    // The offscreen platform's note on a window whose size hints change is no fault.
    pellwick::test::MessageCatcher const offscreenNotes;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Any spacing would part the band from the field and break the check that it starts on the
    // very next pixel row.
    layout->setSpacing(0);
    auto* other = new QPlainTextEdit(&window);
    auto* edit = new PlainTextEditWithMessage(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    layout->addWidget(edit->band());
    layout->addWidget(new QPushButton("Fill from previous session", &window));
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Focus must rest elsewhere first, since the edit's first focus is what ends the hint.
    other->setFocus();
    QRect const boxBefore = edit->geometry();
    EXPECT_TRUE(edit->bandRect().isEmpty()) << "no message, nothing extra";
    EXPECT_FALSE(edit->band()->isVisible());

    edit->setMessage("Notes about the session");
    // Showing the band posts a layout request, so geometry is valid only after events are
    // processed.
    QApplication::processEvents();
    QRect const band = edit->bandRect();
    ASSERT_FALSE(band.isEmpty());
    EXPECT_FALSE(band.intersects(edit->geometry())) << "the band lies outside the notes box";
    // QRect::bottom() is the last row inside the rectangle, so the row below it is bottom() + 1.
    EXPECT_EQ(band.top(), edit->geometry().bottom() + 1);
    EXPECT_EQ(band.height(), PlainTextEditWithMessage::BAND_HEIGHT);
    QImage const shown = window.grab().toImage();
    EXPECT_GT(bandPixels(shown, band.center().y(), edit->messageBackground()), band.width() / 2);
    // The box's own pixels: its lower border row is no band, nor is its last line of text.
    QImage const box = edit->grab().toImage();
    EXPECT_EQ(bandPixels(box, box.height() - 1, edit->messageBackground()), 0);
    EXPECT_EQ(bandPixels(box, edit->contentsRect().bottom() - 2, edit->messageBackground()), 0);
    // The viewport reaches the bottom of the contents, so no strip inside the box is set aside for
    // the hint.
    EXPECT_EQ(edit->viewport()->geometry().bottom(), edit->contentsRect().bottom());

    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_TRUE(edit->bandRect().isEmpty());
    EXPECT_FALSE(edit->band()->isVisible());
    EXPECT_EQ(edit->geometry(), boxBefore) << "the box takes its place back";
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(edit->band()->isVisible()) << "the hint does not come back";
    for (QString const& problem : offscreenNotes.problems())
        EXPECT_TRUE(problem.startsWith("This plugin does not support ")) << problem.toStdString();
}

TEST(KeyPressEventFilter, OnlyKeysWithAReceiverAreTaken)
{
    QStringListModel model({"a", "b", "c"});
    QListView list;
    list.setModel(&model);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The middle row leaves room for a move both down and up.
    list.setCurrentIndex(model.index(1, 0));
    KeyPressEventFilter filter;
    list.installEventFilter(&filter);
    QSignalSpy deleted(&filter, &KeyPressEventFilter::deletePressed); // the only receiver

    struct Case
    {
        Qt::Key key;
        // A running total, not a count per key: Delete makes it 1, Backspace 2, and the arrow keys
        // leave it there.
        int deletes;
        int currentRow;
    };
    for (Case const c : {Case{Qt::Key_Delete, 1, 1}, Case{Qt::Key_Backspace, 2, 1}, Case{Qt::Key_Down, 2, 2},
                         Case{Qt::Key_Up, 2, 1}}) {
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(deleted.count(), c.deletes) << c.key;
        EXPECT_EQ(list.currentIndex().row(), c.currentRow) << c.key;
    }

    int ups = 0;
    // Connected after the filter was installed, yet Up is now taken: receivers count at the time
    // of the key press. Unfiltered, the row would have gone from 1 to 0.
    QObject::connect(&filter, &KeyPressEventFilter::upPressed, [&] { ++ups; });
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(list.currentIndex().row(), 1) << "taken by the filter";
}

} // namespace
