#pragma once
// JyxUserSettings: the settings that belong to one person: the group of the most recently
// logged-in cloud user inside the edition group, named by the user's name piece (userNamePart,
// the same piece the user's store file name carries), or "guest" when nobody is logged in.
//
// A handle finds its group from the most recent user's stored id alone (the user record's icon is
// not decoded), so opening one stays cheap. The group is fixed when the handle opens: a change of
// user takes effect for every later handle. The accessors are static and open their own handle;
// nothing is cached. Callers may also keep a handle and use it as a QSettings for entries of their
// own (the graph tabs keep their groups there).
//
// Stored forms: id lists are the count under the key plus an array of the same name with one "id"
// per entry; column widths are one list of ints; filters and sort orders are arrays of column and
// value entries; the track country filter is an array of "country" entries.
//
// GUI thread only.

#include "settings/ColorScheme.h"
#include "settings/JyxSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

class JyxUserSettings : public JyxSettings
{
    Q_OBJECT

public:
    // Opens the current user's group and converts an older layout of it once.
    explicit JyxUserSettings(QObject* parent = nullptr);

    // The group a handle opened now would address: the most recent user's name piece
    // (userNamePart, the one the user's store file carries too), "guest" when nobody is logged in.
    static QString currentUserGroup();

    // Copies everything of one user's group into another's (the guest's, the empty id, into a
    // new user's).
    static void copy(QString const& fromUserId, QString const& toUserId);

    // Id lists, filters and sort orders under any key of the user's group.
    static void writeIdsTo(QList<int> const& ids, QString const& key);
    static QList<int> getIdsFrom(QString const& key);
    static QMap<int, QList<QVariant>> getFilters(QString const& key);
    static void setFilters(QString const& key, QMap<int, QList<QVariant>> const& filters);
    static QList<QPair<int, Qt::SortOrder>> getSorting(QString const& key);
    static void setSorting(QString const& key, QList<QPair<int, Qt::SortOrder>> const& sorting);

    // Graph and XY-plot tabs: one group per tab, "GraphSettings_<index>" and "XYPlotSettings_<index>".
    static int getGraphTabCount();
    static QString getGraphTabPrefix(int index);
    static void clearGraphTabSettings();
    static QString getXYPlotTabPrefix(int index);

    // Asks for a video file, starting in the folder of currentPath when it exists, else in the
    // last video folder; remembers the folder of the chosen file. Null when cancelled.
    static QString getVideoPath(QWidget* parent, QString const& currentPath);

    // The saved language matched against the supported ones: the exact locale, else the first
    // supported locale of the same language, else English. Without a saved one, the system's.
    static QLocale getLanguageLocale();
    // Saves the language and switches the running application to it (through the language
    // switcher that the application object installs; nothing is switched without one).
    static void setLanguageLocale(QLocale const& locale);
    static void setLanguageSwitcher(std::function<void(QLocale const&)> switcher);
    // Switches the running application to the locale without saving it (nothing without a
    // switcher).
    static void switchLanguage(QLocale const& locale);

