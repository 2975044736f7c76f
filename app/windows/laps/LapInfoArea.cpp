/*
 * Shows a one-line strip of cards, one per selected lap, with name, lap time and difference to the
 * best lap. A selection change queues a rebuild that replaces all the cards, while a cursor move
 * only rewrites the differences. Cards monitor their lap, run, driver and vehicle to refill their
 * own texts; the area monitors the laps and runs to empty its cache of convertible laps and to
 * drop the card of a removed lap. Registrations are paired: what is added with addMonitor() is
 * taken back on replacement or destruction.
 */
#include "windows/laps/LapInfoArea.h"

#include "state/GlobalState.h"

#include "model/channels/ColorManager.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/values/ValueFormatter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- UnscrollableScrollArea ------------------------------------------------------------------

UnscrollableScrollArea::UnscrollableScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
}

// scrollMask is tested bit by bit against the wheel delta, and only a common bit lets the area
// scroll. With a mask of 0, a usual step of 120 gives 120 & 0 = 0, so the event is swallowed.
void UnscrollableScrollArea::wheelEvent(QWheelEvent* event)
{
    if (scrollMask & event->angleDelta().y()) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Accepting the event keeps it from travelling on to a parent widget, which might scroll
    // instead.
    event->accept();
}

// ---- LapInfoWidget ---------------------------------------------------------------------------

void Ui_LapInfoWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("LapInfoWidget"));
    widget->resize(224, 20);
    widget->setMinimumSize(200, 0);
    widget->setMaximumWidth(225);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    labelColor = new QLabel(widget);
    labelColor->setObjectName(QStringLiteral("labelColor"));
    labelColor->setMinimumSize(16, 0);
    labelColor->setMaximumWidth(16);
    horizontalLayout->addWidget(labelColor);
    labelDriverIcon = new QLabel(widget);
    labelDriverIcon->setObjectName(QStringLiteral("labelDriverIcon"));
    labelDriverIcon->setMinimumSize(16, 0);
    labelDriverIcon->setMaximumWidth(16);
    horizontalLayout->addWidget(labelDriverIcon);
    labelDriverName = new QLabel(widget);
    labelDriverName->setObjectName(QStringLiteral("labelDriverName"));
    horizontalLayout->addWidget(labelDriverName);
    horizontalLayout_2 = new QHBoxLayout();
    labelTime = new QLabel(widget);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    labelTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(labelTime);
    horizontalLayout->addLayout(horizontalLayout_2);
    horizontalLayout_4 = new QHBoxLayout();
    labelDelta = new QLabel(widget);
    labelDelta->setObjectName(QStringLiteral("labelDelta"));
    labelDelta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_4->addWidget(labelDelta);
    horizontalLayout->addLayout(horizontalLayout_4);
    buttonClose = new QToolButton(widget);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    buttonClose->setMaximumSize(0, 0);
    buttonClose->setStyleSheet(QStringLiteral("background-color: rgba(255,255,255, 0%);"));
    buttonClose->setIcon(QIcon(QStringLiteral(":/cancel16.png")));
    horizontalLayout->addWidget(buttonClose);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    retranslateUi(widget);
}

// Sets sample texts, not lap data, so setupInfo() has to run afterwards to put the real values
// back.
void Ui_LapInfoWidget::retranslateUi(QWidget*)
{
    labelColor->setText(QStringLiteral("LapColor"));
    labelDriverIcon->setText(QCoreApplication::translate("LapInfoWidget", "Unknown"));
    labelDriverName->setText(QCoreApplication::translate("LapInfoWidget", "Unknown"));
    labelTime->setText(QStringLiteral("1:59.999"));
    labelDelta->setText(QStringLiteral("+1:59.999"));
    buttonClose->setText(QStringLiteral("X"));
}

// The order matters: watchPeople() reads run, and setupInfo() reads the driver and vehicle that
// watchPeople() stores. The lap must not be null, as it is used unchecked.
LapInfoWidget::LapInfoWidget(LapRef const& lap, bool bold, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_LapInfoWidget)
    , lap(lap)
{
    ui->setupUi(this);
    ui->buttonClose->hide();
    // setupUi() caps the button at 0 by 0; without this it would stay invisible even when shown.
    // fitWidth() also reads this maximum as the room to reserve.
    ui->buttonClose->setMaximumSize(16, 16);
    connect(ui->buttonClose, &QToolButton::clicked, this, &LapInfoWidget::on_buttonClose_clicked);
    lap->addMonitor(this);
    run = lap->getRun();
    if (run)
        run->addMonitor(this);
    watchPeople();
    setupInfo();
    setBold(bold);
}

