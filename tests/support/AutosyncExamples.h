#pragma once
// Synthetic labelled examples for the auto-sync training and its tests: a drive of corners and
// straights between 8 and 40 m/s, a video whose sound is that drive's engine (AAC in MP4, through
// the clip writer), a package of one run that logged the drive's GPS speed at 10 Hz, and the
// labelled line that ties them together with their offset.
//
// The engine: its pitch follows the speed within a gear (three gears, shifting up at 220 Hz and
// down at 115 Hz), with ten harmonics; it is louder and brighter on the throttle (accelerating)
// than off it; wind and tyre noise grow with the speed. Everything follows from the seed.
//
// Times: data time = video time - offset. The drive is defined over every data time either the
// video or the run covers.

#include <QString>

#include <vector>

namespace pellwick::test {

// The drive, computed once on a 1 ms grid over [from, to] seconds of data time.
class SyntheticDrive
{
public:
    SyntheticDrive(unsigned seed, double from, double to);

    // m/s, m/s^2, and the engine's sound in [-1, 1] at a data time.
    double speed(double dataTime) const;
    double acceleration(double dataTime) const;
    double sound(double dataTime) const;

private:
    int index(double dataTime) const;

    unsigned m_seed;
    double m_from;
    std::vector<float> m_speed;
    std::vector<float> m_acceleration;
    std::vector<float> m_throttle;
    // The engine's frequency (Hz) and its phase (turns) at each grid point.
    std::vector<float> m_frequency;
    std::vector<double> m_phase;
};

struct SyntheticExampleSpec
{
    unsigned seed = 1;
    double videoSeconds = 120.0;
    // Seconds; data time = video time - offset.
    double offset = 37.5;
    // The run's first sample (data time) and its length.
    double runStart = 5.0;
    double runSeconds = 150.0;
    // Runs in the package (each the same drive); the training wants exactly one.
    int runs = 1;
    // Runs after those from a lap timer this program cannot import: reading the package warns and
    // leaves them out.
    int foreignRuns = 0;
    int sampleRate = 48000;
};

struct SyntheticExample
{
    QString video;
    QString package;
    double offset = 0.0;
};

// Writes "<name>.mp4" and "<name>.jyx" into the folder. Returns an empty string, or what failed.
QString writeSyntheticExample(QString const& folder, QString const& name, SyntheticExampleSpec const& spec,
                              SyntheticExample* written = nullptr);

// The labelled data file's line of an example: video, data file and offset, tab-separated.
QString labelledLine(QString const& video, QString const& data, double offset);

} // namespace pellwick::test
