#pragma once
// Table host, hint text edit and key filter, and the sizing of tables to what they show.
//
// ResizeToFitTableWidget: base of analysis widgets that show a table inside a sub-window of the
// main window's MDI area; it sizes that sub-window so the whole table shows, within the area.
// The fit repeats from the event loop because a resize can show or hide scroll bars; it stops
// when the size is stable, after MAX_RESIZE_PASSES passes, or when the table or the widget goes.

#include "widgets/JyxWidget.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>

class QTableView;

// Sizing a table to its contents (the session browser, the import window's laps, the current
// values). A column's contents hint is the larger of the header's size hint and the view's size
// hint for the column (QTableView::sizeHintForColumn, the cells in and near the view).
//
// Widens each listed column that is narrower than its contents hint; never narrows one. With
// rows > 0 the cells of that many rows from the top of the view are measured (the rows in view of
// a long table, before it is shown); otherwise as many as the header's resize precision says.
// Returns whether a column changed.
bool widenColumnsToContents(QTableView* view, QList<int> const& columns, int rows = 0);
// The width the view needs to show every column side by side: its frame, the vertical header,
// the columns (a stretched last column by its contents hint, at least the default section size
// below which it does not shrink) and the vertical scroll bar (unless it never shows).
int widthForAllColumns(QTableView const* view);
// Widens the window by what the view lacks for all its columns, within the available width of
// the window's screen; never narrows it.
void widenWindowForColumns(QWidget* window, QTableView const* view);
// Gives the view the minimum width of all its columns (at most half its screen's available
// width), so that the layout around it, and the window, make room for them.
void setMinimumWidthForAllColumns(QTableView* view);

class ResizeToFitTableWidget : public JyxWidget
{
    Q_OBJECT
public:
    static constexpr int MAX_RESIZE_PASSES = 5;

    explicit ResizeToFitTableWidget(QWidget* parent = nullptr);

    Q_INVOKABLE void resizeParentToFitTable(QTableView* view);
    void resizeParentToFitTableLater(QTableView* view);
    virtual void retranslateUi() = 0;

    // Passes run since the last fit started from outside; for diagnostics and tests.
    int resizePasses() const { return m_passes; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void continueResize(QTableView* view);
    void queueResize(QTableView* view);
    bool fitOnce(QTableView* view);

    int m_passes = 0;
};

// The hint band lies below the field, outside its frame, as a widget of its own that the form
// puts in its layout right under the field (band()): it never covers a line of the notes nor the
// field's border. It shows while a hint is set, until the field first takes the focus.
class PlainTextEditWithMessage : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int BAND_HEIGHT = 20;

    explicit PlainTextEditWithMessage(QWidget* parent = nullptr);
    ~PlainTextEditWithMessage() override;

    void setMessage(QString const& message);
    QString const& message() const { return m_message; }
    QColor const& messageBackground() const { return m_messageBackground; }
    // The band to lay out under the field; made on first use, owned by the field's parent (or
    // by whatever layout takes it).
    QWidget* band();
    // Where the band is, in its parent's coordinates; empty while no hint shows.
    QRect bandRect() const;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    class Band;
    void placeBand();

    QString m_message;
    QColor m_messageBackground;
    QColor m_messageTextColor;
    QPointer<Band> m_band;
};

class KeyPressEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit KeyPressEventFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void deletePressed();
    void upPressed();
    void downPressed();
};
