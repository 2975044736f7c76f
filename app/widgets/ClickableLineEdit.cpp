/*
 * Emits clicked() on a left press, before taking the focus and before QLineEdit handles the press,
 * so slots called directly run first.
 */
#include "widgets/ClickableLineEdit.h"

#include <QMouseEvent>

bool ClickableLineEdit::event(QEvent* event)
{
    // Presses go straight to the handler and count as handled, bypassing QLineEdit::event().
    if (event->type() == QEvent::MouseButtonPress) {
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void ClickableLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        setFocus(Qt::OtherFocusReason);
    }
    QLineEdit::mousePressEvent(event);
}
