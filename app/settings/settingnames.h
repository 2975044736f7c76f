#pragma once
// The names of every settings key: global constants, built before main from ASCII texts and never
// changed. Application keys sit in the edition group, user keys one group deeper (the user's
// group), graph and XY-plot tab keys inside one tab group of the user's group. JyxSettings and
// JyxUserSettings read and write them; a few windows keep entries of their own under them.
// The entry keys inside arrays ("id", "country") are literals of their accessors.
//
// Stored texts never change, misspellings included ("CurrentValuesColumnWithds"): the settings
// of earlier versions are read under them.

#include <QString>

// Building blocks of other keys.
extern QString const PRIORITY;
extern QString const HIDDEN;
extern QString const MIN_MAX_CHANNEL_BASE;
extern QString const CURRENT_VALUES_CHANNEL_BASE;

// Mode, start-up and update.
extern QString const MODE;
extern QString const MODE_KART;
extern QString const MODE_CAR;
extern QString const MODE_SPEEDWAY;
extern QString const FIRST_LAUNCH;
extern QString const INCOMPLETE_BOOT_COUNT;
extern QString const SAVED_VERSION;
extern QString const SAVED_UPDATE_PATH;
// The SHA-256 of the package at SAVED_UPDATE_PATH, recorded with it.
extern QString const SAVED_UPDATE_SHA256;
extern QString const AGREED_EULA_VERSION;
extern QString const ALLOWED_TO_HARVEST_DATA;
extern QString const SAMPLE_DATA_VERSION;
extern QString const JYX_SETTINGS_VERSION;

// Main window, dialogs and folders.
extern QString const MAIN_WINDOW_GEOMETRY;
extern QString const MAIN_WINDOW_STATE;
extern QString const MAIN_WINDOW_SELECTION;
extern QString const SHOW_TRACK_MAP;
extern QString const SHOW_CURRENT_VALUES;
extern QString const SHOW_VIDEO;
extern QString const IMPORT_WINDOW_GEOMETRY;
extern QString const LANGUAGE;
extern QString const LAST_OPENED_DIRECTORY;
extern QString const COPY_RUN_DATA_TO_DIR;
// The folder of the last export's file (the export's save dialogs open there).
extern QString const LAST_EXPORT_DIRECTORY;
extern QString const TRACK_FILE_DIALOG_STATE;
extern QString const TRACK_FILE_DIALOG_PATH;
extern QString const CHANNELS_ADVANCED_SETTINGS;

// Session list.
extern QString const RUN_SELECTION_COLUMN_WIDTHS;
extern QString const RUN_SELECTION_WINDOW_WIDTH;
extern QString const RUN_SELECTION_WINDOW_HEIGHT;
extern QString const RUN_SELECTION_FILTER;
extern QString const RUN_SELECTION_SORTING;
extern QString const FILTER_COLUMN;
extern QString const FILTER_VARIANTS;
extern QString const SORTING_COLUMN;
extern QString const SORTING_ORDER;
extern QString const LAST_SELECTED_RUNS;
extern QString const LAST_SELECTED_LAPS;
extern QString const LAST_EXPANDED_RUNS;

// Graphs: GRAPHS_SETTINGS is the name prefix of the tab groups ("GraphSettings_0", ...); the
// entries from GRAPHS_TAB_NAME to GRAPHS_CHANNEL_PRIORITY sit inside one tab group.
extern QString const GRAPHS_SETTINGS;
extern QString const GRAPHS_CURRENT_TAB_INDEX;
extern QString const GRAPHS_TAB_NAME;
extern QString const GRAPHS_VALUES;
extern QString const GRAPHS_ZERO_ORIGINS;
extern QString const GRAPHS_DELTA;
extern QString const GRAPHS_STRETCH;
extern QString const GRAPHS_TIME_MODE;
extern QString const GRAPHS_SELECT_MODE;
extern QString const GRAPHS_SHOW_SPLITS;
extern QString const GRAPHS_SELECTED_CHANNELS;
extern QString const GRAPHS_CHANNEL_PRIORITY;
extern QString const GRAPHS_COLORS;
extern QString const GRAPHS_GRIDS;
extern QString const GRAPHS_INVERTED_DELTA;
extern QString const GRAPHS_GPS_IMAGE;
// Base address (scheme and host) of the satellite image service behind the track map.
extern QString const MAP_IMAGE_SERVICE;
// Base address (scheme and host) of the update-status service.
extern QString const UPDATE_SERVICE;
extern QString const FEMLOX_SUPPORT_ADDRESS;
// Root address of the cloud service's web site, where the users' public profiles are.
extern QString const QUORVANE_WEB_SITE;
// Web page where the lap timer's USB download cable is offered (linked from the Bluetooth warning).
extern QString const TORVIX_USB_CABLE_PAGE;

// XY plots (XYPLOT_SETTINGS prefixes the tab groups) and histograms.
extern QString const XYPLOT_SETTINGS;
extern QString const XYPLOT_X_CHANNEL;
extern QString const XYPLOT_Y_CHANNEL;
extern QString const XYPLOT_ON_POWER;
extern QString const ONE_HISTOGRAM_PER_LAP;
extern QString const HISTOGRAMS_ON_POWER;
extern QString const HISTOGRAMS_SELECTED_CHANNELS;

// Analysis tables.
extern QString const MIN_MAX_MIN_SELECTED;
extern QString const MIN_MAX_MAX_SELECTED;
extern QString const MIN_MAX_AVG_SELECTED;
extern QString const MIN_MAX_CHANNEL_PRIORITY;
extern QString const MIN_MAX_CHANNEL_HIDDEN;
extern QString const CURRENT_VALUES_CHANNEL_PRIORITY;
extern QString const CURRENT_VALUES_CHANNEL_HIDDEN;
extern QString const CURRENT_VALUES_COLUMN_WIDTHS;
extern QString const CURRENT_VALUES_DIFFERENCE_COLUMN_WIDTH;

// Video.
extern QString const VIDEO_DIR;
extern QString const VIDEO_SYNC_SELECTED_CHANNELS;
extern QString const VIDEO_SYNC_DIALOG_GEOMETRY;

// Lap timers.
extern QString const BLUETOOTH_CONNECTION_HISTORY;
extern QString const TORVIX_BLUETOOTH_WARNING_ON_MAC;

// Cloud account and synchronisation; the USER_ entries make up one stored user record.
extern QString const QUORVANE_ENVIRONMENT;
extern QString const MOST_RECENT_USER;
extern QString const PREVIOUS_USERS;
extern QString const USER_VERSION;
extern QString const USER_ID;
extern QString const USER_HANDLE;
extern QString const USER_NAME;
extern QString const USER_ICON;
extern QString const USER_REFRESH_TOKEN;
extern QString const USER_LAST_LOGIN;
extern QString const USER_QJ_ROW_VERSION;
extern QString const SYNCING_ENABLED;
extern QString const LAST_SYNC_RESULT;
extern QString const LAST_SUCCESSFUL_SYNC_TIME;
extern QString const SHOW_ONLY_USED_TRACKS;
extern QString const TRACK_COUNTRY_FILTER;
