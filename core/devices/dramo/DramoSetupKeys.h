#pragma once
// The keys of the Dramo setup property map: the three file versions, the 64 settings of the
// local setup, the nine keys of a track (the current track, and each entry of the track list)
// and the track list itself. The values' types are given with their conversions
// (DramoLocalSetup.h, DramoTracks.h).

#include <QString>

namespace DramoSetup {

// Versions as found on the device (int).
extern QString const LOCAL_SETUP_VERSION_PROP; // "LocalSetupVersion"
extern QString const GLOBAL_SETUP_VERSION_PROP; // "GlobalSetupVersion"
extern QString const TRACKS_VERSION_PROP; // "TracksVersion"

// The local setup.
extern QString const TOTAL_LAPS;
extern QString const TOTAL_TIME;
extern QString const PACMAN_SCORE;
extern QString const TIRE_WEAR_COUNTER;
extern QString const ENGINE_TIMER;
extern QString const VER_MAJOR;
extern QString const VER_MINOR;
extern QString const VER_BUILD;
extern QString const GEAR_RATIO;
extern QString const SCREEN_SAVER_TIME;
extern QString const POWER_OFF_TIME;
extern QString const WHEEL_SIZE;
extern QString const BATTERY_WARNING;
extern QString const BACKLIGHT_OFF_TIME;
extern QString const RUN_IN_TIME;
extern QString const RUN_IN_TEMP;
extern QString const RUN_IN_RPM;
extern QString const RPM_SHIFT;
extern QString const RPM_DELTA;
extern QString const RPM_BAR_MIN;
extern QString const RPM_BAR_MAX;
extern QString const TEMP_BAR_MIN;
extern QString const TEMP_BAR_MAX;
extern QString const SOUND_FILE_DATE;
extern QString const SOUND_FILE_TIME;
extern QString const PASSWORD;
extern QString const RTC_CORRECTION;
extern QString const AUDIO_VOLUME;
extern QString const WHEEL_MAGNETS;
extern QString const SPLIT_DISP;
extern QString const GEARS;
extern QString const TEMP_TYPE;
extern QString const DISTANCE_TYPE;
extern QString const LAST_LAP_DATA;
extern QString const FREEZE_TIME;
extern QString const BACKLIGHT_BRIGHTNESS;
extern QString const P_BACKLIGHT_BRIGHTNESS;
extern QString const DISP_RUN_MODE;
extern QString const ENGINE_TIMER_NUMBER_IN_USE;
extern QString const ANA_CHANNEL;
extern QString const ANA_ZOOM;
extern QString const ANA_FROM_ZERO;
extern QString const TIRE_WEAR_NUMBER_IN_USE;
extern QString const CLOCK_TYPE;
extern QString const DATE_TYPE;
extern QString const AM_PM;
extern QString const MAIN_MENU_SEL;
extern QString const SETUP_MENU_SEL;
extern QString const LED_BRIGHTNESS;
extern QString const AUTO_CLEAR_TRANSF_SESSIONS;
extern QString const RPM_FACTOR;
extern QString const SHIFT_TYPE;
extern QString const ANALYSE_MENU_SEL;
extern QString const RUN_IN_TEMP_CHANNEL;
extern QString const DISP_VALUES;
extern QString const LANGUAGE_IN_USE;
extern QString const LCD_CONTRAST;
extern QString const KART_NAME_TYPE;
extern QString const DRIVER_NAME;
extern QString const LAST_LAP_FILE;
extern QString const WARNING_LEDS;
extern QString const ANALYZE_CHANNELS;
extern QString const DISP_ANALYSE_MODE;
extern QString const AUTO_TRACK_SELECT;

// A track: the current one (global part) and every entry of TRACK_DEFINITIONS.
extern QString const TRACK_NAME;
extern QString const MAGNET_COUNT;
extern QString const MAGNET_DELAY;
extern QString const SPLIT_RECEIVER;
extern QString const START_FINISH_RECEIVER;
extern QString const SPLIT_NUMBER;
extern QString const WHEEL_SPLITS;
extern QString const IR_OR_LOOP_DELAY;
extern QString const GPS_SPLITS;

// The track list: a QVariantList of one QVariantMap per record.
extern QString const TRACK_DEFINITIONS; // "TrackDefinitions"

} // namespace DramoSetup
