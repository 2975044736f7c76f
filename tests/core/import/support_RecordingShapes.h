#pragma once
// Recordings in the shapes of real ones, for the tests of what compressed files may inflate to: a
// car logger's channels at up to 1 kHz (some constant, some held between the updates of the bus
// they come from, some moving with their noise), with the car standing (engine off) for part of
// the session, written as an AiM DRK file or as an AiM CSV export; and a lap timer's export of
// such a session at its 10 Hz as the files of a zipped CSV export. Every value is a function of
// the channel and the sample alone, so a file is streamed to disk a channel (DRK) or a row (CSV)
// at a time, whatever its length.
//
// The values, in the logger's raw counts:
// - constant channels (set-up values, switches): one value each, the whole session;
// - held channels (values a bus sends at 10 to 100 Hz): the moving signal below at each update,
//   held until the next; standing, the last value before the car stopped;
// - moving channels (engine, speeds, pressures, dampers, accelerations): a lap of 92 s as a
//   logger sees it, two waves a channel, plus noise of `noise` counts either way (at one sample in
//   `noiseEvery`: a quiet sensor flickers between two counts); standing,
//   `restingNoisy` of them (accelerometers, gyros) keep their noise about a resting value and the
//   others read 0. A moving channel may come from a sensor slower than the file's rate, held
//   between its samples (`movingHoldSamples`).

#include "aim/support_DrkImage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zlib.h>

#include <cmath>

namespace pellwick::test::shapes {

struct Recording
{
    int rate = 1000; // samples a second of every channel in the file
    qint64 seconds = 30 * 60;
    // The car stands from standingFrom for standingSeconds (both in seconds).
    qint64 standingFrom = 0;
    qint64 standingSeconds = 0;
    int constant = 20;
    int held = 20;
    int moving = 20;
    int noise = 1; // counts either way on the moving channels
    int noiseEvery = 1; // the noise moves one sample in this many (a quiet sensor flickers)
    int restingNoisy = 6; // moving channels that keep their noise while the car stands
    int movingHoldSamples = 1; // samples of the file a moving channel's sensor holds its value

