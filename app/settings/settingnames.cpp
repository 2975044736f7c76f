/*
 * Defines the key texts behind the header's extern declarations. Four keys are joined from other
 * constants while the program starts, so the order of definitions matters here; the others are
 * plain literals. The include is needed for linking too: a const at namespace scope is private to
 * its source file unless an extern declaration comes first. The order in which different source
 * files initialise their globals is not fixed, so a global object elsewhere must not read these
 * keys in its constructor.
 */
#include "settings/settingnames.h"

// PRIORITY and HIDDEN are the endings of the joined keys further down. Changing either text
// renames two stored keys at once, one for each channel base.
QString const PRIORITY = QStringLiteral("Priority");
QString const HIDDEN = QStringLiteral("Hidden");
// The text is plain "Channel", so the keys built on it are stored as "ChannelPriority" and
// "ChannelHidden". A search of stored settings for "MinMax" finds only the three
// "MinMax...Selected" entries.
QString const MIN_MAX_CHANNEL_BASE = QStringLiteral("Channel");
// Must stay different from the base above: both take the same endings, and only this prefix keeps
// "CurrentValuesChannelPriority" apart from "ChannelPriority".
QString const CURRENT_VALUES_CHANNEL_BASE = QStringLiteral("CurrentValuesChannel");

QString const MODE = QStringLiteral("Mode");
QString const MODE_KART = QStringLiteral("KartMode");
QString const MODE_CAR = QStringLiteral("CarMode");
QString const MODE_SPEEDWAY = QStringLiteral("SpeedwayMode");
QString const FIRST_LAUNCH = QStringLiteral("FirstLaunch");
QString const INCOMPLETE_BOOT_COUNT = QStringLiteral("IncompleteBootCount");
QString const SAVED_VERSION = QStringLiteral("SavedVersion");
QString const SAVED_UPDATE_PATH = QStringLiteral("SavedUpdatePath");
QString const SAVED_UPDATE_SHA256 = QStringLiteral("SavedUpdateSha256");
QString const AGREED_EULA_VERSION = QStringLiteral("AgreedEulaVersion");
QString const ALLOWED_TO_HARVEST_DATA = QStringLiteral("AllowedToHarvestData");
QString const SAMPLE_DATA_VERSION = QStringLiteral("SampleDataVersion");
QString const JYX_SETTINGS_VERSION = QStringLiteral("JyxSettingsVersion");

QString const MAIN_WINDOW_GEOMETRY = QStringLiteral("MainWindowGeometry");
QString const MAIN_WINDOW_STATE = QStringLiteral("MainWindowState");
QString const MAIN_WINDOW_SELECTION = QStringLiteral("MainWindowSelection");
QString const SHOW_TRACK_MAP = QStringLiteral("ShowTrackMap");
QString const SHOW_CURRENT_VALUES = QStringLiteral("ShowCurrentValues");
QString const SHOW_VIDEO = QStringLiteral("ShowVideo");
QString const IMPORT_WINDOW_GEOMETRY = QStringLiteral("ImportWindowGeometry");
QString const LANGUAGE = QStringLiteral("Language");
QString const LAST_OPENED_DIRECTORY = QStringLiteral("LastOpenedDirectory");
QString const COPY_RUN_DATA_TO_DIR = QStringLiteral("CopyRunDataToDir");
QString const LAST_EXPORT_DIRECTORY = QStringLiteral("LastExportDirectory");
QString const TRACK_FILE_DIALOG_STATE = QStringLiteral("TrackFileDialogState");
QString const TRACK_FILE_DIALOG_PATH = QStringLiteral("TrackFileDialogPath");
QString const CHANNELS_ADVANCED_SETTINGS = QStringLiteral("ChannelsAdvancedSettings");

