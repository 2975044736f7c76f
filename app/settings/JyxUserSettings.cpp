/*
 * Reads and writes the settings of one user, each in a group named after that user inside the
 * edition group. Constructing a handle picks the group of the most recent user and brings an old
 * country filter up to date, so the static accessors open a fresh handle per call and follow a
 * change of user by themselves. Single values pass through userValue and setUserValue, while lists
 * are stored as QSettings arrays that are removed and written anew. The one state held in memory
 * is the language switcher, which must be installed before a language change can reach the running
 * program.
 */
#include "settings/JyxUserSettings.h"

#include "settings/settingnames.h"

#include "model/foundation/TextUtilities.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Format version of a user group: 1 once the track country filter has its current form.
QString const USER_GROUP_VERSION = QStringLiteral("version");
// A group with a smaller number, or none, is converted when a handle is constructed. The
// conversion expects the old filter form, so before this number is raised, the step must be
// limited to groups stored with version 0, or it would empty the filters of version 1.
int constexpr CURRENT_USER_GROUP_VERSION = 1;
// Entry keys of the arrays.
QString const ID_ENTRY = QStringLiteral("id");
QString const COUNTRY_ENTRY = QStringLiteral("country");
// Tab group names: prefix, "_", index.
QString const GRAPH_TAB_PATTERN = QStringLiteral("%0_%1");
// QString::arg gives its first argument to the lowest marker, so "%1_%2" here and "%0_%1" above
// both yield prefix, underscore, index.
QString const XYPLOT_TAB_PATTERN = QStringLiteral("%1_%2");

int constexpr DEFAULT_RUN_SELECTION_WIDTH = 750;
int constexpr DEFAULT_RUN_SELECTION_HEIGHT = 370;

// Holds the function that applies a language to the running program. It is returned by reference
// so that setLanguageSwitcher can assign to it, and it is empty until then, hence the test before
// each call.
std::function<void(QLocale const&)>& languageSwitcher()
{
    static std::function<void(QLocale const&)> switcher;
    return switcher;
}

// Guards the cast from a stored number to QLocale::Country. AnyCountry is 0 and passes, and a
// failed toInt also gives 0, so callers must check the conversion flag as well.
bool isCountry(int value)
{
    return value >= QLocale::AnyCountry && value <= QLocale::LastCountry;
}

// Stands for "never synchronised". It is midnight in local time, so as seconds since the UTC epoch
// it is 0 only where the local offset was zero; at UTC+1 it is -3600.
QDateTime epochLocal()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

// Fills up missing widths but does not cut surplus ones, so the result may be longer than count.
// Stored widths 80 and 120 with count 4 and default 100 give 80, 120, 100, 100.
QList<int> columnWidths(QString const& key, int count, int defaultWidth)
{
    QList<int> widths;
    for (QVariant const& width : JyxUserSettings().value(key, QVariantList()).toList())
        widths.append(width.toInt());
    while (widths.size() < count)
        widths.append(defaultWidth);
    return widths;
}

void setColumnWidths(QString const& key, QList<int> const& widths)
{
    JyxUserSettings settings;
    // An empty list means "back to the defaults": with the key gone, columnWidths pads the whole
    // list with the caller's default width.
    if (widths.isEmpty()) {
        settings.remove(key);
        return;
    }
    QVariantList stored;
    for (int const width : widths)
        stored.append(width);
    settings.setValue(key, stored);
}

// The temporary handle lives for this one read. Constructing it may convert the user's group, so
// even a getter can write to the file.
QVariant userValue(QString const& key, QVariant const& defaultValue)
{
    return JyxUserSettings().value(key, defaultValue);
}

void setUserValue(QString const& key, QVariant const& value)
{
    // The file is written again only for a new value (windows write some settings back unchanged).
    JyxUserSettings settings;
    // The contains test lets a first write through even when the value equals the getter's
    // default, so the user's choice survives a later change of that default.
    if (!settings.contains(key) || settings.value(key) != value)
        settings.setValue(key, value);
}

