#pragma once
// Decoding pictures that come from outside (a web service, a cache file written from one). Only
// the formats the caller allows are read, chosen by the bytes' own signature: no other image
// plugin ever sees the bytes, whatever it would claim. The size the picture declares is checked
// against the caller's cap before a single pixel is decoded, so a few bytes cannot make the
// decoder allocate gigabytes.

#include <QFlags>
#include <QImage>

class QIODevice;

namespace BoundedImage {

enum Format {
    PNG = 0x1,
    JPEG = 0x2,
};
Q_DECLARE_FLAGS(Formats, Format)

// The picture read from the device's current position; a null image when the bytes are not one
// of the formats, declare no size or more than maxSide pixels on a side, or do not decode.
QImage read(QIODevice* device, Formats formats, int maxSide);

} // namespace BoundedImage

Q_DECLARE_OPERATORS_FOR_FLAGS(BoundedImage::Formats)