QString const RUN_SELECTION_COLUMN_WIDTHS = QStringLiteral("RunSelectionColumnWidths");
QString const RUN_SELECTION_WINDOW_WIDTH = QStringLiteral("RunSelectionWindowWidth");
QString const RUN_SELECTION_WINDOW_HEIGHT = QStringLiteral("RunSelectionWindowHeight");
QString const RUN_SELECTION_FILTER = QStringLiteral("RunSelectionFilter");
QString const RUN_SELECTION_SORTING = QStringLiteral("RunSelectionSorting");
// These four texts lack the "RunSelection" prefix of their neighbours, so another list that stores
// a filter or sorting in the same group needs texts of its own.
QString const FILTER_COLUMN = QStringLiteral("FilterColumn");
QString const FILTER_VARIANTS = QStringLiteral("FilterVariants");
QString const SORTING_COLUMN = QStringLiteral("SortingColumn");
QString const SORTING_ORDER = QStringLiteral("SortingOrder");
QString const LAST_SELECTED_RUNS = QStringLiteral("LastSelectedRuns");
QString const LAST_SELECTED_LAPS = QStringLiteral("LastSelectedLaps");
QString const LAST_EXPANDED_RUNS = QStringLiteral("LastExpandedRuns");

// The stored text is "GraphSettings", singular, unlike the constant's name and the "Graphs..."
// texts below.
QString const GRAPHS_SETTINGS = QStringLiteral("GraphSettings");
QString const GRAPHS_CURRENT_TAB_INDEX = QStringLiteral("GraphsCurrentTabIndex");
// Such a general word works only inside a tab group: "GraphSettings_0" and "GraphSettings_1" can
// each hold their own "Name", while one group can hold just one.
QString const GRAPHS_TAB_NAME = QStringLiteral("Name");
QString const GRAPHS_VALUES = QStringLiteral("GraphsValues");
QString const GRAPHS_ZERO_ORIGINS = QStringLiteral("GraphsZeroOrigins");
QString const GRAPHS_DELTA = QStringLiteral("GraphsDelta");
QString const GRAPHS_STRETCH = QStringLiteral("GraphsStretch");
QString const GRAPHS_TIME_MODE = QStringLiteral("GraphsTimeMode");
QString const GRAPHS_SELECT_MODE = QStringLiteral("GraphsSelectMode");
QString const GRAPHS_SHOW_SPLITS = QStringLiteral("GraphsShowSplits");
QString const GRAPHS_SELECTED_CHANNELS = QStringLiteral("GraphsSelectedChannels");
// A literal of its own, not joined from PRIORITY, so a change to that ending does not reach this
// key.
QString const GRAPHS_CHANNEL_PRIORITY = QStringLiteral("GraphsChannelPriority");
QString const GRAPHS_COLORS = QStringLiteral("GraphsColors");
QString const GRAPHS_GRIDS = QStringLiteral("GraphsGrids");
QString const GRAPHS_INVERTED_DELTA = QStringLiteral("GraphsInvertedDelta");
QString const GRAPHS_GPS_IMAGE = QStringLiteral("GraphsGpsImage");
QString const MAP_IMAGE_SERVICE = QStringLiteral("MapImageService");
QString const UPDATE_SERVICE = QStringLiteral("UpdateService");
QString const FEMLOX_SUPPORT_ADDRESS = QStringLiteral("FemloxSupportAddress");
QString const QUORVANE_WEB_SITE = QStringLiteral("QuorvaneWebSite");
QString const TORVIX_USB_CABLE_PAGE = QStringLiteral("TorvixUsbCablePage");

QString const XYPLOT_SETTINGS = QStringLiteral("XYPlotSettings");
// This text and the next two carry no plot prefix and rely on the enclosing tab group to keep them
// apart from other entries. The histogram keys below spell out their subject in the text itself.
QString const XYPLOT_X_CHANNEL = QStringLiteral("XChannel");
QString const XYPLOT_Y_CHANNEL = QStringLiteral("YChannel");
QString const XYPLOT_ON_POWER = QStringLiteral("OnPower");
QString const ONE_HISTOGRAM_PER_LAP = QStringLiteral("OneHistogramPerLap");
QString const HISTOGRAMS_ON_POWER = QStringLiteral("HistogramsOnPower");
QString const HISTOGRAMS_SELECTED_CHANNELS = QStringLiteral("HistogramsSelectedChannels");

