// Auto-sync model files: the check of their layout, then the library's reader. A file either
// loads or fails with AutosyncException 5; a damaged count must never reach the reader (it would
// allocate what the count says).
#include "FuzzSupport.h"

#include "autosync/network/AutosyncModel.h"
#include "autosync/network/AutosyncModelInternal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QByteArray const bytes = fuzz::bytes(data, size);
    AutosyncModelInternal::hasModelFileLayout(bytes);
    QString const path = fuzz::writeScratchFile(QStringLiteral("model.bin"), bytes);
    try {
        AutosyncModel::loadFromFile(path);
    } catch (AutosyncException const& e) {
        if (e.getCode() != 5)
            fuzz::unexpected(qPrintable(e.getMessage()), "AutosyncException");
    } catch (Exception const& e) {
        fuzz::unexpected(qPrintable(e.getMessage()), typeid(e).name());
    } catch (std::exception const& e) {
        fuzz::unexpected(e.what(), typeid(e).name());
    }
    return 0;
}
