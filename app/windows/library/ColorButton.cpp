/*
 * Keeps one colour and shows it as the button's icon. A click asks askColor for a new one, and
 * only an accepted colour goes on to setColor, which stores, redraws and signals it.
 */
#include "windows/library/ColorButton.h"

#include "model/channels/ColorManager.h"

#include <QColorDialog>

ColorButton::ColorButton(QWidget* parent)
    : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, &ColorButton::on_this_clicked);
    redrawIcon();
}

void ColorButton::setColor(QColor const& color)
{
    m_color = color;
    redrawIcon();
    emit colorChanged(m_color);
}

void ColorButton::on_this_clicked()
{
    QColor chosen;
    if (askColor(m_color, chosen))
        setColor(chosen);
}

bool ColorButton::askColor(QColor const& initial, QColor& chosen)
{
    QColorDialog dialog(initial, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.currentColor();
    return true;
}

void ColorButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    redrawIcon();
}

void ColorButton::redrawIcon()
{
    // A 100 x 24 button gets 100 - 24 + 16 - 32 = 60 pixels; the lower limit of 36 keeps the
    // swatch at least 4 wide.
    QSize const swatch(qMax(width() - height() + 16, 36) - 32, 16);
    setIconSize(swatch);
    setIcon(ColorManager::newIcon(m_color, swatch));
}
