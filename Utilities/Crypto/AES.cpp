#include "Utilities/Crypto/AES.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Utilities/Base64.h"
#include "Utilities/Crypto/ShaUtility.h"

namespace {

// GF(2^8) arithmetic modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t XTime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00)); }

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b != 0) {
        if (b & 1)
            product ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

struct SBoxes {
    std::array<uint8_t, 256> forward{};
    std::array<uint8_t, 256> inverse{};
};

// The S-box is the multiplicative inverse followed by Rijndael's affine map; built at compile
// time so no table is typed in.
constexpr SBoxes MakeSBoxes() {
    SBoxes boxes;
    for (int x = 0; x < 256; ++x) {
        uint8_t inverse = 0;
        for (int y = 1; y < 256 && x != 0; ++y) {
            if (Multiply(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
                inverse = static_cast<uint8_t>(y);
                break;
            }
        }
        uint8_t s = inverse;
        for (int shift = 1; shift <= 4; ++shift)
            s ^= static_cast<uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
        s ^= 0x63;
        boxes.forward[x] = s;
        boxes.inverse[s] = static_cast<uint8_t>(x);
    }
    return boxes;
}

constexpr SBoxes kBoxes = MakeSBoxes();
static_assert(kBoxes.forward[0x00] == 0x63 && kBoxes.forward[0x53] == 0xED && kBoxes.inverse[0x63] == 0x00);

uint32_t SubWord(uint32_t w) {
    return static_cast<uint32_t>(kBoxes.forward[w >> 24]) << 24 | static_cast<uint32_t>(kBoxes.forward[(w >> 16) & 0xFF]) << 16 |
           static_cast<uint32_t>(kBoxes.forward[(w >> 8) & 0xFF]) << 8 | kBoxes.forward[w & 0xFF];
}

uint32_t InvMixColumnWord(uint32_t w) {
    const uint8_t a0 = static_cast<uint8_t>(w >> 24), a1 = static_cast<uint8_t>(w >> 16),
                  a2 = static_cast<uint8_t>(w >> 8), a3 = static_cast<uint8_t>(w);
    const uint8_t b0 = Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9);
    const uint8_t b1 = Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13);
    const uint8_t b2 = Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11);
    const uint8_t b3 = Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14);
    return static_cast<uint32_t>(b0) << 24 | static_cast<uint32_t>(b1) << 16 | static_cast<uint32_t>(b2) << 8 | b3;
}

// Rijndael's row shifts per block length in words (rows 0 to 3): 0, 1, 3, 4 for 8 words.
void ShiftOffsets(int blockWords, int offsets[4]) {
    offsets[0] = 0;
    offsets[1] = 1;
    offsets[2] = blockWords == 8 ? 3 : 2;
    offsets[3] = blockWords == 8 ? 4 : 3;
}

// The state is kept as the block's bytes: byte r of column c at 4c + r.
void AddRoundKey(uint8_t* state, const uint32_t* keys, int blockWords) {
    for (int c = 0; c < blockWords; ++c) {
        state[4 * c] ^= static_cast<uint8_t>(keys[c] >> 24);
        state[4 * c + 1] ^= static_cast<uint8_t>(keys[c] >> 16);
        state[4 * c + 2] ^= static_cast<uint8_t>(keys[c] >> 8);
        state[4 * c + 3] ^= static_cast<uint8_t>(keys[c]);
    }
}

void SubBytes(uint8_t* state, int bytes, const std::array<uint8_t, 256>& box) {
    for (int i = 0; i < bytes; ++i)
        state[i] = box[state[i]];
}

// Row r moves left by offset[r] columns (right when `inverse`).
void ShiftRows(uint8_t* state, int blockWords, bool inverse) {
    int offsets[4];
    ShiftOffsets(blockWords, offsets);
    uint8_t row[AES::Internal::MAX_BLOCK_WORDS];
    for (int r = 1; r < 4; ++r) {
        for (int c = 0; c < blockWords; ++c) {
            const int from = inverse ? (c - offsets[r] + blockWords) % blockWords : (c + offsets[r]) % blockWords;
            row[c] = state[4 * from + r];
        }
        for (int c = 0; c < blockWords; ++c)
            state[4 * c + r] = row[c];
    }
}

