#pragma once

#include "secret_key_store.h"

#include <QObject>
#include <QPromise>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace zel {

// Finds or makes the key of the token protection, once per process. The key
// file (where an earlier run had to fall back to) is asked first, then the
// keyring within a short time-out; a new key goes to the keyring, or, when it
// does not take it in time, to the key file. Callers never wait on each other's
// duplicates: overlapping requests share one look-up.
class TokenKeyProvider : public QObject
{
    Q_OBJECT
public:
    TokenKeyProvider(std::unique_ptr<SecretKeyStore> keyring, std::unique_ptr<SecretKeyStore> file,
                     std::chrono::milliseconds keyringTimeout = std::chrono::milliseconds(2000));

    QCoro::Task<QByteArray> key();
    // Where the key came from: "keyring", "key file", "memory" (empty before).
    QString source() const { return m_source; }

Q_SIGNALS:
    void keyReady();

private:
    QCoro::Task<KeyLookup> lookup(SecretKeyStore *store, std::chrono::milliseconds timeout);
    QCoro::Task<bool> store(SecretKeyStore *store, const QByteArray &key,
                            std::chrono::milliseconds timeout);
    QCoro::Task<void> load();

    std::unique_ptr<SecretKeyStore> m_keyring;
    std::unique_ptr<SecretKeyStore> m_file;
    std::chrono::milliseconds m_timeout;
    QByteArray m_key;
    QString m_source;
    std::shared_ptr<QPromise<QByteArray>> m_pending; // the look-up in flight
};

} // namespace zel
