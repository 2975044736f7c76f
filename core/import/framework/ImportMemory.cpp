#include "import/framework/ImportMemory.h"

#include <algorithm>
#include <limits>

namespace {

qint64 saturatingProduct(qint64 a, qint64 b)
{
    qint64 product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<qint64>::max() : product;
}

qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

} // namespace

ImportMemory::ImportMemory(qint64 heldBytesPerSample)
    : m_heldBytesPerSample(std::max(heldBytesPerSample, STORED_BYTES_PER_SAMPLE))
{
}

void ImportMemory::addSeries(Channel::Type type, qint64 samples)
{
    samples = std::max<qint64>(0, samples);
    m_samples = saturatingSum(m_samples, samples);
    m_longest = std::max(m_longest, samples);
    m_preparationBytes = saturatingSum(m_preparationBytes, saturatingProduct(samples, preparationBytesPerSample(type)));
    if (preparationRewrites(type))
        m_longestRewritten = std::max(m_longestRewritten, samples);
}

qint64 ImportMemory::bytes() const
{
    qint64 const parse = saturatingSum(
        saturatingProduct(m_samples, m_heldBytesPerSample), saturatingProduct(m_longest, SERIES_WRITE_BYTES_PER_SAMPLE));
    qint64 const preparation = saturatingSum(saturatingSum(saturatingProduct(m_samples, STORED_BYTES_PER_SAMPLE),
                                                 m_preparationBytes),
        saturatingProduct(m_longestRewritten, SERIES_WRITE_BYTES_PER_SAMPLE));
    return std::max(parse, preparation);
}

qint64 ImportMemory::preparationBytesPerSample(Channel::Type type)
{
    switch (type) {
    // Read decoded and kept so, and searched for stray fixes (a copy within range, the fixes in
    // time order, those kept).
    case Channel::TYPE_LATITUDE:
    case Channel::TYPE_LONGITUDE:
        return 64;
    // Read decoded and kept so: the distance from speed; the quality's distance and its
    // satellites or dilution.
    case Channel::TYPE_SPEED:
    case Channel::TYPE_DISTANCE:
    case Channel::TYPE_GPS_DISTANCE:
    case Channel::TYPE_NUMBER_OF_SATELLITES:
    case Channel::TYPE_POSITIONAL_DOP:
        return 16;
    // Read decoded and smoothed over the run for the GPS accelerations.
    case Channel::TYPE_GPS_SPEED:
    case Channel::TYPE_ALTITUDE:
        return 24;
    // Read decoded and stored again as the GPS accelerations' copies.
    case Channel::TYPE_LONGITUDINAL_ACCELERATION:
    case Channel::TYPE_LATERAL_ACCELERATION:
        return 32;
    // Read decoded, unwrapped (decoded and stored) for the yaw rate, and stored back.
    case Channel::TYPE_HEADING:
        return 48;
    default:
        return 0;
    }
}

bool ImportMemory::preparationRewrites(Channel::Type type)
{
    switch (type) {
    case Channel::TYPE_LATITUDE:
    case Channel::TYPE_LONGITUDE:
    case Channel::TYPE_LONGITUDINAL_ACCELERATION:
    case Channel::TYPE_LATERAL_ACCELERATION:
    case Channel::TYPE_HEADING:
        return true;
    default:
        return false;
    }
}
