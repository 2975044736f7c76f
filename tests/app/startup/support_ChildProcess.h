#pragma once
// A program of the build started as a child process with a home, data, settings and temporary
// folder of its own; its "key=value" lines on stdout are collected.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class ChildHome
{
public:
    ChildHome();

    bool isValid() const { return m_home.isValid(); }
    QString path() const { return m_home.path(); }
    // The program's data folder and settings file below the home.
    QString dataFolder() const;
    QString settingsFile() const;
    void writeSetting(QString const& key, QVariant const& value) const;

    // Started, not yet finished.
    std::unique_ptr<QProcess> start(QString const& program, QStringList const& arguments,
        QMap<QString, QString> const& environment = {}) const;

private:
    QTemporaryDir m_home;
};

struct ChildResult
{
    int exitCode = -1;
    bool crashed = false;
    QMap<QString, QString> values;
    QString output;
    QString errors;
};

// Waits for the end (failing the test on a timeout) and collects what the program printed.
ChildResult finish(QProcess& process, int timeoutMs = 60000);
