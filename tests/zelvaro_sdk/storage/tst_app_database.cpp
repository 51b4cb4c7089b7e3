/*
 * Runs AppDatabase's asynchronous calls against a real SQLite file in a temporary folder, with
 * test key stores in place of the system keyring. Session tokens are encrypted with a key that
 * TokenKeyProvider takes from the keyring, from a key file or from memory for the current run
 * only. Several tests therefore reopen one database file with the same or a different key and
 * compare what the calls return with the raw token column. The rule behind the keyring tests is
 * that a slow or silent keyring must never cost the user the sessions already stored.
 */
#include "core/storage/app_database.h"
#include "core/storage/token_protector.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace std::chrono_literals;

namespace {

// A keyring counts as slow after 50 ms and as not answering after 300 ms.
std::shared_ptr<TokenKeyProvider>
memoryKeys(MemoryKeyStore **keyring = nullptr,
           MemoryKeyStore::Mode mode = MemoryKeyStore::Mode::Available,
           std::unique_ptr<SecretKeyStore> file = nullptr, QByteArray keyringKey = {},
           std::chrono::milliseconds giveUpAfter = 300ms)
{
    auto ring = std::make_unique<MemoryKeyStore>(mode, std::move(keyringKey));
    // The caller gets a borrowed pointer. The provider owns the store, so the pointer is good only
    // as long as the provider lives.
    if (keyring)
        *keyring = ring.get();
    // Without a file store from the caller, an empty one in memory takes its place and no key file
    // appears on disk.
    if (!file)
        file = std::make_unique<MemoryKeyStore>(MemoryKeyStore::Mode::Available);
    return std::make_shared<TokenKeyProvider>(std::move(ring), std::move(file), 50ms, giveUpAfter);
}

// Reads one site's session the way the start-up does, without waiting for it.
QCoro::Task<> readSession(AppDatabase *db, QString site, std::optional<std::optional<Session>> *out)
{
    *out = co_await db->getSessionBySite(site);
}

// What is on disk, read past the database's own layer.
QString rawToken(const QString &path, const QString &site)
{
    QString token;
    {
        // A connection name of its own keeps this read apart from the connections of the code
        // under test.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.prepare("SELECT token FROM sessions WHERE site = ?");
        q.addBindValue(site);
        // A missing row or a failed query leaves the token empty, so callers compare against a
        // known value or look for the marker.
        if (q.exec() && q.next())
            token = q.value(0).toString();
        db.close();
    }
    // Qt wants no query or connection object left when a connection is removed, which is why both
    // live in the inner block.
    QSqlDatabase::removeDatabase("raw");
    return token;
}

} // namespace

// Each test works in a new folder made by init, so database and key files never carry over from
// one test or data row to the next. Tests that need a restart close one AppDatabase at the end of
// a block and open another on the same path.
class TestAppDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void everyOperation();
    void tokensAreProtectedAtRest();
    void clearTokenFromAnOlderClient();
    void tokenUnderAnotherKeyReadsAsNoSession();
    void failuresReachTheCaller();
    void keySources_data();
    void keySources();
    void overlappingKeyRequestsShareOneKey();
    void sessionsSurviveASlowKeyring();
    void sessionsSurviveAKeyringThatNeverAnswers();
    void keyFileIsPrivate();
    void defaultLocation();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath("zelvaro.sqlite"); }
};

void TestAppDatabase::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir, which removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestAppDatabase::everyOperation()
{
    AppDatabase db(path(), memoryKeys());
    QCoro::waitFor(db.upsertSession("https://a.test", "secret-token-1", 100));
    // The same site again replaces the row, so one session remains, with the second token and date
    // 200.
    QCoro::waitFor(db.upsertSession("https://a.test", "secret-token-2", 200));
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test")),
             (Session{"https://a.test", "secret-token-2", 200}));
    QCOMPARE(int(QCoro::waitFor(db.getSessionsAll()).size()), 1);
    QCoro::waitFor(db.deleteSessionBySite("https://a.test"));
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test")), std::nullopt);

    QCoro::waitFor(db.upsertWorkspace("w-long", "One", "active", "https://a.test"));
    QCoro::waitFor(db.upsertWorkspace("w2", "Two", "active", "https://a.test"));
    QCOMPARE(QCoro::waitFor(db.getWorkspaceById("w2"))->name, QStringLiteral("Two"));
    // No workspace has the id "w-", so this is answered by prefix: "w-long" starts with it and
    // "w2" does not.
    QCOMPARE(QCoro::waitFor(db.findWorkspace("w-"))->id, QStringLiteral("w-long"));
    QCOMPARE(int(QCoro::waitFor(db.getWorkspacesAll()).size()), 2);

    QCoro::waitFor(db.upsertWorkspaceUsers("w2", "[1]"));
    QCOMPARE(QCoro::waitFor(db.getWorkspaceUsers("w2"))->users, QStringLiteral("[1]"));

    QCoro::waitFor(db.logout());
    QVERIFY(QCoro::waitFor(db.getWorkspacesAll()).empty());
    QCOMPARE(QCoro::waitFor(db.getWorkspaceUsers("w2")), std::nullopt);
}

