#pragma once
// The main of a benchmark program that needs a widget application: settings and data go to a
// temporary home, the platform is offscreen unless one was chosen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

// What the application object allocates as it starts is never counted as a leak: Qt 5.15's
// offscreen platform plugin never frees the screen it creates then, and a leak matched against
// a suppression has its stack symbolized at exit, which reads the debug information of every
// library (about 0.4 s a program under the sanitizers). The leak checker's switches are there
// when the sanitizer runtime is loaded (weak: absent otherwise).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
#define PELLWICK_PAUSE_LEAK_CHECK() (__lsan_disable ? __lsan_disable() : void())
#define PELLWICK_RESUME_LEAK_CHECK() (__lsan_enable ? __lsan_enable() : void())

inline int runWidgetBenchmarks(int argc, char** argv, QString const& applicationName)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PELLWICK_PAUSE_LEAK_CHECK();
    QApplication application(argc, argv);
    PELLWICK_RESUME_LEAK_CHECK();
    QCoreApplication::setOrganizationName(QStringLiteral("Pellwick"));
    QCoreApplication::setApplicationName(applicationName);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