// Takes an open handle because the constructor gets here through convertCountryFilter before the
// group's version is stored; opening another JyxUserSettings at that point would start the
// conversion again without end.
void writeCountries(QSettings& settings, QList<int> const& countries)
{
    // Removing the whole array first keeps entries of a longer list from staying behind. An empty
    // list still leaves an array, of size 0.
    settings.remove(TRACK_COUNTRY_FILTER);
    settings.beginWriteArray(TRACK_COUNTRY_FILTER, countries.size());
    for (int i = 0; i < countries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(COUNTRY_ENTRY, countries.at(i));
    }
    settings.endArray();
}

// Earlier versions kept the country filter as a filter array; the countries are the values of
// the first entry of column 0.
void convertCountryFilter(QSettings& settings)
{
    QList<int> countries;
    // A missing array has size 0, so a new user's group goes through the same steps and ends with
    // an empty country list.
    int const count = settings.beginReadArray(TRACK_COUNTRY_FILTER);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        bool isNumber = false;
        int const column = settings.value(FILTER_COLUMN).toInt(&isNumber);
        // A missing or unreadable column would read as 0, the very column looked for, so the
        // conversion flag decides first.
        if (!isNumber || column != 0)
            continue;
        for (QVariant const& variant : settings.value(FILTER_VARIANTS).toList()) {
            int const country = variant.toInt(&isNumber);
            if (isNumber && isCountry(country))
                countries.append(country);
        }
        break;
    }
    // The array has to be closed before writeCountries, otherwise its keys would land inside the
    // old array's group instead of the user's.
    settings.endArray();
    writeCountries(settings, countries);
}

} // namespace

// The base constructor leaves the handle in the edition group, where mostRecentUserId expects it;
// the id is therefore read before beginGroup moves the handle into the user's group. That group
// stays open for the life of the handle, so later keys are relative to it.
JyxUserSettings::JyxUserSettings(QObject* parent)
    : JyxSettings(parent)
{
    beginGroup(userNamePart(mostRecentUserId(*this)));
    if (value(USER_GROUP_VERSION, 0).toInt() < CURRENT_USER_GROUP_VERSION) {
        convertCountryFilter(*this);
        // Stored after the conversion so that it runs once; a second run would take the new form
        // of the filter for the old one.
        setValue(USER_GROUP_VERSION, CURRENT_USER_GROUP_VERSION);
    }
}

// Uses a plain JyxSettings, since a JyxUserSettings would already stand inside the user's group
// and not in the edition group that holds the user record. The name returned is relative to the
// edition group.
QString JyxUserSettings::currentUserGroup()
{
    JyxSettings settings;
    return userNamePart(mostRecentUserId(settings));
}

// Needs two handles because safeCopy works from one handle's current group to the other's. The
// users are given by id, and neither has to be the current one. This overload hides
// JyxSettings::copy for callers that use the JyxUserSettings name.
void JyxUserSettings::copy(QString const& fromUserId, QString const& toUserId)
{
    JyxSettings from;
    from.beginGroup(userNamePart(fromUserId));
    JyxSettings to;
    to.beginGroup(userNamePart(toUserId));
    safeCopy(from, to);
}

void JyxUserSettings::writeIdsTo(QList<int> const& ids, QString const& key)
{
    JyxUserSettings settings;
    // A shorter list must not leave entries of a longer one behind.
    settings.remove(key);
    // The count is written under the key itself, beside the array, and must come before
    // beginWriteArray, which makes later keys relative to the array. Ids 7 and 12 give key=2,
    // key/1/id=7, key/2/id=12 and key/size=2; getIdsFrom goes by the array's size.
    settings.setValue(key, ids.size());
    settings.beginWriteArray(key);
    for (int i = 0; i < ids.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(ID_ENTRY, ids.at(i));
    }
    settings.endArray();
}

