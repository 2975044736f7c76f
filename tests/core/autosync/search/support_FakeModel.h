#pragma once
// A model whose prediction is given: the offset search without a network.

#include "autosync/network/AutosyncModel.h"

namespace autosynctest {

class FakeModel : public AutosyncModel
{
public:
    explicit FakeModel(QVector<double> const& predicted)
        : m_predicted(predicted)
    {
    }

    QVector<Measurement> extractAcceleration(QVector<float> const&, ProgressReceiver progress) override
    {
        progress(0.0);
        QVector<Measurement> result;
        for (int i = 0; i < m_predicted.size(); ++i)
            result.append(Measurement(i, m_predicted[i]));
        progress(1.0);
        return result;
    }
    void save(QString const&) override {}

private:
    QVector<double> m_predicted;
};

} // namespace autosynctest
