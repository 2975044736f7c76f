#pragma once
// Finding the chapter files of a camera recording beside a chosen video, and a video's length.
//
// A camera may store one recording as several files that share a recording number and differ in
// a chapter number. Three naming schemes are recognised, tried in this order:
//   older GoPro   GOPR<rec>.<ext>, then GP<ch><rec>.<ext> (ext mp4 or lrv, its case kept)
//   newer GoPro   GH<ch><rec>.mp4 (leading missing chapters skipped)
//   M scheme      M<grp><4 digits>.mp4, every file of the group by name
// (<rec> four digits, <ch> at least two). Names are matched ignoring letter case. A file that fits
// none, or whose own chapter the search does not reach (a chapter after a gap), is a recording of
// its own. The folder is listed at most once per search. GUI thread (or any one thread).

#include "model/entities/Run.h"
#include "model/entities/Video.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace VideoManagement {

// The chapter files of the recording of `path`, first chapter first: absolute paths of the files
// found, or `path` itself, unchanged, alone. Never empty.
QStringList getSimilarVideos(QString const& path);

// The playing time of the file in nanoseconds (whole milliseconds); 0 when it cannot be opened.
qint64 getVideoDuration(QString const& path);

// The last three characters of a name ending in ".mp4" or ".lrv" (any case), their case kept;
// empty otherwise.
QString getGoProExtension(QString const& name);

// The chapters of the recording of `chosen` as working videos of the default specifier, in chapter
// order, back to back from 0 (from 1 ns for a run of parser type 12, which thus never reads as
// unaligned).
WorkingVideoMultiMap chaptersOf(QString const& chosen, ParserType parserType);
// The same chapters added to the run as new videos.
void addChaptersToRun(JyxReference<Run> const& run, QString const& chosen);

// Asks the user for a video file (JyxUserSettings::getVideoPath unless a chooser is set); empty
// when none was chosen.
QString chooseVideoFile(QWidget* parent, QString const& currentPath);
// Replaces the file dialog (tests); an empty function puts it back.
void setVideoFileChooser(std::function<QString(QWidget* parent, QString const& currentPath)> chooser);

} // namespace VideoManagement