LapInfoWidget::~LapInfoWidget()
{
    lap->removeMonitor(this);
    if (run)
        run->removeMonitor(this);
    unwatchPeople();
    delete ui;
}

// Keeps the vehicle and driver it registered with, so that unwatchPeople() can release exactly
// these even after the run has been given others.
void LapInfoWidget::watchPeople()
{
    vehicle = run ? run->getVehicle() : VehicleRef();
    driver = run ? run->getDriver() : DriverRef();
    if (vehicle)
        vehicle->addMonitor(this);
    if (driver)
        driver->addMonitor(this);
}

void LapInfoWidget::unwatchPeople()
{
    if (vehicle)
        vehicle->removeMonitor(this);
    if (driver)
        driver->removeMonitor(this);
    vehicle.clear();
    driver.clear();
}

// The name is the driver's if it is not empty, else the vehicle's, else "Unknown". The icon
// depends on the driver alone, so a driver without a name still shows an icon beside the vehicle's
// name.
void LapInfoWidget::setupInfo()
{
    ui->labelColor->setPixmap(ColorManager::newIcon(lap->getColor(), 16, 16).pixmap(16, 16));
    QString name;
    if (driver && !driver->getName().isEmpty())
        name = driver->getName();
    else if (vehicle)
        name = vehicle->getName();
    else
        name = QCoreApplication::translate("LapInfoWidget", "Unknown");
    ui->labelDriverName->setText(name);
    if (driver) {
        ui->labelDriverIcon->setPixmap(getIconFromName(driver->getIcon()).pixmap(16, 16));
        ui->labelDriverIcon->show();
    } else {
        ui->labelDriverIcon->hide();
    }
    ui->labelTime->setText(formatTimeDelta(lap->getPreRoundedLapTime(TD_ONE_MSECOND), false));
    // Resets the difference to zero; the real one comes from the area through updateDiffTime().
    updateDiffTime(0);
}

void LapInfoWidget::setBold(bool bold)
{
    QFont font = ui->labelTime->font();
    font.setWeight(bold ? 75 : 50);
    ui->labelTime->setFont(font);
    // Bold digits can be wider, so the card has to be measured again.
    fitWidth();
}

// TD_INVALID keeps the text already shown. A negative difference is negated before formatting, so
// the sign comes from the prefix alone; zero is shown with a plus in the normal text colour.
void LapInfoWidget::updateDiffTime(qint64 diff)
{
    if (diff == TD_INVALID)
        return;
    QString text;
    QColor color;
    if (diff < 0) {
        color = Qt::darkGreen;
        text = QStringLiteral("-%1").arg(formatTimeDelta(-diff, false));
    } else if (diff > 0) {
        color = Qt::darkRed;
        text = QStringLiteral("+%1").arg(formatTimeDelta(diff, false));
    } else {
        color = palette().color(QPalette::WindowText);
        text = QStringLiteral("+%1").arg(formatTimeDelta(0, false));
    }
    setDiffTextColor(color);
    ui->labelDelta->setText(text);
    fitWidth();
}

void LapInfoWidget::setLeastWidth(int width)
{
    leastWidth = width;
    // Room for the differences the cursor brings, so that the cards do not jump as it moves.
    ui->labelDelta->setMinimumWidth(ui->labelDelta->fontMetrics().horizontalAdvance(QStringLiteral("+1:59.999")));
    fitWidth();
}

// Fixes the width at the larger of leastWidth and what the contents need: with 275 as the least,
// contents of 240 give 275 and contents of 300 give 300. Until setLeastWidth() has supplied a
// positive width it does nothing. The fixed width replaces the maximum of 225 from setupUi().
void LapInfoWidget::fitWidth()
{
    if (leastWidth <= 0)
        return;
    int needed = layout()->totalMinimumSize().width();
    // A layout leaves out hidden widgets, so the button's 16 pixels and the spacing of 5 are added
    // by hand. The card then keeps its width when the button appears under the mouse. isHidden()
    // is used since isVisible() is also false for a card not yet on screen.
    if (ui->buttonClose->isHidden())
        needed += ui->buttonClose->maximumWidth() + layout()->spacing();
    setFixedWidth(std::max(leastWidth, needed));
}

