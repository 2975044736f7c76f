#pragma once
// The parser of AiM ".drk" logger files (parser type 15). Beside the DRK file it reads the
// companion GPK file (same path, extension "gpk" in any letter case) for the GPS series, and
// builds exactly one run in a new in-memory scratch store: start time, track, driver, vehicle,
// name and notes, laps from the logger's lap records, one series per recognised channel, the
// four GPS series, and the channels that no AiM channel id matched.
//
// A missing, unopenable or damaged GPK file is a warning: the run comes back without GPS. A
// sample array the DRK file cuts short keeps the samples present, with a warning; lap records
// past the last sample end no lap (the last lap ends with the data), with a warning too.
// Progress goes to the receiver as the files are read and, when a report is due, while the
// samples are converted; reading the files fills the first fifth of the range, converting the
// samples most of the rest, and the range is full only when the parse is done. Each report can
// cancel the parse.
// Stateless: one instance serves the whole process. A failed parse closes its scratch store.

#include "import/framework/Parser.h"

#include <QDir>

#include <functional>

class AIMDRKParser : public Parser
{
public:
    // Where the logger's desktop software keeps its files; the import dialog starts there.
    static QDir const defaultDir;

    AIMDRKParser() = default;
    ~AIMDRKParser() override;

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // {".drk", "AIM DRK file"}.
    QList<QPair<QString, QString>> getFileTypes() const override;
    // ".drk" in any letter case.
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;
    // AiM channel id to channel, for every channel with an AiM id; the later of two channels of
    // one id wins.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;

    // The GPK file beside a DRK file: the DRK path with its last three characters replaced by
    // "gpk", or, when no such file exists, a file of that name whose extension differs only in
    // letter case. A null string when there is none.
    static QString findGPKFile(QString const& drkFileName);

protected:
    // The scratch store the run is built in (tests may substitute their own).
    virtual JyxReference<Store> newScratchStore() const;
    // The clock (ms, never going back) that times the progress reports of a parse; none: the
    // steady clock. For tests, which move it themselves.
    virtual std::function<qint64()> progressClock() const { return {}; }
};
