// The two-text list view, the list that renames without submitting, and the two combo boxes.

#include "widgets/ItemDelegates.h"
#include "widgets/ListViews.h"
#include "widgets/WithChangesProxyModel.h"

#include "TestSupport.h"
#include "support_ModelChurn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

using TwoTexts = ListViewWithLeftAndRightText;

// Three identical rows in a 220 pixel wide list. Each test changes the one item it needs, so a
// difference between rows comes from that change.
class TwoTextList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int r = 0; r < 3; ++r) {
            // No display text: the base view would draw it at the left.
            auto* item = new QStandardItem;
            item->setData("Left", TwoTexts::LeftTextRole);
            item->setData("Right", TwoTexts::RightTextRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        // Fixed colours make the dark pixel count independent of the desktop's palette.
        view.setStyleSheet("QListView { background: white; color: black; }");
        view.resize(220, 120);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Dark pixels of row `row` between x0 and x1 of the viewport.
    int ink(QImage const& image, int row, int x0, int x1)
    {
        // visualRect is in viewport coordinates, so the image must be grabbed from the viewport
        // and not from the view. The right bound is clipped because the frame can leave the
        // viewport narrower than the view's 220 pixels; x0 is included and x1 is not.
        QRect const rect = view.visualRect(model.index(row, 0));
        int dark = 0;
        for (int x = x0; x < std::min(x1, image.width()); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    }
    // The colour does not matter: the tests using it look at where an icon goes and whether it is
    // clicked, not at its pixels.
    QIcon icon() const
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }

    // Declared before the view, so it is destroyed after it and the view never outlives the model
    // it shows.
    QStandardItemModel model;
    TwoTexts view;
};

TEST_F(TwoTextList, OneNarrowRowDropsEveryRowsLeftText)
{
    QFontMetrics const metrics = view.fontMetrics();
    EXPECT_TRUE(view.roomForBothTexts(metrics));
    QImage const both = view.viewport()->grab().toImage();
    EXPECT_GT(ink(both, 0, 0, 60), 0) << "the left text shows";
    EXPECT_GT(ink(both, 0, 120, 220), 0) << "the right text shows";

    // Forty wide letters in row 2 need more than the whole row. The check covers the list and not
    // a single row, so the texts stay aligned from row to row.
    model.item(2)->setData(QString(40, 'W'), TwoTexts::RightTextRole);
    EXPECT_FALSE(view.roomForBothTexts(metrics));
    QImage const rightOnly = view.viewport()->grab().toImage();
    EXPECT_EQ(ink(rightOnly, 0, 0, 60), 0) << "row 0 fits, yet its left text goes too";
    EXPECT_GT(ink(rightOnly, 0, 120, 220), 0);
}

TEST_F(TwoTextList, TextsIconsAndGeometry)
{
    // An invalid variant stands for a role without data, which is what makes the view fall back to
    // the display text set on the next line.
    model.item(1)->setData(QVariant(), TwoTexts::RightTextRole);
    model.item(1)->setText("display 1");
    EXPECT_EQ(view.getRightText(model.index(1, 0)), "display 1") << "no right text: the display text";
    EXPECT_EQ(view.getLeftText(model.index(1, 0)), "Left");

    QModelIndex const index = model.index(0, 0);
    QRect const v = view.visualRect(index);
    // QRect's bottom is top + height - 1, so h is one less than the row height: 19 for a row of
    // 20.
    int const h = v.bottom() - v.top();
    EXPECT_EQ(view.getTextRect(index).left(), v.left() + 5);
    EXPECT_EQ(view.getTextRect(index).right(), v.right() - 5);
    model.item(0)->setData(icon(), TwoTexts::RightIconRole);
    model.item(0)->setData(icon(), TwoTexts::LeftIconRole);
    // With h at 19 the text begins 30 pixels in from the row's edge instead of 5: a margin of 5,
    // the icon's 20 pixels and a gap of 5. The right side mirrors this.
    EXPECT_EQ(view.getTextRect(index).left(), v.left() + h + 11);
    EXPECT_EQ(view.getTextRect(index).right(), v.right() - h - 11);
    EXPECT_EQ(view.getRightIconRect(index).left(), view.getTextRect(index).right() + 6);
    // Taken with the text rectangle above, the icon ends at v.right() - 5: the text ends h + 11
    // before the row's edge and the icon h + 6 after that.
    EXPECT_EQ(view.getRightIconRect(index).right(), view.getTextRect(index).right() + h + 6);
    EXPECT_EQ(view.getLeftIconRect(index).right(), view.getTextRect(index).left() - 6);
    // The sum uses the full row height, not the h of the icon rectangles, which is one smaller.
    EXPECT_EQ(view.totalContentHeight(), v.height() * 3);
}

TEST_F(TwoTextList, RightIconPressOnASelectedRowSignalsAndKeepsTheSelection)
{
    model.item(1)->setData(icon(), TwoTexts::RightIconRole);
    QSignalSpy right(&view, &TwoTexts::rightIconClicked);
    QSignalSpy single(&view, &TwoTexts::singleSelectedClicked);
    // Asked for after the icon is set, as the rectangles depend on it. The point is in viewport
    // coordinates, so the clicks below go to the viewport.
    QPoint const onIcon = view.getRightIconRect(model.index(1, 0)).center();

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onIcon);
    EXPECT_EQ(right.count(), 0) << "an unselected row is only selected";
    ASSERT_TRUE(view.selectionModel()->isSelected(model.index(1, 0)));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onIcon);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.first().first().toModelIndex(), model.index(1, 0));
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{model.index(1, 0)});

    // The middle of the row is away from the icon, so the same selected row now reports a plain
    // click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 0)).center());
    EXPECT_EQ(single.count(), 1);
}

