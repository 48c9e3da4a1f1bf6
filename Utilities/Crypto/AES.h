#pragma once

#include <array>
#include <cstdint>

#include "Utilities/Buffer.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// Rijndael with a 32-byte block in electronic-code-book mode, with unmarked zero padding,
// and the text forms in which encrypted secrets are kept: upper-case hexadecimal (the
// raw-key and key-text operations) and Base64 (the stored-password form). This is not
// AES-256: AES fixes the block at 16 bytes. ECB without an integrity check only obscures
// data; the forms are kept because stored files use them.
//
// Nothing is kept between calls except the MakeKey base value; every operation may run on
// any thread.
class AES {
public:
    AES() = delete;

    // Every failure of this class: class name "AES", function name "Unknown".
    class InternalException : public MyException {
    public:
        explicit InternalException(const MyString& message);
    };

    // One keyed Rijndael cipher: key and block of 16, 24 or 32 bytes each, in the byte order
    // of the Rijndael reference implementation (key bytes as big-endian words, the block
    // filling the state column by column).
    class Internal {
    public:
        static constexpr int MAX_ROUNDS = 14;
        static constexpr int MAX_BLOCK_WORDS = 8;

        Internal() = default;
        virtual ~Internal();
        Internal(const Internal&) = delete;
        Internal& operator=(const Internal&) = delete;

        // Installs `key` (`keyLength` bytes) for blocks of `blockLength` bytes. Raises
        // InternalException for a length other than 16, 24 or 32.
        void MakeKey(const uint8_t* key, int keyLength, int blockLength);
        // One block of the installed block length; `in` and `out` may be the same. Raises
        // InternalException when no key is installed.
        void EncryptBlock(const uint8_t* in, uint8_t* out) const;
        void DecryptBlock(const uint8_t* in, uint8_t* out) const;

        int GetBlockLength() const { return m_blockLength; }
        int GetRounds() const { return m_rounds; }

    private:
        using RoundKeys = std::array<std::array<uint32_t, MAX_BLOCK_WORDS>, MAX_ROUNDS + 1>;

        int m_keyLength = 0;
        int m_blockLength = 0;
        int m_rounds = 0;
        RoundKeys m_encryptionKeys{};
        // The encryption keys in reverse round order, InvMixColumns applied to all but the
        // first and last rows (the equivalent inverse cipher).
        RoundKeys m_decryptionKeys{};
        bool m_keyInstalled = false;
    };

    static constexpr uint32_t BLOCK_SIZE = 32;
    static constexpr uint32_t KEY_SIZE = 32;

    // Zero-pads a copy of `data` to a non-zero multiple of 32 bytes and encrypts it with the
    // 24-byte key SHA-1(keyText bytes) followed by four zero bytes.
    static Buffer Encrypt256Ecb(const Buffer& data, const MyString& keyText);
    // The reverse, padding kept. A final partial block is completed with zeros first. Raises
    // "Data not multiple of Block Size" for an empty ciphertext.
    static Buffer Decrypt256Ecb(const Buffer& cipherText, const MyString& keyText);

    // Encrypts zero-padded `data` with the 32 bytes at `key` (raises "Empty key" when null)
    // and returns the ciphertext as upper-case hexadecimal: a non-zero multiple of 64 characters.
    static MyString Encrypt(const Buffer& data, const uint8_t* key);
    // The reverse. Raises "Invalid encoded password size" when the length is not a multiple
    // of 32 characters, "Empty key" for a null key, "Data not multiple of Block Size" when
    // the text does not give a whole number of blocks. A pair of characters is read up to
    // its first character outside "0-9A-F" (lower case included), which ends the byte.
    static Buffer Decrypt(const MyString& hexText, const uint8_t* key);
    // As above with the key made from `keyText` by MakeKey.
    static MyString Encrypt(const Buffer& data, const MyString& keyText);
    static Buffer Decrypt(const MyString& hexText, const MyString& keyText);

    // The stored-password form: Base64 of Encrypt256Ecb of the text's bytes.
    static MyString EncodeStoredPassword(const MyString& text, const MyString& passwordKeyText);
    // Base64-decodes, decrypts, and returns the bytes up to the first zero byte.
    static MyString DecodeStoredPassword(const MyString& storedText, const MyString& passwordKeyText);

    // The base value of MakeKey: a setting, the same wherever encrypted data is read back.
    // The default is DEFAULT_KEY_BASE. Set it at start-up, before other threads use the class.
    static void SetKeyBase(const std::array<uint8_t, KEY_SIZE>& base);
    static std::array<uint8_t, KEY_SIZE> GetKeyBase();
    static const std::array<uint8_t, KEY_SIZE> DEFAULT_KEY_BASE;

private:
    // From the base value: for every character i of `keyText` and every key byte j,
    // key[j] ^= (character i + i + j) mod 256. An empty text leaves the base value.
    static void MakeKey(const MyString& keyText, uint8_t key[KEY_SIZE]);
};
