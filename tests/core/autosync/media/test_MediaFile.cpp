// Opening media files: local files only, whatever the file names inside it.

#include "autosync/media/MediaFile.h"
#include "autosync/sound/PcmDecoding.h"

#include "support_Clips.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

namespace {

class MediaFile : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite() { autosynctest::quietMediaLibrary(); }
};

// The format FFmpeg would take the bytes for.
QString probedFormat(QString const& name, QByteArray bytes)
{
    // The probe data keeps only a pointer to the name, so the UTF-8 bytes need a variable that
    // outlives the probe call.
    QByteArray const fileName = name.toUtf8();
    // FFmpeg may read past the data, so zero bytes must follow it. The array is taken by value,
    // which leaves the caller's copy unpadded, and buf_size below leaves the padding out again.
    bytes.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
    AVProbeData probe{};
    probe.filename = fileName.constData();
    probe.buf = reinterpret_cast<unsigned char*>(bytes.data());
    probe.buf_size = bytes.size() - AVPROBE_PADDING_SIZE;
    // The 1 says the file counts as already opened, which rules out formats that open their input
    // themselves. A null result means no format matched and becomes a null string.
    AVInputFormat const* format = av_probe_input_format(&probe, 1);
    return format ? QString::fromLatin1(format->name) : QString();
}

TEST_F(MediaFile, APlaylistPosingAsAVideoReachesNoNetwork)
{
    // No port is given, so the system picks a free one on the loopback address. The playlist names
    // that port, and any fetch of its segment would show up here as a connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray const playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                "#EXTINF:10.0,\nhttp://127.0.0.1:"
        + QByteArray::number(server.serverPort()) + "/segment.ts\n#EXT-X-ENDLIST\n";
    QString const path = autosynctest::clipFolder() + QStringLiteral("/playlist.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(playlist);
    // Closing writes out the buffered bytes, so the opens below find the whole playlist on disk.
    file.close();
    // FFmpeg would read it as a playlist and fetch its segment.
    ASSERT_EQ(probedFormat(path, playlist), QStringLiteral("hls"));

    QString error;
    EXPECT_FALSE(media::openMediaFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    // The sound decoder is a second way to the same file. A missing exception is only recorded, so
    // the check for connections still runs.
    try {
        getRawPcmFromVideo(path, 48000, nullProgressReceiver);
        ADD_FAILURE() << "no exception";
    } catch (Exception const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Demuxer failed loading file."));
    }
    // Waits up to 200 ms without an event loop. A connection made during either open above would
    // be waiting in the listen queue and be found now.
    EXPECT_FALSE(server.waitForNewConnection(200));
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(MediaFile, OpensLocalFilesWithItsLimits)
{
    pellwick::test::ClipSpec wav;
    wav.container = pellwick::test::ClipSpec::Container::Wav;
    // A colon in the name names no protocol.
    QString const path = autosynctest::clip(QStringLiteral("http:tones.wav"), wav);
    QString error;
    media::FormatContextPtr const format = media::openMediaFile(path, &error);
    ASSERT_TRUE(format) << error.toStdString();
    EXPECT_STREQ(format->protocol_whitelist, "file");
    EXPECT_EQ(format->max_streams, media::MAX_STREAMS);
    EXPECT_EQ(format->probesize, media::PROBE_BYTES);
    ASSERT_EQ(format->nb_streams, 1u);
    media::CodecContextPtr const decoder = media::openDecoder(format.get(), 0, 1, &error);
    ASSERT_TRUE(decoder) << error.toStdString();
    EXPECT_EQ(decoder->sample_rate, 44100);
    // Stream 0 is the only one, so index 1 lies just past the end and must give no decoder.
    EXPECT_FALSE(media::openDecoder(format.get(), 1, 1));
}

} // namespace
