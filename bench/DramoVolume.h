#pragma once
// A Dramo logger's setup as the setup benchmarks write it: tracks with wheel splits and GPS split
// points in use, and Femlox boxes with a receiver, two temperatures, an IR box, a lambda module,
// RPM and IMU.

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/foundation/JyxDataStream.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QVariant>

namespace DramoVolume {

using namespace DramoSensors;

// A track with wheel splits and GPS split points in use.
inline DramoSetup::TrackInfo track(int i)
{
    DramoSetup::TrackInfo record;
    QByteArray const name = QStringLiteral("Kartbahn %1 Nord").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
    std::copy(name.begin(), name.end(), record.name.begin());
    record.magnetCount = 2;
    record.splitReceiver = DramoSetup::RECEIVER_GPS;
    record.startFinishReceiver = DramoSetup::RECEIVER_GPS;
    record.splitNumber = 3;
    for (int s = 0; s < DramoSetup::SPLIT_SLOTS; ++s) {
        record.wheelSplits[std::size_t(s)] = quint32(300000 + 250000 * s);
        record.gpsSplits[std::size_t(s)] = {qint64(512345678) + 1000 * i + s, qint64(-12345678) - 1000 * i - s};
    }
    record.irOrLoopDelay = 1;
    return record;
}

// A box with a receiver, two temperatures, an IR box, a lambda module, RPM and IMU.
inline FemloxBoxConfiguration box(unsigned short serialNumber)
{
    FemloxBoxConfiguration configuration(serialNumber);
    PortConfiguration receiver = configuration.getConfiguration(PORT_RECV_SPEED);
    receiver.setConfiguration(SPLITTER_WHOLE_PORT, getRecvConfiguration(SPLITTER_WHOLE_PORT));
    configuration.setConfiguration(PORT_RECV_SPEED, receiver);
    for (FemloxPort port : {PORT_TEMP_A, PORT_TEMP_B}) {
        SensorConfiguration const temperature = SensorConfiguration::make(
            quint16(port == PORT_TEMP_A ? 6 : 7), port, SPLITTER_WHOLE_PORT, INPUT_TEMPERATURE, TYPE_TEMPERATURE);
        PortConfiguration configured = configuration.getConfiguration(port);
        configured.setConfiguration(SPLITTER_WHOLE_PORT, getSingleSensorModule(temperature));
        configuration.setConfiguration(port, configured);
    }
    ModuleConfiguration ir = getIRBoxConfiguration(PORT_FLEX_A, SPLITTER_WHOLE_PORT);
    for (int i = 0; i < ir.sensors.size(); ++i)
        ir.sensors[i].channelId = quint16(50 + i);
    PortConfiguration flexA = configuration.getConfiguration(PORT_FLEX_A);
    flexA.setConfiguration(SPLITTER_WHOLE_PORT, ir);
    configuration.setConfiguration(PORT_FLEX_A, flexA);
    PortConfiguration flexB = configuration.getConfiguration(PORT_FLEX_B);
    flexB.setConfiguration(SPLITTER_WHOLE_PORT, getLambdaConfiguration(PORT_FLEX_B, SPLITTER_WHOLE_PORT));
    configuration.setConfiguration(PORT_FLEX_B, flexB);
    configuration.setRPMConnected(true);
    configuration.setIMUConnected(true);
    return configuration;
}

inline QString boxPath(QDir const& setup, int i)
{
    return setup.filePath(QStringLiteral("Femlox_%1.bin").arg(i + 1, 5, 10, QLatin1Char('0')));
}

// Writes the setup files with trackCount tracks (the properties in overrides put over them) and
// boxCount box files into dir.
inline void writeSetup(QDir const& dir, int trackCount, int boxCount, QMap<QString, QVariant> const& overrides = {})
{
    QVector<DramoSetup::TrackInfo> tracks;
    for (int i = 0; i < trackCount; ++i)
        tracks.append(track(i));
    QMap<QString, QVariant> properties = DramoSetup::getDefaultSetup();
    properties = DramoSetup::buildDramoSetupFromSetupStruct(tracks, properties, 1);
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        properties.insert(it.key(), it.value());
    DramoSetup::saveSetup(dir, properties, DramoSetup::BIT_SETUP_ALL);
    for (int i = 0; i < boxCount; ++i) {
        QFile file(boxPath(dir, i));
        file.open(QIODevice::WriteOnly);
        JyxDataStream stream(&file);
        box(quint16(i + 1)).writeConfiguration(stream);
    }
}

} // namespace DramoVolume
