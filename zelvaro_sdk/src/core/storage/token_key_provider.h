#pragma once

#include "secret_key_store.h"

#include <QObject>
#include <QPromise>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace zel {

// Finds or makes the key of the token protection, once per process. The key
// file (where an earlier run without a keyring had to keep it) is asked
// first, then the keyring. A keyring that is slow to answer (a locked one
// showing its unlock prompt) is waited for: nothing reads or writes a token
// before the key is known. A new key goes to the keyring, and to the key file
// only when the keyring is known to be absent. When the keyring does not
// answer at all, or refuses, the run gets a fresh key held in memory only:
// the stored sessions stay untouched, unreadable for this run, and readable
// again once the keyring answers in a later run. Callers never wait on each
// other's duplicates: overlapping requests share one look-up.
class TokenKeyProvider : public QObject
{
    Q_OBJECT
public:
    // After `slowAfter` without an answer the keyring counts as slow; after
    // `giveUpAfter` as not answering.
    TokenKeyProvider(std::unique_ptr<SecretKeyStore> keyring, std::unique_ptr<SecretKeyStore> file,
                     std::chrono::milliseconds slowAfter = std::chrono::seconds(2),
                     std::chrono::milliseconds giveUpAfter = std::chrono::seconds(60));

    QCoro::Task<QByteArray> key();
    // Where the key came from: the keyring's or the key file's name, or
    // "process" for a key that lasts only as long as this run (empty before).
    QString source() const { return m_source; }

Q_SIGNALS:
    // The keyring has not answered within the short wait; the look-up goes on.
    void keyringSlow();
    void keyReady();

private:
    QCoro::Task<std::optional<KeyLookup>>
    lookup(SecretKeyStore *store, std::chrono::milliseconds giveUpAfter, bool reportSlow);
    QCoro::Task<std::optional<bool>> store(SecretKeyStore *store, const QByteArray &key,
                                           std::chrono::milliseconds giveUpAfter, bool reportSlow);
    QCoro::Task<void> load();
    void keepForThisRunOnly(const QByteArray &key, const QString &why);

    std::unique_ptr<SecretKeyStore> m_keyring;
    std::unique_ptr<SecretKeyStore> m_file;
    std::chrono::milliseconds m_slowAfter;
    std::chrono::milliseconds m_giveUpAfter;
    bool m_reportedSlow = false;
    QByteArray m_key;
    QString m_source;
    std::shared_ptr<QPromise<QByteArray>> m_pending; // the look-up in flight
};

} // namespace zel
