/*
 * Computes a SHA-256 digest from data fed in pieces of any size, along one of two paths fixed at
 * construction. On the accelerated path addData() gathers input into 64-byte blocks, compress()
 * folds them into m_state, and hexResult() pads the rest through addData() itself. Otherwise all
 * data goes to QCryptographicHash and the buffer, state and length stay unused.
 */
#include "import/framework/Sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define PELLWICK_SHA_X86 1
#endif

namespace {

// clang-format off
constexpr std::uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
// clang-format on

constexpr std::array<std::uint32_t, 8> INITIAL_STATE
    = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef PELLWICK_SHA_X86
// The 64 rounds of each 64-byte block with the SHA extensions: the state is held as the
// register pairs ABEF and CDGH that the round instructions work on.
__attribute__((target("sha,sse4.1,ssse3"))) void compressSha(
    std::uint32_t* state, unsigned char const* data, qint64 count)
{
    // SHA-256 reads its words big-endian, so this mask reverses the bytes within each 32-bit lane:
    // 61 62 63 80 becomes 0x61626380.
    __m128i const byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(state)), 0xB1); // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(state + 4)), 0x1B); // EFGH
    // The letters name the lanes from highest to lowest. This must come before the next line,
    // which overwrites the E and F still needed here.
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0); // CDGH

    for (qint64 block = 0; block < count; ++block, data += 64) {
        __m128i const savedAbef = state0;
        __m128i const savedCdgh = state1;
        __m128i w[4];
        for (int group = 0; group < 16; ++group) {
            // The four registers form a ring of the last 16 schedule words. For group 4, current
            // holds words 0-3 and is replaced by words 16-19, with minus3 holding words 4-7 and
            // minus1 words 12-15.
            __m128i& current = w[group & 3];
            if (group < 4) {
                current
                    = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(data + 16 * group)), byteSwap);
            } else {
                __m128i const& minus1 = w[(group - 1) & 3];
                __m128i const& minus2 = w[(group - 2) & 3];
                __m128i const& minus3 = w[(group - 3) & 3];
                // current still holds the words of group - 4.
                __m128i const x
                    = _mm_add_epi32(_mm_sha256msg1_epu32(current, minus3), _mm_alignr_epi8(minus1, minus2, 4));
                // The last term needs the word two places back, so words 18 and 19 depend on 16
                // and 17 made by this same instruction.
                current = _mm_sha256msg2_epu32(x, minus1);
            }
            __m128i msg = _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<__m128i const*>(K256 + 4 * group)));
            // Each instruction runs two rounds on the low two words of msg and returns the new
            // ABEF; the old ABEF serves as the new CDGH. The registers therefore swap roles here
            // and swap back in the second call, after the shuffle has brought down the upper two
            // words.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B); // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1); // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8); // ABEF -> HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#endif

} // namespace

bool Sha256::accelerated()
{
#ifdef PELLWICK_SHA_X86
    // The SHA extensions are CPUID leaf 7, EBX bit 29 (clang has no "sha" name for
    // __builtin_cpu_supports).
    static bool const supported = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // The call returns 0 where the processor has no leaf 7, and b is then not looked at.
        bool const sha = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
        return sha && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    }();
    return supported;
#else
    return false;
#endif
}

// A request for acceleration is granted only if the processor supports it, which keeps compress()
// from running instructions it lacks.
Sha256::Sha256(bool useAccelerated)
    : m_accelerated(useAccelerated && accelerated())
    , m_fallback(QCryptographicHash::Sha256)
    , m_state(INITIAL_STATE)
{
}

void Sha256::compress(unsigned char const* blocks, qint64 count)
{
#ifdef PELLWICK_SHA_X86
    compressSha(m_state.data(), blocks, count);
#else
    // Not reached in such a build: accelerated() is false there, so addData() stays on the
    // fallback.
    Q_UNUSED(blocks);
    Q_UNUSED(count);
#endif
}

void Sha256::addData(char const* data, qint64 length)
{
    if (!m_accelerated) {
        // QCryptographicHash takes an int length.
        while (length > 0) {
            int const part = int(std::min<qint64>(length, 1 << 30));
            m_fallback.addData(data, part);
            data += part;
            length -= part;
        }
        return;
    }
    auto const* bytes = reinterpret_cast<unsigned char const*>(data);
    m_length += std::uint64_t(length);
    // Between calls m_buffered is below 64. With 60 bytes held and 200 arriving, 4 complete the
    // buffer, 192 are compressed straight from the input as three blocks, and 4 are kept.
    if (m_buffered > 0) {
        int const take = int(std::min<qint64>(length, 64 - m_buffered));
        std::memcpy(m_buffer + m_buffered, bytes, size_t(take));
        m_buffered += take;
        bytes += take;
        length -= take;
        // Without this return the copy at the end would reset m_buffered to 0 and lose the bytes
        // gathered so far.
        if (m_buffered < 64)
            return;
        compress(m_buffer, 1);
        m_buffered = 0;
    }
    qint64 const blocks = length / 64;
    if (blocks > 0)
        compress(bytes, blocks);
    bytes += blocks * 64;
    length -= blocks * 64;
    std::memcpy(m_buffer, bytes, size_t(length));
    m_buffered = int(length);
}

QString Sha256::hexResult()
{
    if (!m_accelerated)
        return QString::fromLatin1(m_fallback.result().toHex());
    // Taken before padding, since addData() counts the padding bytes into m_length too.
    std::uint64_t const bits = m_length * 8;
    unsigned char padding[72] = {0x80};
    // Padding must end 8 bytes short of a block boundary, leaving room for the length. With 10
    // bytes held it takes 46; with 60 held it takes 60 and spills into a second block. The result
    // runs from 1 to 64, so the 0x80 marker always fits.
    int const padLength = (m_buffered < 56 ? 56 : 120) - m_buffered;
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    std::uint64_t const length = m_length;
    addData(reinterpret_cast<char const*>(padding), padLength);
    addData(reinterpret_cast<char const*>(lengthBytes), 8);
    m_length = length;
    QByteArray digest(32, '\0');
    for (int i = 0; i < 8; ++i) {
        // The buffer is now empty and m_state final; its words are written out high byte first, so
        // 0x6a09e667 gives 6a 09 e6 67.
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = char(m_state[size_t(i)] >> (24 - 8 * j));
    }
    return QString::fromLatin1(digest.toHex());
}
