/*
 * Sizes tables, and the windows around them, from the widths their columns need, and supplies a
 * hint band for a text field and a key filter. The free functions build on contentsHint(): one
 * widens columns, widthForAllColumns() adds up the total, and the window and minimum-width helpers
 * apply that total within the screen. The sub-window fit is a loop through the event queue, in
 * which fitOnce() measures and resizes, and continueResize() queues another pass while the size
 * still changes. The text field owns the message, and placeBand() passes it to the band once one
 * exists.
 */
#include "widgets/TableHost.h"

#include "model/foundation/TextUtilities.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

// ---- Sizing tables to their contents ---------------------------------------------------------

namespace {

int contentsHint(QTableView const* view, int column)
{
    // QTableView hides the public hint of QAbstractItemView (still its override).
    QAbstractItemView const* const items = view;
    // The larger hint wins, so with cells 40 wide and a title 70 wide the result is 70, and a
    // column without rows still fits its title.
    return qMax(items->sizeHintForColumn(column), view->horizontalHeader()->sectionSizeHint(column));
}

} // namespace

bool widenColumnsToContents(QTableView* view, QList<int> const& columns, int rows)
{
    QHeaderView* header = view->horizontalHeader();
    int const precision = header->resizeContentsPrecision();
    // The view's column hint measures as many rows as this header setting says. It is a lasting
    // property of the header, so the old value is put back before returning.
    if (rows > 0)
        header->setResizeContentsPrecision(rows);
    bool changed = false;
    for (int column : columns) {
        // A hidden column reports width 0 and would otherwise always look too narrow.
        if (column < 0 || column >= header->count() || view->isColumnHidden(column))
            continue;
        int const wanted = contentsHint(view, column);
        if (wanted > view->columnWidth(column)) {
            view->setColumnWidth(column, wanted);
            changed = true;
        }
    }
    header->setResizeContentsPrecision(precision);
    return changed;
}

int widthForAllColumns(QTableView const* view)
{
    QHeaderView const* header = view->horizontalHeader();
    // Searched from the end because trailing columns may be hidden, in which case an earlier one
    // is stretched. With all columns hidden it stays -1 and the column loop does not run.
    int lastShown = -1;
    for (int column = header->count() - 1; column >= 0 && lastShown < 0; --column) {
        if (!view->isColumnHidden(column))
            lastShown = column;
    }
    int width = 2 * view->frameWidth();
    for (int column = 0; column <= lastShown; ++column) {
        if (view->isColumnHidden(column))
            continue;
        // A stretched last column fills what is left, but not less than its size before it
        // stretched (the default size, as nobody sizes it).
        bool const stretched = column == lastShown && header->stretchLastSection();
        width += stretched ? qMax(contentsHint(view, column), header->defaultSectionSize()) : view->columnWidth(column);
    }
    // isHidden() is true only after an explicit hide, so the header also counts while the window
    // has not been shown yet.
    if (!view->verticalHeader()->isHidden())
        width += view->verticalHeader()->sizeHint().width();
    // Room is kept even if the scroll bar is not showing now, since it would take its width from
    // the columns when it appears.
    if (view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return width;
}

void widenWindowForColumns(QWidget* window, QTableView const* view)
{
    // A window 800 wide with a view of 600 that needs 750 lacks 150 and grows to 950, or to 900 on
    // a screen with 900 available.
    int const missing = widthForAllColumns(view) - view->width();
    if (missing <= 0)
        return;
    int width = window->width() + missing;
    if (QScreen const* screen = window->screen())
        width = qMin(width, screen->availableGeometry().width());
    // The screen limit can be below the present width, and the window must not shrink because of
    // it.
    if (width <= window->width())
        return;
    window->resize(width, window->height());
    // Lays out the children now instead of at the next layout event, so the view's width is up to
    // date when this returns.
    if (window->layout())
        window->layout()->activate();
}

void setMinimumWidthForAllColumns(QTableView* view)
{
    int width = widthForAllColumns(view);
    // A table needing 1500 on a screen with 1920 available gets a minimum of 960. The value is
    // fixed once set, so later column changes need another call.
    if (QScreen const* screen = view->screen())
        width = qMin(width, screen->availableGeometry().width() / 2);
    view->setMinimumWidth(width);
}

// ---- ResizeToFitTableWidget ------------------------------------------------------------------

ResizeToFitTableWidget::ResizeToFitTableWidget(QWidget* parent)
    : JyxWidget(parent)
{
    // Registering the pointer type by name lets resizeParentToFitTable() be invoked by name
    // through a queued call, which has to copy its argument. The static makes this happen once for
    // all instances.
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
    // Works only when the sub-window is the direct parent; otherwise nothing is resized and no
    // further pass follows.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !view)
        return false;
    QMdiArea* area = sub->mdiArea();
    QRect const frame = sub->frameGeometry();

    // Replaces the view's present width by what its contents need and keeps everything around it.
    // A frame of 500 with a view of 460, columns of 600 and a row header of 30 gives 500 - 460 +
    // 600 + 30 + 2 = 672.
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
    // An unchanged size ends the loop, because continueResize() queues another pass only after a
    // true result.
    if (wanted == sub->size())
        return false;
    sub->resize(wanted);
    return true;
}

void ResizeToFitTableWidget::resizeParentToFitTable(QTableView* view)
{
    // Each fit started from outside gets the full number of passes; queued passes enter through
    // continueResize() and keep counting.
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
    // With this object as context, Qt drops the queued call if the widget is destroyed first.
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
            // The pass counter is reset when the queued call runs, not when it is requested.
            if (guarded)
                resizeParentToFitTable(guarded.data());
        },
        Qt::QueuedConnection);
}

