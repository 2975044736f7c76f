/*
 * Builds a menu from one table of export forms and reports a click as triggered(ExportType); the
 * writing is left to whoever receives that signal. Both constructors run build() before
 * setupOptions(), which works on the action groups that build() fills. A menu that follows the
 * selection runs setupOptions() again on each lap or run selection change, while the other kind
 * keeps its state until setupOptions() is called from outside.
 */
#include "windows/laps/ExportMenu.h"

#include "state/GlobalState.h"

#include "model/platform/Icons.h"

#include <QAction>
#include <QCoreApplication>

namespace {

// One menu entry. The text is only marked for translation here and is translated when looked up.
// The slot is a SLOT() string resolved at run time, so a misspelled name compiles but leaves the
// entry without effect.
struct Form
{
    ExportMenu::ExportType type;
    char const* text;
    char const* icon;
    char const* slot;
};

// The order of the rows is the order in the menu; build() puts a separator before JYX_FILE.
Form const forms[] = {
    {ExportMenu::RAW_TSV, QT_TRANSLATE_NOOP("ExportMenu", "as raw TSV ..."), "export", SLOT(rawTSV_triggered())},
    {ExportMenu::INTERPOLATED_TSV, QT_TRANSLATE_NOOP("ExportMenu", "as interpolated TSV ..."), "exportinterpolate",
     SLOT(interpolatedTSV_triggered())},
    {ExportMenu::JYX_FILE, QT_TRANSLATE_NOOP("ExportMenu", "as Jyx file ..."), "jyx", SLOT(JyxFile_triggered())},
    {ExportMenu::GOOGLE_EARTH, QT_TRANSLATE_NOOP("ExportMenu", "for Google Earth ..."), "googleearth",
     SLOT(googleEarth_triggered())},
    {ExportMenu::DASHWARE, QT_TRANSLATE_NOOP("ExportMenu", "for DashWare ..."), "dashware", SLOT(dashWare_triggered())},
    {ExportMenu::RACERENDER, QT_TRANSLATE_NOOP("ExportMenu", "for RaceRender ..."), "racerender",
     SLOT(raceRender_triggered())},
};

} // namespace

ExportMenu::ExportMenu(bool forRuns, QWidget* parent)
    : QMenu(parent)
    , followsSelection(true)
    , forRuns(forRuns)
{
    build();
    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::lapSelectionChanged, this, &ExportMenu::updateFromSelection);
    connect(state, &GlobalState::runSelectionChanged, this, &ExportMenu::updateFromSelection);
    setupOptions(state->getSelectedRunSet().getChannelsWithData(), state->getSelectedRunSet().size() == 1, true);
}

// followsSelection keeps its default of false and no state signal is connected, so later selection
// changes do not reach this menu.
ExportMenu::ExportMenu(bool singleItemAllowed, bool dataAllowed, QWidget* parent)
    : QMenu(parent)
{
    build();
    setupOptions(GlobalState::instance()->getUnsortedSelectedLaps().getChannelsWithData(), singleItemAllowed,
                 dataAllowed);
}

void ExportMenu::build()
{
    for (Form const& form : forms) {
        if (form.type == JYX_FILE)
            addSeparator();
        QAction* const action = addAction(getIcon(QString::fromLatin1(form.icon)), getTranslatedText(form.type));
        // The string form of connect() is needed because the slot comes from the table as text.
        connect(action, SIGNAL(triggered()), this, form.slot);
        if (!isAvailable(form.type))
            action->setToolTip(tr("Not available yet."));
        formActions.insert(form.type, action);
    }
    setToolTipsVisible(true);
    gpsGroup = {formActions.value(GOOGLE_EARTH)};
    singleItemGroup = {formActions.value(DASHWARE), formActions.value(RACERENDER)};
    dataGroup = {formActions.value(RAW_TSV), formActions.value(INTERPOLATED_TSV), formActions.value(JYX_FILE)};
}

// Searches the table by type, so it needs no menu instance; a type without a row gives an empty
// string.
QString ExportMenu::getTranslatedText(ExportType type)
{
    for (Form const& form : forms) {
        if (form.type == type)
            return QCoreApplication::translate("ExportMenu", form.text);
    }
    return QString();
}

// The range test relies on the enum values running without a gap from RAW_TSV (0) to RACERENDER
// (5). A type added after RACERENDER counts as unavailable until the upper bound is moved.
bool ExportMenu::isAvailable(ExportType type)
{
    // Every form has its writer (the main window's export).
    return type >= RAW_TSV && type <= RACERENDER;
}

void ExportMenu::enableGroup(QList<QPointer<QAction>> const& group, bool enabled)
{
    for (QPointer<QAction> const& action : group) {
        if (action)
            action->setEnabled(enabled);
    }
}

void ExportMenu::setupOptions(ChannelSet const& offeredChannels, bool singleItemAllowed, bool dataAllowed)
{
    enableGroup(gpsGroup, offeredChannels.containsChannelsWithType(Channel::TYPE_LONGITUDE)
                              && offeredChannels.containsChannelsWithType(Channel::TYPE_LATITUDE));
    enableGroup(singleItemGroup, singleItemAllowed);
    enableGroup(dataGroup, dataAllowed);
    // Must come after the groups, which may just have enabled a form that is not available.
    for (auto it = formActions.cbegin(); it != formActions.cend(); ++it) {
        if (it.value() && !isAvailable(it.key()))
            it.value()->setEnabled(false);
    }
}

void ExportMenu::updateFromSelection()
{
    if (!followsSelection)
        return;
    GlobalState* const state = GlobalState::instance();
    bool const single = forRuns ? state->getSelectedRunSet().size() == 1
                                : state->getUnsortedSelectedLaps().size() == 1;
    setupOptions(state->getSelectedRunSet().getChannelsWithData(), single, true);
}

void ExportMenu::retranslate()
{
    for (auto it = formActions.cbegin(); it != formActions.cend(); ++it) {
        if (it.value())
            it.value()->setText(getTranslatedText(it.key()));
    }
}

// This and the handlers below each map one action to its type. The signal emitted is the class's
// own, which hides QMenu::triggered(QAction*).
void ExportMenu::rawTSV_triggered()
{
    emit triggered(RAW_TSV);
}

void ExportMenu::interpolatedTSV_triggered()
{
    emit triggered(INTERPOLATED_TSV);
}

void ExportMenu::JyxFile_triggered()
{
    emit triggered(JYX_FILE);
}

void ExportMenu::googleEarth_triggered()
{
    emit triggered(GOOGLE_EARTH);
}

void ExportMenu::dashWare_triggered()
{
    emit triggered(DASHWARE);
}

void ExportMenu::raceRender_triggered()
{
    emit triggered(RACERENDER);
}
