/*
 * Turns session tokens into marked base64 text and back, with one implementation for Windows and
 * one for other platforms. On Windows the system's data protection does the work and m_key is not
 * used. Elsewhere both directions fetch the cipher functions through crypto(), which loads the
 * library once, and use AES-256-GCM with m_key. protect() reports failure as an empty text and
 * unprotect() as no value, so a caller has to check before it stores or uses the result.
 */
#include "token_protector.h"

#ifdef _WIN32
#include <dpapi.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>
#endif

#include <memory>
#include <type_traits>

namespace zel {

namespace {
// Both sizes are part of the stored format: changing either would make values already stored
// unreadable.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
} // namespace

TokenProtector::TokenProtector(QByteArray key)
    : m_key(std::move(key))
{}

// Looks at the prefix only, not at whether the rest can be decoded. unprotect() uses it to let
// clear text through.
bool TokenProtector::isProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(kMarker));
}

#ifdef _WIN32

QString TokenProtector::protect(const QString &plain) const
{
    QByteArray utf8 = plain.toUtf8();
    DATA_BLOB in{DWORD(utf8.size()), reinterpret_cast<BYTE *>(utf8.data())};
    DATA_BLOB out{};
    // With UI forbidden the call fails instead of showing a prompt. On success the system
    // allocates out.pbData, which is copied into a QByteArray and then has to be released with
    // LocalFree().
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    const QByteArray blob(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return QLatin1String(kMarker) + QString::fromLatin1(blob.toBase64());
}

std::optional<QString> TokenProtector::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    QByteArray blob = QByteArray::fromBase64(stored.mid(int(qstrlen(kMarker))).toLatin1());
    DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::nullopt;
    const QByteArray plain(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return QString::fromUtf8(plain);
}

#else

namespace {

// Two steps are needed: the outer macro expands its argument before the inner one quotes it. With
// OPENSSL_SHLIB_VERSION defined as 3 the name becomes "libcrypto.so.3"; a single step would quote
// the macro's own name.
#define ZEL_CRYPTO_STR2(x) #x
#define ZEL_CRYPTO_STR(x) ZEL_CRYPTO_STR2(x)

// The cipher functions, from the crypto library opened on the first token read
// or stored: a start that handles no token (the start screen of a first run)
// never maps the library. Null members when it cannot be opened; every
// operation then fails as a refused cipher would.
struct Crypto
{
    // decltype takes each signature from the OpenSSL headers without referring to the function
    // itself, so the types match and the program needs no link to the library.
    decltype(&RAND_bytes) randBytes = nullptr;
    decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) ctxCtrl = nullptr;
    decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
    bool ok = false;
};

const Crypto &crypto()
{
    // Initialised once, also when threads race for it. A failure is kept as well: the library is
    // not tried again in this process. The handle is never closed, because the pointers lead into
    // the library.
    static const Crypto loaded = [] {
        Crypto c;
        // The library of the major version the headers describe.
        void *library =
            dlopen("libcrypto.so." ZEL_CRYPTO_STR(OPENSSL_SHLIB_VERSION), RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return c;
        auto find = [library](auto &function, const char *name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        // The chain stops at the first missing symbol and leaves the later pointers null, so
        // callers must test `ok` before using a member.
        c.ok = find(c.randBytes, "RAND_bytes") && find(c.ctxNew, "EVP_CIPHER_CTX_new") &&
               find(c.ctxFree, "EVP_CIPHER_CTX_free") && find(c.ctxCtrl, "EVP_CIPHER_CTX_ctrl") &&
               find(c.aes256Gcm, "EVP_aes_256_gcm") && find(c.encryptInit, "EVP_EncryptInit_ex") &&
               find(c.encryptUpdate, "EVP_EncryptUpdate") &&
               find(c.encryptFinal, "EVP_EncryptFinal_ex") &&
               find(c.decryptInit, "EVP_DecryptInit_ex") &&
               find(c.decryptUpdate, "EVP_DecryptUpdate") &&
               find(c.decryptFinal, "EVP_DecryptFinal_ex");
        return c;
    }();
    return loaded;
}

struct CipherCtxDeleter
{
    // unique_ptr skips the deleter for a null context, and contexts are created only after `ok`
    // was checked, so ctxFree is set here.
    void operator()(EVP_CIPHER_CTX *ctx) const { crypto().ctxFree(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

} // namespace

QString TokenProtector::protect(const QString &plain) const
{
    const Crypto &c = crypto();
    // The cipher reads 32 key bytes whatever the array's length, so a shorter key must be turned
    // away first.
    if (m_key.size() != 32 || !c.ok)
        return {};
    const QByteArray utf8 = plain.toUtf8();
    // Layout is nonce, ciphertext, tag. A 40-byte token takes 12 + 40 + 16 = 68 bytes, which is 92
    // base64 characters, or 99 with the marker.
    QByteArray out(kNonceSize + utf8.size() + kTagSize, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // GCM must not see the same nonce twice under one key, so each call draws a new one.
    // Protecting the same token twice therefore gives different texts.
    if (c.randBytes(nonce, kNonceSize) != 1)
        return {};
    CipherCtx ctx(c.ctxNew());
    int len = 0;
    // The order matters: the tag exists only after encryptFinal. That call also overwrites `len`,
    // so the tag's place is computed from utf8.size(), which equals the ciphertext length in GCM.
    if (!ctx ||
        c.encryptInit(ctx.get(), c.aes256Gcm(), nullptr,
                      reinterpret_cast<const unsigned char *>(m_key.constData()), nonce) != 1 ||
        c.encryptUpdate(ctx.get(), nonce + kNonceSize, &len,
                        reinterpret_cast<const unsigned char *>(utf8.constData()),
                        int(utf8.size())) != 1 ||
        c.encryptFinal(ctx.get(), nonce + kNonceSize + len, &len) != 1 ||
        c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, nonce + kNonceSize + utf8.size()) != 1)
        return {};
    return QLatin1String(kMarker) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> TokenProtector::unprotect(const QString &stored) const
{
    // Comes before the key and library checks, so clear text is returned even when neither is
    // available.
    if (!isProtected(stored))
        return stored;
    const Crypto &c = crypto();
    if (m_key.size() != 32 || !c.ok)
        return std::nullopt;
    // Decoding stops at an invalid character instead of skipping it; such a value then fails the
    // length test or the tag check.
    const QByteArray raw = QByteArray::fromBase64(stored.mid(int(qstrlen(kMarker))).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const int cipherLen = int(raw.size()) - kNonceSize - kTagSize;
    // The spare byte keeps the buffer non-empty for an empty ciphertext; truncate() removes it.
    QByteArray plain(cipherLen + 1, Qt::Uninitialized);
    QByteArray tag = raw.right(kTagSize);
    CipherCtx ctx(c.ctxNew());
    int len = 0;
    int finalLen = 0;
    // The tag has to be set before decryptFinal, which verifies it. What decryptUpdate wrote is
    // unverified until then, so a failure at any step returns nothing rather than partial text.
    if (!ctx ||
        c.decryptInit(ctx.get(), c.aes256Gcm(), nullptr,
                      reinterpret_cast<const unsigned char *>(m_key.constData()), nonce) != 1 ||
        c.decryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len,
                        nonce + kNonceSize, cipherLen) != 1 ||
        c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        c.decryptFinal(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + len,
                       &finalLen) != 1)
        return std::nullopt;
    plain.truncate(len + finalLen);
    return QString::fromUtf8(plain);
}

#endif

} // namespace zel
