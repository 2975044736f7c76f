#pragma once
// A line edit that reports left clicks (and takes the focus with them).

#include <QLineEdit>

class ClickableLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    bool event(QEvent* event) override;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