void LapInfoWidget::setDiffTextColor(QColor const& color)
{
    // The cursor moves at the rate of the mouse and the colour seldom changes: a palette set
    // again is resolved and handed down all the same.
    QPalette palette = ui->labelDelta->palette();
    QPalette::ColorRole const role = ui->labelDelta->foregroundRole();
    if (palette.color(QPalette::Active, role) == color && palette.color(QPalette::Inactive, role) == color
        && palette.color(QPalette::Disabled, role) == color)
        return;
    // All three groups get the colour, so the difference looks the same in an inactive window or a
    // disabled card; the test above compares the same three.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, role, QBrush(color));
    ui->labelDelta->setPalette(palette);
}

void LapInfoWidget::retranslateUi()
{
    ui->retranslateUi(this);
    setupInfo();
}

void LapInfoWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    if (RunRef const changed = object.dynamicCast<Run>()) {
        if (changed == run) {
            // Only a change of the run can bring another driver or vehicle. The old ones are
            // released first, because watchPeople() overwrites the fields that name them.
            unwatchPeople();
            watchPeople();
        }
    }
    setupInfo();
}

void LapInfoWidget::on_buttonClose_clicked()
{
    // The card does not delete itself; it goes when the area rebuilds from the changed selection.
    GlobalState::instance()->deselectLap(lap);
}

void LapInfoWidget::enterEvent(QEvent* event)
{
    ui->buttonClose->show();
    QWidget::enterEvent(event);
}

void LapInfoWidget::leaveEvent(QEvent* event)
{
    ui->buttonClose->hide();
    QWidget::leaveEvent(event);
}

// ---- LapInfoArea -----------------------------------------------------------------------------

LapInfoArea::LapInfoArea(QWidget* parent)
    : UnscrollableScrollArea(parent)
{
    setWidgetResizable(true);
    setMaximumHeight(20);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scrollMask = 0;
    auto* const strip = new QFrame();
    strip->setFrameShape(QFrame::NoFrame);
    // The strip is far wider than the view, so the cards keep their widths and run out of sight on
    // the right instead of being squeezed.
    strip->setMinimumWidth(100000);
    layout = new QHBoxLayout(strip);
    layout->setMargin(0);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // setWidget() makes the scroll area the owner of the strip.
    setWidget(strip);
    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::lapChanged, this, &LapInfoArea::handleLapChanged);
    connect(state, &GlobalState::runChanged, this, [this] { convertible.clear(); });
    connect(state, &GlobalState::lapSelectionChanged, this, &LapInfoArea::refreshLapSelectionLater);
    connect(state, &GlobalState::cursorPositionChanged, this, &LapInfoArea::handleCursorPositionChanged);
    // Even the first build is queued, so the cards appear once the event loop runs, not during
    // construction.
    refreshLapSelectionLater();
}

LapInfoArea::~LapInfoArea()
{
    for (LapRef const& lap : cards.keys())
        lap->removeMonitor(this);
    // An empty set makes watchRuns() unregister from every run still watched.
    watchRuns(RunSet());
}

void LapInfoArea::retranslateUi()
{
    for (QPointer<LapInfoWidget> const& card : cards) {
        if (card)
            card->retranslateUi();
    }
}

// Merges requests: three selection changes before the event loop runs again cause one rebuild. The
// call goes by name, so refreshLapSelection must stay known to the meta-object system under that
// name.
void LapInfoArea::refreshLapSelectionLater()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QMetaObject::invokeMethod(this, "refreshLapSelection", Qt::QueuedConnection);
}

void LapInfoArea::refreshLapSelection()
{
    refreshPending = false;
    convertible.clear();
    ++rebuilds;
    // The last item is the stretch that the previous rebuild appended; before the first rebuild
    // the layout is empty. takeAt() hands over ownership, hence the delete.
    if (layout->count() > 0)
        delete layout->takeAt(layout->count() - 1);
    // keys() returns a copy, so removeLap() may change the map during the loop.
    for (LapRef const& lap : cards.keys())
        removeLap(lap);
    LapList const laps = GlobalState::instance()->getSelectedLaps();
    LapRef const best = laps.getBestLap();
    qint64 const bestTime = best ? best->getLapTime() : 0;
    for (LapRef const& lap : laps) {
        auto* const card = new LapInfoWidget(lap, lap == best, nullptr);
        card->setLeastWidth(275);
        // The difference is taken between whole lap times: a best lap of 90 s and a lap of 91.5 s
        // give +1.5 s. The best lap itself gets zero.
        card->updateDiffTime(lap->getLapTime() - bestTime);
        cards.insert(lap, card);
        layout->addWidget(card);
        if (!lap->hasMonitor(this))
            lap->addMonitor(this);
    }
    layout->addStretch();
    // A change of a run (its data, its distance channel) may change what its laps convert.
    watchRuns(laps.getRuns());
}

