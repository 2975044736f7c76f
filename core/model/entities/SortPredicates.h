#pragma once
// The shared ordering functions: every list of the same kind is sorted with the same predicate,
// so its order is the same in every window and computation. Each returns true when the first
// argument sorts before the second. Each is a strict weak ordering, so std::sort may use it on
// any list: null handles sort after every object and NaN values and factors after every number.

#include "model/foundation/JyxReference.h"
#include "model/values/Measurement.h"
#include "model/entities/ModelTypes.h"

#include <QByteArray>
#include <QString>

class Lap;
class Run;
class Track;
class TrackLayout;
class Unit;
class Video;
struct WorkingVideo;

// The lower-case forms compared locale-aware; names that differ only in case are equal.
bool stringsLessThanByCaseInsensitiveLocaleAware(QString const& a, QString const& b);
// Runs by layout name (runs without a layout last), then by start time, then by id.
bool runsLessThanByTrackLayoutsThenStart(JyxReference<Run> const& a, JyxReference<Run> const& b);
// Laps of one run by lap number; laps of different runs in the order of their runs.
bool lapsLessThanByTracksThenStartThenOrder(JyxReference<Lap> const& a, JyxReference<Lap> const& b);
// Visible laps before hidden ones, then by lap time.
bool lapsLessThanByNotHiddenThenLapTime(JyxReference<Lap> const& a, JyxReference<Lap> const& b);
// By value; a NaN value is neither less nor greater than anything.
bool measurementsLessThanByValue(Measurement const& a, Measurement const& b);
// By scheme number, then factor, then name (plain code-unit order).
bool unitsLessThanBySchemeThenFactorThenName(Unit const* a, Unit const* b);
bool tracksLessThanByName(JyxReference<Track> const& a, JyxReference<Track> const& b);
bool trackLayoutsLessThanByName(JyxReference<TrackLayout> const& a, JyxReference<TrackLayout> const& b);
// The records of a Dramo logger's track list by their names. Defined with the logger setup
// files, which know the record; it compares the names with trackInfoNamesLessThan.
bool trackInfosLessThanByName(DramoSetup::TrackInfo const& a, DramoSetup::TrackInfo const& b);
// The leading zero-terminated 8-bit names of two records (at most the given sizes), decoded as
// Latin-1, compared with stringsLessThanByCaseInsensitiveLocaleAware.
bool trackInfoNamesLessThan(char const* a, int sizeA, char const* b, int sizeB);
// By offset; null videos last.
bool videosLessThanByOffset(JyxReference<Video> const& a, JyxReference<Video> const& b);
bool workingVideosLessThanByOffset(WorkingVideo const& a, WorkingVideo const& b);
// By absolute file path in plain code-unit order; null videos last.
bool videosLessThanByPath(JyxReference<Video> const& a, JyxReference<Video> const& b);
