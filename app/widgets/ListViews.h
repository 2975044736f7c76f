#pragma once
// List views and combo boxes of the shared widget kit: a list that paints a left and a right text
// with icons per row, a list that renames in place without submitting its model, a combo box of
// check boxes with a trailing "Clear" item, and a combo box that shows a second, right-aligned text.

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QIcon>
#include <QListView>
#include <QPersistentModelIndex>

class QLineEdit;
class QValidator;

// The width `combo` needs to show `text` whole as its current item: the text, the room of an
// item icon when the combo has icons, and what the style adds (frame, margins, arrow).
int comboBoxWidthFor(QComboBox const* combo, QString const& text);
// The width `combo` needs to show each of its items whole.
int comboBoxWidthForItems(QComboBox const* combo);

class ListViewWithLeftAndRightText : public QListView
{
    Q_OBJECT
public:
    enum Role {
        RightTextRole = Qt::UserRole + 16,
        RightIconRole = Qt::UserRole + 17,
        LeftTextRole = Qt::UserRole + 18,
        LeftIconRole = Qt::UserRole + 19,
    };

    explicit ListViewWithLeftAndRightText(QWidget* parent = nullptr);

    QString getLeftText(QModelIndex const& index) const;
    QString getRightText(QModelIndex const& index) const;
    QIcon getLeftIcon(QModelIndex const& index) const;
    QIcon getRightIcon(QModelIndex const& index) const;
    QRect getTextRect(QModelIndex const& index) const;
    QRect getLeftIconRect(QModelIndex const& index) const;
    QRect getRightIconRect(QModelIndex const& index) const;
    bool roomForBothTexts(QFontMetrics const& metrics) const;
    int totalContentHeight();
    QPen getTextPen(QModelIndex const& index) const;

signals:
    void leftIconClicked(QModelIndex const& index);
    void rightIconClicked(QModelIndex const& index);
    void singleSelectedClicked(QModelIndex const& index);

protected:
    void paintBackground(QPainter& painter, QModelIndex const& index);
    void paintIcons(QPainter& painter, QModelIndex const& index);
    void paintText(QPainter& painter, QModelIndex const& index, bool withLeftText);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class NonSubmittingListView : public QListView
{
    Q_OBJECT
public:
    explicit NonSubmittingListView(QWidget* parent = nullptr);

    // Called by a receiver of aboutToCommit to veto the new text.
    void cancelCommit() { commitCancelled = true; }
    void setValidator(QValidator* validator) { this->validator = validator; }
    using QListView::edit;

signals:
    void aboutToCommit(QString const& newText);
    void validationFailed(QString const& rejectedText);

protected:
    bool edit(QModelIndex const& index, EditTrigger trigger, QEvent* event) override;

protected slots:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QPersistentModelIndex editIndex;
    bool commitCancelled = false;
    QValidator* validator = nullptr;
};

class CheckableComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CheckableComboBox(QWidget* parent = nullptr);

    void addCheckableItem(QIcon const& icon, QString const& text, QVariant const& value, bool checked);
    void addClearItem();
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void clearChecks();
    void setDisplayText(QString const& text);
    QString const& displayText() const { return m_displayText; }

    QSize sizeHint() const override;

signals:
    void checkStateChanged(int index);
    void cleared();

public slots:
    void handleItemClicked(QModelIndex const& index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_lineEdit;
    QString m_displayText;
};

class ComboBoxWithRightText : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBoxWithRightText(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