QString const MIN_MAX_MIN_SELECTED = QStringLiteral("MinMaxMinSelected");
QString const MIN_MAX_MAX_SELECTED = QStringLiteral("MinMaxMaxSelected");
QString const MIN_MAX_AVG_SELECTED = QStringLiteral("MinMaxAvgSelected");
// Globals within one source file are initialised from top to bottom, so the bases and endings must
// stay above these four lines; placed earlier, a join could read strings that are not constructed
// yet.
QString const MIN_MAX_CHANNEL_PRIORITY = MIN_MAX_CHANNEL_BASE + PRIORITY;
QString const MIN_MAX_CHANNEL_HIDDEN = MIN_MAX_CHANNEL_BASE + HIDDEN;
QString const CURRENT_VALUES_CHANNEL_PRIORITY = CURRENT_VALUES_CHANNEL_BASE + PRIORITY;
// Joins to "CurrentValuesChannelHidden2". The final "2" makes it a different entry from
// "CurrentValuesChannelHidden", so a value stored under the shorter text is not read through this
// key.
QString const CURRENT_VALUES_CHANNEL_HIDDEN = CURRENT_VALUES_CHANNEL_BASE + HIDDEN + QStringLiteral("2");
QString const CURRENT_VALUES_COLUMN_WIDTHS = QStringLiteral("CurrentValuesColumnWithds");
QString const CURRENT_VALUES_DIFFERENCE_COLUMN_WIDTH = QStringLiteral("CurrentValuesDifferenceColumnWidth");

QString const VIDEO_DIR = QStringLiteral("VideoDir");
QString const VIDEO_SYNC_SELECTED_CHANNELS = QStringLiteral("VideoSyncSelectedChannels");
QString const VIDEO_SYNC_DIALOG_GEOMETRY = QStringLiteral("VideoSyncDialogGeometry");

QString const BLUETOOTH_CONNECTION_HISTORY = QStringLiteral("BluetoothConnectionHistory");
// The platform appears only in the constant's name; the stored text is "TorvixBluetoothWarning".
QString const TORVIX_BLUETOOTH_WARNING_ON_MAC = QStringLiteral("TorvixBluetoothWarning");

QString const QUORVANE_ENVIRONMENT = QStringLiteral("QuorvaneEnvironment");
QString const MOST_RECENT_USER = QStringLiteral("MostRecentUser");
QString const PREVIOUS_USERS = QStringLiteral("PreviousUsers");
QString const USER_VERSION = QStringLiteral("UserVersion");
QString const USER_ID = QStringLiteral("UserId");
QString const USER_HANDLE = QStringLiteral("UserHandle");
QString const USER_NAME = QStringLiteral("UserName");
QString const USER_ICON = QStringLiteral("UserIcon");
QString const USER_REFRESH_TOKEN = QStringLiteral("UserRefreshToken");
QString const USER_LAST_LOGIN = QStringLiteral("UserLastLogin");
// The one USER_ constant whose text does not begin with "User", so code that picks out the entries
// of a user record by that prefix would miss it.
QString const USER_QJ_ROW_VERSION = QStringLiteral("QjRowVersion");
QString const SYNCING_ENABLED = QStringLiteral("SyncingEnabled");
QString const LAST_SYNC_RESULT = QStringLiteral("LastSyncResult");
QString const LAST_SUCCESSFUL_SYNC_TIME = QStringLiteral("LastSuccessfulSyncTime");
QString const SHOW_ONLY_USED_TRACKS = QStringLiteral("ShowOnlyUsedTracks");
QString const TRACK_COUNTRY_FILTER = QStringLiteral("TrackCountryFilter");
