#pragma once
// Shared by the video tests: the clips (written once per test program into the temporary home),
// reading which frame a picture shows, waiting for the decoding thread, and a clock the test
// moves by hand.

#include "MediaClipWriter.h"

#include "video/player/TimeSource.h"

#include "TestSupport.h"

#include <QString>

#include <functional>

class VideoFrameWidget;

namespace videotest {

// Keeps FFmpeg from printing what its encoders do and what it rejects (the tests feed it damaged
// files on purpose).
void quietMediaLibrary();

QString clipFolder();
// A clip of frame numbers (25 fps, a key frame each second) of that length, written once.
QString frameClip(QString const& name, double seconds);
// A clip of any spec, written once.
QString clip(QString const& name, pellwick::test::ClipSpec const& spec);
// A file name in the folder that no file has.
QString missingClip();
// Random bytes named like a video.
QString garbageClip();
// An 8-second frame clip cut after half its bytes (the index at the front survives).
QString cutClip();
// An MP4 with sound and no picture.
QString soundOnlyClip();

// The frame number a picture shows (its grey level at the centre); -1 for no picture.
int frameOf(QImage const& picture);
int shownFrame(VideoFrameWidget const* renderer);

// Processes events until the condition holds; false when it did not within the time.
bool waitFor(std::function<bool()> const& condition, int milliseconds = 10000);

// Held while widgets are on screen: the offscreen platform's note on showing a top-level widget,
// and Qt Multimedia's note that it found no sound server, are all the warnings allowed.
class ScreenMessages
{
public:
    ~ScreenMessages();
    pellwick::test::MessageCatcher& catcher() { return m_catcher; }

private:
    pellwick::test::MessageCatcher m_catcher;
};

// A clock the test sets: starts at 1000 ms.
struct ManualTime
{
    qint64 now = 1000;
    TimeSource source()
    {
        return [this] { return now; };
    }
};

} // namespace videotest
