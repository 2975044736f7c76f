#pragma once
// The reader of Torvix download containers (".jyxtvx", parser type 8): one run per file, with its
// channels (found or created through the store's Torvix lookup), measurements at the logger's
// sampling rate, laps and sectors from the logger's lap markers (timed by the sector records of
// the sectors block while they agree with the run, otherwise by the sample clock), the timing
// set-up, track, layout and driver of the run header, its start time and the file's checksum.
//
// Container: an optional sectors block (QString "TORVIXSectors", int32 size, raw sector area),
// then the data block (QString "TORVIXData", int32 size, the run record); QDataStream version 17,
// little-endian. The run record is the 306-byte run header followed by lap markers (80 80 80 80
// and a 24-bit offset of the lap's sector record) and sample records (one value per channel of
// the header's channel list).
//
// The file is read whole (progress reports and cancel while it is read and decoded); block sizes
// are checked against the bytes present before anything is allocated. A file that ends inside a
// record keeps everything read before. Lap markers past the last sample (a recording that stopped
// at a marker) end no lap: the last lap ends with the data, with a warning. Stateless: one
// instance serves the whole process. A failed parse closes its scratch store.

#include "import/framework/Parser.h"

class TorvixParser : public Parser
{
public:
    static QString const EXTENSION; // ".jyxtvx"
    static QString const SECTORS_MAGIC; // "TORVIXSectors"
    static QString const DATA_MAGIC; // "TORVIXData"

    TorvixParser() = default;
    ~TorvixParser() override;

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // {".jyxtvx", "TORVIX file"}.
    QList<QPair<QString, QString>> getFileTypes() const override;
    // ".jyxtvx" in any letter case.
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;
    // Every channel with a Torvix id, keyed by it; the later of two channels of one id wins.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;
    // The same map, for every reader of Torvix files.
    static QMap<int, JyxReference<Channel>> channelsByTorvixId(ChannelSet const& channels);

    // The driver name of the container's run header. Throws the DataException of parseFile for
    // an unreadable file, a bad framing or a bad header.
    static QString readDriverNameFromFile(QString const& fileName);

protected:
    // The scratch store the run is built in (tests may substitute their own).
    virtual JyxReference<Store> newScratchStore() const;
    // parseFile with the file's warnings filed under `warningsKey` (the file the user chose).
    // Warnings are added to that entry as they arise; no entry is made for a file without any, and
    // the entries of other files are left alone.
    JyxReference<Store> parseContainer(QString const& fileName, QString const& warningsKey,
        QList<QString>& sourceFiles, QMap<int, JyxReference<Channel>> const& channelMap,
        QMap<QString, QStringList>& warnings, QObject* progressReceiver, char const* progressMember) const;
};
