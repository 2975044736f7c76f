// The files of a logger volume's "Setup" folder: the same bytes as "LocalSetup.bin",
// "GlobalSetup.bin" and "Tracks.bin", each read on its own, and as a Femlox box file. What a
// reader accepts is written again: the setup files into a second folder at the versions found
// (with the file's tracks merged into its own track list), the box file into memory, where it
// must read back.
#include "FuzzSupport.h"

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/foundation/JyxDataStream.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QByteArray const bytes = fuzz::bytes(data, size);
    static QDir const folder(fuzz::scratchFolder());
    static QDir const saved(fuzz::scratchFolder() + QStringLiteral("/saved"));
    for (DramoSetup::SetupType type : {DramoSetup::SETUP_LOCAL, DramoSetup::SETUP_GLOBAL, DramoSetup::SETUP_TRACKS}) {
        fuzz::writeScratchFile(DramoSetup::getSetupFileName(type), bytes);
        unsigned const bit = 1u << unsigned(type);
        fuzz::expectCleanFailure([&] {
            QMap<QString, QVariant> properties = DramoSetup::parseSetupIntoProperties(folder, bit, {});
            if (type == DramoSetup::SETUP_TRACKS)
                properties = DramoSetup::parseTracksIntoProperties(
                    DramoSetup::buildTracksFromDramoSetup(properties), properties);
            DramoSetup::saveSetup(saved, properties, bit);
        });
    }

    DramoSensors::FemloxBoxConfiguration box;
    bool read = false;
    fuzz::expectCleanFailure([&] {
        JyxDataStream in(bytes);
        read = box.readConfiguration(in, 123);
    });
    if (read) {
        QByteArray written;
        {
            JyxDataStream out(&written, QIODevice::WriteOnly);
            box.writeConfiguration(out);
        }
        DramoSensors::FemloxBoxConfiguration again;
        JyxDataStream in(written);
        if (!again.readConfiguration(in, 123))
            fuzz::unexpected("a box file written from an accepted one was refused", "FemloxBoxConfiguration");
    }
    return 0;
}
