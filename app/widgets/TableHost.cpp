#include "widgets/TableHost.h"

#include "model/foundation/TextUtilities.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

// ---- ResizeToFitTableWidget ------------------------------------------------------------------

ResizeToFitTableWidget::ResizeToFitTableWidget(QWidget* parent)
    : JyxWidget(parent)
{
    static int const registered = qRegisterMetaType<QTableView*>("QTableView*");
    Q_UNUSED(registered)
}

void ResizeToFitTableWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

bool ResizeToFitTableWidget::fitOnce(QTableView* view)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !view)
        return false;
    QMdiArea* area = sub->mdiArea();
    QRect const frame = sub->frameGeometry();

    int const neededWidth = frame.width() - view->width() + view->horizontalHeader()->length()
        + view->verticalHeader()->sizeHint().width() + 2;
    int width = neededWidth;
    int height = frame.height() - view->height() + view->verticalHeader()->length()
        + view->horizontalHeader()->sizeHint().height() + 2;
    if (area) {
        width = std::min(width, area->width() - frame.x());
        height = std::min(height, area->height() - frame.y());
    }
    if (view->verticalScrollBar()->isVisible())
        width += view->verticalScrollBar()->width();
    if (view->horizontalScrollBar()->isVisible())
        height += view->horizontalScrollBar()->height();

    QSize const wanted(width, height);
    if (wanted == sub->size())
        return false;
    sub->resize(wanted);
    return true;
}

void ResizeToFitTableWidget::resizeParentToFitTable(QTableView* view)
{
    m_passes = 0;
    continueResize(view);
}

void ResizeToFitTableWidget::continueResize(QTableView* view)
{
    ++m_passes;
    if (fitOnce(view) && m_passes < MAX_RESIZE_PASSES)
        queueResize(view);
}

void ResizeToFitTableWidget::queueResize(QTableView* view)
{
    // The table may go before the queued pass runs: carry a guarded pointer, not a raw one.
    QPointer<QTableView> guarded(view);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            if (guarded)
                continueResize(guarded.data());
        },
        Qt::QueuedConnection);
}

void ResizeToFitTableWidget::resizeParentToFitTableLater(QTableView* view)
{
    QPointer<QTableView> guarded(view);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            if (guarded)
                resizeParentToFitTable(guarded.data());
        },
        Qt::QueuedConnection);
}

// ---- PlainTextEditWithMessage ----------------------------------------------------------------

PlainTextEditWithMessage::PlainTextEditWithMessage(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_messageBackground(palette().color(QPalette::Current, QPalette::Highlight))
    , m_messageTextColor(palette().color(QPalette::Current, QPalette::HighlightedText))
{
}

void PlainTextEditWithMessage::setMessage(QString const& message)
{
    m_message = message;
    viewport()->update();
}

void PlainTextEditWithMessage::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (m_message.isEmpty())
        return;
    QWidget* port = viewport();
    int const w = port->width();
    int const h = port->height();
    int const s = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    QPainter painter(port);
    painter.fillRect(QRect(QPoint(0, h - 20), QPoint(w - 1 - s, h - 1)), m_messageBackground);
    QFont font;
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(m_messageTextColor);
    QFontMetrics const metrics(font);
    QString const shown = elideTextWithinWidth(m_message, metrics, w - 20);
    painter.drawText(QRect(0, 0, w - s, h + metrics.height() / 2 - 10), Qt::AlignHCenter | Qt::AlignBottom, shown);
}

void PlainTextEditWithMessage::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    m_message.clear();
    viewport()->update();
}

// ---- KeyPressEventFilter ---------------------------------------------------------------------

KeyPressEventFilter::KeyPressEventFilter(QObject* parent)
    : QObject(parent)
{
}

bool KeyPressEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        int const key = static_cast<QKeyEvent*>(event)->key();
        auto const connected = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && connected(&KeyPressEventFilter::deletePressed)) {
            emit deletePressed();
            return true;
        }
        if (key == Qt::Key_Up && connected(&KeyPressEventFilter::upPressed)) {
            emit upPressed();
            return true;
        }
        if (key == Qt::Key_Down && connected(&KeyPressEventFilter::downPressed)) {
            emit downPressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