// A source that records what is written to it and whether it is submitted.
class RecordingModel : public QStandardItemModel
{
public:
    QList<int> writtenRoles;
    int submits = 0;
    bool setData(QModelIndex const& index, QVariant const& value, int role) override
    {
        // Recorded before the base class stores the value, so the list holds the attempts in
        // order, including a write that the model would refuse.
        writtenRoles << role;
        return QStandardItemModel::setData(index, value, role);
    }
    bool submit() override
    {
        ++submits;
        return QStandardItemModel::submit();
    }
};

// A view over a recording source with two rows. The tests rename the first row and read from the
// source what the view really wrote.
class Renaming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.appendRow(new QStandardItem("alpha"));
        source.appendRow(new QStandardItem("beta"));
        // Starts the record empty, so that it holds nothing but the view's writes.
        source.writtenRoles.clear();
        view.setModel(&source);
        view.resize(200, 100);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Renames row 0 to `text` by typing into the in-place editor and pressing Return; returns
    // the editor's text once the view is done with it.
    QString rename(QString const& text)
    {
        QModelIndex const index = source.index(0, 0);
        view.setCurrentIndex(index);
        view.edit(index);
        // A QPointer turns null when the editor is deleted, so the text can be asked for further
        // down even if the view has already destroyed it.
        QPointer<QLineEdit> editor = view.findChild<QLineEdit*>();
        if (!editor)
            return "(no editor)";
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits from the event loop
        QString const left = editor ? editor->text() : QString("(editor gone)");
        // processEvents leaves deferred deletions waiting when no event loop runs. Without this
        // line a second rename in the same test could find the old editor through findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return left;
    }

    RecordingModel source;
    NonSubmittingListView view;
};

TEST_F(Renaming, AcceptedTextIsWrittenForDisplayThenEditAndNeverSubmitted)
{
    QSignalSpy about(&view, &NonSubmittingListView::aboutToCommit);
    rename("gamma");
    ASSERT_EQ(about.count(), 1);
    EXPECT_EQ(about.first().first().toString(), "gamma");
    // The order matters as well as the content. QStandardItemModel keeps one value for both roles,
    // so the final text alone would not show that two writes took place.
    EXPECT_EQ(source.writtenRoles, (QList<int>{Qt::DisplayRole, Qt::EditRole}));
    EXPECT_EQ(source.index(0, 0).data().toString(), "gamma");
    EXPECT_EQ(source.submits, 0);
}

TEST_F(Renaming, UnchangedRejectedAndVetoedTextsWriteNothing)
{
    QSignalSpy about(&view, &NonSubmittingListView::aboutToCommit);
    rename("alpha");
    EXPECT_EQ(about.count(), 0);
    EXPECT_TRUE(source.writtenRoles.isEmpty()) << "unchanged";

    QRegularExpressionValidator letters(QRegularExpression("[a-z]+"));
    view.setValidator(&letters);
    QSignalSpy failed(&view, &NonSubmittingListView::validationFailed);
    // The validator checks the whole text, so the space makes "no spaces" fail although the
    // letters around it match.
    EXPECT_EQ(rename("no spaces"), "alpha") << "the old text is put back";
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toString(), "no spaces");
    EXPECT_EQ(about.count(), 0);
    EXPECT_TRUE(source.writtenRoles.isEmpty()) << "rejected";

    // The connection is direct, so cancelCommit runs inside the emission and the view sees the
    // veto before it writes anything. The signal is therefore counted once even though nothing is
    // committed.
    QObject::connect(&view, &NonSubmittingListView::aboutToCommit, [&] { view.cancelCommit(); });
    EXPECT_EQ(rename("vetoed"), "alpha") << "the old text is put back";
    EXPECT_EQ(about.count(), 1);
    EXPECT_TRUE(source.writtenRoles.isEmpty()) << "vetoed";
    EXPECT_EQ(source.index(0, 0).data().toString(), "alpha");
    EXPECT_EQ(source.submits, 0);
}

