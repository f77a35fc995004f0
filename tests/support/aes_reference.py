#!/usr/bin/env python3
"""Independent AES reference for the cipher tests (tests/core/tst_aes.cpp).

Written from FIPS-197 alone: the S-box is derived from the multiplicative
inverse in GF(2^8) and the affine map, not copied from a table, so it shares
no code or data with core/QAESEncryption.cpp.

It also implements our key schedule's rule for a key one byte shorter than the
key size (the library's link column key "vrap7316!8042!#" with AES-128):
round key 0 is the key followed by one byte 0x20, but the word w[Nk] is
computed as if that last byte were 0x00. Links already stored in users'
databases were enciphered under exactly this schedule.

Regenerate the expected values pasted into tst_aes.cpp with:

    python3 tests/support/aes_reference.py

Only the Python standard library is needed.
"""

import base64


def gf_mul(a, b):
    """Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1."""
    result = 0
    while b:
        if b & 1:
            result ^= a
        a <<= 1
        if a & 0x100:
            a ^= 0x11B
        b >>= 1
    return result


def gf_inverse(a):
    if a == 0:
        return 0
    for candidate in range(1, 256):
        if gf_mul(a, candidate) == 1:
            return candidate
    raise ValueError(a)


def make_sbox():
    sbox = []
    for x in range(256):
        b = gf_inverse(x)
        s = 0
        for i in range(8):
            bit = ((b >> i) ^ (b >> ((i + 4) % 8)) ^ (b >> ((i + 5) % 8))
                   ^ (b >> ((i + 6) % 8)) ^ (b >> ((i + 7) % 8)) ^ (0x63 >> i)) & 1
            s |= bit << i
        sbox.append(s)
    return sbox


SBOX = make_sbox()
INV_SBOX = [0] * 256
for _i, _s in enumerate(SBOX):
    INV_SBOX[_s] = _i

PARAMS = {128: (4, 10), 192: (6, 12), 256: (8, 14)}  # Nk, Nr


def rcon(i):
    value = 1
    for _ in range(i - 1):
        value = gf_mul(value, 2)
    return value


def expand_key(key, bits):
    nk, nr = PARAMS[bits]
    key_length = 4 * nk
    if len(key) >= key_length:
        material = bytes(key[:key_length])
        short_by_one = False
    elif len(key) == key_length - 1:
        material = bytes(key) + b"\x20"
        short_by_one = True
    else:
        raise ValueError("key too short")

    words = [list(material[4 * i:4 * i + 4]) for i in range(nk)]
    for i in range(nk, 4 * (nr + 1)):
        temp = list(words[i - 1])
        if i == nk and short_by_one:
            temp[3] = 0x00
        if i % nk == 0:
            temp = temp[1:] + temp[:1]
            temp = [SBOX[b] for b in temp]
            temp[0] ^= rcon(i // nk)
        elif nk > 6 and i % nk == 4:
            temp = [SBOX[b] for b in temp]
        words.append([w ^ t for w, t in zip(words[i - nk], temp)])
    return bytes(b for w in words for b in w)


def add_round_key(state, schedule, r):
    return [s ^ k for s, k in zip(state, schedule[16 * r:16 * r + 16])]


def shift_rows(state):
    # state[4c + r] is row r of column c; row r moves left by r columns.
    return [state[4 * ((c + r) % 4) + r] for c in range(4) for r in range(4)]


def mix_columns(state):
    out = []
    for c in range(4):
        a = state[4 * c:4 * c + 4]
        out += [
            gf_mul(a[0], 2) ^ gf_mul(a[1], 3) ^ a[2] ^ a[3],
            a[0] ^ gf_mul(a[1], 2) ^ gf_mul(a[2], 3) ^ a[3],
            a[0] ^ a[1] ^ gf_mul(a[2], 2) ^ gf_mul(a[3], 3),
            gf_mul(a[0], 3) ^ a[1] ^ a[2] ^ gf_mul(a[3], 2),
        ]
    return out


def encrypt_block(block, schedule, bits):
    nr = PARAMS[bits][1]
    state = add_round_key(list(block), schedule, 0)
    for r in range(1, nr):
        state = mix_columns(shift_rows([SBOX[b] for b in state]))
        state = add_round_key(state, schedule, r)
    state = shift_rows([SBOX[b] for b in state])
    return bytes(add_round_key(state, schedule, nr))


def iso_pad(data):
    m = (16 - len(data) % 16) % 16
    return data + (b"\x80" + b"\x00" * (m - 1) if m else b"")


def text_encoder(text, key):
    """The stored form of a link: base64(AES-128-ECB(base64(utf8), ISO pad))."""
    if not text:
        return ""
    plain = iso_pad(base64.b64encode(text.encode("utf-8")))
    schedule = expand_key(key, 128)
    cipher = b"".join(encrypt_block(plain[i:i + 16], schedule, 128)
                      for i in range(0, len(plain), 16))
    return base64.b64encode(cipher).decode("ascii")


def c_bytes(data, indent="        "):
    """The bytes as a C++ hexadecimal string literal, 32 bytes per line."""
    lines = []
    for i in range(0, len(data), 32):
        lines.append(indent + '"' + data[i:i + 32].hex() + '"')
    return "\n".join(lines)


def self_check():
    # FIPS-197 Appendix C and the last words of Appendix A.
    plain = bytes.fromhex("00112233445566778899aabbccddeeff")
    expected = {128: "69c4e0d86a7b0430d8cdb78070b4c55a",
                192: "dda97ca4864cdfe06eaf70a0ec0d7191",
                256: "8ea2b7ca516745bfeafc49904b496089"}
    for bits, answer in expected.items():
        key = bytes(range(bits // 8))
        assert encrypt_block(plain, expand_key(key, bits), bits).hex() == answer, bits
    assert expand_key(bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c"), 128)[-4:].hex() == "b6630ca6"


def main():
    self_check()
    column_key = b"vrap7316!8042!#"
    blocks = bytes(range(32))
    for bits, key in ((128, column_key),
                      (192, b"0123456789abcdefghijklm"),
                      (256, b"0123456789abcdefghijklmnopqrstu")):
        schedule = expand_key(key, bits)
        print(f"// AES-{bits}, {len(key)}-byte key {key.decode()!r}: expanded key")
        print(c_bytes(schedule))
        print("// and ECB of the bytes 00..1f under it")
        print(c_bytes(b"".join(encrypt_block(blocks[i:i + 16], schedule, bits) for i in (0, 16))))
        print()
    print("// Stored forms under the column key")
    for text in ("a",
                 "https://media.example.com/v/8f3k2a?list=PL7&index=3",
                 "abcdefghijkl",
                 "Grüße aus Köln – 東京 🎵"):
        print(f"//   {text!r}")
        print(f'        "{text_encoder(text, column_key)}"')


if __name__ == "__main__":
    main()
