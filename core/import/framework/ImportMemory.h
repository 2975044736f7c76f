#pragma once
// What an import holds at its peak, for a reader's memory check (model/platform/AvailableMemory.h)
// before it holds the samples of a file. Two moments weigh most:
// - the parse: every sample held as the reader keeps it, stored or waiting to be (the reader's
//   own bytes a sample), while the longest series is written: its encoding and the database's
//   row of it are held at once beside what is stored (SERIES_WRITE_BYTES_PER_SAMPLE);
// - the preparation of the parsed run (ImportDriver): the series stored (STORED_BYTES_PER_SAMPLE),
//   and beside them the series it reads whole, held decoded until the run is imported (the GPS
//   clean-up, quality and position, the distance from speed, the GPS accelerations), the copies
//   it stores (the logger's accelerations as GPS ones, the headings unwrapped) and the longest
//   series it writes again.
// The bytes are those of the larger moment. Measured through the import driver
// (bench/import_memory): an hour of 60 channels at 100 Hz peaks at 18.3 bytes a sample, a channel
// of 14.4 million samples at 52.9 and one of 60 million at 51.2.

#include "model/channels/Channel.h"

#include <QtGlobal>

class ImportMemory
{
public:
    // A stored sample with the database's pages around it, once the file's bytes are gone.
    static constexpr qint64 STORED_BYTES_PER_SAMPLE = 18;
    // A series being written: its encoding and the database's row of it (16 bytes a sample
    // each), with the slack of the database's pages and of the allocator of the thread that
    // writes it (52.9 bytes a sample measured with the reader's 20 for a channel of 14.4 million).
    static constexpr qint64 SERIES_WRITE_BYTES_PER_SAMPLE = 36;

    // `heldBytesPerSample`: what the reader holds for each sample during the parse (at least
    // STORED_BYTES_PER_SAMPLE).
    explicit ImportMemory(qint64 heldBytesPerSample);

    // A series of `samples` that the parse stores (or keeps for manual mapping) for a channel of
    // `type`; TYPE_NONE for a channel no table knows.
    void addSeries(Channel::Type type, qint64 samples);

    // The bytes the import holds at its peak; held at the largest qint64 rather than overflowing.
    qint64 bytes() const;

    // What the preparation holds for each sample of a series of the type beside its stored copy:
    // 0 for a series it does not read whole.
    static qint64 preparationBytesPerSample(Channel::Type type);
    // Whether the preparation may write a series of the type again (cleaned coordinates, the
    // headings unwrapped and back, a copy of the logger's accelerations).
    static bool preparationRewrites(Channel::Type type);

private:
    qint64 m_heldBytesPerSample;
    qint64 m_samples = 0;
    qint64 m_longest = 0;
    qint64 m_preparationBytes = 0;
    qint64 m_longestRewritten = 0;
};
