#pragma once
// ColorButton: a tool button showing a swatch of its colour; a click opens a colour dialog, and
// a colour accepted there becomes the button's colour (colorChanged). The swatch is 16 pixels
// high and as wide as the button allows, redrawn on every resize and colour change.

#include <QColor>
#include <QToolButton>

class ColorButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Stores the colour, redraws the swatch and emits colorChanged, also for an unchanged colour.
    void setColor(QColor const& color);

signals:
    void colorChanged(QColor const& color);

public slots:
    void on_this_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The colour dialog, opened on the current colour; false when the user cancels.
    virtual bool askColor(QColor const& initial, QColor& chosen);

private:
    void redrawIcon();

    QColor m_color = Qt::transparent;
};
