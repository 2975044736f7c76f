#include "autosync/media/MediaLog.h"

#include <QtGlobal>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <string>

namespace media {

namespace {

constexpr std::size_t MAX_LINE = 4096;

// The library writes a line in pieces (a prefix, then the text); each thread gathers its own.
thread_local std::string t_pending;
thread_local int t_printPrefix = 1;

void logCallback(void* object, int level, char const* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    char piece[1024];
    av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &t_printPrefix);
    t_pending += piece;
    // A line too long for one piece is cut where the bound falls.
    if (t_pending.empty() || (t_pending.back() != '\n' && t_pending.size() < MAX_LINE))
        return;
    QString const text = libraryLogText(QString::fromUtf8(t_pending.data(), int(t_pending.size())));
    t_pending.clear();
    qCritical("%s", qUtf8Printable(text));
}

} // namespace

QString libraryLogText(QString const& line)
{
    QString text = line;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return QStringLiteral("FFmpeg: ") + text;
}

void routeLibraryLogToQt()
{
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(logCallback);
}

} // namespace media
