/*
 * Enciphers and deciphers byte arrays with AES, and on top of that turns texts into their stored
 * form and back. Every cipher call, static, member or text helper, goes through crypt(), which
 * checks mode, IV and key, builds the round keys and, when enciphering, adds the padding.
 * runMode() then chains the blocks, and RoundKeys does the arithmetic on one block. Refused input
 * comes back as an empty array, not as an error. Nothing is kept between calls: the key schedule
 * lives on the stack of one call, and the shared tables are constants.
 */
#include "core/QAESEncryption.h"

#include <algorithm>
#include <cstring>

namespace {

// Also the length of one round key and of the IV, whatever the key size.
constexpr int BlockLength = 16;
constexpr int MaxScheduleLength = 240; // AES-256: 15 round keys of 16 bytes

// FIPS-197 S-box and its inverse.
constexpr quint8 Sbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Must stay the exact inverse of Sbox, or deciphering breaks: Sbox[0x00] is 0x63, and
// InvSbox[0x63] is 0x00.
constexpr quint8 InvSbox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb,
    0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb,
    0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e,
    0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25,
    0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92,
    0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84,
    0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06,
    0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b,
    0x3a, 0x91, 0x11, 0x41, 0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73,
    0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e,
    0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4,
    0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f,
    0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef,
    0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61,
    0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};

