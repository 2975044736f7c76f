// Runs a fuzz program's input function on files, without the fuzzer: every file named, and every
// file of every folder named (a folder that does not exist holds nothing to replay). The ordinary tests run it on the regression inputs and the seed
// corpus; a fault stops it (sanitizer report or abort), otherwise it exits with 0.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size);

namespace {

bool replay(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
        return false;
    }
    // A copy of exactly the file's size, so the sanitizers see reads past its end.
    QByteArray const contents = file.readAll();
    std::vector<uint8_t> const input(contents.begin(), contents.end());
    std::fprintf(stderr, "%s\n", qPrintable(path));
    LLVMFuzzerTestOneInput(input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        QString const path = QString::fromLocal8Bit(argv[i]);
        QFileInfo const info(path);
        QStringList files;
        if (!info.exists()) {
            std::fprintf(stderr, "No inputs at %s\n", qPrintable(path));
            continue;
        }
        if (info.isDir()) {
            for (QString const& name : QDir(path).entryList(QDir::Files, QDir::Name))
                files.append(path + QLatin1Char('/') + name);
        } else {
            files.append(path);
        }
        for (QString const& file : files) {
            if (!replay(file))
                return 2;
            ++replayed;
        }
    }
    std::fprintf(stderr, "Replayed %d inputs\n", replayed);
    return 0;
}
