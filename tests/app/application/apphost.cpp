// Start-up host of the application object tests: builds the application object as the program
// does and reports on stdout what the test looks at, one "key=value" per line.
//
//   pellwick_apphost <case> [DEBUG]
//   start     identity, working folder, instance lock, handler, boot counter before and after
//             the first loop pass
//   notify    what notify returns for exceptions thrown by event handlers
//   language  <folder>: translations after switching to de_DE, then ja_JP
//   quit      the order of the quit handlers
// PELLWICK_APPHOST_ANSWER names the button to press when the boot-crash box appears.

#include "application/JyxApplication.h"
#include "devices/DeviceNotifier.h"
#include "diagnostics/PaperTrailLogger.h"
#include "model/foundation/Exception.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/storage/MemoryStore.h"
#include "settings/JyxSettings.h"
#include "state/GlobalState.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

// Qt 5.15's offscreen platform plugin never frees the screen it creates (as in the test main).
extern "C" char const* __lsan_default_suppressions()
{
    // The pattern is matched against the frames of a leak's allocation stack, so every leak
    // allocated through the plugin is silenced, not just the screen.
    return "leak:libqoffscreen.so\n";
}
extern "C" char const* __asan_default_options()
{
    // The slower unwinder also gets through frames built without frame pointers. With the fast one
    // an allocation stack could end before it reaches the plugin, and the suppression above would
    // not match.
    return "fast_unwind_on_malloc=0";
}

namespace {

// The reader splits a line at its first "=", so a key must not contain one while a value may. A
// line break in a value would cut it short.
void report(QString const& key, QString const& value)
{
    std::printf("%s=%s\n", qPrintable(key), qPrintable(value));
    // Output to a pipe is buffered in blocks, so without the flush a crash would lose the lines
    // already reported.
    std::fflush(stdout);
}

void report(QString const& key, int value)
{
    report(key, QString::number(value));
}

// The shared state's store: reports what has happened already when it is closed.
class ReportingStore : public MemoryStore
{
public:
    // Both reports come before the base class closes the store, so they show the state at the
    // moment closing begins. If nothing closes the store, the two keys are missing from the
    // output.
    void close() override
    {
        report(QStringLiteral("storeClosed.loggerRunning"), PaperTrailLogger::isRunning() ? 1 : 0);
        DeviceNotifier* notifier = DeviceNotifier::getNotifier();
        report(QStringLiteral("storeClosed.notifierRegistered"), notifier->isRegistered() ? 1 : 0);
        MemoryStore::close();
    }
};

// Its event handler throws for a QEvent::User and leaves other events to QObject, so a test
// decides exactly when an exception reaches notify.
class Thrower : public QObject
{
public:
    enum Kind { CLOSED_STORE, RUNTIME };
    explicit Thrower(Kind kind)
        : m_kind(kind)
    {
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (m_kind == CLOSED_STORE)
            throw StoreClosedException();
        // The text is distinctive so that a test can look for it in the log.
        throw std::runtime_error("broken");
    }

private:
    Kind m_kind;
};

} // namespace

