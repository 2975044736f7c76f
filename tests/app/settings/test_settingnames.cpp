// Every settings key constant holds the text under which the value is stored; the stored texts
// are what settings of earlier versions were written under, misspellings included.

#include "settings/settingnames.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// One row of the table in the first test: a constant and the spelling expected of it. The two
// sides have to come from separate sources, because a row that took its expected text from the
// constant itself would pass whatever the constant held.
struct Key
{
    // Bound to the constant itself, not to a copy. A reference member must be bound when the row
    // is created, so a row cannot be left without a constant.
    QString const& constant;
    // A string literal in each row, so it outlives the table. It must not be null, since the
    // comparison below reads it as a C string.
    char const* text;
};

// Pins each spelling by comparing the constant with a literal typed out here. Changing a
// constant's text fails this test, because values already stored under the old text would no
// longer be found. For example, correcting "CurrentValuesColumnWithds" would leave stored column
// widths unread. A constant without a row in the table is not checked.
TEST(SettingNames, EveryConstantHoldsItsStoredText)
{
    // The expected text cannot be derived from the constant's name: GRAPHS_SETTINGS is
    // "GraphSettings", CURRENT_VALUES_CHANNEL_HIDDEN ends in "Hidden2", and
    // MIN_MAX_CHANNEL_PRIORITY is plain "ChannelPriority". Copy the text from the definition when
    // adding a row. The order of rows has no effect, and the array takes its size from them. The
    // stored user and Bluetooth tests write some of these texts directly into raw settings, for
    // example "PreviousUsers" and "UserId", so they depend on the same spellings.
    Key const keys[] = {
        {PRIORITY, "Priority"},
        {HIDDEN, "Hidden"},
        {MIN_MAX_CHANNEL_BASE, "Channel"},
        {CURRENT_VALUES_CHANNEL_BASE, "CurrentValuesChannel"},
        {MODE, "Mode"},
        {MODE_KART, "KartMode"},
        {MODE_CAR, "CarMode"},
        {MODE_SPEEDWAY, "SpeedwayMode"},
        {FIRST_LAUNCH, "FirstLaunch"},
        {INCOMPLETE_BOOT_COUNT, "IncompleteBootCount"},
        {SAVED_VERSION, "SavedVersion"},
        {SAVED_UPDATE_PATH, "SavedUpdatePath"},
        {SAVED_UPDATE_SHA256, "SavedUpdateSha256"},
        {AGREED_EULA_VERSION, "AgreedEulaVersion"},
        {ALLOWED_TO_HARVEST_DATA, "AllowedToHarvestData"},
        {SAMPLE_DATA_VERSION, "SampleDataVersion"},
        {JYX_SETTINGS_VERSION, "JyxSettingsVersion"},
        {MAIN_WINDOW_GEOMETRY, "MainWindowGeometry"},
        {MAIN_WINDOW_STATE, "MainWindowState"},
        {MAIN_WINDOW_SELECTION, "MainWindowSelection"},
        {SHOW_TRACK_MAP, "ShowTrackMap"},
        {SHOW_CURRENT_VALUES, "ShowCurrentValues"},
        {SHOW_VIDEO, "ShowVideo"},
        {IMPORT_WINDOW_GEOMETRY, "ImportWindowGeometry"},
        {LANGUAGE, "Language"},
        {LAST_OPENED_DIRECTORY, "LastOpenedDirectory"},
        {COPY_RUN_DATA_TO_DIR, "CopyRunDataToDir"},
        {LAST_EXPORT_DIRECTORY, "LastExportDirectory"},
        {TRACK_FILE_DIALOG_STATE, "TrackFileDialogState"},
        {TRACK_FILE_DIALOG_PATH, "TrackFileDialogPath"},
        {CHANNELS_ADVANCED_SETTINGS, "ChannelsAdvancedSettings"},
        {RUN_SELECTION_COLUMN_WIDTHS, "RunSelectionColumnWidths"},
        {RUN_SELECTION_WINDOW_WIDTH, "RunSelectionWindowWidth"},
        {RUN_SELECTION_WINDOW_HEIGHT, "RunSelectionWindowHeight"},
        {RUN_SELECTION_FILTER, "RunSelectionFilter"},
        {RUN_SELECTION_SORTING, "RunSelectionSorting"},
        {FILTER_COLUMN, "FilterColumn"},
        {FILTER_VARIANTS, "FilterVariants"},
        {SORTING_COLUMN, "SortingColumn"},
        {SORTING_ORDER, "SortingOrder"},
        {LAST_SELECTED_RUNS, "LastSelectedRuns"},
        {LAST_SELECTED_LAPS, "LastSelectedLaps"},
        {LAST_EXPANDED_RUNS, "LastExpandedRuns"},
        {GRAPHS_SETTINGS, "GraphSettings"},
        {GRAPHS_CURRENT_TAB_INDEX, "GraphsCurrentTabIndex"},
        {GRAPHS_TAB_NAME, "Name"},
        {GRAPHS_VALUES, "GraphsValues"},
        {GRAPHS_ZERO_ORIGINS, "GraphsZeroOrigins"},
        {GRAPHS_DELTA, "GraphsDelta"},
        {GRAPHS_STRETCH, "GraphsStretch"},
        {GRAPHS_TIME_MODE, "GraphsTimeMode"},
        {GRAPHS_SELECT_MODE, "GraphsSelectMode"},
        {GRAPHS_SHOW_SPLITS, "GraphsShowSplits"},
        {GRAPHS_SELECTED_CHANNELS, "GraphsSelectedChannels"},
        {GRAPHS_CHANNEL_PRIORITY, "GraphsChannelPriority"},
        {GRAPHS_COLORS, "GraphsColors"},
        {GRAPHS_GRIDS, "GraphsGrids"},
        {GRAPHS_INVERTED_DELTA, "GraphsInvertedDelta"},
        {GRAPHS_GPS_IMAGE, "GraphsGpsImage"},
        {XYPLOT_SETTINGS, "XYPlotSettings"},
        {XYPLOT_X_CHANNEL, "XChannel"},
        {XYPLOT_Y_CHANNEL, "YChannel"},
        {XYPLOT_ON_POWER, "OnPower"},
        {ONE_HISTOGRAM_PER_LAP, "OneHistogramPerLap"},
        {HISTOGRAMS_ON_POWER, "HistogramsOnPower"},
        {HISTOGRAMS_SELECTED_CHANNELS, "HistogramsSelectedChannels"},
        {MIN_MAX_MIN_SELECTED, "MinMaxMinSelected"},
        {MIN_MAX_MAX_SELECTED, "MinMaxMaxSelected"},
        {MIN_MAX_AVG_SELECTED, "MinMaxAvgSelected"},
        {MIN_MAX_CHANNEL_PRIORITY, "ChannelPriority"},
        {MIN_MAX_CHANNEL_HIDDEN, "ChannelHidden"},
        {CURRENT_VALUES_CHANNEL_PRIORITY, "CurrentValuesChannelPriority"},
        {CURRENT_VALUES_CHANNEL_HIDDEN, "CurrentValuesChannelHidden2"},
        {CURRENT_VALUES_COLUMN_WIDTHS, "CurrentValuesColumnWithds"},
        {CURRENT_VALUES_DIFFERENCE_COLUMN_WIDTH, "CurrentValuesDifferenceColumnWidth"},
        {VIDEO_DIR, "VideoDir"},
        {VIDEO_SYNC_SELECTED_CHANNELS, "VideoSyncSelectedChannels"},
        {VIDEO_SYNC_DIALOG_GEOMETRY, "VideoSyncDialogGeometry"},
        {BLUETOOTH_CONNECTION_HISTORY, "BluetoothConnectionHistory"},
        {TORVIX_BLUETOOTH_WARNING_ON_MAC, "TorvixBluetoothWarning"},
        {QUORVANE_ENVIRONMENT, "QuorvaneEnvironment"},
        {MAP_IMAGE_SERVICE, "MapImageService"},
        {UPDATE_SERVICE, "UpdateService"},
        {FEMLOX_SUPPORT_ADDRESS, "FemloxSupportAddress"},
        {QUORVANE_WEB_SITE, "QuorvaneWebSite"},
        {MOST_RECENT_USER, "MostRecentUser"},
        {PREVIOUS_USERS, "PreviousUsers"},
        {USER_VERSION, "UserVersion"},
        {USER_ID, "UserId"},
        {USER_HANDLE, "UserHandle"},
        {USER_NAME, "UserName"},
        {USER_ICON, "UserIcon"},
        {USER_REFRESH_TOKEN, "UserRefreshToken"},
        {USER_LAST_LOGIN, "UserLastLogin"},
        {USER_QJ_ROW_VERSION, "QjRowVersion"},
        {SYNCING_ENABLED, "SyncingEnabled"},
        {LAST_SYNC_RESULT, "LastSyncResult"},
        {LAST_SUCCESSFUL_SYNC_TIME, "LastSuccessfulSyncTime"},
        {SHOW_ONLY_USED_TRACKS, "ShowOnlyUsedTracks"},
        {TRACK_COUNTRY_FILTER, "TrackCountryFilter"},
    };
    // Converting to std::string makes the comparison one of characters, not of pointers, and lets
    // a failure print both texts, which is what identifies the row. EXPECT rather than ASSERT
    // keeps the loop going, so one run reports every mismatch.
    for (Key const& key : keys)
        EXPECT_EQ(key.constant.toStdString(), key.text);
}

