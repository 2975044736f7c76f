#pragma once
// The media library's own log: it writes to the standard error stream by default. The program
// keeps only its errors and hands them to Qt's message handler (so they reach the local and
// remote logs like any other critical message).

#include <QString>

namespace media {

// From now on the library logs errors (and worse) only, each line as a critical Qt message
// "FFmpeg: <line>". Safe to call more than once; the library may log from any thread.
void routeLibraryLogToQt();

// The text the router gives Qt for one line of the library (for the tests): the line without its
// end of line, prefixed "FFmpeg: ".
QString libraryLogText(QString const& line);

} // namespace media
