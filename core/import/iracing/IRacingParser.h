#pragma once
// The telemetry files of the iRacing simulator (".ibt"): one run per file with its start time,
// name, track layout, driver and vehicle from the session text, one series per recognised
// variable, the other variables as unmapped source channels, and one out lap over the run.
// Not offered by the parser registry.
//
// Every count, length and offset of the file's headers is checked against the file's size
// before anything is allocated or sought from it; a file that fails a check is refused with a
// DataException (code 0) and leaves no scratch store behind.

#include "import/framework/Parser.h"

#include <QDir>

class IRacingParser : public Parser
{
public:
    // Files of at least this many bytes are parsed into a scratch store on disk, smaller ones in
    // memory.
    static constexpr qint64 DEFAULT_FILE_STORE_THRESHOLD = 52428800;
    // Rows longer than this are refused.
    static constexpr qint32 MAX_ROW_LENGTH = 16777216;

    IRacingParser() = default;
    // A parser whose scratch store goes to disk from fileStoreThreshold bytes on.
    explicit IRacingParser(qint64 fileStoreThreshold);

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // One pair: ".ibt", "iRacing data file".
    QList<QPair<QString, QString>> getFileTypes() const override;
    // Exactly ".ibt" (letter case counts).
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;
    // iRacing channel id to channel, for every channel with an id of its own (neither -1 nor 0);
    // the later of two channels of one id wins.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;

    // The folder "telemetry" inside the folder "iRacing" among the user's documents folders; a
    // QDir on an empty path when either is missing.
    static QDir getDefaultDir();

protected:
    // The scratch store of one parse: in memory or in a temporary file of the data folder's Temp
    // that goes with the store.
    virtual JyxReference<Store> newScratchStore(bool inMemory) const;

private:
    qint64 m_fileStoreThreshold = DEFAULT_FILE_STORE_THRESHOLD;
};
