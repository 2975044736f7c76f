#include "widgets/ContentFit.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The room the screen of `widget` leaves for windows.
QRect availableRoom(QWidget const* widget)
{
    QScreen const* const screen = widget->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void fitWidth(QAbstractItemView* view)
{
    int width = widthForRows(view);
    QRect const room = availableRoom(view);
    if (room.isValid())
        width = std::min(width, room.width() / 2);
    view->setMinimumWidth(width);
}

// Gives each word wrapped label of the panel the height its text takes at the label's width, each
// time a label changes size and each time the panel lays out anew (a label's text changed).
class WrappedTextKeeper : public QObject
{
public:
    explicit WrappedTextKeeper(QWidget* panel)
        : QObject(panel)
        , m_panel(panel)
    {
        panel->installEventFilter(this);
        for (QLabel* label : wrappedLabels())
            label->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            fit();
        return false;
    }

private:
    QList<QLabel*> wrappedLabels() const
    {
        QList<QLabel*> wrapped;
        for (QLabel* label : m_panel->findChildren<QLabel*>()) {
            if (label->wordWrap())
                wrapped.append(label);
        }
        return wrapped;
    }

    void fit()
    {
        // Before the panel is shown its labels have no width of their own yet.
        if (!m_panel->isVisible())
            return;
        QRect const room = availableRoom(m_panel);
        for (QLabel* label : wrappedLabels()) {
            int height = label->text().isEmpty() ? 0 : label->heightForWidth(label->width());
            if (room.isValid())
                height = std::min(height, room.height() / 2);
            if (height != label->minimumHeight())
                label->setMinimumHeight(std::max(height, 0));
        }
    }

    QWidget* m_panel;
};

} // namespace

int widthForRows(QAbstractItemView const* view)
{
    return view->sizeHintForColumn(0) + 2 * view->frameWidth()
        + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 2;
}

void keepWideForRows(QAbstractItemView* view)
{
    fitWidth(view);
    QAbstractItemModel* const model = view->model();
    if (!model)
        return;
    // A view that owns its model (a list widget) is no longer a view when the model tells of its
    // last rows on the way out.
    QObject* const watched = view;
    auto const fit = [watched] {
        if (auto* const stillAView = qobject_cast<QAbstractItemView*>(watched))
            fitWidth(stillAView);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, fit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, view, fit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, fit);
}

void keepTallForWrappedTexts(QWidget* panel)
{
    new WrappedTextKeeper(panel);
}
