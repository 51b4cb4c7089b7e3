/*
 * Obtains the token key by asking the key file, then the keyring, and making a fresh key when
 * neither supplies one. key() is the entry: it answers from m_key, joins a look-up in flight
 * through m_pending, or runs load(). load() goes through lookup() and store(), which wrap a
 * callback-style store call in boundedAnswer() so that a silent store cannot hold it for ever.
 * Each path of load() sets m_key and m_source together, and only then are the waiting callers
 * released and keyReady() emitted.
 */
#include "token_key_provider.h"

#include "utils/logger.h"

#include <QCoroFuture>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace zel {

namespace {

constexpr std::chrono::milliseconds kFileTimeout(5000);

// Starts a request whose answer comes through a callback (at once, later, or
// never) and waits for it at most `giveUpAfter`; nothing when it did not come.
// `onSlow` runs once when `slowAfter` passes first. The callback only touches
// the shared state, never the waiting coroutine's frame; the timers go as soon
// as the answer is in.
template <class T>
QCoro::Task<std::optional<T>>
boundedAnswer(const std::function<void(std::function<void(T)>)> &start,
              std::chrono::milliseconds slowAfter, std::chrono::milliseconds giveUpAfter,
              QObject *context, const std::function<void()> &onSlow)
{
    // Shared by the store's callback, the give-up timer and this coroutine, so it outlives
    // whichever ends first. The QPointers turn null when a timer is deleted elsewhere, for example
    // together with its parent.
    struct Wait
    {
        QPromise<std::optional<T>> promise;
        bool settled = false;
        QPointer<QTimer> giveUp;
        QPointer<QTimer> slow;
    };
    auto wait = std::make_shared<Wait>();
    wait->promise.start();
    // The first caller wins. An answer that comes after the give-up timer finds `settled` true and
    // is dropped, so the promise gets exactly one result.
    auto settle = [wait](std::optional<T> value) {
        if (wait->settled)
            return;
        wait->settled = true;
        for (QTimer *timer : {wait->giveUp.data(), wait->slow.data()}) {
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
        }
        wait->promise.addResult(value);
        wait->promise.finish();
    };
    QFuture<std::optional<T>> future = wait->promise.future();
    start([settle](T value) { settle(std::move(value)); });
    // A store may answer inside start(); the result is then already in and no timer is needed.
    if (!wait->settled) {
        // Has no parent on purpose of its lifetime: it still fires when `context` is gone, so the
        // wait ends in that case too. settle() deletes it.
        wait->giveUp = new QTimer;
        wait->giveUp->setSingleShot(true);
        QObject::connect(wait->giveUp, &QTimer::timeout, [settle] { settle(std::nullopt); });
        wait->giveUp->start(giveUpAfter);
        // With the defaults of 2 s and 60 s the slow notice can fire; with a slow limit at or
        // above the give-up limit it could only come too late, so no timer is made.
        if (onSlow && slowAfter < giveUpAfter) {
            wait->slow = new QTimer(context);
            wait->slow->setSingleShot(true);
            QObject::connect(wait->slow, &QTimer::timeout, context, onSlow);
            wait->slow->start(slowAfter);
        }
    }
    std::optional<T> result = co_await future;
    co_return result;
}

QByteArray freshKey()
{
    // Eight 32-bit words from the system generator fill the 32 bytes exactly; the two numbers must
    // change together.
    QByteArray fresh(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(fresh.data()), 8);
    return fresh;
}

} // namespace

TokenKeyProvider::TokenKeyProvider(std::unique_ptr<SecretKeyStore> keyring,
                                   std::unique_ptr<SecretKeyStore> file,
                                   std::chrono::milliseconds slowAfter,
                                   std::chrono::milliseconds giveUpAfter)
    : m_keyring(std::move(keyring))
    , m_file(std::move(file))
    , m_slowAfter(slowAfter)
    , m_giveUpAfter(giveUpAfter)
{}

