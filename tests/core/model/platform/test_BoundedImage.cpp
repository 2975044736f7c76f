// Decoding outside pictures: only the allowed formats, known by their own signature, and only
// within the size cap, checked before decoding.

#include "model/platform/BoundedImage.h"

#include "ImageFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>

using pellwick::test::encodedPicture;
using pellwick::test::pngDeclaring;

namespace {

// The bytes are taken by value because QBuffer works on a byte array it does not own, which has to
// live as long as the buffer. A refused picture comes back as a null image.
QImage readFrom(QByteArray bytes, BoundedImage::Formats formats, int maxSide)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return BoundedImage::read(&buffer, formats, maxSide);
}

// The encoded pictures are 8 x 6, so a cap of 8 shows that a side equal to the cap is accepted,
// and 7 that one pixel more is refused.
TEST(BoundedImage, OnlyAllowedFormatsWithinTheCapAreDecoded)
{
    BoundedImage::Formats const both = BoundedImage::PNG | BoundedImage::JPEG;
    QByteArray const png = encodedPicture("PNG");
    QByteArray const jpeg = encodedPicture("JPEG");
    struct Case
    {
        char const* what;
        QByteArray bytes;
        BoundedImage::Formats formats;
        int maxSide;
        bool decoded;
    } const cases[] = {
        {"png", png, BoundedImage::PNG, 8, true},
        {"jpeg", jpeg, both, 8, true},
        {"png wider than the cap", png, both, 7, false},
        {"jpeg wider than the cap", jpeg, both, 7, false},
        {"jpeg where only png is allowed", jpeg, BoundedImage::PNG, 8, false},
        {"bmp", encodedPicture("BMP"), both, 8, false},
        {"ppm", encodedPicture("PPM"), both, 8, false},
        {"png declaring 20000 x 20000", pngDeclaring(20000, 20000), both, 4096, false},
        {"png declaring no pixels", pngDeclaring(0, 0), both, 4096, false},
        {"png signature alone", png.left(8), both, 4096, false},
        {"nothing", QByteArray(), both, 4096, false},
    };
    pellwick::test::MessageCatcher decoderComplaints; // what the PNG library says of broken headers
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // An encoder that produced nothing would make the refusal cases pass for the wrong reason,
        // so empty bytes are accepted only in the case meant to be empty.
        ASSERT_FALSE(c.bytes.isEmpty() && qstrcmp(c.what, "nothing") != 0);
        QImage const image = readFrom(c.bytes, c.formats, c.maxSide);
        EXPECT_EQ(!image.isNull(), c.decoded);
        if (c.decoded) {
            // The full size shows that the picture was decoded as it is, not scaled to the cap.
            EXPECT_EQ(image.size(), QSize(8, 6));
        }
    }
}

} // namespace
