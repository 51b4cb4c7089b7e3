#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace zel {

struct KeyLookup
{
    enum class Status { Found, NotFound, Unavailable };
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
// missing or never answers.
class MemoryKeyStore : public SecretKeyStore
{
public:
    // Later: available, answering on a later turn of the event loop, as a real keyring does.
    enum class Mode { Available, Unavailable, Silent, Later };
    explicit MemoryKeyStore(Mode mode = Mode::Available)
        : m_mode(mode)
    {}
    QString name() const override { return QStringLiteral("memory"); }
    void read(std::function<void(KeyLookup)> done) override;
    void write(const QByteArray &key, std::function<void(bool ok)> done) override;
    QByteArray key() const { return m_key; }
    int reads() const { return m_reads; }
    void setMode(Mode mode) { m_mode = mode; }

private:
    Mode m_mode;
    QByteArray m_key;
    int m_reads = 0;
};

} // namespace zel