// Keeps the stored order and any duplicates. A missing array gives an empty list, and an entry
// that is not a number becomes 0.
QList<int> JyxUserSettings::getIdsFrom(QString const& key)
{
    JyxUserSettings settings;
    QList<int> ids;
    int const count = settings.beginReadArray(key);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        ids.append(settings.value(ID_ENTRY).toInt());
    }
    settings.endArray();
    return ids;
}

QMap<int, QList<QVariant>> JyxUserSettings::getFilters(QString const& key)
{
    JyxUserSettings settings;
    QMap<int, QList<QVariant>> filters;
    int const count = settings.beginReadArray(key);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        // The column is the map key, so if two entries name the same column, the later one wins.
        filters.insert(settings.value(FILTER_COLUMN).toInt(), settings.value(FILTER_VARIANTS).toList());
    }
    settings.endArray();
    return filters;
}

void JyxUserSettings::setFilters(QString const& key, QMap<int, QList<QVariant>> const& filters)
{
    JyxUserSettings settings;
    settings.remove(key);
    settings.beginWriteArray(key, filters.size());
    int i = 0;
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        settings.setArrayIndex(i++);
        settings.setValue(FILTER_COLUMN, it.key());
        // The values of a column are wrapped into one QVariant and stored as a single list, which
        // getFilters takes apart with toList.
        settings.setValue(FILTER_VARIANTS, QVariant(it.value()));
    }
    settings.endArray();
}

QList<QPair<int, Qt::SortOrder>> JyxUserSettings::getSorting(QString const& key)
{
    JyxUserSettings settings;
    QList<QPair<int, Qt::SortOrder>> sorting;
    int const count = settings.beginReadArray(key);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        sorting.append(qMakePair(settings.value(SORTING_COLUMN).toInt(),
                                 settings.value(SORTING_ORDER).toInt() == Qt::DescendingOrder ? Qt::DescendingOrder
                                                                                               : Qt::AscendingOrder));
    }
    settings.endArray();
    return sorting;
}

// The order of the pairs is kept, as is a column that occurs twice, which a map as used for the
// filters would not allow.
void JyxUserSettings::setSorting(QString const& key, QList<QPair<int, Qt::SortOrder>> const& sorting)
{
    JyxUserSettings settings;
    settings.remove(key);
    settings.setValue(key, sorting.size());
    settings.beginWriteArray(key, sorting.size());
    for (int i = 0; i < sorting.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(SORTING_COLUMN, sorting.at(i).first);
        settings.setValue(SORTING_ORDER, static_cast<int>(sorting.at(i).second));
    }
    settings.endArray();
}

// A group exists only while it holds at least one key, so a tab counts once something is stored
// under its prefix. The test looks at the start of the name alone: any new subgroup beginning with
// GRAPHS_SETTINGS would be counted here and deleted by clearGraphTabSettings.
int JyxUserSettings::getGraphTabCount()
{
    JyxUserSettings settings;
    int count = 0;
    for (QString const& group : settings.childGroups()) {
        if (group.startsWith(GRAPHS_SETTINGS, Qt::CaseSensitive))
            ++count;
    }
    return count;
}

QString JyxUserSettings::getGraphTabPrefix(int index)
{
    return GRAPH_TAB_PATTERN.arg(GRAPHS_SETTINGS, QString::number(index));
}

void JyxUserSettings::clearGraphTabSettings()
{
    JyxUserSettings settings;
    // childGroups returns a finished list, so removing groups inside the loop does not disturb it.
    // Each remove takes the group with everything below it.
    for (QString const& group : settings.childGroups()) {
        if (group.startsWith(GRAPHS_SETTINGS, Qt::CaseSensitive))
            settings.remove(group);
    }
}