TEST(NonSubmittingListView, EditsOverTheEditBufferStayPending)
{
    QStandardItemModel source;
    source.appendRow(new QStandardItem("alpha"));
    // Holds edits back until its own submit is called, which makes a submit by the view visible:
    // the source would change too early.
    WithChangesProxyModel proxy;
    proxy.setSourceModel(&source);
    NonSubmittingListView view;
    view.setModel(&proxy);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.edit(proxy.index(0, 0));
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "renamed");
    EXPECT_EQ(source.index(0, 0).data().toString(), "alpha") << "the view does not submit";
    // The first submit in this test, and the step that carries the new name into the source.
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(source.index(0, 0).data().toString(), "renamed");
}

class CheckableCombo : public ::testing::Test
{
protected:
    CheckableComboBox combo;
};

TEST_F(CheckableCombo, ClearStaysLastAndClearsWithOneSignal)
{
    // A new combo box already holds its Clear item. Items added later go in front of it, so the
    // three countries get rows 0 to 2 and Clear moves to row 3.
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), "Clear");
    combo.addCheckableItem(QIcon(), "Austria", 16, true);
    combo.addCheckableItem(QIcon(), "Belgium", 21, false);
    combo.addCheckableItem(QIcon(), "Chile", 43, true);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(3), "Clear");
    EXPECT_EQ(combo.itemData(1, Qt::UserRole).toInt(), 21);
    EXPECT_TRUE(combo.isChecked(0));
    EXPECT_FALSE(combo.isChecked(1));
    EXPECT_FALSE(combo.isChecked(3)) << "the Clear item is never checked";

    QSignalSpy changed(&combo, &CheckableComboBox::checkStateChanged);
    QSignalSpy cleared(&combo, &CheckableComboBox::cleared);
    // With four rows, 7 is past the end, 3 is the Clear item and -1 is negative. All three calls
    // must be ignored without a signal.
    combo.setChecked(7, true);
    combo.setChecked(3, true);
    combo.setChecked(-1, true);
    EXPECT_EQ(changed.count(), 0) << "out of range";
    // Austria was added as checked, so this call asks for the state it already has.
    combo.setChecked(0, true);
    EXPECT_EQ(changed.count(), 0) << "no change, no signal";

    combo.handleItemClicked(combo.model()->index(1, 0));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toInt(), 1);
    EXPECT_TRUE(combo.isChecked(1));

    // By now all three countries are checked, so this click clears three items and still sends a
    // single signal.
    combo.handleItemClicked(combo.model()->index(3, 0));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(changed.count(), 1) << "clearing sends no per-item signal";
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_FALSE(combo.isChecked(i)) << i;
}

TEST_F(CheckableCombo, ClickInThePopupTogglesThroughTheDelegate)
{
    combo.addCheckableItem(QIcon(), "Austria", 16, false);
    combo.addCheckableItem(QIcon(), "Belgium", 21, false);
    combo.setDisplayText("Filter Country");
    combo.resize(200, 30);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.repaint();
    EXPECT_EQ(combo.lineEdit()->text(), "Filter Country") << "the owner's summary, not the current item";

    QSignalSpy changed(&combo, &CheckableComboBox::checkStateChanged);
    pellwick::test::MessageCatcher platformNotes; // the offscreen platform cannot raise or grab
    combo.showPopup();
    QAbstractItemView* popup = combo.view();
    QRect const item = popup->visualRect(combo.model()->index(1, 0));
    // No release is sent, so the press alone must toggle the item. It goes to the popup's
    // viewport, where the view takes its mouse input and where the item's rectangle is measured.
    QTest::mousePress(popup->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toInt(), 1);
    EXPECT_TRUE(combo.isChecked(1));
    EXPECT_EQ(combo.itemData(1, Qt::CheckStateRole).toInt(), Qt::Checked) << "toggled once, not twice";
    combo.hidePopup();
    // The notes about unsupported platform features are expected; a caught message with another
    // beginning fails the test.
    for (QString const& problem : platformNotes.problems())
        EXPECT_TRUE(problem.startsWith("This plugin does not support")) << problem.toStdString();
}

TEST(ComboBoxWithRightText, SizeHintMakesRoomForBothTexts)
{
    ComboBoxWithRightText combo;
    // Without items the hint is 0, so the fixed 40 pixels are not added to an empty box.
    EXPECT_EQ(combo.sizeHint().width(), 0);
    combo.addItem("short");
    combo.setItemData(0, "a right text", RightAlignedTextDelegate::RightTextRole);
    combo.addItem("a longer item text");
    QFontMetrics const metrics(combo.font());
    // The widest row decides. Row 0 needs the sum of its two texts, while row 1 has no right text
    // and counts with its own alone.
    int const expected = std::max(metrics.horizontalAdvance("short") + metrics.horizontalAdvance("a right text"),
                                  metrics.horizontalAdvance("a longer item text"))
        + 40;
    EXPECT_EQ(combo.sizeHint().width(), expected);
}

} // namespace
