// The table host that fits its MDI sub-window to the table, the hint band of the text edit, and
// the key filter.

#include "widgets/TableHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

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
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
    }
    void retranslateUi() override { ++retranslations; }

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    QMdiSubWindow* host(TableWindow* window)
    {
        QMdiSubWindow* sub = area.addSubWindow(window);
        sub->setGeometry(40, 30, 150, 120);
        sub->show();
        return sub;
    }
    // Runs queued passes until none is left.
    static void settle()
    {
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
    EXPECT_EQ(sub->width(), area.width() - sub->frameGeometry().x());
    EXPECT_TRUE(window->table->horizontalScrollBar()->isVisible());
    EXPECT_LE(window->resizePasses(), ResizeToFitTableWidget::MAX_RESIZE_PASSES);

    QSize const settled = sub->size();
    window->resizeParentToFitTable(window->table);
    settle();
    EXPECT_EQ(sub->size(), settled);
    EXPECT_EQ(window->resizePasses(), 1) << "a fitting size queues no further pass";
}

TEST_F(Mdi, SmallTableShrinksTheSubWindowToFit)
{
    auto* window = new TableWindow(2, 2);
    QMdiSubWindow* sub = host(window);
    sub->resize(450, 350);
    window->resizeParentToFitTable(window->table);
    settle();
    QTableView* t = window->table;
    EXPECT_LT(sub->width(), 450);
    EXPECT_LT(sub->height(), 350);
    int const frameWidth = sub->width() - t->width();
    EXPECT_EQ(sub->width(),
              frameWidth + t->horizontalHeader()->length() + t->verticalHeader()->sizeHint().width() + 2);
}

TEST_F(Mdi, NothingOutsideASubWindowAndNoPassForAGoneTable)
{
    TableWindow loose(3, 3);
    QSize const before = loose.size();
    loose.resizeParentToFitTable(loose.table);
    EXPECT_EQ(loose.size(), before);

    auto* window = new TableWindow(3, 30);
    QMdiSubWindow* sub = host(window);
    QSize const start = sub->size();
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
    QApplication::sendEvent(window, &change);
    EXPECT_EQ(window->retranslations, 1);
}

// Pixels of the hint band's colour along the bottom of the viewport.
// Pixels of the band's colour along a line 3 pixels above the text field's inner bottom edge.
int bandPixels(PlainTextEditWithMessage& edit)
{
    QImage const image = edit.grab().toImage();
    QRgb const band = edit.messageBackground().rgb();
    int const y = edit.contentsRect().bottom() - 2;
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += image.pixel(x, y) == band ? 1 : 0;
    return count;
}

TEST(PlainTextEditWithMessage, HintBandUntilTheFirstFocusOnly)
{
    QWidget window;
    auto* other = new QPlainTextEdit(&window);
    auto* edit = new PlainTextEditWithMessage(&window);
    other->setGeometry(0, 0, 300, 100);
    edit->setGeometry(0, 100, 300, 200);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    other->setFocus();

    EXPECT_EQ(bandPixels(*edit), 0) << "no message, nothing extra";
    edit->setMessage("Notes about the session");
    EXPECT_GT(bandPixels(*edit), edit->viewport()->width() / 2);

    // The band lies below the text area: no line of the notes is under it.
    EXPECT_FALSE(edit->bandRect().intersects(edit->viewport()->geometry()));
    EXPECT_GE(edit->viewport()->height(), edit->fontMetrics().lineSpacing());

    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(bandPixels(*edit), 0);
    EXPECT_EQ(edit->viewport()->geometry().bottom(), edit->contentsRect().bottom()) << "the text area takes it back";
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(bandPixels(*edit), 0) << "the hint does not come back";
}

TEST(KeyPressEventFilter, OnlyKeysWithAReceiverAreTaken)
{
    QStringListModel model({"a", "b", "c"});
    QListView list;
    list.setModel(&model);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setCurrentIndex(model.index(1, 0));
    KeyPressEventFilter filter;
    list.installEventFilter(&filter);
    QSignalSpy deleted(&filter, &KeyPressEventFilter::deletePressed); // the only receiver

    struct Case
    {
        Qt::Key key;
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
    QObject::connect(&filter, &KeyPressEventFilter::upPressed, [&] { ++ups; });
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(list.currentIndex().row(), 1) << "taken by the filter";
}

} // namespace
