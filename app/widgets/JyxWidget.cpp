/*
 * Passes the parent to Qt; the connection manager starts switched off.
 */
#include "widgets/JyxWidget.h"

JyxWidget::JyxWidget(QWidget* parent)
    : QWidget(parent)
{
}

JyxDialog::JyxDialog(QWidget* parent)
    : QDialog(parent)
{
}
