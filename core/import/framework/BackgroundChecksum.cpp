#include "import/framework/BackgroundChecksum.h"

#include "import/framework/ImportTexts.h"
#include "import/framework/Sha256.h"

#include "model/foundation/Exception.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

namespace {

// Files are hashed in blocks of this size, small enough to stay in the processor's caches.
constexpr qint64 BLOCK = 256 * 1024;
constexpr qint64 MIN_BLOCK = 4 * 1024;

} // namespace

BackgroundChecksum::BackgroundChecksum(QString fileName)
    : m_fileName(std::move(fileName))
    , m_thread([this] { run(); })
{
}

BackgroundChecksum::~BackgroundChecksum()
{
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString BackgroundChecksum::result()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_error)
        std::rethrow_exception(m_error);
    return m_result;
}

void BackgroundChecksum::run()
{
    try {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw DataException(tr("Could not read '%1'. %2").arg(m_fileName, file.errorString()));
        Sha256 hash;
        // Unbuffered reads straight into one reused block; a small file gets a block of its own size.
        qint64 const blockSize = qBound(MIN_BLOCK, file.size() + 1, BLOCK);
        QByteArray block(int(blockSize), Qt::Uninitialized);
        while (!m_cancelled) {
            qint64 const count = file.read(block.data(), blockSize);
            if (count < 0)
                throw DataException(tr("Could not read '%1'. %2").arg(m_fileName, file.errorString()));
            if (count == 0) {
                m_result = hash.hexResult();
                return;
            }
            hash.addData(block.constData(), count);
        }
    } catch (...) {
        m_error = std::current_exception();
    }
}