void MixColumns(uint8_t* state, int blockWords) {
    for (int c = 0; c < blockWords; ++c) {
        uint8_t* a = state + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = XTime(a0) ^ (XTime(a1) ^ a1) ^ a2 ^ a3;
        a[1] = a0 ^ XTime(a1) ^ (XTime(a2) ^ a2) ^ a3;
        a[2] = a0 ^ a1 ^ XTime(a2) ^ (XTime(a3) ^ a3);
        a[3] = (XTime(a0) ^ a0) ^ a1 ^ a2 ^ XTime(a3);
    }
}

void InvMixColumns(uint8_t* state, int blockWords) {
    for (int c = 0; c < blockWords; ++c) {
        uint8_t* a = state + 4 * c;
        const uint32_t w = InvMixColumnWord(static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 |
                                            static_cast<uint32_t>(a[2]) << 8 | a[3]);
        a[0] = static_cast<uint8_t>(w >> 24);
        a[1] = static_cast<uint8_t>(w >> 16);
        a[2] = static_cast<uint8_t>(w >> 8);
        a[3] = static_cast<uint8_t>(w);
    }
}

bool ValidLength(int length) { return length == 16 || length == 24 || length == 32; }

std::mutex& KeyBaseLock() {
    static std::mutex lock;
    return lock;
}

std::array<uint8_t, AES::KEY_SIZE>& KeyBase() {
    static std::array<uint8_t, AES::KEY_SIZE> base = AES::DEFAULT_KEY_BASE;
    return base;
}

// A copy of `data` zero-padded to a non-zero multiple of the block size.
std::vector<uint8_t> PaddedCopy(const Buffer& data) {
    size_t length = data.GetSize();
    length = length == 0 ? AES::BLOCK_SIZE : (length + AES::BLOCK_SIZE - 1) / AES::BLOCK_SIZE * AES::BLOCK_SIZE;
    std::vector<uint8_t> copy(length, 0);
    if (data.GetSize() != 0)
        std::memcpy(copy.data(), data.GetDataPtr(), data.GetSize());
    return copy;
}

void EncryptBlocks(const AES::Internal& cipher, std::vector<uint8_t>& bytes) {
    for (size_t offset = 0; offset < bytes.size(); offset += AES::BLOCK_SIZE)
        cipher.EncryptBlock(bytes.data() + offset, bytes.data() + offset);
}

void DecryptBlocks(const AES::Internal& cipher, std::vector<uint8_t>& bytes) {
    for (size_t offset = 0; offset < bytes.size(); offset += AES::BLOCK_SIZE)
        cipher.DecryptBlock(bytes.data() + offset, bytes.data() + offset);
}

Buffer ToBuffer(const std::vector<uint8_t>& bytes) {
    Buffer result(static_cast<uint32_t>(bytes.size()));
    result.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return result;
}

