#include "token_protector.h"

#ifdef _WIN32
#include <windows.h>
#include <dpapi.h>
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

#include <memory>

namespace zel {

namespace {
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
} // namespace

TokenProtector::TokenProtector(QByteArray key)
    : m_key(std::move(key))
{}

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
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QByteArray plain(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return QString::fromUtf8(plain);
}

#else

namespace {
struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;
} // namespace

QString TokenProtector::protect(const QString &plain) const
{
    if (m_key.size() != 32)
        return {};
    const QByteArray utf8 = plain.toUtf8();
    QByteArray out(kNonceSize + utf8.size() + kTagSize, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(m_key.constData()), nonce)
               != 1
        || EVP_EncryptUpdate(ctx.get(), nonce + kNonceSize, &len,
                             reinterpret_cast<const unsigned char *>(utf8.constData()),
                             int(utf8.size()))
               != 1
        || EVP_EncryptFinal_ex(ctx.get(), nonce + kNonceSize + len, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                               nonce + kNonceSize + utf8.size())
               != 1)
        return {};
    return QLatin1String(kMarker) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> TokenProtector::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    if (m_key.size() != 32)
        return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(
        stored.mid(int(qstrlen(kMarker))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const int cipherLen = int(raw.size()) - kNonceSize - kTagSize;
    QByteArray plain(cipherLen + 1, Qt::Uninitialized);
    QByteArray tag = raw.right(kTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int finalLen = 0;
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(m_key.constData()), nonce)
               != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len,
                             nonce + kNonceSize, cipherLen)
               != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + len,
                               &finalLen)
               != 1)
        return std::nullopt;
    plain.truncate(len + finalLen);
    return QString::fromUtf8(plain);
}

#endif

} // namespace zel
