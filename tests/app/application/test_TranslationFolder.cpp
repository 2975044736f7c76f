// Where the program looks for its translations: the first folder that exists beside it.

#include "application/JyxApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

namespace {

TEST(TranslationFolderTest, FirstExistingFolderBesideTheProgram)
{
    struct Case
    {
        QStringList existing; // relative to the installation root; the program is in root/bin
        QString expected;
    };
    for (Case const& c : {
             Case{{"share/pellwick/translations", "translations", "bin/translations"}, "share/pellwick/translations"},
             Case{{"translations", "bin/translations"}, "translations"},
             Case{{"bin/translations"}, "bin/translations"},
             // None: the folder beside the program's folder, as built.
             Case{{}, "translations"},
         }) {
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (QString const& folder : c.existing)
            QDir(root.path()).mkpath(folder);
        EXPECT_EQ(findTranslationFolder(root.path() + QStringLiteral("/bin")),
                  QDir::cleanPath(root.path() + QLatin1Char('/') + c.expected))
            << qPrintable(c.existing.join(QLatin1Char(',')));
    }
}

TEST(TranslationFolderTest, QtLanguageNameIsTheLanguagePart)
{
    EXPECT_EQ(getQtLanguageName(QLocale(QStringLiteral("de_DE"))), QStringLiteral("de"));
    EXPECT_EQ(getQtLanguageName(QLocale(QStringLiteral("pt_BR"))), QStringLiteral("pt"));
    EXPECT_EQ(getQtLanguageName(QLocale(QStringLiteral("ja_JP"))), QStringLiteral("ja"));
}

} // namespace
