#pragma once
// A test of the setup windows that tolerates what the test cannot have: the icons of the program's
// other resources reported missing, and the offscreen platform saying what it cannot do (raise a
// window, grab the keyboard for a menu). Any other warning fails the test.

#include "TestSupport.h"

#include <gtest/gtest.h>

class IconTolerantTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (QString const& problem : m_catcher.problems())
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Unknown icon: "))
                || problem.startsWith(QStringLiteral("This plugin does not support")))
                << problem.toStdString();
    }

    pellwick::test::MessageCatcher m_catcher;
};
