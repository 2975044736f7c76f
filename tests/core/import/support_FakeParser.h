#pragma once
// A parser of the import tests: takes the extensions it is given and does whatever its
// behaviour says with the file, recording every call.

#include "import/framework/Parser.h"

#include "model/storage/MemoryStore.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace pellwick::test {

class FakeParser : public Parser
{
public:
    // The parser's arguments as a behaviour sees them.
    struct Call
    {
        QString fileName;
        QList<QString>& sourceFiles;
        QMap<int, JyxReference<Channel>> const& channelMap;
        QMap<QString, QStringList>& warnings;
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData;
    };
    using Behaviour = std::function<JyxReference<Store>(Call&)>;

    FakeParser(ParserType type, QList<QPair<QString, QString>> fileTypes, Behaviour behaviour = Behaviour())
        : m_type(type)
        , m_fileTypes(std::move(fileTypes))
        , m_behaviour(std::move(behaviour))
    {
    }

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject*, char const*) const override
    {
        calls.append(fileName);
        if (!m_behaviour)
            return JyxReference<Store>();
        Call call{fileName, sourceFiles, channelMap, warnings, unmappedData};
        JyxReference<Store> const store = m_behaviour(call);
        if (store)
            stores.append(store);
        return store;
    }
    QList<QPair<QString, QString>> getFileTypes() const override { return m_fileTypes; }
    bool parsesExtension(QString const& extension) const override
    {
        for (auto const& type : m_fileTypes) {
            if (type.first == extension)
                return true;
        }
        return false;
    }
    ParserType getType() const override { return m_type; }
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const&) const override { return {}; }

    // The files parseFile was called with, and the stores it returned.
    mutable QStringList calls;
    mutable QList<JyxReference<Store>> stores;

private:
    ParserType m_type;
    QList<QPair<QString, QString>> m_fileTypes;
    Behaviour m_behaviour;
};

inline bool isClosed(JyxReference<Store> const& store)
{
    return dynamic_cast<MemoryStore*>(store.data())->isClosed();
}

} // namespace pellwick::test
