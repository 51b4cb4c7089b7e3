#include "token_key_provider.h"

#include "utils/logger.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QRandomGenerator>

namespace zel {

namespace {

// Starts a request whose answer comes through a callback (at once, later, or
// never) and waits for it at most `timeout`. The callback only touches the
// shared promise, never the waiting coroutine's frame.
template <class T>
QCoro::Task<T> boundedAnswer(const std::function<void(std::function<void(T)>)> &start,
                             std::chrono::milliseconds timeout, T onTimeout)
{
    auto promise = std::make_shared<QPromise<T>>();
    auto settled = std::make_shared<bool>(false);
    promise->start();
    auto settle = [promise, settled](T value) {
        if (*settled)
            return;
        *settled = true;
        promise->addResult(value);
        promise->finish();
    };
    QFuture<T> future = promise->future();
    start(settle);
    if (!*settled)
        QTimer::singleShot(timeout, [settle, onTimeout] { settle(onTimeout); });
    T result = co_await future;
    co_return result;
}

} // namespace

TokenKeyProvider::TokenKeyProvider(std::unique_ptr<SecretKeyStore> keyring,
                                   std::unique_ptr<SecretKeyStore> file,
                                   std::chrono::milliseconds keyringTimeout)
    : m_keyring(std::move(keyring))
    , m_file(std::move(file))
    , m_timeout(keyringTimeout)
{}

QCoro::Task<KeyLookup> TokenKeyProvider::lookup(SecretKeyStore *store,
                                                std::chrono::milliseconds timeout)
{
    const std::function<void(std::function<void(KeyLookup)>)> start =
        [store](std::function<void(KeyLookup)> done) { store->read(std::move(done)); };
    auto task = boundedAnswer<KeyLookup>(start, timeout, KeyLookup{KeyLookup::Status::Unavailable, {}});
    co_return co_await std::move(task);
}

QCoro::Task<bool> TokenKeyProvider::store(SecretKeyStore *store, const QByteArray &key,
                                          std::chrono::milliseconds timeout)
{
    const std::function<void(std::function<void(bool)>)> start =
        [store, key](std::function<void(bool)> done) { store->write(key, std::move(done)); };
    auto task = boundedAnswer<bool>(start, timeout, false);
    co_return co_await std::move(task);
}

QCoro::Task<void> TokenKeyProvider::load()
{
    const auto fileTimeout = std::chrono::milliseconds(5000);
    KeyLookup fromFile = co_await lookup(m_file.get(), fileTimeout);
    if (fromFile.status == KeyLookup::Status::Found) {
        m_key = fromFile.key;
        m_source = m_file->name();
        co_return;
    }
    KeyLookup fromKeyring = co_await lookup(m_keyring.get(), m_timeout);
    if (fromKeyring.status == KeyLookup::Status::Found) {
        m_key = fromKeyring.key;
        m_source = m_keyring->name();
        co_return;
    }
    if (fromKeyring.status == KeyLookup::Status::Unavailable)
        slog().info(QStringLiteral("[storage] The keyring did not answer; tokens are protected "
                                   "with a key file"));
    QByteArray fresh(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(fresh.data()), 8);
    if (fromKeyring.status == KeyLookup::Status::NotFound
        && co_await store(m_keyring.get(), fresh, m_timeout)) {
        m_key = fresh;
        m_source = m_keyring->name();
        co_return;
    }
    if (co_await store(m_file.get(), fresh, fileTimeout)) {
        m_key = fresh;
        m_source = m_file->name();
        co_return;
    }
    // Nowhere to keep it: this run still protects what it writes, but the
    // tokens will not be readable after a restart.
    slog().warning(QStringLiteral("[storage] No place to keep the token key; sessions last "
                                  "until the program ends"));
    m_key = fresh;
    m_source = QStringLiteral("process");
}

QCoro::Task<QByteArray> TokenKeyProvider::key()
{
    if (!m_key.isEmpty())
        co_return QByteArray(m_key);
    if (m_pending) {
        QFuture<QByteArray> future = m_pending->future();
        co_return co_await future;
    }
    m_pending = std::make_shared<QPromise<QByteArray>>();
    m_pending->start();
    auto pending = m_pending;
    co_await load();
    pending->addResult(m_key);
    pending->finish();
    m_pending.reset();
    Q_EMIT keyReady();
    co_return QByteArray(m_key);
}

} // namespace zel