void TestAppDatabase::tokensAreProtectedAtRest()
{
    {
        // The block closes the database before its files are searched.
        AppDatabase db(path(), memoryKeys());
        QCoro::waitFor(db.upsertSession("https://a.test", "secret-token-1", 1));
    }
    const QString raw = rawToken(path(), "https://a.test");
    QVERIFY(raw.startsWith(TokenProtector::kMarker));
    QVERIFY(!raw.contains("secret-token-1"));
    // The whole file is searched, not just the row, because SQLite can leave text in pages or free
    // space that no query returns.
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("secret-token-1"));
    // SQLite normally deletes the write-ahead log when the last connection closes, so a log that
    // cannot be opened is no failure.
    QFile wal(path() + "-wal");
    if (wal.open(QIODevice::ReadOnly))
        QVERIFY(!wal.readAll().contains("secret-token-1"));
}

void TestAppDatabase::clearTokenFromAnOlderClient()
{
    {
        // Writing through DatabaseConnection skips the token protection, so the column holds the
        // plain text.
        DatabaseConnection older("older");
        older.open(path());
        older.insertSession({"https://a.test", "clear-token", 1});
    }
    AppDatabase db(path(), memoryKeys());
    // A token without the marker is returned as it stands. The next upsert for the site stores it
    // in protected form, and reading it back gives the same text.
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test"))->token, QStringLiteral("clear-token"));
    QCoro::waitFor(db.upsertSession("https://a.test", "clear-token", 2));
    QVERIFY(rawToken(path(), "https://a.test").startsWith(TokenProtector::kMarker));
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test"))->token, QStringLiteral("clear-token"));
}

void TestAppDatabase::tokenUnderAnotherKeyReadsAsNoSession()
{
    {
        // Each memoryKeys() call without a key builds new, empty stores, so this block and the
        // database opened after it use different keys.
        AppDatabase db(path(), memoryKeys());
        QCoro::waitFor(db.upsertSession("https://a.test", "secret-token-1", 1));
        QCoro::waitFor(db.upsertSession("https://b.test", "secret-token-2", 1));
    }
    AppDatabase db(path(), memoryKeys()); // a fresh key: the old one is gone
    // A token that the current key cannot open counts as no session rather than as an error, and
    // the list leaves such rows out too.
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test")), std::nullopt);
    QVERIFY(QCoro::waitFor(db.getSessionsAll()).empty());
}

