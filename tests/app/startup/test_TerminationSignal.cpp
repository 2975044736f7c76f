// SIGTERM becomes a signal on the event loop, and the previous disposition comes back after.

#include "startup/TerminationSignal.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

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
        EXPECT_TRUE(requested.wait(5000));
        EXPECT_EQ(requested.count(), 1);
    }
    EXPECT_EQ(currentHandler(), SIG_DFL);
}

} // namespace
