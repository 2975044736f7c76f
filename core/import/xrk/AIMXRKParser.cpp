/*
 * Refuses to parse and answers what can be known without opening a file: the two extensions, the
 * parser type, the channels keyed by logger id and a default folder. These answers depend on no
 * state of the parser. The one piece that does real work is createLaps, which is static and calls
 * into a loaded library through the two function types below. It turns each reported duration into
 * a lap of the run it is given.
 */
#include "import/xrk/AIMXRKParser.h"

#include "import/framework/ImportTexts.h"
#include "model/entities/Lap.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cmath>

namespace {

using LapsCountFunction = int (*)(int);
using LapInfoFunction = int (*)(int, int, double*, double*);

} // namespace

JyxReference<Store> AIMXRKParser::parseFile(QString const&, QList<QString>&, QMap<int, JyxReference<Channel>> const&,
    QMap<QString, QStringList>&, QMap<JyxReference<Run>, ParserUnmappedData>&, QObject*, char const*) const
{
    // The parameters are unnamed because nothing is read from them; the exception is the only way
    // out, so no store is returned.
    throw DataException(
        tr("xrk/xrz files cannot be read on this platform; export the session as CSV and import that file"));
}

QList<QPair<QString, QString>> AIMXRKParser::getFileTypes() const
{
    return {qMakePair(QStringLiteral(".xrk"), tr("AIM data file")),
        qMakePair(QStringLiteral(".xrz"), tr("AIM data file"))};
}

bool AIMXRKParser::parsesExtension(QString const& extension) const
{
    return extension == QLatin1String(".xrz") || extension == QLatin1String(".xrk");
}

ParserType AIMXRKParser::getType() const
{
    return PARSER_TYPE_AIM_XRK;
}

QMap<int, JyxReference<Channel>> AIMXRKParser::getChannelMap(ChannelSet const& channels) const
{
    // 0 is the AiM family's "no id": such channels have no place in the map.
    int const none = Channel::getLoggerIdInfo(Channel::LOGGER_AIM).noneValue;
    QMap<int, JyxReference<Channel>> map;
    for (JyxReference<Channel> const& channel : channels) {
        int const id = channel->getAIMChannelId();
        // Both markers must be kept out, or channels without an id would share one key and replace
        // each other: ids -1, 0 and 12 leave only 12.
        if (id != -1 && id != none)
            map.insert(id, channel);
    }
    return map;
}

QDir AIMXRKParser::getDefaultDir()
{
    return QDir(QStringLiteral("C:/AIM_SPORT/RaceStudio3/user/data"));
}

void AIMXRKParser::createLaps(QLibrary& library, int file, JyxReference<Run> const& run)
{
    // The casts are unchecked: the function types above must match the library's real signatures,
    // or the calls below are undefined.
    auto const lapsCount = reinterpret_cast<LapsCountFunction>(library.resolve("get_laps_count"));
    auto const lapInfo = reinterpret_cast<LapInfoFunction>(library.resolve("get_lap_info"));
    // resolve gives null for a missing symbol, so both are tested before either is called and the
    // run is still untouched.
    if (!lapsCount || !lapInfo)
        return;
    int const count = lapsCount(file);
    for (int i = 0; i < count; ++i) {
        double start = 0.0;
        double duration = 0.0;
        // The result is tested before the duration is used; start is passed because the function
        // takes a pointer for it, and is not read afterwards.
        if (lapInfo(file, i, &start, &duration) <= 0)
            continue;
        // A duration that is no number or does not fit in 64 bits of nanoseconds gives no lap.
        double const nanoseconds = std::trunc(duration * double(TD_ONE_SECOND));
        // Converting a double outside the range of qint64 is undefined, and 9.2e18 lies just below
        // that range's end. NaN would pass the comparison, hence isfinite.
        if (!std::isfinite(nanoseconds) || std::fabs(nanoseconds) >= 9.2e18)
            continue;
        // Asked for only after every check, so a skipped entry leaves no empty lap. A duration of
        // 61.25 s arrives here as 61,250,000,000.
        JyxReference<Lap> const lap = run->newOrFinalLap();
        lap->appendSplitTime(qint64(nanoseconds));
    }
}