void TestAppDatabase::failuresReachTheCaller()
{
    // A folder where the file should be: the database cannot be opened.
    QDir(m_dir->path()).mkpath("zelvaro.sqlite");
    // Construction succeeds even though the path is a folder. The error only shows once a call is
    // awaited.
    AppDatabase db(path(), memoryKeys());
    // Awaited from a coroutine, as callers do: the error arrives as an exception.
    auto attempt = [&db]() -> QCoro::Task<QString> {
        try {
            auto all = co_await db.getWorkspacesAll();
        } catch (const DatabaseError &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    };
    const QString error = QCoro::waitFor(attempt());
    // The message has to name the file. If nothing was thrown, the string is empty and this check
    // fails as well.
    QVERIFY2(error.contains("zelvaro.sqlite"), qPrintable(error));
}

void TestAppDatabase::keySources_data()
{
    // The mode travels as an int and is cast back to the enum when the provider is built.
    QTest::addColumn<int>("keyringMode");
    QTest::addColumn<bool>("fileHasKey");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("keyringGetsKey");
    using M = MemoryKeyStore::Mode;
    QTest::newRow("keyring takes a new key") << int(M::Available) << false << "memory" << true;
    QTest::newRow("keyring answers later") << int(M::Later) << false << "memory" << true;
    // Only a keyring known to be absent sends the key to the key file.
    QTest::newRow("no keyring") << int(M::Unavailable) << false << "key file" << false;
    // One that is locked or never answers may hold the sessions' key: this
    // run's key stays in memory and leaves no key file to win later.
    QTest::newRow("keyring locked") << int(M::Refusing) << false << "process" << false;
    QTest::newRow("keyring never answers") << int(M::Silent) << false << "process" << false;
    // A key file left by an earlier run is used even though the keyring works, because stored
    // sessions may be protected with it. The key is not copied into the keyring.
    QTest::newRow("an earlier fallback key wins") << int(M::Available) << true << "key file" << false;
}

void TestAppDatabase::keySources()
{
    QFETCH(int, keyringMode);
    QFETCH(bool, fileHasKey);
    QFETCH(QString, source);
    QFETCH(bool, keyringGetsKey);
    const QString keyPath = m_dir->filePath("private/token.key");
    if (fileHasKey) {
        // Plays the earlier run that fell back to a key file, with 32 bytes of 'k' that can be
        // recognised later.
        FileKeyStore seed(keyPath);
        seed.write(QByteArray(32, 'k'), [](bool ok) { QVERIFY(ok); });
    }
    MemoryKeyStore *keyring = nullptr;
    auto provider = memoryKeys(&keyring, MemoryKeyStore::Mode(keyringMode),
                               std::make_unique<FileKeyStore>(keyPath));
    const QByteArray key = QCoro::waitFor(provider->key());
    QCOMPARE(key.size(), 32);
    QCOMPARE(provider->source(), source);
    // True only if the keyring holds exactly the key in use. A keyring that refused or never
    // answered must not match.
    QCOMPARE(keyring->key() == key, keyringGetsKey);
    // Checks both directions: the file exists when it is the source, and no other source may leave
    // one behind.
    QCOMPARE(QFile::exists(keyPath), source == QLatin1String("key file"));
    if (fileHasKey)
        QCOMPARE(key, QByteArray(32, 'k'));
    // The same key for every later request, without asking the stores again.
    const int reads = keyring->reads();
    QCOMPARE(QCoro::waitFor(provider->key()), key);
    QCOMPARE(QCoro::waitFor(provider->key()), key);
    // An unchanged read count shows that the later requests were served from the key the provider
    // already holds.
    QCOMPARE(keyring->reads(), reads);
}

void TestAppDatabase::overlappingKeyRequestsShareOneKey()
{
    // The silent keyring keeps the first request waiting for the full 300 ms, so the second is
    // sure to arrive while the first is still open.
    auto provider = memoryKeys(nullptr, MemoryKeyStore::Mode::Silent,
                               std::make_unique<FileKeyStore>(m_dir->filePath("k/token.key")));
    QByteArray a, b;
    auto first = [&]() -> QCoro::Task<void> { a = co_await provider->key(); };
    auto second = [&]() -> QCoro::Task<void> { b = co_await provider->key(); };
    // Both tasks run up to their first suspension as soon as they are called, and neither has a
    // key yet.
    auto t1 = first();
    auto t2 = second();
    QTRY_VERIFY(!a.isEmpty() && !b.isEmpty());
    // If each request made its own key, a token protected with one could not be read with the
    // other.
    QCOMPARE(a, b);
}

void TestAppDatabase::sessionsSurviveASlowKeyring()
{
    const QString keyPath = m_dir->filePath("private/token.key");
    QByteArray ringKey;
    {
        MemoryKeyStore *keyring = nullptr;
        AppDatabase db(path(), memoryKeys(&keyring, MemoryKeyStore::Mode::Available,
                                          std::make_unique<FileKeyStore>(keyPath)));
        QCoro::waitFor(db.upsertSession("https://a.test", "secret-a", 1));
        QCoro::waitFor(db.upsertSession("https://b.test", "secret-b", 2));
        // Copied inside the block because the store that keyring points to goes away with its
        // provider.
        ringKey = keyring->key();
    }
    QCOMPARE(ringKey.size(), 32);
    // Kept so that the later start can be shown to leave the stored token untouched, byte for
    // byte.
    const QString storedA = rawToken(path(), "https://a.test");

    // A start where the keyring answers only well after the short wait (a
    // locked keyring showing its unlock prompt).
    {
        MemoryKeyStore *keyring = nullptr;
        // Holds the original key but stays silent until told to answer. The 60 s limit keeps the
        // provider waiting; with the usual 300 ms it could switch to a key of its own before the
        // test releases the answer.
        auto keys = memoryKeys(&keyring, MemoryKeyStore::Mode::Silent,
                               std::make_unique<FileKeyStore>(keyPath), ringKey, 60s);
        // Created before the read begins, so the signal cannot be missed.
        QSignalSpy slow(keys.get(), &TokenKeyProvider::keyringSlow);
        AppDatabase db(path(), keys);
        // The outer optional says whether the read has finished, the inner one whether it found a
        // session.
        std::optional<std::optional<Session>> restored;
        auto restore = readSession(&db, "https://a.test", &restored);
        // Runs the event loop until the signal comes, which is due after about 50 ms.
        QVERIFY(slow.wait(5000));
        // Nothing is read, written or made while the keyring is awaited; the
        // event loop runs meanwhile.
        QVERIFY(!restored.has_value());
        QVERIFY(!QFile::exists(keyPath));
        QCOMPARE(rawToken(path(), "https://a.test"), storedA);
        keyring->answerHeld();
        QTRY_VERIFY(restored.has_value());
        QVERIFY(restored->has_value());
        QCOMPARE((*restored)->token, QStringLiteral("secret-a"));
        // The key came from the keyring itself, not from a replacement made while waiting.
        QCOMPARE(keys->source(), QStringLiteral("memory"));
        QCOMPARE(int(QCoro::waitFor(db.getSessionsAll()).size()), 2);
    }
    // A key file left here would win over the keyring at the next start, and the stored sessions
    // would become unreadable.
    QVERIFY(!QFile::exists(keyPath));

    // A later start with a keyring that answers at once reads them too.
    AppDatabase db(path(), memoryKeys(nullptr, MemoryKeyStore::Mode::Available,
                                      std::make_unique<FileKeyStore>(keyPath), ringKey));
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://b.test"))->token,
             QStringLiteral("secret-b"));
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test"))->token,
             QStringLiteral("secret-a"));
}

