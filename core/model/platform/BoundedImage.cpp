/*
 * Picks the decoder from the leading bytes, then checks the declared size before decoding; each
 * refusal gives a null image.
 */
#include "model/platform/BoundedImage.h"

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>

namespace BoundedImage {

QImage read(QIODevice* device, Formats formats, int maxSide)
{
    if (!device)
        return QImage();
    static QByteArray const PNG_SIGNATURE("\x89PNG\r\n\x1A\n", 8);
    static QByteArray const JPEG_SIGNATURE("\xFF\xD8\xFF", 3);
    // Peeking leaves the device's position alone, so the reader below still starts at the
    // signature.
    QByteArray const start = device->peek(PNG_SIGNATURE.size());
    QByteArray format;
    if (formats.testFlag(PNG) && start.startsWith(PNG_SIGNATURE))
        format = QByteArrayLiteral("png");
    else if (formats.testFlag(JPEG) && start.startsWith(JPEG_SIGNATURE))
        format = QByteArrayLiteral("jpeg");
    else
        return QImage();
    QImageReader reader(device, format);
    // With detection left on, the reader could go by the contents and turn to another image
    // plugin.
    reader.setAutoDetectImageFormat(false);
    QSize const size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxSide || size.height() > maxSide)
        return QImage();
    return reader.read();
}

} // namespace BoundedImage
