// SIGTERM becomes a signal on the event loop, and the previous disposition comes back after; the
// program quits on it even while a modal message box is open.

#include "startup/Startup.h"
#include "startup/TerminationSignal.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace {

void (*currentHandler())(int)
{
    struct sigaction action {};
    sigaction(SIGTERM, nullptr, &action);
    return action.sa_handler;
}

TEST(TerminationSignal, SigtermIsDeliveredOnTheEventLoopOnce)
{
    ASSERT_EQ(currentHandler(), SIG_DFL);
    {
        TerminationSignal termination;
        ASSERT_TRUE(termination.isInstalled());
        QSignalSpy requested(&termination, &TerminationSignal::terminationRequested);
        ASSERT_EQ(::raise(SIGTERM), 0); // the process lives on
        EXPECT_TRUE(requested.wait(30000));
        EXPECT_EQ(requested.count(), 1);
    }
    EXPECT_EQ(currentHandler(), SIG_DFL);
}

// "Log in to Cloud" in a build without a service shows a box over the window (or over nothing,
// when no window of the program was active): SIGTERM while it waits for its OK ends the program.
// Before the main window exists the agreement is the one window. The log names what is closed.
TEST(TerminationSignal, AModalBoxDoesNotKeepTheProgramFromQuitting)
{
    enum class Place { WithoutParent, OverTheWindow, NoWindowYet };
    struct Case
    {
        char const* name;
        Place place;
        char const* title;
        QStringList logged;
    };
    QList<Case> const cases = {
        {"box without a parent", Place::WithoutParent, "Log in to Cloud",
            {QStringLiteral("Terminated: closing \"Log in to Cloud\""),
                QStringLiteral("Terminated: closing the main window")}},
        {"box over the window", Place::OverTheWindow, "Log in to Cloud",
            {QStringLiteral("Terminated: closing \"Log in to Cloud\""),
                QStringLiteral("Terminated: closing the main window")}},
        {"the agreement, no main window yet", Place::NoWindowYet, "End User License Agreement",
            {QStringLiteral("Terminated: closing \"End User License Agreement\""),
                QStringLiteral("Terminated: there is no main window yet; the start ends")}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pellwick::test::MessageCatcher messages;
        QWidget window;
        window.resize(400, 300);
        bool const withWindow = c.place != Place::NoWindowYet;
        if (withWindow)
            window.show();
        TerminationSignal termination;
        ASSERT_TRUE(termination.isInstalled());
        QObject::connect(&termination, &TerminationSignal::terminationRequested, &window,
                         [&window, withWindow] { Startup::closeForTermination(withWindow ? &window : nullptr); });
        bool boxEnded = false;
        QTimer::singleShot(0, &window, [&] {
            QMessageBox box(QMessageBox::Information, QString::fromLatin1(c.title),
                            QStringLiteral("This build has no cloud service configured."), QMessageBox::Ok,
                            c.place == Place::OverTheWindow ? &window : nullptr);
            // Raised once the box's own loop runs.
            QTimer::singleShot(0, &box, [] { ::raise(SIGTERM); });
            box.exec();
            boxEnded = true;
        });
        // A safety net against a program that does not quit: the box is closed and the loop left
        // with another code, so the test fails instead of hanging.
        bool stuck = false;
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&stuck] {
            stuck = true;
            while (QWidget* const modal = QApplication::activeModalWidget()) {
                modal->hide();
                if (auto* const box = qobject_cast<QMessageBox*>(modal))
                    box->done(0);
            }
            QCoreApplication::exit(7);
        });
        safety.start(30000);
        int const code = QApplication::exec();
        safety.stop();
        EXPECT_FALSE(stuck);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(boxEnded);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(messages.texts(QtInfoMsg), c.logged);
        // The offscreen platform's notes on what it cannot do for a window are no fault.
        for (QString const& problem : messages.problems())
            EXPECT_TRUE(problem.startsWith(QStringLiteral("This plugin does not support "))) << problem.toStdString();
    }
}

} // namespace
