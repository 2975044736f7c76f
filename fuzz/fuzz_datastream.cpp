// JyxDataStream's strings, byte arrays and raw reads: the input is both the program of reads
// (its first bytes) and the stream they read.
#include "FuzzSupport.h"

#include "model/foundation/JyxDataStream.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: how many of the following bytes are operations (up to 15).
    size_t const count = std::min<size_t>(data[0] & 0x0F, size - 1);
    QByteArray const stream = fuzz::bytes(data + 1 + count, size - 1 - count);
    fuzz::expectCleanFailure([&] {
        JyxDataStream in(stream);
        if (data[0] & 0x80)
            in.setByteOrder(QDataStream::LittleEndian);
        for (size_t i = 0; i < count; ++i) {
            uint8_t const op = data[1 + i];
            switch (op % 6) {
            case 0: {
                QString text;
                in >> text;
                in.checkStatus();
                break;
            }
            case 1: {
                QByteArray array;
                in >> array;
                break;
            }
            case 2: {
                char buffer[64];
                in.readRawData(buffer, op / 6 % 65);
                break;
            }
            case 3:
                in.skipRawData(op / 6);
                break;
            case 4: {
                qint32 value = 0;
                in >> value;
                in.checkStatus();
                break;
            }
            default: {
                double value = 0;
                in >> value;
                in.checkStatus();
                break;
            }
            }
        }
    });
    return 0;
}
