// The progress of the row writers: each form tells a rising share of the recorded time written,
// run or lap, over several exported objects, writes the same rows as without it, and stops at the
// row where its report throws.

#include "model/export/DashWareExport.h"
#include "model/export/ExportProgress.h"
#include "model/export/KmlExport.h"
#include "model/export/RaceRenderExport.h"
#include "model/export/TextExport.h"

#include "support_ExportFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Stop
{
};

class ExportProgressTest : public ExportFixture
{
protected:
    // Three laps of 20 s; speed and RPM at 100 Hz, latitude and longitude at 10 Hz.
    void SetUp() override
    {
        run = makeRun({sec(20), sec(20), sec(20)});
        ChannelList const fast = {makeChannel(QStringLiteral("Speed"), Channel::TYPE_SPEED),
                                  makeChannel(QStringLiteral("RPM"), Channel::TYPE_RPM)};
        ChannelList const gps = {makeChannel(QStringLiteral("Latitude"), Channel::TYPE_LATITUDE),
                                 makeChannel(QStringLiteral("Longitude"), Channel::TYPE_LONGITUDE)};
        for (JyxReference<Channel> const& channel : fast)
            sample(channel, ms(10), 40);
        for (JyxReference<Channel> const& channel : gps)
            sample(channel, ms(100), 50);
        channels = fast + gps;
    }

    void sample(JyxReference<Channel> const& channel, qint64 step, double base)
    {
        QVector<Measurement> samples;
        for (qint64 t = 0; t <= sec(60); t += step)
            samples.append({t, base + std::sin(double(t) / 1e9)});
        record(run, channel, samples);
    }

    using Writer = std::function<void(QTextStream&, JyxExportableObject&, ExportProgress*)>;
    struct Form
    {
        char const* name;
        Writer write;
        int leastReports; // for the whole run
    };

    QList<Form> forms() const
    {
        ChannelList const chosen = channels;
        return {
            {"raw text", [chosen](QTextStream& s, JyxExportableObject& o, ExportProgress* p) {
                 TextExport::exportRows(s, o, chosen, QStringLiteral("\t"), 0, p);
             }, 900},
            {"resampled text", [chosen](QTextStream& s, JyxExportableObject& o, ExportProgress* p) {
                 TextExport::exportRows(s, o, chosen, QStringLiteral(","), 20, p);
             }, 900},
            {"DashWare", [chosen](QTextStream& s, JyxExportableObject& o, ExportProgress* p) {
                 DashWareExport::exportRows(s, o, chosen, p);
             }, 500},
            {"RaceRender", [chosen](QTextStream& s, JyxExportableObject& o, ExportProgress* p) {
                 RaceRenderExport::exportRows(s, o, chosen, 0, p);
             }, 500},
            // One report a lap.
            {"KML", [chosen](QTextStream& s, JyxExportableObject& o, ExportProgress* p) {
                 KmlExport::exportPlacemarks(s, o, chosen, p);
             }, 2},
        };
    }

    // What the writer writes of the objects with a progress, and the shares it told.
    static QString writeAll(Writer const& write, QList<JyxReference<JyxExportableObject>> const& objects,
                            QList<double>& told, double stopAt = 2)
    {
        ExportProgress progress(objects, [&told, stopAt](double share) {
            told.append(share);
            if (share >= stopAt)
                throw Stop();
        });
        TextOut out;
        try {
            for (JyxReference<JyxExportableObject> const& object : objects)
                write(out.stream, *object, &progress);
        } catch (Stop const&) {
        }
        return out.flushed();
    }

    static void expectRising(QList<double> const& told)
    {
        for (int i = 0; i < told.size(); ++i) {
            EXPECT_GT(told.at(i), i > 0 ? told.at(i - 1) : 0.0) << i;
            EXPECT_LT(told.at(i), 1.0) << i;
        }
    }

    JyxReference<::Run> run;
    ChannelList channels;
};

} // namespace

TEST_F(ExportProgressTest, EveryFormTellsARisingShareAndWritesTheSameRows)
{
    for (Form const& form : forms()) {
        SCOPED_TRACE(form.name);
        // The whole run, as the run's own writer writes it.
        TextOut plain;
        form.write(plain.stream, *run, nullptr);
        QList<double> told;
        EXPECT_EQ(writeAll(form.write, {run}, told), plain.flushed());
        EXPECT_GE(told.size(), form.leastReports);
        expectRising(told);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_GE(told.last(), form.leastReports > 2 ? 0.99 : 0.66);

        // Two laps: the first lap's rows make up half.
        LapList const laps = run->getLaps();
        QList<double> two;
        QString const both = writeAll(form.write, {laps.at(0), laps.at(2)}, two);
        TextOut first;
        form.write(first.stream, *laps.at(0), nullptr);
        TextOut last;
        form.write(last.stream, *laps.at(2), nullptr);
        EXPECT_EQ(both, first.flushed() + last.flushed());
        expectRising(two);
        ASSERT_FALSE(two.isEmpty());
        EXPECT_GE(two.last(), form.leastReports > 2 ? 0.99 : 0.5);
        if (form.leastReports > 2) {
            int const firstHalf
                = int(std::count_if(two.cbegin(), two.cend(), [](double share) { return share < 0.5; }));
            EXPECT_NEAR(double(firstHalf), two.size() / 2.0, two.size() / 20.0);
        }
    }
}

TEST_F(ExportProgressTest, AThrowingReportStopsTheWriterMidway)
{
    for (Form const& form : forms()) {
        SCOPED_TRACE(form.name);
        QList<double> whole;
        int const allLines = writeAll(form.write, {run}, whole).count(QLatin1Char('\n'));
        QList<double> told;
        int const lines = writeAll(form.write, {run}, told, 0.5).count(QLatin1Char('\n'));
        ASSERT_FALSE(told.isEmpty());
        EXPECT_GE(told.last(), 0.5);
        EXPECT_LT(told.last(), 0.7);
        // Stopped within the second lap, not before it began nor after the run.
        EXPECT_GT(lines, allLines / 4);
        EXPECT_LT(lines, allLines * 3 / 4);
    }
}

// The share itself: lap spans summed over the objects, one report per thousandth at most, times
// outside the current lap counted as its nearer end, never 1, nothing told without time.
TEST_F(ExportProgressTest, TheShareCountsThousandthsOfTheLapTimes)
{
    LapList const laps = run->getLaps();
    EXPECT_EQ(ExportProgress::spanOf(*run), sec(60));
    EXPECT_EQ(ExportProgress::spanOf(*laps.at(1)), sec(20));
    EXPECT_EQ(ExportProgress::spanOf(*channels.first()), 0);

    QList<double> told;
    ExportProgress progress({laps.at(0), laps.at(1)}, [&told](double share) { told.append(share); });
    progress.beginLap(sec(20));
    progress.reached(-sec(1));
    EXPECT_TRUE(told.isEmpty());
    progress.reached(ms(39));
    EXPECT_TRUE(told.isEmpty());
    progress.reached(ms(40));
    progress.reached(ms(41));
    EXPECT_EQ(told, QList<double>{0.001});
    progress.reached(sec(30)); // past the lap: its end, half the whole
    EXPECT_EQ(told.last(), 0.5);
    progress.beginLap(sec(20));
    progress.reached(sec(20));
    progress.reached(sec(25));
    EXPECT_EQ(told.last(), 0.999);
    expectRising(told);

    QList<double> none;
    ExportProgress empty({makeRun({})}, [&none](double share) { none.append(share); });
    empty.beginLap(sec(1));
    empty.reached(sec(1));
    EXPECT_TRUE(none.isEmpty());
}
