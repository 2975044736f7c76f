// Model files: the library's byte layout written out by hand, saving and loading, and files that
// must not be read.

#include "autosync/network/AutosyncModelInternal.h"

#include "network/support_Networks.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using autosync::FRAME_BINS;

// The bytes come out little-endian whatever the byte order of the machine.
QByteArray u64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The length counts the characters only and no terminator follows, so "all" takes 8 + 3 = 11
// bytes.
QByteArray text(QByteArray const& value)
{
    return u64(quint64(value.size())) + value;
}

// The count is of values, not bytes: 16 biases give a count of 16 and then 64 bytes.
QByteArray floats(QVector<float> const& values)
{
    QByteArray bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.constData(), size_t(bytes.size()));
    return u64(quint64(values.size())) + bytes;
}

// The library's binary archive of the fixed layout: the layer list, then each layer's weights and
// biases as counted vectors. Numbers are little-endian, texts have an 8-byte length.
QByteArray handWrittenModel(QVector<float> const& conv, QVector<float> const& convBias, QVector<float> const& hidden,
                            QVector<float> const& hiddenBias, QVector<float> const& output, float outputBias)
{
    // The number of layers comes first. With it the list takes 8 + 75 + 39 + 39 = 161 bytes, on
    // which the offsets in the damaged-file test rely.
    QByteArray layers = u64(3);
    // Convolution: input 25 x 128 x 1, window 25 x 25, 16 maps, connection table of 0 rows and 0
    // columns ("all"), valid padding (0), with bias, strides 1 and 1.
    layers += text("conv<tan_h>") + u32(25) + u32(128) + u32(1) + u32(25) + u32(25) + u32(16) + u32(0) + u32(0)
        + text("all") + u32(0) + QByteArray(1, '\1') + u32(1) + u32(1);
    // Fully connected 1664 -> 16 and 16 -> 1, with bias.
    layers += text("fully_connected<tan_h>") + u32(1664) + u32(16) + QByteArray(1, '\1');
    layers += text("fully_connected<tan_h>") + u32(16) + u32(1) + QByteArray(1, '\1');
    // The single output bias is still written as a vector with its own count of 1. Six counts and
    // 36673 floats after the list make a file of 161 + 48 + 146692 = 146901 bytes.
    return layers + floats(conv) + floats(convBias) + floats(hidden) + floats(hiddenBias) + floats(output)
        + floats({outputBias});
}