// SHA-1 of the text's bytes and four zero bytes.
void InstallTextKey(AES::Internal& cipher, const MyString& keyText) {
    const Buffer digest = ShaUtility::ComputeBinaryKey(Buffer(keyText));
    uint8_t key[24] = {};
    std::memcpy(key, digest.GetDataPtr(), 20);
    cipher.MakeKey(key, sizeof key, AES::BLOCK_SIZE);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

const std::array<uint8_t, AES::KEY_SIZE> AES::DEFAULT_KEY_BASE = {
    0x4B, 0x1F, 0x92, 0x3C, 0xE7, 0x58, 0x06, 0xAD, 0x71, 0xC4, 0x2B, 0x9E, 0x35, 0xF0, 0x68, 0x1D,
    0xB3, 0x47, 0xDA, 0x0C, 0x86, 0x5E, 0xF9, 0x21, 0x6A, 0xCF, 0x14, 0x93, 0x3E, 0xA5, 0x7B, 0xE2,
};

AES::InternalException::InternalException(const MyString& message) : MyException("AES", "Unknown", message) {}

AES::Internal::~Internal() = default;

void AES::Internal::MakeKey(const uint8_t* key, int keyLength, int blockLength) {
    if (key == nullptr || !ValidLength(keyLength) || !ValidLength(blockLength))
        throw InternalException("Invalid key or block length");
    const int keyWords = keyLength / 4;
    const int blockWords = blockLength / 4;
    m_keyLength = keyLength;
    m_blockLength = blockLength;
    m_rounds = (keyWords > blockWords ? keyWords : blockWords) + 6;

    const int totalWords = blockWords * (m_rounds + 1);
    uint32_t words[MAX_BLOCK_WORDS * (MAX_ROUNDS + 1)];
    for (int i = 0; i < keyWords; ++i)
        words[i] = static_cast<uint32_t>(key[4 * i]) << 24 | static_cast<uint32_t>(key[4 * i + 1]) << 16 |
                   static_cast<uint32_t>(key[4 * i + 2]) << 8 | key[4 * i + 3];
    uint8_t roundConstant = 1;
    for (int i = keyWords; i < totalWords; ++i) {
        uint32_t temp = words[i - 1];
        if (i % keyWords == 0) {
            temp = SubWord(temp << 8 | temp >> 24) ^ static_cast<uint32_t>(roundConstant) << 24;
            roundConstant = XTime(roundConstant);
        } else if (keyWords > 6 && i % keyWords == 4) {
            temp = SubWord(temp);
        }
        words[i] = words[i - keyWords] ^ temp;
    }

    m_encryptionKeys = {};
    m_decryptionKeys = {};
    for (int round = 0; round <= m_rounds; ++round)
        for (int c = 0; c < blockWords; ++c)
            m_encryptionKeys[round][c] = words[round * blockWords + c];
    for (int round = 0; round <= m_rounds; ++round) {
        for (int c = 0; c < blockWords; ++c) {
            const uint32_t w = m_encryptionKeys[m_rounds - round][c];
            m_decryptionKeys[round][c] = (round == 0 || round == m_rounds) ? w : InvMixColumnWord(w);
        }
    }
    m_keyInstalled = true;
}

void AES::Internal::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    if (!m_keyInstalled)
        throw InternalException("Key not installed");
    const int blockWords = m_blockLength / 4;
    uint8_t state[4 * MAX_BLOCK_WORDS];
    std::memcpy(state, in, static_cast<size_t>(m_blockLength));
    AddRoundKey(state, m_encryptionKeys[0].data(), blockWords);
    for (int round = 1; round <= m_rounds; ++round) {
        SubBytes(state, m_blockLength, kBoxes.forward);
        ShiftRows(state, blockWords, false);
        if (round != m_rounds)
            MixColumns(state, blockWords);
        AddRoundKey(state, m_encryptionKeys[round].data(), blockWords);
    }
    std::memcpy(out, state, static_cast<size_t>(m_blockLength));
}

void AES::Internal::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    if (!m_keyInstalled)
        throw InternalException("Key not installed");
    const int blockWords = m_blockLength / 4;
    uint8_t state[4 * MAX_BLOCK_WORDS];
    std::memcpy(state, in, static_cast<size_t>(m_blockLength));
    AddRoundKey(state, m_decryptionKeys[0].data(), blockWords);
    for (int round = 1; round <= m_rounds; ++round) {
        SubBytes(state, m_blockLength, kBoxes.inverse);
        ShiftRows(state, blockWords, true);
        if (round != m_rounds)
            InvMixColumns(state, blockWords);
        AddRoundKey(state, m_decryptionKeys[round].data(), blockWords);
    }
    std::memcpy(out, state, static_cast<size_t>(m_blockLength));
}

