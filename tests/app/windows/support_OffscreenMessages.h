#pragma once
// Catches the one warning the offscreen platform gives when a top-level window is shown
// ("This plugin does not support propagateSizeHints()") and fails the test on any other warning.

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace pellwick::test {

class OffscreenMessages
{
public:
    OffscreenMessages() = default;
    ~OffscreenMessages()
    {
        for (QString const& problem : m_catcher.problems())
            EXPECT_EQ(problem, QStringLiteral("This plugin does not support propagateSizeHints()"));
    }
    MessageCatcher& catcher() { return m_catcher; }

private:
    MessageCatcher m_catcher;
};

} // namespace pellwick::test

// Readable texts in failure messages.
