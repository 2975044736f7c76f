// Settings accessors: every call opens the settings anew, so a per-user value costs a handle
// each time. The most recent user's picture must not make that dearer (the handle finds its
// group from the user id alone), and saving the selection must stay cheap.
//
//   ./build/bench/settings
//
// Runs on a settings file in a temporary folder, never on the user's.

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "WidgetBenchMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A picture whose PNG form is about 100 KB: noise does not compress.
QPixmap largeIcon()
{
    QImage image(160, 160, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    }
    return QPixmap::fromImage(image);
}

// Each case works on a settings file of its own, with a logged-in user with or without picture.
void useSettingsFile(char const* name, bool withIcon)
{
    QCoreApplication::setApplicationName(QString::fromLatin1(name));
    JyxSettings::setMostRecentUser(JyxSettings::User(QStringLiteral("3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41"),
                                                     QStringLiteral("@driver"), QStringLiteral("Driver"),
                                                     withIcon ? largeIcon() : QPixmap(), QString(),
                                                     QDateTime::currentDateTime(), QString()));
    JyxUserSettings::setGridVisibility(true);
}

void BM_ThousandGridVisibilityReads(benchmark::State& state)
{
    bool const withIcon = state.range(0) != 0;
    useSettingsFile(withIcon ? "BenchWithIcon" : "BenchWithoutIcon", withIcon);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(JyxUserSettings::getGridVisibility());
    }
    state.SetLabel(withIcon ? "100 KB icon" : "no icon");
}
BENCHMARK(BM_ThousandGridVisibilityReads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every write rewrites the whole file, the user's picture included.
void BM_SetLastSelectedLapIds(benchmark::State& state)
{
    bool const withIcon = state.range(0) != 0;
    useSettingsFile(withIcon ? "BenchSelectionWithIcon" : "BenchSelection", withIcon);
    QList<int> ids;
    for (int i = 0; i < 100; ++i)
        ids.append(1000 + i);
    for (auto _ : state) {
        ids.first() = ids.first() + 1; // a real change every time
        JyxUserSettings::setLastSelectedLapIds(ids);
    }
    state.SetLabel(withIcon ? "100 KB icon" : "no icon");
}
BENCHMARK(BM_SetLastSelectedLapIds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Qt 5.15's offscreen platform plugin never frees its screen; in a sanitizer build LeakSanitizer
// would report it at exit. A benchmark is no leak check.
extern "C" char const* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PELLWICK_PAUSE_LEAK_CHECK();
    QGuiApplication app(argc, argv);
    PELLWICK_RESUME_LEAK_CHECK();
    QCoreApplication::setOrganizationName(QStringLiteral("Pellwick"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
