#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace zel {

struct KeyLookup
{
    // Unavailable: the store is known to be absent (no keyring on this
    // desktop). Refused: it is there but does not hand out the key now (a
    // locked keyring, access denied).
    enum class Status { Found, NotFound, Unavailable, Refused };
    Status status = Status::Unavailable;
    QByteArray key;
};

// A place that keeps the 256-bit key of the token protection. Answers come
// through callbacks, possibly later, possibly never (a keyring that does not
// answer); the caller bounds the wait.
class SecretKeyStore
{
public:
    virtual ~SecretKeyStore() = default;
    virtual QString name() const = 0;
    virtual void read(std::function<void(KeyLookup)> done) = 0;
    virtual void write(const QByteArray &key, std::function<void(bool ok)> done) = 0;
};

// The user's keyring (the desktop's secret service, or the platform's credential store).
class KeychainKeyStore : public SecretKeyStore
{
public:
    KeychainKeyStore(QString service, QString account);
    QString name() const override { return QStringLiteral("keyring"); }
    void read(std::function<void(KeyLookup)> done) override;
    void write(const QByteArray &key, std::function<void(bool ok)> done) override;

private:
    QString m_service;
    QString m_account;
};

// A file readable only by the user, in the application's private data folder.
class FileKeyStore : public SecretKeyStore
{
public:
    explicit FileKeyStore(QString path);
    QString name() const override { return QStringLiteral("key file"); }
    const QString &path() const { return m_path; }
    void read(std::function<void(KeyLookup)> done) override;
    void write(const QByteArray &key, std::function<void(bool ok)> done) override;

private:
    QString m_path;
};

// Keeps the key in memory: for tests, and able to play a keyring that is
// missing, locked, slow or never answers.
class MemoryKeyStore : public SecretKeyStore
{
public:
    // Later: available, answering on a later turn of the event loop, as a real keyring does.
    // Silent: holds every request unanswered until answerHeld() (a keyring
    // behind an unlock prompt), or for ever. Refusing: answers that it is locked.
    enum class Mode { Available, Unavailable, Silent, Later, Refusing };
    explicit MemoryKeyStore(Mode mode = Mode::Available, QByteArray key = {})
        : m_mode(mode)
        , m_key(std::move(key))
    {}
    QString name() const override { return QStringLiteral("memory"); }
    void read(std::function<void(KeyLookup)> done) override;
    void write(const QByteArray &key, std::function<void(bool ok)> done) override;
    QByteArray key() const { return m_key; }
    int reads() const { return m_reads; }
    void setMode(Mode mode) { m_mode = mode; }
    // Switches to `mode` and answers the requests held so far in it.
    void answerHeld(Mode mode = Mode::Available);

private:
    void answerRead(std::function<void(KeyLookup)> done);

    Mode m_mode;
    QByteArray m_key;
    int m_reads = 0;
    std::vector<std::function<void()>> m_held;
};

} // namespace zel