    static QByteArray getTrackFileDialogState();
    static void setTrackFileDialogState(QByteArray const& state);
    static QString getTrackFileDialogPath();
    static void setTrackFileDialogPath(QString const& path);
    static int getCurrentGraphTabIndex();
    static void setCurrentGraphTabIndex(int index);
    // Folders: the home folder by default; only a folder that exists is stored.
    static QString getLastVideoDir();
    static void setLastVideoDir(QString const& dir);
    static QString getCopyRunDataToDir();
    static void setCopyRunDataToDir(QString const& dir);
    // The folder of the last export, or the home folder while there is none or it is gone.
    static QString getLastExportDirectory();
    static void setLastExportDirectory(QString const& dir);
    static int getSampleDataVersion();
    static void setSampleDataVersion(int version);
    // The stored widths followed by defaultWidth until there are count of them; an empty list
    // removes the stored widths.
    static QList<int> getCurrentValuesColumnWidths(int count, int defaultWidth);
    static void setCurrentValuesColumnWidths(QList<int> const& widths);
    static QList<int> getRunSelectionColumnWidths(int count, int defaultWidth);
    static void setRunSelectionColumnWidths(QList<int> const& widths);
    static int getCurrentValuesDifferenceColumnWidth(int defaultWidth);
    static void setCurrentValuesDifferenceColumnWidth(int width);
    static QByteArray getVideoSyncDialogGeometry();
    static void setVideoSyncDialogGeometry(QByteArray const& geometry);
    static bool getMinMaxMinSelected();
    static void setMinMaxMinSelected(bool selected);
    static bool getMinMaxMaxSelected();
    static void setMinMaxMaxSelected(bool selected);
    static bool getMinMaxAvgSelected();
    static void setMinMaxAvgSelected(bool selected);
    static bool isAdvancedChannelMode();
    static void setAdvancedChannelMode(bool advanced);
    // Dark unless stored otherwise; any scheme other than the dark one is stored as light.
    static ColorScheme getColorScheme();
    static void setColorScheme(ColorScheme const& scheme);
    static bool getGridVisibility();
    static void setGridVisibility(bool visible);
    static bool getGpsImageVisibility();
    static void setGpsImageVisibility(bool visible);
    static bool isDeltaInverted();
    static void setDeltaInverted(bool inverted);
    static QList<int> getLastSelectedLapIds();
    static void setLastSelectedLapIds(QList<int> const& ids);
    static QList<int> getLastSelectedRunIds();
    static void setLastSelectedRunIds(QList<int> const& ids);
    static QList<int> getLastExpandedRunIds();
    static void setLastExpandedRunIds(QList<int> const& ids);
    // The main window's central view (a main-window selection value).
    static int getMainWindowSelection();
    static void setMainWindowSelection(int selection);
    static bool isCurrentValuesVisible();
    static void setCurrentValuesVisible(bool visible);
    static bool isTrackMapVisible();
    static void setTrackMapVisible(bool visible);
    static bool isVideoVisible();
    static void setVideoVisible(bool visible);
    static QString getLastOpenedDirectory();
    static void setLastOpenedDirectory(QString const& dir);
    static QMap<int, QList<QVariant>> getRunSelectionFilters();
    static void setRunSelectionFilters(QMap<int, QList<QVariant>> const& filters);
    static QList<QPair<int, Qt::SortOrder>> getRunSelectionSorting();
    static void setRunSelectionSorting(QList<QPair<int, Qt::SortOrder>> const& sorting);
    static QSize getRunSelectionWindowSize();
    static void setRunSelectionWindowSize(QSize const& size);
    static bool isOneHistogramPerLap();
    static void setOneHistogramPerLap(bool onePerLap);
    static bool isHistogramOnPower();
    static void setHistogramOnPower(bool onPower);
    static bool isXYPlotOnPower(QString const& tabGroup);
    static void setXYPlotOnPower(QString const& tabGroup, bool onPower);
    static int getXYPlotXChannelId(QString const& tabGroup);
    static void setXYPlotXChannelId(QString const& tabGroup, int channelId);
    static int getXYPlotYChannelId(QString const& tabGroup);
    static void setXYPlotYChannelId(QString const& tabGroup, int channelId);
    // The outcome of the last sync (0 not finished, 1 success, 2 stopped, 3 failed, 4 errors).
    static int getLastSyncResult();
    static void setLastSyncResult(int result);
    // 1970-01-01 00:00 local time when there was none.
    static QDateTime getLastSuccessfulSyncTime();
    static void setLastSuccessfulSyncTime(QDateTime const& time);
    static bool getShowOnlyUsedTracks();
    static void setShowOnlyUsedTracks(bool onlyUsed);
    static QList<QLocale::Country> getTrackCountryFilters();
    static void setTrackCountryFilters(QList<QLocale::Country> const& countries);
    static QByteArray getImportWindowGeometry();
    static void setImportWindowGeometry(QByteArray const& geometry);
};