// Moves the registrations from the old set of runs to the new one. With A and B watched and B and
// C given, A is released, C is added and B is left alone, so no run is registered twice.
void LapInfoArea::watchRuns(RunSet const& runs)
{
    for (RunRef const& run : qAsConst(watchedRuns))
        if (!runs.contains(run))
            run->removeMonitor(this);
    for (RunRef const& run : runs)
        if (run && !watchedRuns.contains(run))
            run->addMonitor(this);
    watchedRuns = runs;
    // The null run is kept out of the set, since the first loop calls removeMonitor() on its
    // members unchecked.
    watchedRuns.remove(RunRef());
}

// Works for a lap without a card too: take() then gives a null pointer and only the monitor is
// removed.
void LapInfoArea::removeLap(LapRef const& lap)
{
    QPointer<LapInfoWidget> const card = cards.take(lap);
    lap->removeMonitor(this);
    if (card) {
        layout->removeWidget(card);
        card->hide();
        // Deletion is deferred because this can run inside a change notice of the lap, which the
        // card monitors as well. hide() takes the card off the screen in the meantime.
        card->deleteLater();
    }
}

// Any change of a lap empties the cache, but only these three fields cause a rebuild of the cards.
void LapInfoArea::handleLapChanged(LapRef const&, Lap::Fields field)
{
    convertible.clear();
    if (field == Lap::GENERAL || field == Lap::REMOVED || field == Lap::SPLIT_TIMES)
        refreshLapSelectionLater();
}

void LapInfoArea::handleCursorPositionChanged(CursorPosition const& position)
{
    // The best lap is taken as the cards were built, the first among equals in selection order:
    // the cards' map is ordered by address.
    LapList const laps = cardsInSelectionOrder();
    LapRef const best = laps.getBestLap();
    if (!best)
        return;
    double const nan = std::nan("");
    // NaN stands for a lap that has no position at the cursor; it is tested below before the times
    // are subtracted.
    double const bestTime = position.lapPositions.value(best, DataPosition(nan, nan)).time;
    bool const onDistance = position.xUnit && !position.lapPositions.isEmpty()
                            && position.xUnit->unitType == Unit::TYPE_LENGTH;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        LapInfoWidget* const card = it.value();
        if (!card)
            continue;
        LapRef const& lap = it.key();
        if (lap == best) {
            card->updateDiffTime(0);
            continue;
        }
        double const lapTime = position.lapPositions.value(lap, DataPosition(nan, nan)).time;
        // On a distance axis the card shows the gap at the cursor: 32.5 s against 32.25 s for the
        // best lap gives 0.25 s, scaled by TD_ONE_SECOND and cut towards zero. If a position is
        // missing or either lap cannot convert distance, the difference of the whole lap times is
        // shown instead.
        if (onDistance && !std::isnan(lapTime) && !std::isnan(bestTime) && convertsDistance(lap)
            && convertsDistance(best))
            card->updateDiffTime(static_cast<qint64>(std::trunc((lapTime - bestTime) * double(TD_ONE_SECOND))));
        else
            card->updateDiffTime(lap->getLapTime() - best->getLapTime());
    }
}

// Compares sizes to notice a pending rebuild: with three cards of which two are still selected,
// the filtered list is too short, so the cards' own keys are put in order instead.
LapList LapInfoArea::cardsInSelectionOrder() const
{
    // The shared state keeps the selection sorted; the cards are that selection unless a rebuild
    // is still on its way.
    LapList laps;
    for (LapRef const& lap : GlobalState::instance()->getSelectedLaps())
        if (cards.contains(lap))
            laps.append(lap);
    return laps.size() == cards.size() ? laps : LapList(inSelectionOrder(cards.keys()));
}

// Remembers the answer per lap, because each cursor move asks for every compared lap and again for
// the best one. Changes of laps or runs and each rebuild empty the cache.
bool LapInfoArea::convertsDistance(LapRef const& lap)
{
    auto known = convertible.constFind(lap);
    if (known == convertible.cend())
        known = convertible.insert(lap, lap->timeDistanceConversionPossible());
    return known.value();
}

void LapInfoArea::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    convertible.clear();
    LapRef const lap = object.dynamicCast<Lap>();
    // A removed lap loses its card at once instead of keeping it until the next queued rebuild.
    if (lap && lap->isRemoved() && cards.contains(lap))
        removeLap(lap);
}