// ---- PlainTextEditWithMessage ----------------------------------------------------------------

// The band: the hint on the highlight colour, centred, cut with an ellipsis when too long.
class PlainTextEditWithMessage::Band : public QWidget
{
public:
    Band(PlainTextEditWithMessage const& edit, QWidget* parent)
        : QWidget(parent)
        , m_background(edit.m_messageBackground)
        , m_textColor(edit.m_messageTextColor)
    {
        setFixedHeight(BAND_HEIGHT);
        // The ignored width lets the layout decide it, so a long hint cannot widen the form.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // An explicit hide keeps the band hidden when its parent is shown, until setText() gets a
        // text.
        hide();
    }
    void setText(QString const& text)
    {
        m_text = text;
        setVisible(!text.isEmpty());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        QFont font;
        font.setPointSize(8);
        painter.setFont(font);
        painter.setPen(m_textColor);
        QFontMetrics const metrics(font);
        // The metrics come from the font being painted, so the cut matches the drawn text. Taking
        // off 20 leaves at least 10 pixels free on each side of the centred line.
        painter.drawText(rect(), Qt::AlignCenter, elideTextWithinWidth(m_text, metrics, width() - 20));
    }

private:
    QString m_text;
    QColor m_background;
    QColor m_textColor;
};

PlainTextEditWithMessage::PlainTextEditWithMessage(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_messageBackground(palette().color(QPalette::Current, QPalette::Highlight))
    , m_messageTextColor(palette().color(QPalette::Current, QPalette::HighlightedText))
{
}

// The guarded pointer is null if the band's parent has already deleted it, and deleting null does
// nothing.
PlainTextEditWithMessage::~PlainTextEditWithMessage()
{
    // The band lives in the parent's layout: it goes with the field.
    delete m_band.data();
}

QWidget* PlainTextEditWithMessage::band()
{
    if (!m_band) {
        m_band = new Band(*this, parentWidget());
        // Hands over a message that was set before the band existed; setMessage() alone only
        // stores it.
        placeBand();
    }
    return m_band;
}

void PlainTextEditWithMessage::setMessage(QString const& message)
{
    m_message = message;
    placeBand();
}

QRect PlainTextEditWithMessage::bandRect() const
{
    if (m_message.isEmpty() || !m_band)
        return QRect();
    return m_band->geometry();
}

void PlainTextEditWithMessage::placeBand()
{
    if (m_band)
        m_band->setText(m_message);
}

void PlainTextEditWithMessage::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // The hint is dropped for good, so losing the focus does not bring it back; only another
    // setMessage() does.
    m_message.clear();
    placeBand();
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
        // A key is taken only if something listens to its signal. With just upPressed connected,
        // Delete and Down still reach the watched object, while Up is consumed by returning true.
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
