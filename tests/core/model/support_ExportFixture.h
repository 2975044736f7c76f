#pragma once
// Runs for the export tests: an in-memory store, a run with laps of given lengths that started
// on 2024-05-01 at 10:00:00, channels with recorded samples, and a text stream set up the way
// the export of the main window sets it up.

#include "QStringPrinter.h"
#include "TestSupport.h"
#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Interpolation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

// Readable texts in assertion messages.
class ExportFixture : public ::testing::Test
{
protected:
    JyxReference<Store> store{new MemoryStore()};

    static qint64 ms(double milliseconds) { return qint64(std::llround(milliseconds * 1e6)); }
    static qint64 sec(double seconds) { return qint64(std::llround(seconds * 1e9)); }

    JyxReference<::Run> makeRun(QList<qint64> const& lapTimes, QString const& name = QStringLiteral("Kart Day"))
    {
        JyxReference<::Run> const run = store->newRun();
        run->setName(name);
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        LapList const laps = run->newLaps(lapTimes.size());
        for (int i = 0; i < lapTimes.size(); ++i)
            laps.at(i)->setSplitTimes({lapTimes.at(i)});
        return run;
    }

    JyxReference<Channel> makeChannel(QString const& name, Channel::Type type = Channel::TYPE_NONE,
        InterpolationMethod const* method = InterpolationMethod::s_noMethod)
    {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setDisplayName(name);
        channel->setType(type);
        channel->setInterpolationMethod(method);
        // No display bounds: views show the values as recorded.
        double const none = std::numeric_limits<double>::quiet_NaN();
        channel->setDisplayBounds({none, none});
        return channel;
    }

    static JyxReference<Data> record(
        JyxReference<::Run> const& run, JyxReference<Channel> const& channel, QVector<Measurement> const& samples)
    {
        JyxReference<Data> const data = run->newData(channel, false);
        data->beginAddingMeasurements();
        data->addMeasurements(samples);
        data->finishAddingMeasurements();
        return data;
    }

    // The stream of a delimited-text, DashWare or RaceRender export.
    struct TextOut
    {
        QString text;
        QTextStream stream{&text};
        TextOut()
        {
            stream.setCodec("UTF-8");
            stream.setRealNumberNotation(QTextStream::FixedNotation);
            stream.setLocale(QLocale::c());
        }
        QString flushed()
        {
            stream.flush();
            return text;
        }
    };

    static QString expected(QString const& name)
    {
        QFile file(pellwick::test::testDataPath(QStringLiteral("exports/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        return QString::fromUtf8(file.readAll());
    }
};