// The file is closed, and so fully written, when the function returns. Opening it truncates an
// existing file, so a name can be used again for each case.
QString writeFile(QString const& name, QByteArray const& bytes)
{
    QString const path = pellwick::test::temporaryHome() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray readFile(QString const& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(ModelFile, TheLibrarysLayoutByHand)
{
    // Everything 0 but the output's bias: every prediction is tanh(0.5) / 4.
    QByteArray const bytes = handWrittenModel(QVector<float>(10000), QVector<float>(16), QVector<float>(26624),
                                              QVector<float>(16), QVector<float>(16), 0.5f);
    EXPECT_EQ(bytes.size(), AutosyncModelInternal::modelFileSize());
    EXPECT_TRUE(AutosyncModelInternal::hasModelFileLayout(bytes));
    JyxReference<AutosyncModel> const model = AutosyncModel::loadFromFile(writeFile("hand.bin", bytes));
    QVector<Measurement> const result
        = model->extractAcceleration(autosynctest::randomSpectrogram(30, 1), nullProgressReceiver);
    // 30 frames leave 30 - 24 = 6 windows.
    ASSERT_EQ(result.size(), 6);
    for (Measurement const& m : result)
        EXPECT_FLOAT_EQ(float(m.value), std::tanh(0.5f) * 0.25f);

    // Saving writes the same layout.
    QVector<float> const parameters = autosynctest::randomParameters(9);
    AutosyncModelInternal saved;
    saved.setParameters(parameters);
    QString const path = pellwick::test::temporaryHome() + QStringLiteral("/saved.bin");
    saved.save(path);
    // The parameters are cut at 10000, 10016, 36640, 36656 and 36672, where each layer's weights
    // and biases begin. Comparing whole files also catches a wrong order, count or layer field.
    EXPECT_EQ(readFile(path),
              handWrittenModel(parameters.mid(0, 10000), parameters.mid(10000, 16), parameters.mid(10016, 26624),
                               parameters.mid(36640, 16), parameters.mid(36656, 16), parameters[36672]));
}

TEST(ModelFile, SavedAndLoadedPredictsTheSame)
{
    AutosyncModelInternal model;
    model.setParameters(autosynctest::randomParameters(10));
    QString const path = pellwick::test::temporaryHome() + QStringLiteral("/model.bin");
    model.save(path);
    model.save(path); // an existing file is replaced
    JyxReference<AutosyncModel> const loaded = AutosyncModel::loadFromFile(path);
    // Loading hands out the base type, but the test needs parameters() and setPrediction() of the
    // internal one.
    auto* internal = dynamic_cast<AutosyncModelInternal*>(loaded.data());
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->parameters(), model.parameters());
    QVector<float> const spectrogram = autosynctest::randomSpectrogram(200, 11);
    for (auto const prediction : {AutosyncModelInternal::Prediction::Library, AutosyncModelInternal::Prediction::Direct}) {
        model.setPrediction(prediction);
        // Both models must be set to the same way of predicting, as the results are compared
        // exactly.
        internal->setPrediction(prediction);
        EXPECT_EQ(internal->extractAcceleration(spectrogram, nullProgressReceiver),
                  model.extractAcceleration(spectrogram, nullProgressReceiver));
    }

    try {
        // The folder does not exist, so saving has to report the failure and not create the path.
        model.save(pellwick::test::temporaryHome() + QStringLiteral("/no/such/folder/model.bin"));
        ADD_FAILURE() << "no exception";
    } catch (Exception const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Could not save model file"));
    }
}

TEST(ModelFile, FilesThatAreNotTheLayoutAreNotRead)
{
    QVector<float> const parameters = autosynctest::randomParameters(12);
    QByteArray const good = handWrittenModel(parameters.mid(0, 10000), parameters.mid(10000, 16),
                                             parameters.mid(10016, 26624), parameters.mid(36640, 16),
                                             parameters.mid(36656, 16), parameters[36672]);
    // Offsets: the layer list is 161 bytes; the first weight count follows it.
    int const firstCount = 161;
    // 161 + 8 + 40000 = 40169, where the count of the 16 convolution biases stands.
    int const secondCount = firstCount + 8 + 10000 * 4;

    // Overwrites as many bytes as it is given in a copy of the good file. The length stays right,
    // so such a case can be refused only for its content.
    auto replaced = [&good](int at, QByteArray const& bytes) {
        QByteArray changed = good;
        changed.replace(at, bytes.size(), bytes);
        return changed;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    QByteArray nanBytes(4, '\0');
    std::memcpy(nanBytes.data(), &nan, 4);
    struct Case
    {
        char const* name;
        QByteArray bytes;
    };
    // Offset 0x10 is 8 + 8, the first letter of the first layer's name, and the new name is also
    // 11 characters long. Offset 0x1b is 8 + 19, the input size of 25 right after that name. The
    // bad weight is number 100, as 400 bytes hold 100 floats.
    QList<Case> const cases = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(int(good.size()), '\x5a')},
        {"cut short", good.left(good.size() - 1)},
        {"longer", good + QByteArray(1, '\0')},
        {"a count of 2^40", replaced(firstCount, u64(quint64(1) << 40))},
        {"a count one more, the file as long", replaced(secondCount, u64(17))},
        {"another input size", replaced(0x1b, u32(26))},
        {"another layer", replaced(0x10, QByteArray("conv<relu>>"))},
        {"three layers said four", replaced(0, u64(4))},
        {"a weight not a number", replaced(firstCount + 8 + 400, nanBytes)},
    };
    EXPECT_TRUE(AutosyncModelInternal::hasModelFileLayout(good));
    // The undamaged file must load by the same route, or the refusals below would prove nothing.
    // An exception here fails the test.
    AutosyncModel::loadFromFile(writeFile("good.bin", good));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AutosyncModel::loadFromFile(writeFile("bad.bin", c.bytes));
            ADD_FAILURE() << "loaded";
        } catch (AutosyncException const& e) {
            EXPECT_EQ(e.getCode(), 5);
            EXPECT_EQ(e.getMessage(), QStringLiteral("Could not load model file"));
        }
    }
    // The second path is a folder: it exists but cannot be read as a model file, and must give the
    // same error code as a missing one.
    for (QString const& path : {pellwick::test::temporaryHome() + QStringLiteral("/missing.bin"),
                                pellwick::test::temporaryHome()}) {
        try {
            AutosyncModel::loadFromFile(path);
            ADD_FAILURE() << "loaded " << path.toStdString();
        } catch (AutosyncException const& e) {
            EXPECT_EQ(e.getCode(), 5);
        }
    }
}

} // namespace