int main(int argc, char** argv)
{
    QString const mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The second argument has two uses: the word DEBUG, or the translation folder in the language
    // case.
    bool const debug = argc > 2 && QByteArray(argv[2]) == "DEBUG";
    // Set before the application object is built, because the message handler that the start case
    // looks for is not installed in debug mode.
    JyxSettings::setDebugMode(debug);
    if (mode == QLatin1String("language") && argc > 2)
        JyxApplication::setTranslationDirectory(QString::fromLocal8Bit(argv[2]));

    QByteArray const answer = qgetenv("PELLWICK_APPHOST_ANSWER");
    JyxApplication::setBootPromptHook([answer](QMessageBox& box) {
        report(QStringLiteral("box"), box.windowTitle());
        // A box without a default button is reported as an empty value.
        report(QStringLiteral("defaultButton"), box.defaultButton() ? box.defaultButton()->text() : QString());
        QPointer<QMessageBox> guarded(&box);
        // The press waits until an event loop runs again, after this hook has returned. By then
        // the box may be gone, hence the guarded pointer.
        QTimer::singleShot(0, [guarded, answer] {
            if (!guarded)
                return;
            // The whole button text must be equal. If the answer matches no button, nothing is
            // pressed and the box stays open.
            for (QAbstractButton* button : guarded->buttons()) {
                if (button->text() == QString::fromUtf8(answer))
                    button->click();
            }
        });
    });

    JyxApplication app(argc, argv);

    if (mode == QLatin1String("start")) {
        report(QStringLiteral("organization"), QCoreApplication::organizationName());
        report(QStringLiteral("application"), QCoreApplication::applicationName());
        report(QStringLiteral("version"), QCoreApplication::applicationVersion());
        report(QStringLiteral("cwd"), QDir::currentPath());
        report(QStringLiteral("dataFolderReady"), app.isDataFolderReady() ? 1 : 0);
        report(QStringLiteral("instanceLock"), app.holdsInstanceLock() ? 1 : 0);
        // Installing a handler is how Qt hands out the previous one, so the default goes in for a
        // moment and the old one is put back at once.
        QtMessageHandler const handler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(handler);
        report(QStringLiteral("handler"), handler == &PaperTrailLogger::messageHandler ? 1 : 0);
        report(QStringLiteral("countBeforeLoop"), JyxSettings::getIncompleteBootCount());
        // The delay lets the loop make its first pass, where the boot counter is reset, before the
        // counter is read again.
        QTimer::singleShot(50, &app, [] {
            report(QStringLiteral("countAfterLoop"), JyxSettings::getIncompleteBootCount());
            QCoreApplication::quit();
        });
        return app.exec();
    }

    if (mode == QLatin1String("notify")) {
        // The events go straight to notify without a running loop, because its return value is
        // what is being reported.
        Thrower closed(Thrower::CLOSED_STORE);
        Thrower runtime(Thrower::RUNTIME);
        QEvent first(QEvent::User);
        report(QStringLiteral("closedStore"), app.notify(&closed, &first) ? 1 : 0);
        QEvent second(QEvent::User);
        report(QStringLiteral("runtimeError"), app.notify(&runtime, &second) ? 1 : 0);
        return 0;
    }

    if (mode == QLatin1String("language")) {
        // Without a matching translation translate returns the source text, so "Hello" or "Cancel"
        // in the output means that no installed file had an entry.
        auto show = [](QString const& step) {
            report(step + QStringLiteral(".program"), QCoreApplication::translate("Fixture", "Hello"));
            report(step + QStringLiteral(".qt"), QCoreApplication::translate("QtFixture", "Cancel"));
        };
        show(QStringLiteral("initial"));
        app.setLanguage(QLocale(QStringLiteral("de_DE")));
        show(QStringLiteral("de"));
        app.setLanguage(QLocale(QStringLiteral("ja_JP")));
        show(QStringLiteral("ja"));
        return 0;
    }

    if (mode == QLatin1String("quit")) {
        // The guarded pointers turn null when their objects are deleted, which is how deletion is
        // seen after exec.
        QPointer<DeviceNotifier> notifier = DeviceNotifier::getNotifier();
        QPointer<QNetworkAccessManager> network = getNetwork();
        // This reference keeps the store alive, so it can still be asked whether it was closed
        // after the loop has ended.
        JyxReference<ReportingStore> const store(new ReportingStore);
        GlobalState::instance()->setStore(store);
        QTimer::singleShot(0, &app, [&] {
            report(QStringLiteral("running.loggerRunning"), PaperTrailLogger::isRunning() ? 1 : 0);
            report(QStringLiteral("running.notifierRegistered"), notifier && notifier->isRegistered() ? 1 : 0);
            QCoreApplication::quit();
        });
        int const result = app.exec();
        report(QStringLiteral("afterExec.notifierDeleted"), notifier ? 0 : 1);
        // Carries out deletions still queued by deleteLater, so a network manager waiting for one
        // would be gone before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        report(QStringLiteral("afterExec.networkAlive"), network && network == getNetwork() ? 1 : 0);
        report(QStringLiteral("afterExec.storeClosed"), store->isClosed() ? 1 : 0);
        GlobalState::instance()->setStore(StoreRef());
        return result;
    }

    // An unknown or missing case ends with 2, so it cannot pass for a successful run.
    return 2;
}