Buffer AES::Encrypt256Ecb(const Buffer& data, const MyString& keyText) {
    std::vector<uint8_t> bytes = PaddedCopy(data);
    Internal cipher;
    InstallTextKey(cipher, keyText);
    EncryptBlocks(cipher, bytes);
    return ToBuffer(bytes);
}

Buffer AES::Decrypt256Ecb(const Buffer& cipherText, const MyString& keyText) {
    Internal cipher;
    InstallTextKey(cipher, keyText);
    if (cipherText.GetSize() == 0)
        throw InternalException("Data not multiple of Block Size");
    std::vector<uint8_t> bytes = PaddedCopy(cipherText);
    DecryptBlocks(cipher, bytes);
    return ToBuffer(bytes);
}

MyString AES::Encrypt(const Buffer& data, const uint8_t* key) {
    if (key == nullptr)
        throw InternalException("Empty key");
    Internal cipher;
    cipher.MakeKey(key, KEY_SIZE, BLOCK_SIZE);
    std::vector<uint8_t> bytes = PaddedCopy(data);
    EncryptBlocks(cipher, bytes);
    static const char digits[] = "0123456789ABCDEF";
    MyString text;
    char* out = text.Allocate(static_cast<uint32_t>(2 * bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    out[2 * bytes.size()] = '\0';
    return text;
}

Buffer AES::Decrypt(const MyString& hexText, const uint8_t* key) {
    if (hexText.Size() % 32 != 0)
        throw InternalException("Invalid encoded password size");
    if (key == nullptr)
        throw InternalException("Empty key");
    Internal cipher;
    cipher.MakeKey(key, KEY_SIZE, BLOCK_SIZE);
    const size_t count = hexText.Size() / 2;
    if (count == 0 || count % BLOCK_SIZE != 0)
        throw InternalException("Data not multiple of Block Size");
    const char* text = hexText.GetCString();
    std::vector<uint8_t> bytes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const int high = HexDigit(text[2 * i]);
        if (high < 0)
            continue;
        const int low = HexDigit(text[2 * i + 1]);
        bytes[i] = static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
    }
    DecryptBlocks(cipher, bytes);
    return ToBuffer(bytes);
}

MyString AES::Encrypt(const Buffer& data, const MyString& keyText) {
    uint8_t key[KEY_SIZE];
    MakeKey(keyText, key);
    return Encrypt(data, key);
}

Buffer AES::Decrypt(const MyString& hexText, const MyString& keyText) {
    uint8_t key[KEY_SIZE];
    MakeKey(keyText, key);
    return Decrypt(hexText, key);
}

MyString AES::EncodeStoredPassword(const MyString& text, const MyString& passwordKeyText) {
    return Base64::Encode(Encrypt256Ecb(Buffer(text), passwordKeyText));
}

MyString AES::DecodeStoredPassword(const MyString& storedText, const MyString& passwordKeyText) {
    return Decrypt256Ecb(Base64::Decode(storedText), passwordKeyText).ToString();
}

void AES::SetKeyBase(const std::array<uint8_t, KEY_SIZE>& base) {
    std::lock_guard<std::mutex> guard(KeyBaseLock());
    KeyBase() = base;
}

std::array<uint8_t, AES::KEY_SIZE> AES::GetKeyBase() {
    std::lock_guard<std::mutex> guard(KeyBaseLock());
    return KeyBase();
}

void AES::MakeKey(const MyString& keyText, uint8_t key[KEY_SIZE]) {
    const std::array<uint8_t, KEY_SIZE> base = GetKeyBase();
    std::memcpy(key, base.data(), KEY_SIZE);
    const uint8_t* characters = reinterpret_cast<const uint8_t*>(keyText.GetCString());
    for (uint32_t i = 0; i < keyText.Size(); ++i)
        for (uint32_t j = 0; j < KEY_SIZE; ++j)
            key[j] ^= static_cast<uint8_t>((characters[i] + i + j) % 256);
}
