#pragma once
// Catches the warnings the offscreen platform gives when a top-level window is shown ("This plugin
// does not support propagateSizeHints()", and "... raise()" for a tool window) and fails the test
// on any other warning.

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
        QStringList const notes{QStringLiteral("This plugin does not support propagateSizeHints()"),
                                QStringLiteral("This plugin does not support raise()")};
        for (QString const& problem : m_catcher.problems())
            EXPECT_TRUE(notes.contains(problem)) << problem.toStdString();
    }
    MessageCatcher& catcher() { return m_catcher; }

private:
    MessageCatcher m_catcher;
};

} // namespace pellwick::test

// Readable texts in failure messages.