QCoro::Task<std::optional<KeyLookup>>
TokenKeyProvider::lookup(SecretKeyStore *store, std::chrono::milliseconds giveUpAfter,
                         bool reportSlow)
{
    // boundedAnswer() takes `start` and `onSlow` by reference and is itself a coroutine, so both
    // are named locals that stay alive in this frame until the wait is over.
    const std::function<void(std::function<void(KeyLookup)>)> start =
        [store](std::function<void(KeyLookup)> done) { store->read(std::move(done)); };
    QPointer<TokenKeyProvider> self(this);
    std::function<void()> onSlow;
    if (reportSlow)
        onSlow = [self] {
            // m_reportedSlow is shared with store(), so a provider announces a slow keyring at
            // most once, even when both the read and the later write are slow.
            if (self && !self->m_reportedSlow) {
                self->m_reportedSlow = true;
                slog().info(QStringLiteral("[storage] The keyring is slow to answer; the stored "
                                           "sessions wait for it"));
                Q_EMIT self->keyringSlow();
            }
        };
    auto task = boundedAnswer<KeyLookup>(start, m_slowAfter, giveUpAfter, this, onSlow);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<bool>> TokenKeyProvider::store(SecretKeyStore *store,
                                                         const QByteArray &key,
                                                         std::chrono::milliseconds giveUpAfter,
                                                         bool reportSlow)
{
    // The key is captured by value, so the request does not depend on the caller's array.
    const std::function<void(std::function<void(bool)>)> start =
        [store, key](std::function<void(bool)> done) { store->write(key, std::move(done)); };
    QPointer<TokenKeyProvider> self(this);
    std::function<void()> onSlow;
    if (reportSlow)
        onSlow = [self] {
            if (self && !self->m_reportedSlow) {
                self->m_reportedSlow = true;
                Q_EMIT self->keyringSlow();
            }
        };
    auto task = boundedAnswer<bool>(start, m_slowAfter, giveUpAfter, this, onSlow);
    co_return co_await std::move(task);
}

// Sets the key without handing it to a store. The source "process" is how a caller can tell that
// tokens written now will not open after a restart.
void TokenKeyProvider::keepForThisRunOnly(const QByteArray &key, const QString &why)
{
    slog().warning(why);
    m_key = key;
    m_source = QStringLiteral("process");
}

QCoro::Task<void> TokenKeyProvider::load()
{
    // Only a found key ends the search here; an absent file and a file store that gives no answer
    // within 5 s both lead on to the keyring. Slowness is not reported, since the signal concerns
    // the keyring.
    const std::optional<KeyLookup> fromFile = co_await lookup(m_file.get(), kFileTimeout, false);
    if (fromFile && fromFile->status == KeyLookup::Status::Found) {
        m_key = fromFile->key;
        m_source = m_file->name();
        co_return;
    }
    // Waited for as long as it may take to unlock: a key made while the
    // keyring is merely slow would hide the one that protects the sessions.
    const std::optional<KeyLookup> fromKeyring =
        co_await lookup(m_keyring.get(), m_giveUpAfter, true);
    // No answer and a refusal both leave open whether the keyring holds a key, so nothing is
    // written to it or to the key file. A key placed in the file would be found first in later
    // runs and hide the keyring's one.
    if (!fromKeyring || fromKeyring->status == KeyLookup::Status::Refused) {
        keepForThisRunOnly(freshKey(),
                           fromKeyring ? QStringLiteral("[storage] The keyring refused the token "
                                                        "key; the stored sessions are kept for a "
                                                        "later run and this run signs in afresh")
                                       : QStringLiteral("[storage] The keyring did not answer; "
                                                        "the stored sessions are kept for a later "
                                                        "run and this run signs in afresh"));
        co_return;
    }
    if (fromKeyring->status == KeyLookup::Status::Found) {
        m_key = fromKeyring->key;
        m_source = m_keyring->name();
        co_return;
    }
    const QByteArray fresh = freshKey();
    // NotFound means the keyring works but is empty, so it is offered the new key. The remaining
    // status, Unavailable, goes straight to the key file.
    if (fromKeyring->status == KeyLookup::Status::NotFound) {
        const std::optional<bool> stored =
            co_await store(m_keyring.get(), fresh, m_giveUpAfter, true);
        if (!stored) {
            // It may still take the key later, and then hold a key no token uses.
            keepForThisRunOnly(fresh, QStringLiteral("[storage] The keyring did not take the "
                                                     "token key; sessions last until the "
                                                     "program ends"));
            co_return;
        }
        if (*stored) {
            m_key = fresh;
            m_source = m_keyring->name();
            co_return;
        }
        // It answered and would not keep it: as good as absent for the key.
    } else {
        slog().info(QStringLiteral("[storage] There is no keyring; tokens are protected with a "
                                   "key file"));
    }
    // Reached when the keyring is absent or answered that it did not store the key. The same fresh
    // key is used, as no token has been protected with it yet.
    const std::optional<bool> inFile = co_await store(m_file.get(), fresh, kFileTimeout, false);
    if (inFile && *inFile) {
        m_key = fresh;
        m_source = m_file->name();
        co_return;
    }
    // Nowhere to keep it: this run still protects what it writes, but the
    // tokens will not be readable after a restart.
    keepForThisRunOnly(fresh, QStringLiteral("[storage] No place to keep the token key; "
                                             "sessions last until the program ends"));
}

QCoro::Task<QByteArray> TokenKeyProvider::key()
{
    // An empty m_key is the mark of "not looked up yet"; once set, later calls return without
    // touching a store.
    if (!m_key.isEmpty())
        co_return QByteArray(m_key);
    if (m_pending) {
        QFuture<QByteArray> future = m_pending->future();
        co_return co_await future;
    }
    // Set before load() can suspend, so a call arriving meanwhile finds it and waits. Two
    // overlapping first calls thus cause one look-up and get the same key instead of making two.
    m_pending = std::make_shared<QPromise<QByteArray>>();
    m_pending->start();
    auto pending = m_pending;
    co_await load();
    // load() has set m_key by now. The promise is finished before m_pending is cleared, and the
    // local copy keeps it alive for that.
    pending->addResult(m_key);
    pending->finish();
    m_pending.reset();
    Q_EMIT keyReady();
    co_return QByteArray(m_key);
}

} // namespace zel
