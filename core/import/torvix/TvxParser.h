#pragma once
// The reader of the run files of Torvix's PC analysis software (".tvx", parser type 10). Such a
// file holds, inside a serialised-object structure of its own that is never decoded here, a copy
// of part of the lap timer's sector area and the raw run record. Both byte ranges are found by
// fixed byte patterns, written into a temporary container file ("Data.jyxtvx" in a fresh folder
// of the data folder's "Temp", removed whatever happens) and read by the container reader. The runs get the
// checksum of the ".tvx" file, the one predictChecksum gives for it.

#include "import/torvix/TorvixParser.h"

class TvxParser : public TorvixParser
{
public:
    // The size of the lap timer's sector area: the sectors block written is always this long.
    static constexpr qint32 SECTORS_SIZE = 0x60000;
    // The sectors offset is stored this many bytes before the offset pattern.
    static constexpr int OFFSET_DISTANCE = 125;
    // The largest file read: a Tvx file holds at most a copy of the lap timer's memory (11 MiB)
    // with the analysis software's own records around it. A larger file is refused unread.
    static constexpr qint64 MAX_FILE_BYTES = qint64(64) << 20;

    TvxParser() = default;
    ~TvxParser() override;

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // {".tvx", "TORVIX Quillmark file"}.
    QList<QPair<QString, QString>> getFileTypes() const override;
    // ".tvx" in any letter case.
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;

    // The container the ".tvx" bytes make: the sectors block (SECTORS_SIZE bytes, zero but for
    // the copied sector bytes at the sectors offset) and the data block. Throws DataException with
    // the parser's messages when a pattern is missing.
    static QByteArray containerFromTvx(QByteArray const& tvx);
};
