/*
 * Draws a session's title bar and turns mouse presses into signals. setRun loads the data and
 * registers this widget as monitor on the run, its vehicle, driver and laps; their changes come
 * back through objectChanged, which reloads the run or just repaints. The mouse handlers change
 * only the hover flag, while the owner sets the expanded flag and asks for the repaint itself.
 * Painting and clicking both ask mouseOverGlyph, so the two agree on where the cross is.
 */
#include "windows/laps/SessionHeader.h"

#include "settings/JyxSettings.h"

#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

QString trHeader(char const* text)
{
    return QCoreApplication::translate("SessionHeader", text);
}

} // namespace

SessionHeader::SessionHeader(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the glyph could not follow
    // the pointer.
    setAttribute(Qt::WA_MouseTracking);
}

SessionHeader::~SessionHeader()
{
    unwatchAll();
}

// Undoes what setRun registered. It walks the stored laps, not the run's present ones, because the
// run may have gained or lost laps since then.
void SessionHeader::unwatchAll()
{
    if (run)
        run->removeMonitor(this);
    if (vehicle)
        vehicle->removeMonitor(this);
    if (driver)
        driver->removeMonitor(this);
    for (LapRef const& lap : laps)
        lap->removeMonitor(this);
}

void SessionHeader::setRun(RunRef const& newRun)
{
    // Hold the new run before letting go of the old one: they may be the same object.
    RunRef const keep = newRun;
    unwatchAll();
    run = keep;
    vehicle.clear();
    driver.clear();
    laps.clear();
    if (run) {
        run->addMonitor(this);
        vehicle = run->getVehicle();
        if (vehicle)
            vehicle->addMonitor(this);
        driver = run->getDriver();
        if (driver)
            driver->addMonitor(this);
        laps = run->getLaps();
        for (LapRef const& lap : laps)
            lap->addMonitor(this);
    }
    buildToolTip();
    updateGeometry();
    update();
}

// A missing driver or vehicle shows as Unknown, and the notes row drops out when there are no
// notes. notesRow goes in as finished markup with its contents escaped already; escaping it again
// would show the tags.
void SessionHeader::buildToolTip()
{
    if (!run) {
        setToolTip(QString());
        return;
    }
    QString const unknown = trHeader("Unknown");
    QString notesRow;
    QString const notes = run->getNotes();
    if (!notes.isEmpty()) {
        notesRow = QStringLiteral("<tr><td><b>%1</b></td><td><pre>%2</pre></td></tr>")
                       .arg(trHeader("Notes").toHtmlEscaped(), notes.toHtmlEscaped());
    }
    // One fill of all places: a name holding "%2" stays as typed.
    setToolTip(QStringLiteral("<table><tr><td><b>%1</b></td><td>%2</td></tr><tr><td><b>%3</b></td><td>%4</td></tr>"
                              "<tr><td><b>%5</b></td><td>%6</td></tr>%7</table>")
                   .arg(trHeader("Name").toHtmlEscaped(), run->getName().toHtmlEscaped(),
                        trHeader("Driver").toHtmlEscaped(), (driver ? driver->getName() : unknown).toHtmlEscaped(),
                        JyxSettings::getModeVehicleString().toHtmlEscaped(),
                        (vehicle ? vehicle->getName() : unknown).toHtmlEscaped(), notesRow));
}

void SessionHeader::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    // A changed run may have another driver, vehicle or set of laps, so all of them are registered
    // anew.
    if (RunRef const changed = object.dynamicCast<Run>()) {
        if (changed == run) {
            setRun(changed);
            return;
        }
    }
    updateGeometry();
    update();
}

// Reads the cursor itself, so it also works outside mouse events, as in paintEvent. The bounds are
// strict: a bar of 200 by 34 gives w = 199 and h = 33, so x runs from 181 to 197 and y from 7 to
// 25.
bool SessionHeader::mouseOverGlyph() const
{
    QPoint const position = mapFromGlobal(QCursor::pos());
    int const w = width() - 1;
    int const h = height() - 1;
    return rect().contains(position) && position.x() > w - 19 && position.x() < w - 1 && position.y() > h / 2 - 10
           && position.y() < h / 2 + 10;
}

int SessionHeader::getGlyphType() const
{
    if (!hovered || mouseOverGlyph())
        return 0;
    return expanded ? 1 : 2;
}

// Has to use the same condition as getGlyphType: the chevron starts at w - 26 and the cross at w -
// 20, and the title is elided against this width.
int SessionHeader::getGlyphWidth() const
{
    return hovered && !mouseOverGlyph() ? 26 : 20;
}

void SessionHeader::paintEvent(QPaintEvent*)
{
    setMinimumHeight(34);
    setMaximumHeight(34);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The icon is drawn before the clip is set. The outline cuts off the top left corner, so the
    // erasing and the bands that follow leave the icon's part of that corner alone.
    if (driver)
        painter.drawPixmap(2, 1, getIconFromName(driver->getIcon()).pixmap(16, 16));
    int const w = width() - 1;
    int const h = height() - 1;
    QPainterPath outline;
    outline.moveTo(w, h);
    outline.lineTo(w, 0);
    outline.lineTo(20, 0);
    outline.lineTo(13, 13);
    outline.lineTo(0, 20);
    outline.lineTo(0, h);
    outline.lineTo(w, h);
    painter.setClipPath(outline, Qt::IntersectClip);
    paintLapColors(painter);
    painter.setPen(QPen(Qt::gray));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    paintText(painter);
    paintGlyph(painter);
}

