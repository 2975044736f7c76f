// The wheel-circumference dialog: the two ways of entering a change follow each other.

#include "setup/UpdateCircumferenceWindow.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

// Each step starts from the values the last one left, so the order matters. The first ratio holds
// because old and new circumference start equal, and 861 / 820 = 1.05 shows that start to be 820.
TEST(UpdateCircumferenceWindowTest, CircumferenceAndPercentageFollowEachOther)
{
    UpdateCircumferenceWindow window;
    Ui_UpdateCircumferenceWindow* ui = window.form();
    EXPECT_DOUBLE_EQ(window.getRatio(), 1.0);

    ui->doubleSpinBoxNewCircumference->setValue(861);
    EXPECT_EQ(ui->doubleSpinBoxNewPercentage->text(), QStringLiteral("105.0 %"));
    EXPECT_DOUBLE_EQ(window.getRatio(), 1.05);

    ui->doubleSpinBoxNewPercentage->setValue(110);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxNewCircumference->value(), 902.0);
    EXPECT_DOUBLE_EQ(window.getRatio(), 1.1);

    ui->doubleSpinBoxOldCircumference->setValue(902); // the new one stays, the percentage follows
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxNewCircumference->value(), 902.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxNewPercentage->value(), 100.0);

    // 200000 % of 820 would be 1,640,000, past the field's limit, so the new circumference stops
    // at 1e6. The percentage keeps what was typed instead of being recalculated, while the ratio
    // comes from the two circumferences, about 1219.5 and not 2000.
    ui->doubleSpinBoxOldCircumference->setValue(820);
    ui->doubleSpinBoxNewPercentage->setValue(200000);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxNewCircumference->value(), 1e6);
    EXPECT_EQ(ui->doubleSpinBoxNewPercentage->text(), QStringLiteral("200000.0 %"));
    EXPECT_DOUBLE_EQ(window.getRatio(), 1e6 / 820);
}

TEST(UpdateCircumferenceWindowTest, OkAcceptsCancelRejects)
{
    for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        UpdateCircumferenceWindow window;
        // QDialog::Rejected is 0, also a new dialog's result, so without -1 the Cancel case would
        // pass even if the click did nothing.
        window.setResult(-1);
        QTest::mouseClick(window.form()->buttonBox->button(button), Qt::LeftButton);
        EXPECT_EQ(window.result(), button == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_DOUBLE_EQ(window.getRatio(), 1.0);
    }
}