void TestAppDatabase::sessionsSurviveAKeyringThatNeverAnswers()
{
    const QString keyPath = m_dir->filePath("private/token.key");
    QByteArray ringKey;
    {
        MemoryKeyStore *keyring = nullptr;
        AppDatabase db(path(), memoryKeys(&keyring, MemoryKeyStore::Mode::Available,
                                          std::make_unique<FileKeyStore>(keyPath)));
        QCoro::waitFor(db.upsertSession("https://a.test", "secret-a", 1));
        ringKey = keyring->key();
    }
    const QString storedA = rawToken(path(), "https://a.test");

    {
        MemoryKeyStore *keyring = nullptr;
        // With the default limit the provider gives up after 300 ms and makes a key that exists
        // only in this process.
        auto keys = memoryKeys(&keyring, MemoryKeyStore::Mode::Silent,
                               std::make_unique<FileKeyStore>(keyPath), ringKey);
        AppDatabase db(path(), keys);
        // The user is asked to sign in: no session reads for this run.
        QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test")), std::nullopt);
        QVERIFY(QCoro::waitFor(db.getSessionsAll()).empty());
        QCOMPARE(keys->source(), QStringLiteral("process"));
        QVERIFY(!QFile::exists(keyPath));
        // What this run signs in to lasts for the run.
        QCoro::waitFor(db.upsertSession("https://c.test", "secret-c", 3));
        // Written and read with the key of this run, so signing in works even without the keyring.
        QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://c.test"))->token,
                 QStringLiteral("secret-c"));
        // A keyring that wakes up now changes nothing in this run.
        const QByteArray runKey = QCoro::waitFor(keys->key());
        // The late answer carries the original key. Switching to it now would make the token for
        // c.test unreadable, so the provider keeps the key it has already handed out.
        keyring->answerHeld();
        QCOMPARE(QCoro::waitFor(keys->key()), runKey);
        // The row that cannot be read in this run is neither deleted nor rewritten, which is what
        // lets the next start recover it.
        QCOMPARE(rawToken(path(), "https://a.test"), storedA);
    }
    QCOMPARE(rawToken(path(), "https://a.test"), storedA);
    QVERIFY(!QFile::exists(keyPath));

    // The next normal start finds the session the keyring's key protects.
    AppDatabase db(path(), memoryKeys(nullptr, MemoryKeyStore::Mode::Available,
                                      std::make_unique<FileKeyStore>(keyPath), ringKey));
    QCOMPARE(QCoro::waitFor(db.getSessionBySite("https://a.test"))->token,
             QStringLiteral("secret-a"));
}

void TestAppDatabase::keyFileIsPrivate()
{
    const QString keyPath = m_dir->filePath("private/token.key");
    bool ok = false;
    // The folder "private" does not exist yet, so the write has to create it. The callback must
    // run before write returns, because ok is checked on the next line.
    FileKeyStore(keyPath).write(QByteArray(32, 'x'), [&](bool r) { ok = r; });
    QVERIFY(ok);
    const QFile::Permissions perms = QFileInfo(keyPath).permissions();
    QVERIFY(perms.testFlag(QFile::ReadOwner) && perms.testFlag(QFile::WriteOwner));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Masks out the owner's bits: a mode of 0600 gives 0, while 0640 would leave ReadGroup set and
    // fail.
    QCOMPARE(int(perms & others), 0);
    // The default key file lives in the private data folder, not with the database.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(!data.isEmpty() && data != documents);
}

void TestAppDatabase::defaultLocation()
{
    QString note;
    const QString p = AppDatabase::defaultPath(&note);
    QCOMPARE(QFileInfo(p).fileName(), QStringLiteral("zelvaro.sqlite"));
    // The folder has to exist once defaultPath returns, so that a database can be created in it
    // directly.
    QVERIFY(QFileInfo(QFileInfo(p).absolutePath()).isDir());
    QVERIFY(note.contains(QFileInfo(p).absolutePath()));
}

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