// The name comes without a trailing slash; the XY plot accessors that take a tab group add it
// themselves.
QString JyxUserSettings::getXYPlotTabPrefix(int index)
{
    return XYPLOT_TAB_PATTERN.arg(XYPLOT_SETTINGS, QString::number(index));
}

// Starts in the folder of currentPath if that folder still exists, even when the file itself is
// gone, and otherwise in the folder used last. The result is empty when the user cancels.
QString JyxUserSettings::getVideoPath(QWidget* parent, QString const& currentPath)
{
    QString folder;
    if (!currentPath.isEmpty()) {
        QDir const dir = QFileInfo(currentPath).absoluteDir();
        if (dir.exists())
            folder = dir.absolutePath();
    }
    if (folder.isEmpty())
        folder = getLastVideoDir();
    QString const path = QFileDialog::getOpenFileName(parent, tr("Select video for session..."), folder,
                                                      tr("Videos (*.mp4 *.avi *.mov *.lrv)"));
    // Returning here leaves the remembered folder as it was; only a chosen file that exists
    // changes it.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    setLastVideoDir(QFileInfo(path).absolutePath());
    return path;
}

// The saved language, or the system's when none is saved, is only a wish: the result is an entry
// of SUPPORTED_LANGUAGES or the default.
QLocale JyxUserSettings::getLanguageLocale()
{
    QLocale saved = QLocale::system();
    {
        JyxUserSettings settings;
        if (settings.contains(LANGUAGE)) {
            QVariant const value = settings.value(LANGUAGE);
            QString const name = value.toString();
            // setLanguageLocale stores the locale's name as text; a value that gives no text is
            // read as a stored QLocale object instead.
            saved = name.isEmpty() ? value.value<QLocale>() : QLocale(name);
        }
    }
    QLocale result = DEFAULT_LANGUAGE.locale;
    // First pass: the first entry of the same language is good enough, whatever its country. A
    // saved de_AT finds de_DE if that is the only German entry.
    for (JyxLocale const& language : SUPPORTED_LANGUAGES) {
        if (language.locale.language() == saved.language()) {
            result = language.locale;
            break;
        }
    }
    // Second pass: an exact match replaces the result of the first. With pt_PT listed before
    // pt_BR, a saved pt_BR gets pt_PT above and is put right here.
    for (JyxLocale const& language : SUPPORTED_LANGUAGES) {
        if (language.locale == saved) {
            result = language.locale;
            break;
        }
    }
    return result;
}

void JyxUserSettings::setLanguageLocale(QLocale const& locale)
{
    // Stored before the switcher runs, so code that reads the setting during the switch already
    // sees the new language. The switcher is called even if the stored name did not change.
    setUserValue(LANGUAGE, locale.name());
    if (languageSwitcher())
        languageSwitcher()(locale);
}

// Changes the language of the running program without storing it; getLanguageLocale keeps
// returning the saved choice.
void JyxUserSettings::switchLanguage(QLocale const& locale)
{
    if (languageSwitcher())
        languageSwitcher()(locale);
}

// Replaces any earlier switcher. An empty function turns switching off, after which
// setLanguageLocale merely stores.
void JyxUserSettings::setLanguageSwitcher(std::function<void(QLocale const&)> switcher)
{
    languageSwitcher() = std::move(switcher);
}

QByteArray JyxUserSettings::getTrackFileDialogState()
{
    return userValue(TRACK_FILE_DIALOG_STATE, QByteArray()).toByteArray();
}

void JyxUserSettings::setTrackFileDialogState(QByteArray const& state)
{
    setUserValue(TRACK_FILE_DIALOG_STATE, state);
}

QString JyxUserSettings::getTrackFileDialogPath()
{
    return userValue(TRACK_FILE_DIALOG_PATH, QString()).toString();
}

// The path is stored without a check, unlike the folders below, which must exist to be accepted.
void JyxUserSettings::setTrackFileDialogPath(QString const& path)
{
    setUserValue(TRACK_FILE_DIALOG_PATH, path);
}