void SessionHeader::paintLapColors(QPainter& painter)
{
    QList<QColor> colors;
    if (run) {
        for (LapRef const& lap : run->getLaps()) {
            if (lap->getColor().isValid())
                colors.append(lap->getSemiTransparentColor());
        }
    }
    int const w = width() - 1;
    int const h = height() - 1;
    painter.eraseRect(0, 0, w + 1, h + 1);
    int const n = colors.size();
    if (n == 0)
        return;
    // The division may lose a few pixels, which the last band takes up by running to w. Neighbours
    // share a slanted edge: width 200 with three colours gives seg = 66, so the first edge goes
    // from x = 84 at the top to 48 at the bottom, the second from 150 to 114.
    int const seg = (w + 1) / n;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        QPolygon band;
        if (n == 1)
            band << QPoint(0, 0) << QPoint(w, 0) << QPoint(w, h) << QPoint(0, h);
        else if (i == 0)
            band << QPoint(0, 0) << QPoint(seg + 18, 0) << QPoint(seg - 18, h) << QPoint(0, h);
        else if (i < n - 1)
            band << QPoint(seg * i + 18, 0) << QPoint(seg * (i + 1) + 18, 0) << QPoint(seg * (i + 1) - 18, h)
                 << QPoint(seg * i - 18, h);
        else
            band << QPoint(seg * i + 18, 0) << QPoint(w, 0) << QPoint(w, h) << QPoint(seg * i - 18, h);
        painter.setBrush(colors.at(i));
        painter.drawPolygon(band);
    }
    QLinearGradient gloss(0, 0, 0, 1);
    // Coordinates are now fractions of the filled rectangle: half opaque white down to 30 percent
    // of the height, gone at 70 percent.
    gloss.setCoordinateMode(QGradient::ObjectBoundingMode);
    gloss.setColorAt(0.3, QColor(255, 255, 255, 128));
    gloss.setColorAt(0.7, QColor(255, 255, 255, 0));
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w, h)), gloss);
}

namespace {

QFont headerFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

// Room the title leaves at the right for the glyph (its widest form) and the margins.
int const TITLE_LEFT = 25;
int const TITLE_RIGHT_ROOM = 34;
int const WIDEST_GLYPH = 26;
int const TIME_LEFT = 8;

} // namespace

QString SessionHeader::title() const
{
    if (driver && !driver->getName().isEmpty())
        return driver->getName();
    if (vehicle)
        return vehicle->getName();
    return trHeader("Unknown");
}

QString SessionHeader::startTimeText() const
{
    return run ? QLocale().toString(run->getStartTime(), QLocale::ShortFormat) : QString();
}

// Must change together with the width paintText elides to. A title of 100 pixels asks for 100 + 34
// + 26 + 1 = 161; paintText then has w = 160 and, beside the chevron, 160 - 26 - 34 = 100, so
// nothing is cut.
QSize SessionHeader::sizeHint() const
{
    int const titleWidth = QFontMetrics(headerFont(14)).horizontalAdvance(title()) + TITLE_RIGHT_ROOM + WIDEST_GLYPH;
    int const timeWidth = TIME_LEFT + QFontMetrics(headerFont(10)).horizontalAdvance(startTimeText()) + WIDEST_GLYPH;
    return QSize(qMax(titleWidth, timeWidth) + 1, 34);
}

void SessionHeader::paintText(QPainter& painter)
{
    painter.setFont(headerFont(14));
    painter.setPen(Qt::black);
    int const w = width() - 1;
    painter.drawText(TITLE_LEFT, 15,
                     elideTextWithinWidth(title(), painter.fontMetrics(), w - getGlyphWidth() - TITLE_RIGHT_ROOM));
    painter.setFont(headerFont(10));
    if (run)
        painter.drawText(TIME_LEFT, 30, startTimeText());
}

void SessionHeader::paintGlyph(QPainter& painter)
{
    QPen pen = painter.pen();
    pen.setColor(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    int const w = width() - 1;
    int const m = (height() - 1) / 2;
    int const glyph = getGlyphType();
    if (glyph == 0) {
        painter.drawLine(w - 20, m - 6, w - 8, m + 6);
        painter.drawLine(w - 20, m + 6, w - 8, m - 6);
        return;
    }
    // Y grows downwards, so a positive dy puts the tip above the ends: with m = 16, type 1 runs
    // from 21 up to 11 and back.
    int const dy = glyph == 1 ? 5 : -5;
    QPainterPath chevron;
    chevron.moveTo(w - 26, m + dy);
    chevron.lineTo(w - 16, m - dy);
    chevron.lineTo(w - 6, m + dy);
    painter.drawPath(chevron);
}

void SessionHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (mouseOverGlyph()) {
        emit closeClicked();
        return;
    }
    QPoint const at = event->localPos().toPoint();
    // The icon corner takes the press even without a driver, so a press there does not toggle the
    // lap list.
    if (at.x() <= 17 && at.y() <= 17) {
        if (driver)
            emit driverPropertiesRequested(driver);
        return;
    }
    emit clicked();
}

// Qt delivers the first half of a double click as an ordinary press, so clicked has already gone
// out before doubleClicked. On the cross the base class handles the event as another press.
void SessionHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !mouseOverGlyph()) {
        emit doubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SessionHeader::mouseMoveEvent(QMouseEvent* event)
{
    // With a button held, moves keep coming after the pointer has left the bar, so the position
    // decides.
    hovered = rect().contains(mapFromGlobal(QCursor::pos()));
    update();
    QWidget::mouseMoveEvent(event);
}

void SessionHeader::enterEvent(QEvent* event)
{
    hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SessionHeader::leaveEvent(QEvent* event)
{
    hovered = false;
    update();
    QWidget::leaveEvent(event);
}