// Round constants; index 0 is never used (the first one is Rcon[1]).
constexpr quint8 Rcon[11] = {0x8d, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

// The state is stored column by column (byte 4c + r is row r of column c).
// ShiftRows moves row r left by r columns: new[4c + r] = old[4((c + r) mod 4) + r].
constexpr int ShiftRowsFrom[16] = {0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11};
// Undoes ShiftRowsFrom: there byte 1 comes from byte 5, here byte 5 comes from byte 1.
constexpr int InvShiftRowsFrom[16] = {0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3};

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, tabulated for the
// factors MixColumns and InvMixColumns use, so a round is table look-ups only.
constexpr quint8 gfDouble(quint8 x)
{
    // The shift is done in int, so the bit pushed out is still there until the cast drops it; 0x1b
    // stands in for it. 0x80 becomes 0x100, then 0x11b, then 0x1b.
    return quint8((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Shift and add: for each set bit of b, the matching doubling of a is added with XOR. 3 times 9
// (binary 1001) takes 3 and 24, which gives 27.
constexpr quint8 gfMultiply(quint8 a, quint8 b)
{
    quint8 product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = gfDouble(a);
        b >>= 1;
    }
    return product;
}

// A struct around the array, because a function cannot return a bare array and makeMulTable() has
// to.
struct MulTable
{
    quint8 v[256];
};

constexpr MulTable makeMulTable(quint8 factor)
{
    // The braces are needed: before C++20 a constexpr function may not hold an uninitialised
    // variable.
    MulTable table{};
    for (int i = 0; i < 256; ++i)
        table.v[i] = gfMultiply(quint8(i), factor);
    return table;
}

// Enciphering needs only this table, since 3x is 2x XOR x; the four below are the factors
// decryptBlock() uses.
constexpr MulTable Mul2 = makeMulTable(2);
constexpr MulTable Mul9 = makeMulTable(9);
constexpr MulTable Mul11 = makeMulTable(11);
constexpr MulTable Mul13 = makeMulTable(13);
constexpr MulTable Mul14 = makeMulTable(14);

// The schedule has 4 * (nr + 1) words of 4 bytes, the first nk of which are the key itself.
struct KeySize
{
    int nk; // key words
    int nr; // rounds
};

// Aes128 leaves the switch for the last return, which also serves a value outside the enum.
KeySize keySizeOf(QAESEncryption::Aes level)
{
    switch (level) {
    case QAESEncryption::Aes192:
        return {6, 12};
    case QAESEncryption::Aes256:
        return {8, 14};
    case QAESEncryption::Aes128:
        break;
    }
    return {4, 10};
}

// constData() does not detach, so reading a shared array makes no copy. The pointer holds only
// while the array is neither changed nor destroyed.
const quint8 *bytesOf(const QByteArray &array)
{
    return reinterpret_cast<const quint8 *>(array.constData());
}

// Chosen for a non-const array: data() detaches first, so writing through the pointer leaves other
// holders of the same bytes alone.
quint8 *bytesOf(QByteArray &array)
{
    return reinterpret_cast<quint8 *>(array.data());
}

// The key schedule of one key and the block operations that use it. expand() must have returned
// true before a block is processed; after that the object is only read, so one schedule serves a
// whole message.
class RoundKeys
{
public:
    // Builds the schedule of `key`; false for a key more than one byte short
    // of the key size.
    bool expand(QAESEncryption::Aes level, const QByteArray &key)
    {
        const KeySize size = keySizeOf(level);
        const int nk = size.nk;
        const int keyLength = 4 * nk;
        m_rounds = size.nr;

        // The library's link column key is one byte short of 128 bits. The
        // links already stored were enciphered with a schedule that puts a
        // space (0x20) in the missing byte of round key 0 yet derives w[Nk]
        // as if that byte were 0x00; every later word follows from the
        // earlier ones as usual. Keep it exactly, or existing libraries
        // become unreadable. Extra key bytes play no part.
        bool shortByOne = false;
        if (key.size() >= keyLength) {
            std::memcpy(m_bytes, key.constData(), size_t(keyLength));
        } else if (key.size() == keyLength - 1) {
            std::memcpy(m_bytes, key.constData(), size_t(keyLength - 1));
            m_bytes[keyLength - 1] = 0x20;
            shortByOne = true;
        } else {
            m_rounds = 0;
            return false;
        }

        // AES-128 gives 4 * 11 = 44 words, or 176 bytes; AES-256 gives 60 words, which fill
        // m_bytes exactly.
        const int words = 4 * (m_rounds + 1);
        for (int i = nk; i < words; ++i) {
            quint8 temp[4];
            std::memcpy(temp, m_bytes + 4 * (i - 1), 4);
            // Only this copy of the last key word sees the zero. The 0x20 stays in m_bytes, so it
            // still counts in round key 0 and when word 2 * nk - 1 is made from word nk - 1.
            if (shortByOne && i == nk)
                temp[3] = 0x00;
            if (i % nk == 0) {
                // Rotation and substitution happen in one pass, so the first byte is saved before
                // it is overwritten. The index into Rcon stays in range: AES-128 goes furthest,
                // with i = 40 and Rcon[10].
                const quint8 first = temp[0];
                temp[0] = quint8(Sbox[temp[1]] ^ Rcon[i / nk]);
                temp[1] = Sbox[temp[2]];
                temp[2] = Sbox[temp[3]];
                temp[3] = Sbox[first];
            } else if (nk == 8 && i % nk == 4) {
                // Only 256-bit keys come here: the middle word of each group of eight is
                // substituted, without rotation or round constant.
                for (quint8 &b : temp)
                    b = Sbox[b];
            }
            for (int j = 0; j < 4; ++j)
                m_bytes[4 * i + j] = quint8(m_bytes[4 * (i - nk) + j] ^ temp[j]);
        }
        return true;
    }

    // Copies the bytes, so the result may outlive this object.
    QByteArray toByteArray() const
    {
        return QByteArray(reinterpret_cast<const char *>(m_bytes), BlockLength * (m_rounds + 1));
    }

    // in and out may be the same block.
    void encryptBlock(const quint8 *in, quint8 *out) const
    {
        // The block is worked on in a local copy and out is written only in the last round, which
        // is what lets in and out be the same.
        quint8 s[BlockLength];
        for (int i = 0; i < BlockLength; ++i)
            s[i] = in[i] ^ m_bytes[i];
        for (int round = 1;; ++round) {
            const quint8 *key = m_bytes + BlockLength * round;
            // A second buffer, because the row shift takes bytes from places that an update in s
            // itself would already have overwritten.
            quint8 t[BlockLength];
            for (int i = 0; i < BlockLength; ++i)
                t[i] = Sbox[s[ShiftRowsFrom[i]]];
            // The loop's only way out. The last round skips MixColumns, so it adds its key and
            // returns before that step.
            if (round == m_rounds) {
                for (int i = 0; i < BlockLength; ++i)
                    out[i] = t[i] ^ key[i];
                return;
            }
            // MixColumns: b0 = 2a0 + 3a1 + a2 + a3 = a0 + (a0+a1+a2+a3) + 2(a0+a1), and so on.
            for (int c = 0; c < BlockLength; c += 4) {
                const quint8 a0 = t[c], a1 = t[c + 1], a2 = t[c + 2], a3 = t[c + 3];
                // A column 1, 0, 0, 0 has all = 1 and becomes 2, 1, 1, 3 before the key is added.
                const quint8 all = a0 ^ a1 ^ a2 ^ a3;
                s[c] = a0 ^ all ^ Mul2.v[a0 ^ a1] ^ key[c];
                s[c + 1] = a1 ^ all ^ Mul2.v[a1 ^ a2] ^ key[c + 1];
                s[c + 2] = a2 ^ all ^ Mul2.v[a2 ^ a3] ^ key[c + 2];
                s[c + 3] = a3 ^ all ^ Mul2.v[a3 ^ a0] ^ key[c + 3];
            }
        }
    }

    // in and out may be the same block.
    void decryptBlock(const quint8 *in, quint8 *out) const
    {
        quint8 s[BlockLength];
        const quint8 *last = m_bytes + BlockLength * m_rounds;
        for (int i = 0; i < BlockLength; ++i)
            s[i] = in[i] ^ last[i];
        // Goes through the round keys backwards; the last one has already been taken off above.
        for (int round = m_rounds - 1;; --round) {
            const quint8 *key = m_bytes + BlockLength * round;
            // The round key is taken off before the columns are unmixed. In this order the
            // schedule made for enciphering serves as it is; the other way round, the keys would
            // need unmixing too.
            quint8 t[BlockLength];
            for (int i = 0; i < BlockLength; ++i)
                t[i] = InvSbox[s[InvShiftRowsFrom[i]]] ^ key[i];
            // Round key 0 is already in t, and the first enciphering round was preceded by no
            // column mixing, so nothing is left to undo.
            if (round == 0) {
                std::memcpy(out, t, BlockLength);
                return;
            }
            for (int c = 0; c < BlockLength; c += 4) {
                const quint8 a0 = t[c], a1 = t[c + 1], a2 = t[c + 2], a3 = t[c + 3];
                // The factors 14, 11, 13, 9 move one place to the right with each row. The column
                // 2, 1, 1, 3 gives 28 ^ 11 ^ 13 ^ 27 = 1 here, the byte encryptBlock() started
                // from.
                s[c] = Mul14.v[a0] ^ Mul11.v[a1] ^ Mul13.v[a2] ^ Mul9.v[a3];
                s[c + 1] = Mul9.v[a0] ^ Mul14.v[a1] ^ Mul11.v[a2] ^ Mul13.v[a3];
                s[c + 2] = Mul13.v[a0] ^ Mul9.v[a1] ^ Mul14.v[a2] ^ Mul11.v[a3];
                s[c + 3] = Mul11.v[a0] ^ Mul13.v[a1] ^ Mul9.v[a2] ^ Mul14.v[a3];
            }
        }
    }

private:
    // Not set until expand() fills it; only the first 16 * (m_rounds + 1) bytes belong to the
    // schedule.
    quint8 m_bytes[MaxScheduleLength];
    int m_rounds = 0;
};

// out may be the same as a or b, as each byte is read before its place is written; CBC deciphering
// relies on this.
void xorBytes(const quint8 *a, const quint8 *b, quint8 *out, int length)
{
    for (int i = 0; i < length; ++i)
        out[i] = a[i] ^ b[i];
}

QByteArray paddingFor(int length, QAESEncryption::Padding padding)
{
    // The outer remainder turns 16 into 0 for a length that already fits: length 20 misses 12
    // bytes, length 32 misses none.
    const int missing = (BlockLength - length % BlockLength) % BlockLength;
    switch (padding) {
    case QAESEncryption::PaddingZero:
        return QByteArray(missing, '\0');
    case QAESEncryption::PaddingPkcs7:
        // A whole block of 16s when nothing is missing, so it can always be removed.
        return missing == 0 ? QByteArray(BlockLength, char(BlockLength)) : QByteArray(missing, char(missing));
    case QAESEncryption::PaddingIso:
        // A text that fills its last block gets no marker at all, unlike with PKCS#7. This decides
        // the length of stored ciphers, so changing it changes what aes_encoder() writes.
        if (missing == 0)
            return QByteArray();
        // For length 20 this is 0x80 and 11 zero bytes; with one byte missing it is 0x80 alone.
        return char(0x80) + QByteArray(missing - 1, '\0');
    }
    return QByteArray();
}

// An enum variable can hold a number that is none of its names; crypt() turns such a mode away
// before any work is done.
bool isKnownMode(QAESEncryption::Mode mode)
{
    switch (mode) {
    case QAESEncryption::ModeEcb:
    case QAESEncryption::ModeCbc:
    case QAESEncryption::ModeCfb:
    case QAESEncryption::ModeOfb:
        return true;
    }
    return false;
}

enum class Direction { Encrypt, Decrypt };

// Runs a block mode over `input`. ECB and CBC work on whole blocks and leave
// out a trailing partial block; CFB and OFB are stream modes and handle a
// short last block as far as it goes.
QByteArray runMode(const RoundKeys &keys, QAESEncryption::Mode mode, Direction direction,
                   const QByteArray &input, const QByteArray &iv)
{
    const int length = input.size();
    const quint8 *in = bytesOf(input);
    switch (mode) {
    case QAESEncryption::ModeEcb:
    case QAESEncryption::ModeCbc: {
        // 37 bytes give 32: the last 5 are not read.
        const int whole = length - length % BlockLength;
        QByteArray output(whole, Qt::Uninitialized);
        quint8 *out = bytesOf(output);
        // Read in CBC only, so ECB may come with an empty IV.
        const quint8 *chain = bytesOf(iv);
        for (int i = 0; i < whole; i += BlockLength) {
            if (mode == QAESEncryption::ModeEcb) {
                if (direction == Direction::Encrypt)
                    keys.encryptBlock(in + i, out + i);
                else
                    keys.decryptBlock(in + i, out + i);
            } else if (direction == Direction::Encrypt) {
                // The input is const and may be shared, so the mixed block needs a place of its
                // own.
                quint8 mixed[BlockLength];
                xorBytes(in + i, chain, mixed, BlockLength);
                keys.encryptBlock(mixed, out + i);
                // Points into output, which keeps its size and buffer until the loop ends.
                chain = out + i;
            } else {
                keys.decryptBlock(in + i, out + i);
                xorBytes(out + i, chain, out + i, BlockLength);
                // The next block needs this cipher block, not the plain one. It is still intact,
                // because output is a separate array.
                chain = in + i;
            }
        }
        return output;
    }
    case QAESEncryption::ModeCfb:
    case QAESEncryption::ModeOfb: {
        QByteArray output(length, Qt::Uninitialized);
        quint8 *out = bytesOf(output);
        quint8 stream[BlockLength];
        // Takes 16 bytes without looking at the size; crypt() has already made sure that the IV
        // has them.
        std::memcpy(stream, iv.constData(), BlockLength);
        for (int i = 0; i < length; i += BlockLength) {
            const int n = std::min(BlockLength, length - i);
            // Both directions encipher here: the stream is XORed onto the data, and the same XOR
            // takes it off again. decryptBlock() plays no part in these modes.
            keys.encryptBlock(stream, stream);
            xorBytes(in + i, stream, out + i, n);
            // CFB feeds the cipher block back (a further block exists only
            // when this one was whole); OFB keeps enciphering its own output.
            if (mode == QAESEncryption::ModeCfb && n == BlockLength)
                std::memcpy(stream, direction == Direction::Encrypt ? out + i : in + i, BlockLength);
        }
        return output;
    }
    }
    return QByteArray();
}

// The one route to runMode(). The checks come first, so runMode() can count on a known mode, a
// fitting IV and a complete schedule.
QByteArray crypt(QAESEncryption::Aes level, QAESEncryption::Mode mode, Direction direction,
                 const QByteArray &input, const QByteArray &key, const QByteArray &iv,
                 QAESEncryption::Padding padding)
{
    if (!isKnownMode(mode))
        return QByteArray();
    // The length must match exactly: a longer IV is refused, not cut.
    if (mode != QAESEncryption::ModeEcb && iv.size() != BlockLength)
        return QByteArray();
    RoundKeys keys;
    if (!keys.expand(level, key))
        return QByteArray();
    if (direction == Direction::Decrypt)
        return runMode(keys, mode, direction, input, iv);
    // The padding is added in the stream modes too, so the cipher's length is a multiple of 16 in
    // every mode. 16 bytes stay 16 with zero or ISO padding and become 32 with PKCS#7.
    return runMode(keys, mode, direction, input + paddingFor(input.size(), padding), iv);
}

} // namespace

QAESEncryption::QAESEncryption(Aes level, Mode mode, Padding padding)
    : m_level(level)
    , m_mode(mode)
    , m_padding(padding)
{
}

QByteArray QAESEncryption::Crypt(Aes level, Mode mode, const QByteArray &rawText, const QByteArray &key,
                                 const QByteArray &iv, Padding padding)
{
    return crypt(level, mode, Direction::Encrypt, rawText, key, iv, padding);
}

QByteArray QAESEncryption::Decrypt(Aes level, Mode mode, const QByteArray &rawText, const QByteArray &key,
                                   const QByteArray &iv, Padding padding)
{
    return crypt(level, mode, Direction::Decrypt, rawText, key, iv, padding);
}

QByteArray QAESEncryption::ExpandKey(Aes level, Mode mode, const QByteArray &key)
{
    // The mode has no influence on the schedule; it is passed on only because the constructor asks
    // for one.
    return QAESEncryption(level, mode).expandKey(key);
}

QByteArray QAESEncryption::RemovePadding(const QByteArray &rawText, Padding padding)
{
    if (rawText.isEmpty())
        return rawText;
    switch (padding) {
    case PaddingZero: {
        // An array of nothing but zero bytes ends up empty.
        int end = rawText.size();
        while (end > 0 && rawText.at(end - 1) == '\0')
            --end;
        return rawText.left(end);
    }
    case PaddingPkcs7: {
        // The count is read as a signed byte; the padding bytes themselves are not checked.
        const int count = qint8(rawText.at(rawText.size() - 1));
        // 16 bytes ending in 0x04 keep their first 12. A last byte of 0, one from 0x80 up
        // (negative as read above) or one larger than the array leaves the bytes as they are.
        if (count >= 1 && count <= rawText.size())
            return rawText.left(rawText.size() - count);
        return rawText;
    }
    case PaddingIso: {
        int last = rawText.size() - 1;
        while (last >= 0 && rawText.at(last) == '\0')
            --last;
        // Without the marker the array comes back whole, its trailing zero bytes included: that is
        // how a text that filled its last block looks.
        if (last >= 0 && quint8(rawText.at(last)) == 0x80)
            return rawText.left(last);
        return rawText;
    }
    }
    return rawText;
}

QByteArray QAESEncryption::printArray(const unsigned char *data, int length)
{
    if (!data || length <= 0)
        return QByteArray();
    // fromRawData() only borrows the bytes, and toHex() writes a new array, so the result does not
    // depend on data staying alive.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), length).toHex();
}

QByteArray QAESEncryption::encode(const QByteArray &rawText, const QByteArray &key, const QByteArray &iv) const
{
    return crypt(m_level, m_mode, Direction::Encrypt, rawText, key, iv, m_padding);
}

QByteArray QAESEncryption::decode(const QByteArray &rawText, const QByteArray &key, const QByteArray &iv) const
{
    return crypt(m_level, m_mode, Direction::Decrypt, rawText, key, iv, m_padding);
}

QByteArray QAESEncryption::removePadding(const QByteArray &rawText) const
{
    return RemovePadding(rawText, m_padding);
}

QByteArray QAESEncryption::expandKey(const QByteArray &key) const
{
    // The schedule is built anew on each call and dropped with it, so the object never holds key
    // material.
    RoundKeys keys;
    if (!keys.expand(m_level, key))
        return QByteArray();
    return keys.toByteArray();
}

QString aes_encoder(QString text, QByteArray key)
{
    // A non-null empty text, so that it is stored as '' and not as NULL.
    if (text.isEmpty())
        return QStringLiteral("");
    // The inner base64 keeps 0x80 and 0x00 out of the plain bytes, which aes_decipher() relies on
    // to skip the padding. "abc" becomes the 4 bytes YWJj, padded to 16, and the outer base64
    // makes 24 characters of the cipher.
    const QByteArray cipher = QAESEncryption::Crypt(QAESEncryption::Aes128, QAESEncryption::ModeEcb,
                                                    text.toUtf8().toBase64(), key, QByteArray(),
                                                    QAESEncryption::PaddingIso);
    return QString::fromLatin1(cipher.toBase64());
}

QString aes_decoder(QString text, QByteArray key)
{
    if (text.isEmpty())
        return QStringLiteral("");
    return aes_decipher(QByteArray::fromBase64(text.toUtf8()), key);
}

QString aes_decipher(const QByteArray &cipher, QByteArray key)
{
    // ECB needs no IV, so the default empty one passes. A key that is refused gives an empty array
    // here and so an empty text in the end.
    const QByteArray plain = QAESEncryption::Decrypt(QAESEncryption::Aes128, QAESEncryption::ModeEcb, cipher, key);
    // The padding needs no removal: 0x80 and 0x00 are not base64 characters,
    // and the decoder skips whatever is not.
    const QByteArray decoded = QByteArray::fromBase64(plain);
    // The text ends at the first zero byte, if there is one; otherwise all the decoded bytes
    // count.
    const int end = decoded.indexOf('\0');
    return QString::fromUtf8(decoded.constData(), end < 0 ? decoded.size() : end);
}
