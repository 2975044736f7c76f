#pragma once
// Table host, hint text edit and key filter.
//
// ResizeToFitTableWidget: base of analysis widgets that show a table inside a sub-window of the
// main window's MDI area; it sizes that sub-window so the whole table shows, within the area.
// The fit repeats from the event loop because a resize can show or hide scroll bars; it stops
// when the size is stable, after MAX_RESIZE_PASSES passes, or when the table or the widget goes.

#include "widgets/JyxWidget.h"

#include <QObject>
#include <QPlainTextEdit>

class QTableView;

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

class PlainTextEditWithMessage : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextEditWithMessage(QWidget* parent = nullptr);

    void setMessage(QString const& message);
    QString const& message() const { return m_message; }
    QColor const& messageBackground() const { return m_messageBackground; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString m_message;
    QColor m_messageBackground;
    QColor m_messageTextColor;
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