int JyxUserSettings::getCurrentGraphTabIndex()
{
    return userValue(GRAPHS_CURRENT_TAB_INDEX, 0).toInt();
}

void JyxUserSettings::setCurrentGraphTabIndex(int index)
{
    setUserValue(GRAPHS_CURRENT_TAB_INDEX, index);
}

// The home folder is used only when nothing is stored; a stored folder that has since disappeared
// is still returned.
QString JyxUserSettings::getLastVideoDir()
{
    return userValue(VIDEO_DIR, QDir::homePath()).toString();
}

void JyxUserSettings::setLastVideoDir(QString const& dir)
{
    // The test for an empty string is needed because QDir takes an empty path as the working
    // directory, which would pass as existing. A rejected folder leaves the former one in place.
    if (!dir.isEmpty() && QDir(dir).exists())
        setUserValue(VIDEO_DIR, dir);
}

QString JyxUserSettings::getCopyRunDataToDir()
{
    return userValue(COPY_RUN_DATA_TO_DIR, QDir::homePath()).toString();
}

void JyxUserSettings::setCopyRunDataToDir(QString const& dir)
{
    if (!dir.isEmpty() && QDir(dir).exists())
        setUserValue(COPY_RUN_DATA_TO_DIR, dir);
}

// Checks the folder on reading too, since it may vanish after it was stored. The stored value is
// not touched, so a folder on a removable drive is used again once the drive is back.
QString JyxUserSettings::getLastExportDirectory()
{
    QString const dir = userValue(LAST_EXPORT_DIRECTORY, QString()).toString();
    return !dir.isEmpty() && QDir(dir).exists() ? dir : QDir::homePath();
}

void JyxUserSettings::setLastExportDirectory(QString const& dir)
{
    if (!dir.isEmpty() && QDir(dir).exists())
        setUserValue(LAST_EXPORT_DIRECTORY, dir);
}

int JyxUserSettings::getSampleDataVersion()
{
    return userValue(SAMPLE_DATA_VERSION, 0).toInt();
}

void JyxUserSettings::setSampleDataVersion(int version)
{
    setUserValue(SAMPLE_DATA_VERSION, version);
}

QList<int> JyxUserSettings::getCurrentValuesColumnWidths(int count, int defaultWidth)
{
    return columnWidths(CURRENT_VALUES_COLUMN_WIDTHS, count, defaultWidth);
}

void JyxUserSettings::setCurrentValuesColumnWidths(QList<int> const& widths)
{
    setColumnWidths(CURRENT_VALUES_COLUMN_WIDTHS, widths);
}

QList<int> JyxUserSettings::getRunSelectionColumnWidths(int count, int defaultWidth)
{
    return columnWidths(RUN_SELECTION_COLUMN_WIDTHS, count, defaultWidth);
}

void JyxUserSettings::setRunSelectionColumnWidths(QList<int> const& widths)
{
    setColumnWidths(RUN_SELECTION_COLUMN_WIDTHS, widths);
}

// Kept apart from the list of getCurrentValuesColumnWidths, so it does not count towards that
// list's length or positions.
int JyxUserSettings::getCurrentValuesDifferenceColumnWidth(int defaultWidth)
{
    return userValue(CURRENT_VALUES_DIFFERENCE_COLUMN_WIDTH, defaultWidth).toInt();
}

void JyxUserSettings::setCurrentValuesDifferenceColumnWidth(int width)
{
    setUserValue(CURRENT_VALUES_DIFFERENCE_COLUMN_WIDTH, width);
}

QByteArray JyxUserSettings::getVideoSyncDialogGeometry()
{
    return userValue(VIDEO_SYNC_DIALOG_GEOMETRY, QByteArray()).toByteArray();
}

void JyxUserSettings::setVideoSyncDialogGeometry(QByteArray const& geometry)
{
    setUserValue(VIDEO_SYNC_DIALOG_GEOMETRY, geometry);
}