    int channels() const { return constant + held + moving; }
    qint64 samples() const { return seconds * rate; }
    bool standing(qint64 k) const
    {
        qint64 const from = standingFrom * rate;
        return k >= from && k < from + standingSeconds * rate;
    }
};

// The recording that deflates most of the shapes measured: a car standing throughout, the
// noisy sensors flickering once in ten samples.
inline Recording standingThroughout(qint64 seconds)
{
    Recording shape;
    shape.seconds = seconds;
    shape.standingSeconds = seconds;
    shape.noiseEvery = 10;
    return shape;
}

// "Channel 0", "Channel 1" ...: names no channel table knows.
inline QList<QByteArray> numberedNames(int count)
{
    QList<QByteArray> names;
    for (int c = 0; c < count; ++c)
        names.append("Channel " + QByteArray::number(c));
    return names;
}

// A uniform pseudo-random number from a channel and a sample (splitmix64).
inline quint64 mix(quint64 value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

inline int noiseAt(Recording const& shape, int channel, qint64 k)
{
    if (shape.noise <= 0)
        return 0;
    quint64 const random = mix((quint64(channel) << 40) ^ quint64(k));
    if (shape.noiseEvery > 1 && (random >> 32) % quint64(shape.noiseEvery) != 0)
        return 0;
    return int(random % quint64(2 * shape.noise + 1)) - shape.noise;
}

// The moving signal of a channel at sample k, without noise.
inline double wave(Recording const& shape, int channel, qint64 k)
{
    double const lap = double(k % (92 * qint64(shape.rate))) / (92.0 * shape.rate);
    double const amplitude = 300.0 + 60.0 * (channel % 20);
    return 1000.0 + amplitude * std::sin(2.0 * M_PI * (3 + channel % 5) * lap + channel)
        + 0.3 * amplitude * std::sin(2.0 * M_PI * (11 + channel % 7) * lap);
}

// The first sample of the standing period that holds k, or k.
inline qint64 standingStart(Recording const& shape, qint64 k)
{
    return shape.standing(k) ? shape.standingFrom * shape.rate : k;
}

inline qint16 value(Recording const& shape, int channel, qint64 k)
{
    if (channel < shape.constant)
        return qint16(100 + 50 * channel);
    if (channel < shape.constant + shape.held) {
        int const index = channel - shape.constant;
        // 10, 20, ..., 100 ms between updates.
        qint64 const period = qMax<qint64>(1, qint64(shape.rate) * (10 + 10 * (index % 10)) / 1000);
        qint64 at = standingStart(shape, k);
        if (shape.standing(k))
            at = qMax<qint64>(0, at - 1);
        at -= at % period;
        return qint16(std::lround(wave(shape, channel, at)) + noiseAt(shape, channel, at));
    }
    int const index = channel - shape.constant - shape.held;
    qint64 const at = k - k % qMax(1, shape.movingHoldSamples);
    if (shape.standing(k))
        return index < shape.restingNoisy ? qint16(1000 + noiseAt(shape, channel, at)) : qint16(0);
    return qint16(std::lround(wave(shape, channel, at)) + noiseAt(shape, channel, at));
}

// The DRK file of the recording: its records (the channels named in order, every one at the
// file's rate, one lap record per 92 s), then every channel's samples.
inline bool writeDrk(QString const& path, Recording const& shape, QList<QByteArray> const& names)
{
    static int const PERIOD_CODES[][2] = {{1000, 8}, {500, 7}, {200, 6}, {100, 5}, {50, 4}, {20, 3}, {10, 2}};
    quint16 period = 0;
    for (auto const& code : PERIOD_CODES)
        period = code[0] == shape.rate ? quint16(code[1]) : period;
    if (period == 0 || names.size() != shape.channels())
        return false;
    drk::Session session;
    for (QByteArray const& name : names) {
        drk::Channel channel;
        channel.name = name;
        channel.period = period;
        channel.conversion = 92;
        channel.countGiven = true;
        channel.count = qint32(shape.samples());
        session.channels.append(channel);
    }
    for (qint64 lap = 0; lap < qMax<qint64>(1, shape.seconds / 92); ++lap)
        session.laps.append(drk::Lap{92000, qint32(lap), 0, 0});
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray const head = drk::drkImage(session);
    if (file.write(head) != head.size())
        return false;
    QVector<qint16> samples(int(shape.samples()));
    for (int c = 0; c < shape.channels(); ++c) {
        for (qint64 k = 0; k < shape.samples(); ++k)
            samples[int(k)] = value(shape, c, k);
        QByteArray const bytes = drk::sampleArray(samples);
        if (file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

// A count of tenths written as "-12.3".
inline void appendTenths(QByteArray& text, qint64 count)
{
    if (count < 0) {
        text += '-';
        count = -count;
    }
    text += QByteArray::number(count / 10);
    text += '.';
    text += char('0' + count % 10);
}

// The recording as an AiM CSV export: its head, then a row a sample, the time in seconds (three
// decimals) and every channel scaled as the DRK file's conversion scales it (a tenth).
inline bool writeAimCsv(QString const& path, Recording const& shape, QList<QByteArray> const& names)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block = "\"Format\",\"AiM CSV File\"\n\"Sample Rate\",\"" + QByteArray::number(shape.rate) + "\"\n\n\"Time\"";
    for (QByteArray const& name : names)
        block += ",\"" + name + "\"";
    block += "\n\"s\"" + QByteArray(",\"\"").repeated(names.size()) + "\n\n";
    for (qint64 k = 0; k < shape.samples(); ++k) {
        qint64 const millis = k * 1000 / shape.rate;
        block += QByteArray::number(millis / 1000) + '.' + QByteArray::number(millis % 1000).rightJustified(3, '0');
        for (int c = 0; c < shape.channels(); ++c) {
            block += ',';
            appendTenths(block, value(shape, c, k));
        }
        block += '\n';
        if (block.size() > (1 << 20)) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return file.write(block) == block.size() && file.flush();
}

// A lap timer's export of a session at its 10 Hz, as the files of its zipped CSV export: one data
// file a lap of 92 s, columns the lap timer names (engine speed, GPS speed and position in
// millionths of a degree, throttle, brake, steering, accelerations, temperatures), the car standing
// as the recording says (GPS and accelerations keep their noise). `laps` gets the lap files'
// contents in order, `lapRows` the lap rows of the metadata file.
inline void torvixExport(Recording const& shape, QList<QByteArray>& laps, QList<QByteArray>& lapRows)
{
    static char const* const COLUMNS[] = {"RPM", "Speed GPS", "Lat.", "Lon.", "Gas", "Brake", "Steering wheel",
        "Gf. X", "Gf. Y", "Gf. Z", "Water temp", "Oil temp"};
    int const columns = int(sizeof COLUMNS / sizeof *COLUMNS);
    QByteArray header;
    for (int c = 0; c < columns; ++c)
        header += QByteArray(c ? "," : "") + COLUMNS[c];
    header += "\r\n";
    qint64 const rows = shape.seconds * 10;
    qint64 const lapRowsCount = 920;
    for (qint64 first = 0; first < rows; first += lapRowsCount) {
        QByteArray text = header;
        qint64 const last = qMin(rows, first + lapRowsCount);
        for (qint64 row = first; row < last; ++row) {
            // The recording's sample at this tenth of a second.
            qint64 const k = row * shape.rate / 10;
            bool const standing = shape.standing(k);
            for (int c = 0; c < columns; ++c) {
                if (c)
                    text += ',';
                int const noisy = noiseAt(shape, c, row);
                double const moving = wave(shape, 40 + c, k);
                qint64 number;
                if (c == 2 || c == 3) {
                    // A circuit of 1.2 km: degrees a few thousandths, GPS noise of a metre or so.
                    double const angle = 2.0 * M_PI * double(standing ? standingStart(shape, k) : k)
                        / (92.0 * shape.rate);
                    number = (c == 2 ? 50335600 + std::lround(4000 * std::sin(angle))
                                     : 6947500 + std::lround(6000 * std::cos(angle)))
                        + noisy * 5;
                } else if (c >= 7 && c <= 9) {
                    number = standing ? noisy : std::lround((moving - 1000.0) / 10.0) + noisy;
                } else if (c >= 10) {
                    number = 85 + c; // temperatures: steady
                } else {
                    number = standing ? 0 : std::lround(moving) + noisy;
                }
                text += QByteArray::number(number);
            }
            text += "\r\n";
        }
        laps.append(text);
        lapRows.append(QByteArray::number(laps.size()) + "," + QByteArray::number((last - first) * 100));
    }
}

// The file as gzip writes it at that level (6 by default, 9 at its best).
inline bool gzipFile(QString const& source, QString const& target, int level)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    gzFile out = gzopen(QFile::encodeName(target).constData(), level == 9 ? "wb9" : "wb6");
    if (!out)
        return false;
    bool ok = true;
    QByteArray block(1 << 20, '\0');
    for (qint64 got; ok && (got = in.read(block.data(), block.size())) > 0;)
        ok = gzwrite(out, block.constData(), unsigned(got)) == int(got);
    return gzclose(out) == Z_OK && ok;
}

} // namespace pellwick::test::shapes
