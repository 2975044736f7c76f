// The GPK companion of a DRK file: a fixed small DRK file beside the input as its GPK.
#include "FileFuzz.h"

#include "import/aim/AIMDRKParser.h"

#include "aim/support_DrkImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    namespace drk = pellwick::test::drk;
    static QString const path = [] {
        drk::Session session;
        drk::Channel rpm;
        rpm.name = "RPM";
        rpm.samples = {1, 2, 3, 4};
        session.channels = {rpm};
        session.laps = {{62000, 1, 0, 0}};
        return fuzz::writeScratchFile(QStringLiteral("companion.drk"), drk::drkImage(session));
    }();
    fuzz::writeScratchFile(QStringLiteral("companion.gpk"), fuzz::bytes(data, size));
    fuzz::parseWith(fuzz::InMemoryScratch<AIMDRKParser>(), path);
    return 0;
}