// Minimum and maximum are selected until the user decides otherwise, the average is not.
bool JyxUserSettings::getMinMaxMinSelected()
{
    return userValue(MIN_MAX_MIN_SELECTED, true).toBool();
}

void JyxUserSettings::setMinMaxMinSelected(bool selected)
{
    setUserValue(MIN_MAX_MIN_SELECTED, selected);
}

bool JyxUserSettings::getMinMaxMaxSelected()
{
    return userValue(MIN_MAX_MAX_SELECTED, true).toBool();
}

void JyxUserSettings::setMinMaxMaxSelected(bool selected)
{
    setUserValue(MIN_MAX_MAX_SELECTED, selected);
}

bool JyxUserSettings::getMinMaxAvgSelected()
{
    return userValue(MIN_MAX_AVG_SELECTED, false).toBool();
}

void JyxUserSettings::setMinMaxAvgSelected(bool selected)
{
    setUserValue(MIN_MAX_AVG_SELECTED, selected);
}

bool JyxUserSettings::isAdvancedChannelMode()
{
    return userValue(CHANNELS_ADVANCED_SETTINGS, false).toBool();
}

void JyxUserSettings::setAdvancedChannelMode(bool advanced)
{
    setUserValue(CHANNELS_ADVANCED_SETTINGS, advanced);
}

// The scheme is stored as a bool, true for dark, and dark is the default. A third scheme would
// need another stored form, because setColorScheme writes everything that is not dark as false.
ColorScheme JyxUserSettings::getColorScheme()
{
    return userValue(GRAPHS_COLORS, true).toBool() ? ColorScheme::COLOR_SCHEME_DARK : ColorScheme::COLOR_SCHEME_LIGHT;
}

void JyxUserSettings::setColorScheme(ColorScheme const& scheme)
{
    setUserValue(GRAPHS_COLORS, scheme == ColorScheme::COLOR_SCHEME_DARK);
}

bool JyxUserSettings::getGridVisibility()
{
    return userValue(GRAPHS_GRIDS, false).toBool();
}

void JyxUserSettings::setGridVisibility(bool visible)
{
    setUserValue(GRAPHS_GRIDS, visible);
}

bool JyxUserSettings::getGpsImageVisibility()
{
    return userValue(GRAPHS_GPS_IMAGE, true).toBool();
}

void JyxUserSettings::setGpsImageVisibility(bool visible)
{
    setUserValue(GRAPHS_GPS_IMAGE, visible);
}

bool JyxUserSettings::isDeltaInverted()
{
    return userValue(GRAPHS_INVERTED_DELTA, false).toBool();
}

void JyxUserSettings::setDeltaInverted(bool inverted)
{
    setUserValue(GRAPHS_INVERTED_DELTA, inverted);
}

QList<int> JyxUserSettings::getLastSelectedLapIds()
{
    return getIdsFrom(LAST_SELECTED_LAPS);
}

// Replaces the whole stored list, as do the setters for selected and expanded runs; an empty list
// clears the selection.
void JyxUserSettings::setLastSelectedLapIds(QList<int> const& ids)
{
    writeIdsTo(ids, LAST_SELECTED_LAPS);
}

QList<int> JyxUserSettings::getLastSelectedRunIds()
{
    return getIdsFrom(LAST_SELECTED_RUNS);
}

void JyxUserSettings::setLastSelectedRunIds(QList<int> const& ids)
{
    writeIdsTo(ids, LAST_SELECTED_RUNS);
}

QList<int> JyxUserSettings::getLastExpandedRunIds()
{
    return getIdsFrom(LAST_EXPANDED_RUNS);
}

void JyxUserSettings::setLastExpandedRunIds(QList<int> const& ids)
{
    writeIdsTo(ids, LAST_EXPANDED_RUNS);
}

