#pragma once
// Inflating a gzip-compressed import file into a plain copy.
//
// The copy is written in blocks of at most 16 MiB, so memory does not grow with the size of the
// file; several gzip members one after another inflate as one stream. The gzip header's own file
// name is never used. The inflation tells a progress function how far into the compressed file it
// is, at every block read and written, so that a window stays alive and can cancel: whatever the
// function throws ends the inflation.
//
// What one import inflates and unpacks (every layer: a ".gz" file, the archive it held, that
// archive's entries, and the companions read with the file) shares one budget, bounded three ways:
// by the import's limit (a setting), by the room on the disk that holds the data folder's "Temp"
// (Budget::diskRoom()), and by ORIGINAL_BYTES_RATIO times the bytes of the files the user chose.
//
// The room on the disk: an import never takes the last of it. What it inflates leaves free at
// least as much again, up to DISK_RESERVE, for the store that is made of it and for the system:
// it may write what is free less DISK_RESERVE when more than twice DISK_RESERVE is free, and half
// of what is free on a nearly full disk. A small file then imports where a store of its size fits,
// as it does uncompressed (what the store needs is the same for both, and a store that finds the
// disk full fails as a store does); a file that does not fit is refused with what is free.
// No ratio that a real recording reaches refuses a file. Measured with gzip -6 and -9 on files
// made in the shapes of real recordings (tests/core/import/support_RecordingShapes.h): a car
// logger's 60 channels (20 constant, 20 held between their 10-100 Hz bus updates, 20 moving with a
// noise of one count), 30 minutes, standing (engine off, six accelerometers keeping their noise)
// for some minutes of them:
//   - DRK at 1 kHz, moving channels from 100 Hz sensors: moving 27-28x; standing 10 minutes
//     38-39x, 20 minutes 65-68x; four hours standing 160 minutes of them 68x;
//   - DRK at 1 kHz, moving channels of 1 kHz with their noise at every sample: 7x; standing 10,
//     20 and 30 minutes 10x, 17x and 66-71x (four hours standing 160 minutes: 17-18x); with a
//     noise of four counts 5.5x and 7.6x (standing 10 minutes); with the noise
//     flickering (one sample in ten) 11x, 16x (standing 10) and 172-197x (standing throughout,
//     the most a real shape reached);
//   - DRK at 100 Hz, an hour: 4x; standing 20 minutes 6x;
//   - AiM CSV export at 1 kHz of 100 Hz sensors: 31-34x; standing 20 minutes 48-53x, throughout
//     67-76x; of 1 kHz sensors 11-12x and 21-23x;
//   - a lap timer's zipped export (10 Hz, 12 channels), 4 hours: 2.7x; standing 80, 160 and 240
//     minutes 3.5x, 5.4-5.5x and 17-19x.
// Without any noise, standing throughout, the DRK reaches 1,025x: the file of a logger on which
// nothing changed at all, as near a run of zeros as a file can be (about 1,030x). The gap between
// real and crafted is too narrow for a ratio to tell a bomb from a parked car. One layer of
// deflate cannot pass 1,032 times (258 bytes from two bits), so ORIGINAL_BYTES_RATIO (1,024: a
// file under 1 MiB writes less than 1 GiB) refuses in one layer only such a file of nothing and
// crafted ones; it is there so that layers within layers (an archive within a ".gz") cannot
// multiply: they are all charged against the bytes chosen.

#include "model/foundation/Exception.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <limits>

namespace GzipInflater {

constexpr qint64 BLOCK_SIZE = qint64(16) * 1024 * 1024;

// What every layer of an import together may write, against the bytes of the files chosen.
constexpr qint64 ORIGINAL_BYTES_RATIO = 1024;
// What any import may write, however small its files.
constexpr qint64 SMALL_FILE_BYTES = qint64(1) << 20;
// The most an import leaves free on the disk of the data folder's "Temp", for the store and the
// system, beyond what it inflates (Budget::diskRoom()).
constexpr qint64 DISK_RESERVE = qint64(256) << 20;

// The bytes that the inflations of one import may write, and what they wrote so far.
struct Budget
{
    // Which bound sets the limit.
    enum class Bound
    {
        IMPORT_LIMIT,
        ORIGINAL_BYTES,
        DISK_ROOM
    };

    // The import's limit (the setting).
    qint64 importLimit = std::numeric_limits<qint64>::max();
    qint64 used = 0;
    // The bytes of the files chosen (the file and the companions read with it); -1: no such bound.
    qint64 originalBytes = -1;
    // The bytes free on the disk that is written to, when the import began; -1: not known.
    qint64 diskFree = -1;
    // What the inflations tell of the compressed files they read (zero bytes passed over after
    // the last member), by the file's path; the import hands them on with its warnings.
    QMap<QString, QStringList> warnings{};

    qint64 limit() const;
    // What the import may write to the disk: diskFree less DISK_RESERVE, or half of diskFree when
    // that is more (less than twice DISK_RESERVE free); -1 when diskFree is not known.
    qint64 diskRoom() const;
    Bound bound() const;
    // Why an inflation that would write past limit() stops: "It inflates to more than ... MB, ..."
    // (or "unpacks", for the entries of an archive); at the room on the disk, that the disk is
    // nearly full, with what is free on it.
    QString pastLimit(bool unpacking = false) const;
};

// The budget of an import of `originalBytes` (the file chosen) on a disk with `freeBytes` free
// (-1: not known) and the import limit `importLimit`.
Budget budgetFor(qint64 originalBytes, qint64 importLimit, qint64 freeBytes);

// An inflation stopped at a bound of the budget (or another bound of the reader), not by damaged
// data: it ends the import with its message, whichever file it was inflating.
class LimitException : public DataException
{
public:
    explicit LimitException(QString const& message);

    void raise() const override;
    LimitException* clone() const override;
};

// Told the share of the compressed file read so far (0 to 1), at every block; may throw (a
// cancel), which ends the inflation.
using Progress = std::function<void(double share)>;

// Inflates `source` into the file `target` (created or truncated) and adds the bytes written to
// the budget. Zero bytes after the last member, up to the file's end (a file copied off a memory
// card or a device in whole blocks), are passed over with a warning in the budget's warnings
// under `source`. Throws DataException (code 0): "Could not open '%1'." when the source cannot be
// opened; "Could not read compressed file at '%1'. %2" when the stream is damaged or truncated,
// or when anything but zero bytes follows the zero bytes after a member;
// "Could not write uncompressed file at '%1'. %2" when the copy cannot be written; and
// LimitException "Could not read compressed file at '%1'. %2" with Budget::pastLimit() when it
// would take the budget past its limit (stopped before writing past it). What was written of the
// copy stays for the caller to remove (and counts as used).
void inflateFile(QString const& source, QString const& target, Budget& budget, Progress const& progress = Progress());
// The same with a budget of its own.
void inflateFile(QString const& source, QString const& target, qint64 limit);

} // namespace GzipInflater
