/*
 * Finds texts that a window's widgets cannot show in full, by comparing what each needs with what
 * it has been given, and returns one line of text for each find. Both searches walk the child
 * widgets, pass over hidden or empty ones and only read sizes, so their results are right only
 * after the layout has been brought up to date, which settleLayout does.
 */
#include "CutTexts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QWidget>

namespace pellwick::test {

QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    // Gives the size hint as the need for wrapped labels too, though those are judged by their
    // height at the current width.
    auto const note = [&cut](QWidget* widget, QString const& text) {
        cut.append(QStringLiteral("%1 %2: %3 (shown %4x%5, needs %6x%7)")
                       .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(widget->sizeHint().width())
                       .arg(widget->sizeHint().height()));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the widget would show if the window did, so the window itself
        // need not be on screen.
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        bool const fits = label->wordWrap()
            ? label->heightForWidth(label->width()) <= label->height()
            : label->sizeHint().width() <= label->width() && label->sizeHint().height() <= label->height();
        if (!fits)
            note(label, label->text());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        auto* const tool = qobject_cast<QToolButton*>(button);
        // An icon-only tool button may still have a text, but does not paint it.
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        if (button->sizeHint().width() > button->width() || button->sizeHint().height() > button->height())
            note(button, button->text());
    }
    for (QListView* list : window->findChildren<QListView*>()) {
        if (!list->isVisibleTo(window) || list->viewMode() != QListView::ListMode || !list->model())
            continue;
        QAbstractItemModel const* const rows = list->model();
        for (int row = 0; row < rows->rowCount(list->rootIndex()); ++row) {
            QModelIndex const index = rows->index(row, list->modelColumn(), list->rootIndex());
            // Only the width counts, as a list scrolls through its rows. The viewport leaves out
            // the frame and a shown scroll bar.
            if (list->sizeHintForIndex(index).width() > list->viewport()->width())
                cut.append(QStringLiteral("%1 %2 row %3: %4 (shown %5, needs %6)")
                               .arg(QString::fromLatin1(list->metaObject()->className()), list->objectName())
                               .arg(row)
                               .arg(index.data().toString())
                               .arg(list->viewport()->width())
                               .arg(list->sizeHintForIndex(index).width()));
        }
    }
    return cut;
}

QStringList cutLineEdits(QWidget* window)
{
    QStringList cut;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(window) || edit->text().isEmpty())
            continue;
        // The text's room as the edit paints it: the style's contents rectangle less the text
        // margins and the edit's own two pixels on either side.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        QRect const contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // With contents 100 pixels wide and no text margins the room is 96, so a text of 97 is
        // reported.
        int const room = contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;
        // displayText is what is painted, such as the dots of a password field.
        int const needed = edit->fontMetrics().horizontalAdvance(edit->displayText());
        if (needed > room)
            cut.append(QStringLiteral("%1 %2: %3 (room %4, needs %5)")
                           .arg(QString::fromLatin1(edit->metaObject()->className()), edit->objectName(), edit->text())
                           .arg(room)
                           .arg(needed));
    }
    return cut;
}

void settleLayout()
{
    // Layout requests go first, for all receivers; processEvents then handles the events that
    // follow from the new sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace pellwick::test