int JyxUserSettings::getMainWindowSelection()
{
    return userValue(MAIN_WINDOW_SELECTION, 0).toInt();
}

void JyxUserSettings::setMainWindowSelection(int selection)
{
    setUserValue(MAIN_WINDOW_SELECTION, selection);
}

bool JyxUserSettings::isCurrentValuesVisible()
{
    return userValue(SHOW_CURRENT_VALUES, true).toBool();
}

void JyxUserSettings::setCurrentValuesVisible(bool visible)
{
    setUserValue(SHOW_CURRENT_VALUES, visible);
}

bool JyxUserSettings::isTrackMapVisible()
{
    return userValue(SHOW_TRACK_MAP, true).toBool();
}

void JyxUserSettings::setTrackMapVisible(bool visible)
{
    setUserValue(SHOW_TRACK_MAP, visible);
}

bool JyxUserSettings::isVideoVisible()
{
    return userValue(SHOW_VIDEO, true).toBool();
}

void JyxUserSettings::setVideoVisible(bool visible)
{
    setUserValue(SHOW_VIDEO, visible);
}

// Returned unchecked, and empty when nothing is stored, so the caller has to choose a starting
// folder in that case.
QString JyxUserSettings::getLastOpenedDirectory()
{
    return userValue(LAST_OPENED_DIRECTORY, QString()).toString();
}

void JyxUserSettings::setLastOpenedDirectory(QString const& dir)
{
    setUserValue(LAST_OPENED_DIRECTORY, dir);
}

QMap<int, QList<QVariant>> JyxUserSettings::getRunSelectionFilters()
{
    return getFilters(RUN_SELECTION_FILTER);
}

void JyxUserSettings::setRunSelectionFilters(QMap<int, QList<QVariant>> const& filters)
{
    setFilters(RUN_SELECTION_FILTER, filters);
}

QList<QPair<int, Qt::SortOrder>> JyxUserSettings::getRunSelectionSorting()
{
    return getSorting(RUN_SELECTION_SORTING);
}

void JyxUserSettings::setRunSelectionSorting(QList<QPair<int, Qt::SortOrder>> const& sorting)
{
    setSorting(RUN_SELECTION_SORTING, sorting);
}

QSize JyxUserSettings::getRunSelectionWindowSize()
{
    JyxUserSettings settings;
    // Width and height fall back separately, so a group holding only a width of 900 gives 900 x
    // 370.
    return QSize(settings.value(RUN_SELECTION_WINDOW_WIDTH, DEFAULT_RUN_SELECTION_WIDTH).toInt(),
                 settings.value(RUN_SELECTION_WINDOW_HEIGHT, DEFAULT_RUN_SELECTION_HEIGHT).toInt());
}

void JyxUserSettings::setRunSelectionWindowSize(QSize const& size)
{
    JyxUserSettings settings;
    settings.setValue(RUN_SELECTION_WINDOW_WIDTH, size.width());
    settings.setValue(RUN_SELECTION_WINDOW_HEIGHT, size.height());
}

bool JyxUserSettings::isOneHistogramPerLap()
{
    return userValue(ONE_HISTOGRAM_PER_LAP, true).toBool();
}

void JyxUserSettings::setOneHistogramPerLap(bool onePerLap)
{
    setUserValue(ONE_HISTOGRAM_PER_LAP, onePerLap);
}

bool JyxUserSettings::isHistogramOnPower()
{
    return userValue(HISTOGRAMS_ON_POWER, true).toBool();
}

void JyxUserSettings::setHistogramOnPower(bool onPower)
{
    setUserValue(HISTOGRAMS_ON_POWER, onPower);
}

// tabGroup is a name as getXYPlotTabPrefix builds it. The slash puts the key into that subgroup,
// so each tab keeps its own value.
bool JyxUserSettings::isXYPlotOnPower(QString const& tabGroup)
{
    return userValue(tabGroup + QStringLiteral("/") + XYPLOT_ON_POWER, true).toBool();
}

