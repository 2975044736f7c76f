// The cloud's channel-data message: the first byte picks the channel type, the rest is the
// message.
#include "FuzzSupport.h"

#include "cloud/data/ChannelDataCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    // Types are small numbers, with the "other" type at 255.
    int const number = data[0];
    QByteArray const message = fuzz::bytes(data + 1, size - 1);
    fuzz::expectCleanFailure([&] {
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(message, static_cast<Channel::Type>(number));
        if (decoded.ok != decoded.error.isEmpty())
            fuzz::unexpected("a decoded message must have an error exactly when it failed", "Decoded");
    });
    return 0;
}
