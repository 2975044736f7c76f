/*
 * Gives a child program a throwaway home and gathers what it printed. The constructor lays out the
 * folders, writeSetting can seed the settings file, and start points the child's environment at
 * both, so seeding comes before the launch. The ChildHome has to outlive the process, because the
 * temporary directory goes away with it. finish then turns the ended process into a ChildResult.
 */
#include "support_ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcessEnvironment>
#include <QSettings>

ChildHome::ChildHome()
{
    QDir home(m_home.path());
    home.mkpath(QStringLiteral(".config"));
    home.mkpath(QStringLiteral(".cache"));
    home.mkpath(QStringLiteral(".local/share"));
    home.mkpath(QStringLiteral("tmp"));
}

QString ChildHome::dataFolder() const
{
    return m_home.path() + QStringLiteral("/.local/share/Pellwick/Pellwick");
}

QString ChildHome::settingsFile() const
{
    return m_home.path() + QStringLiteral("/.config/Pellwick/Pellwick.conf");
}

void ChildHome::writeSetting(QString const& key, QVariant const& value) const
{
    // The destructor of this local object writes the file, so a process started after the call
    // reads the value.
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("EDITION_5/JyxSettingsVersion"), 2);
    settings.setValue(key, value);
}

std::unique_ptr<QProcess> ChildHome::start(
    QString const& program, QStringList const& arguments, QMap<QString, QString> const& extra) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    environment.insert(QStringLiteral("TMPDIR"), m_home.path() + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program's own services (the satellite images of its track map) go through a proxy on a
    // loopback port where nothing listens: the program starts offline, asking no name of the network.
    environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:1"));
    environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:1"));
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost,::1"));
    // Applied last, so an entry of the caller replaces one set above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        environment.insert(it.key(), it.value());
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_home.path());
    process->start(program, arguments);
    return process;
}

ChildResult finish(QProcess& process, int timeoutMs)
{
    ChildResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the kill to take effect, so that the exit status read below is final.
        process.waitForFinished();
        ADD_FAILURE() << "the program did not finish";
    }
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    result.output += QString::fromUtf8(process.readAllStandardOutput());
    // Holds just what nobody has read yet: a caller that drained stderr earlier has to put that
    // part back in front.
    result.errors += QString::fromUtf8(process.readAllStandardError());
    for (QString const& line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        int const equals = line.indexOf(QLatin1Char('='));
        // Splits at the first equals sign: "a=b=c" gives key "a" and value "b=c". A line that
        // starts with the sign is skipped, and a repeated key keeps its last value.
        if (equals > 0)
            result.values.insert(line.left(equals), line.mid(equals + 1));
    }
    return result;
}