void JyxUserSettings::setXYPlotOnPower(QString const& tabGroup, bool onPower)
{
    setUserValue(tabGroup + QStringLiteral("/") + XYPLOT_ON_POWER, onPower);
}

// -1 says that no channel is stored for this tab; callers must test for it before looking the
// channel up.
int JyxUserSettings::getXYPlotXChannelId(QString const& tabGroup)
{
    return userValue(tabGroup + QStringLiteral("/") + XYPLOT_X_CHANNEL, -1).toInt();
}

void JyxUserSettings::setXYPlotXChannelId(QString const& tabGroup, int channelId)
{
    setUserValue(tabGroup + QStringLiteral("/") + XYPLOT_X_CHANNEL, channelId);
}

int JyxUserSettings::getXYPlotYChannelId(QString const& tabGroup)
{
    return userValue(tabGroup + QStringLiteral("/") + XYPLOT_Y_CHANNEL, -1).toInt();
}

void JyxUserSettings::setXYPlotYChannelId(QString const& tabGroup, int channelId)
{
    setUserValue(tabGroup + QStringLiteral("/") + XYPLOT_Y_CHANNEL, channelId);
}

// A missing result reads as 0, so it cannot be told from a stored 0.
int JyxUserSettings::getLastSyncResult()
{
    return userValue(LAST_SYNC_RESULT, 0).toInt();
}

void JyxUserSettings::setLastSyncResult(int result)
{
    setUserValue(LAST_SYNC_RESULT, result);
}

// Gives the local epoch when no time is stored, which lets callers compare times without a special
// case. A stored value that cannot be read as a time gives an invalid QDateTime instead.
QDateTime JyxUserSettings::getLastSuccessfulSyncTime()
{
    return userValue(LAST_SUCCESSFUL_SYNC_TIME, epochLocal()).toDateTime();
}

void JyxUserSettings::setLastSuccessfulSyncTime(QDateTime const& time)
{
    setUserValue(LAST_SUCCESSFUL_SYNC_TIME, time);
}

bool JyxUserSettings::getShowOnlyUsedTracks()
{
    return userValue(SHOW_ONLY_USED_TRACKS, true).toBool();
}

void JyxUserSettings::setShowOnlyUsedTracks(bool onlyUsed)
{
    setUserValue(SHOW_ONLY_USED_TRACKS, onlyUsed);
}

QList<QLocale::Country> JyxUserSettings::getTrackCountryFilters()
{
    JyxUserSettings settings;
    QList<QLocale::Country> countries;
    int const count = settings.beginReadArray(TRACK_COUNTRY_FILTER);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        bool isNumber = false;
        int const country = settings.value(COUNTRY_ENTRY).toInt(&isNumber);
        // Entries that are no number or lie outside the enum's range are skipped, so the result
        // can be shorter than the stored array; the file itself is not changed.
        if (isNumber && isCountry(country))
            countries.append(static_cast<QLocale::Country>(country));
    }
    settings.endArray();
    return countries;
}

void JyxUserSettings::setTrackCountryFilters(QList<QLocale::Country> const& countries)
{
    // The countries are stored as the plain numbers of QLocale::Country, the same form that
    // convertCountryFilter writes, so getTrackCountryFilters needs to know just one.
    QList<int> numbers;
    for (QLocale::Country const country : countries)
        numbers.append(static_cast<int>(country));
    JyxUserSettings settings;
    writeCountries(settings, numbers);
}

QByteArray JyxUserSettings::getImportWindowGeometry()
{
    return userValue(IMPORT_WINDOW_GEOMETRY, QByteArray()).toByteArray();
}

void JyxUserSettings::setImportWindowGeometry(QByteArray const& geometry)
{
    setUserValue(IMPORT_WINDOW_GEOMETRY, geometry);
}