// Keys of one scope never share a text: a second constant with the text of another would read
// and overwrite the other's value. Only the tab entries ("Name", "XChannel", ...) and the
// building blocks may repeat texts of other scopes, and they do not.
TEST(SettingNames, NoTwoConstantsShareAText)
{
    // Holds addresses, so the texts are read from the constants and not spelled a second time.
    // Keys that sit below another key are left out, such as USER_ID, which is stored inside
    // MostRecentUser and inside each PreviousUsers entry. A new constant takes part only once its
    // address is added, and listing the same constant twice fails just as a shared text does.
    QString const* const all[] = {
        &MODE, &FIRST_LAUNCH, &INCOMPLETE_BOOT_COUNT, &SAVED_VERSION, &SAVED_UPDATE_PATH, &SAVED_UPDATE_SHA256,
        &AGREED_EULA_VERSION,
        &ALLOWED_TO_HARVEST_DATA, &SAMPLE_DATA_VERSION, &JYX_SETTINGS_VERSION, &MAIN_WINDOW_GEOMETRY,
        &MAIN_WINDOW_STATE, &MAIN_WINDOW_SELECTION, &SHOW_TRACK_MAP, &SHOW_CURRENT_VALUES, &SHOW_VIDEO,
        &IMPORT_WINDOW_GEOMETRY, &LANGUAGE, &LAST_OPENED_DIRECTORY, &COPY_RUN_DATA_TO_DIR, &LAST_EXPORT_DIRECTORY, &TRACK_FILE_DIALOG_STATE,
        &TRACK_FILE_DIALOG_PATH, &CHANNELS_ADVANCED_SETTINGS, &RUN_SELECTION_COLUMN_WIDTHS,
        &RUN_SELECTION_WINDOW_WIDTH, &RUN_SELECTION_WINDOW_HEIGHT, &RUN_SELECTION_FILTER, &RUN_SELECTION_SORTING,
        &LAST_SELECTED_RUNS, &LAST_SELECTED_LAPS, &LAST_EXPANDED_RUNS, &GRAPHS_SETTINGS, &GRAPHS_CURRENT_TAB_INDEX,
        &GRAPHS_COLORS, &GRAPHS_GRIDS, &GRAPHS_INVERTED_DELTA, &GRAPHS_GPS_IMAGE, &MAP_IMAGE_SERVICE, &UPDATE_SERVICE, &QUORVANE_WEB_SITE, &XYPLOT_SETTINGS,
        &ONE_HISTOGRAM_PER_LAP, &HISTOGRAMS_ON_POWER, &HISTOGRAMS_SELECTED_CHANNELS, &MIN_MAX_MIN_SELECTED,
        &MIN_MAX_MAX_SELECTED, &MIN_MAX_AVG_SELECTED, &MIN_MAX_CHANNEL_PRIORITY, &MIN_MAX_CHANNEL_HIDDEN,
        &CURRENT_VALUES_CHANNEL_PRIORITY, &CURRENT_VALUES_CHANNEL_HIDDEN, &CURRENT_VALUES_COLUMN_WIDTHS,
        &CURRENT_VALUES_DIFFERENCE_COLUMN_WIDTH, &VIDEO_DIR, &VIDEO_SYNC_SELECTED_CHANNELS,
        &VIDEO_SYNC_DIALOG_GEOMETRY, &BLUETOOTH_CONNECTION_HISTORY, &TORVIX_BLUETOOTH_WARNING_ON_MAC,
        &QUORVANE_ENVIRONMENT, &MOST_RECENT_USER, &PREVIOUS_USERS, &SYNCING_ENABLED, &LAST_SYNC_RESULT,
        &LAST_SUCCESSFUL_SYNC_TIME, &SHOW_ONLY_USED_TRACKS, &TRACK_COUNTRY_FILTER,
    };
    // Texts of the constants visited so far. Equality is exact, including case.
    QSet<QString> texts;
    for (QString const* key : all) {
        // The lookup has to come before the insert, or each text would find itself. With two equal
        // texts the first passes and the second fails. The streamed text names the offender, since
        // the failing expression reads the same for each key.
        EXPECT_FALSE(texts.contains(*key)) << key->toStdString();
        // Runs after a failed check too, so the remaining constants are still compared.
        texts.insert(*key);
    }
}

} // namespace
