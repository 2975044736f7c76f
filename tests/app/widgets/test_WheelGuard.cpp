// The wheel over combo boxes and spin boxes of a scrolled form: it scrolls the form unless the box
// has the focus, and it never hands the box the focus.

#include "widgets/WheelGuard.h"

#include "WheelInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// What the pointer is over in the middle of `box`: for a spin box its line edit.
QWidget* under(QWidget* box)
{
    QWidget* const child = box->childAt(box->rect().center());
    return child ? child : box;
}

// A scrolled list of 40 rows, each a combo box of five entries and a spin box, guarded.
struct ScrolledForm
{
    ScrolledForm()
    {
        area->resize(300, 200);
        auto* contents = new QWidget;
        auto* layout = new QVBoxLayout(contents);
        area->setWidget(contents);
        area->setWidgetResizable(true);
        WheelGuard::guardChildren(contents);
        for (int row = 0; row < 40; ++row) {
            auto* combo = new QComboBox;
            combo->addItems({"a", "b", "c", "d", "e"});
            combo->setCurrentIndex(2);
            auto* spin = new QSpinBox;
            spin->setValue(50);
            layout->addWidget(combo);
            layout->addWidget(spin);
            boxes.append(combo);
            boxes.append(spin);
        }
        area->show();
        area->activateWindow();
    }

    QString valueOf(QWidget* box) const
    {
        if (auto* combo = qobject_cast<QComboBox*>(box))
            return combo->currentText();
        return qobject_cast<QSpinBox*>(box)->text();
    }

    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QList<QWidget*> boxes;
};

TEST(WheelGuardTest, UnfocusedBoxesLeaveTheWheelToTheListFocusedOnesTakeIt)
{
    ScrolledForm form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.area.get()));
    QScrollBar* const bar = form.area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Rows added after the guard (all of them here) are guarded once polished.
    for (QWidget* box : {form.boxes.at(2), form.boxes.at(3)}) {
        SCOPED_TRACE(box->metaObject()->className());
        ASSERT_TRUE(WheelGuard::isGuarded(box));
        EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);

        QString const shown = form.valueOf(box);
        int const scrolled = bar->value();
        pellwick::test::wheelDownOver(under(box));
        EXPECT_EQ(form.valueOf(box), shown);
        EXPECT_GT(bar->value(), scrolled);
        EXPECT_FALSE(box->hasFocus());

        box->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(box->hasFocus());
        int const kept = bar->value();
        pellwick::test::wheelDownOver(under(box));
        EXPECT_NE(form.valueOf(box), shown);
        EXPECT_EQ(bar->value(), kept);
    }
}

} // namespace
