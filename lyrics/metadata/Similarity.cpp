#include "lyrics/metadata/Similarity.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Longest common subsequence of a fixed pattern against a text, computed for
// every prefix of the text in one pass with 64 pattern bytes per machine
// word (bit-parallel: each step costs one addition per word).
class LcsPattern
{
public:
    LcsPattern(const unsigned char *pattern, int length, bool reversed)
        : m_length(length), m_words((length + 63) / 64), m_masks(size_t(256) * size_t(m_words), 0)
    {
        for (int i = 0; i < length; ++i) {
            const unsigned char byte = pattern[reversed ? length - 1 - i : i];
            m_masks[size_t(byte) * size_t(m_words) + size_t(i / 64)] |= std::uint64_t(1) << (i % 64);
        }
    }

    // Calls step(k, lcs) after each of the first `count` bytes of `text`
    // (read backwards from its end when `reversed`), with lcs the LCS of the
    // pattern and those k bytes.
    template<typename Step>
    void scan(const unsigned char *text, int textLength, int count, bool reversed, Step step) const
    {
        std::vector<std::uint64_t> v(size_t(m_words), ~std::uint64_t(0));
        for (int k = 0; k < count; ++k) {
            const unsigned char byte = text[reversed ? textLength - 1 - k : k];
            const std::uint64_t *mask = &m_masks[size_t(byte) * size_t(m_words)];
            std::uint64_t carry = 0;
            for (int w = 0; w < m_words; ++w) {
                const std::uint64_t u = v[size_t(w)] & mask[w];
                const std::uint64_t sum = v[size_t(w)] + u;
                const std::uint64_t withCarry = sum + carry;
                carry = (sum < v[size_t(w)]) || (withCarry < sum) ? 1 : 0;
                v[size_t(w)] = withCarry | (v[size_t(w)] & ~u);
            }
            step(k + 1, matched(v));
        }
    }

private:
    int matched(const std::vector<std::uint64_t> &v) const
    {
        int count = 0;
        for (int w = 0; w < m_words; ++w) {
            std::uint64_t zeros = ~v[size_t(w)];
            if (w == m_words - 1 && m_length % 64 != 0)
                zeros &= (std::uint64_t(1) << (m_length % 64)) - 1;
            count += __builtin_popcountll(zeros);
        }
        return count;
    }

    int m_length;
    int m_words;
    std::vector<std::uint64_t> m_masks;
};

double ratio(int lcs, int lengths)
{
    return 100.0 * 2.0 * lcs / lengths;
}

// The best window score of `s` (the shorter) against `t`.
double bestWindow(const QByteArray &s, const QByteArray &t)
{
    const auto *sBytes = reinterpret_cast<const unsigned char *>(s.constData());
    const auto *tBytes = reinterpret_cast<const unsigned char *>(t.constData());
    const int m = s.size();
    const int n = t.size();
    double best = 0.0;
    auto consider = [&best, m](int windowLength, int lcs) { best = std::max(best, ratio(lcs, m + windowLength)); };

    // Every window of full length.
    const LcsPattern forward(sBytes, m, false);
    for (int start = 0; start + m <= n && best < 100.0; ++start) {
        forward.scan(tBytes + start, m, m, false, [&](int k, int lcs) {
            if (k == m)
                consider(m, lcs);
        });
    }
    // Prefixes shorter than m.
    forward.scan(tBytes, n, m - 1, false, consider);
    // Suffixes shorter than m: the pattern and the text both read backwards.
    const LcsPattern backward(sBytes, m, true);
    backward.scan(tBytes, n, m - 1, true, consider);
    return best;
}

} // namespace

double partial_ratio(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() && b.isEmpty())
        return 100.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    if (a.size() == b.size())
        return std::max(bestWindow(a, b), bestWindow(b, a));
    return a.size() < b.size() ? bestWindow(a, b) : bestWindow(b, a);
}

double text_similarity(const QString &a, const QString &b)
{
    return partial_ratio(a.toUtf8(), b.toUtf8());
}
