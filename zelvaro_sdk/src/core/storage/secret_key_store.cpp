/*
 * Three places to keep one secret key, all answering through callbacks: the system keychain, a
 * file and plain memory. A read reports whether the key was found, is absent, was refused or could
 * not be looked up, and a write reports success or failure. The keychain answers later from the
 * event loop, the file before the call returns, and the memory store either way or not until told,
 * so callers must cope with both orders.
 */
#include "secret_key_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace zel {

KeychainKeyStore::KeychainKeyStore(QString service, QString account)
    : m_service(std::move(service))
    , m_account(std::move(account))
{}

void KeychainKeyStore::read(std::function<void(KeyLookup)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_account);
    job->setAutoDelete(true);
    // Never a clear-text fallback of the keychain library's own.
    job->setInsecureFallback(false);
    // The callback captures only done, so the store may be gone when the job finishes; the job
    // then deletes itself.
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *j) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(j);
        if (read->error() == QKeychain::NoError) {
            const QByteArray key = read->binaryData();
            // An entry of another length, say 16 bytes, counts as not found although its bytes are
            // passed along, so look at the status before using the key.
            done({key.size() == 32 ? KeyLookup::Status::Found : KeyLookup::Status::NotFound, key});
        } else if (read->error() == QKeychain::EntryNotFound) {
            done({KeyLookup::Status::NotFound, {}});
        } else if (read->error() == QKeychain::AccessDenied ||
                   read->error() == QKeychain::AccessDeniedByUser) {
            // A locked keyring, or an unlock prompt the user dismissed: the
            // key is there, only not for this run.
            done({KeyLookup::Status::Refused, {}});
        } else {
            // Kept apart from NotFound: here it is unknown whether a key exists.
            done({KeyLookup::Status::Unavailable, {}});
        }
    });
    job->start();
}

void KeychainKeyStore::write(const QByteArray &key, std::function<void(bool)> done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_account);
    job->setBinaryData(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *j) {
        done(j->error() == QKeychain::NoError);
    });
    job->start();
}

FileKeyStore::FileKeyStore(QString path)
    : m_path(std::move(path))
{}

void FileKeyStore::read(std::function<void(KeyLookup)> done)
{
    QFile file(m_path);
    if (!file.exists()) {
        done({KeyLookup::Status::NotFound, {}});
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        done({KeyLookup::Status::Unavailable, {}});
        return;
    }
    // One byte more than a key, so that a longer file is noticed: a 40-byte file yields 33 bytes
    // and is rejected, where reading 32 would accept its beginning.
    const QByteArray key = file.read(33);
    done({key.size() == 32 ? KeyLookup::Status::Found : KeyLookup::Status::NotFound, key});
}

void FileKeyStore::write(const QByteArray &key, std::function<void(bool)> done)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The owner needs the execute right to enter the folder.
    QFile::setPermissions(QFileInfo(m_path).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the earlier key intact.
    QSaveFile file(m_path);
    // Owner-only from the moment the file exists, not after.
    bool ok = file.open(QIODevice::WriteOnly)
              && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
              && file.write(key) == key.size() && file.commit();
    if (ok)
        ok = QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    done(ok);
}

void MemoryKeyStore::read(std::function<void(KeyLookup)> done)
{
    // Counted here and not in answerRead(), so a held request that is answered later counts once.
    ++m_reads;
    answerRead(std::move(done));
}

void MemoryKeyStore::answerRead(std::function<void(KeyLookup)> done)
{
    // The key is looked up when the answer runs, so a delayed read sees a write made in the
    // meantime. It captures this, so the store must outlive a pending answer.
    auto answer = [this, done] {
        done({m_key.isEmpty() ? KeyLookup::Status::NotFound : KeyLookup::Status::Found, m_key});
    };
    switch (m_mode) {
    case Mode::Later:
        QTimer::singleShot(0, answer);
        break;
    case Mode::Available:
        answer();
        break;
    case Mode::Unavailable:
        done({KeyLookup::Status::Unavailable, {}});
        break;
    case Mode::Refusing:
        done({KeyLookup::Status::Refused, {}});
        break;
    case Mode::Silent:
        // Goes through answerRead() again, which then follows the mode set by answerHeld().
        m_held.push_back([this, done] { answerRead(done); });
        break;
    }
}

void MemoryKeyStore::write(const QByteArray &key, std::function<void(bool)> done)
{
    switch (m_mode) {
    case Mode::Later:
        QTimer::singleShot(0, [this, key, done] {
            m_key = key;
            done(true);
        });
        break;
    case Mode::Available:
        m_key = key;
        done(true);
        break;
    case Mode::Unavailable:
    case Mode::Refusing:
        // The key held so far stays unchanged.
        done(false);
        break;
    case Mode::Silent:
        m_held.push_back([this, key, done] { write(key, done); });
        break;
    }
}

void MemoryKeyStore::answerHeld(Mode mode)
{
    // The mode changes first, or the requests would be held again. The list is moved out because a
    // request may append to m_held while the loop runs. Requests run in order of arrival: a read
    // held before a write does not see that write when the mode is Available.
    m_mode = mode;
    auto held = std::move(m_held);
    m_held.clear();
    for (auto &request : held)
        request();
}

} // namespace zel
