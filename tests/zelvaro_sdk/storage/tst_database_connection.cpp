/*
 * Tests the synchronous SQLite layer: creating and migrating the schema, storing and looking up
 * rows, and recovering from a damaged file. Each test gets a new folder and an unopened
 * connection, and calls open itself because some tests must first put a file at the path. Helpers
 * look at the file through plain Qt SQL, either before the connection opens it or over the same
 * named connection afterwards.
 */
#include "core/storage/database_connection.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// Writes a database file as an older client left it.
void writeFixture(const QString &path, int version, const QStringList &statements)
{
    {
        // The database and query objects must be gone before removeDatabase, hence the inner
        // block.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        // A failed check here leaves only this helper. The test is marked as failed, but the
        // calling function goes on.
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

QStringList tables(DatabaseConnection &c)
{
    Q_UNUSED(c);
    // Uses the connection that m_db registers under this name, so it works only while m_db exists
    // and is open.
    QSqlQuery q(QSqlDatabase::database("under-test"));
    q.exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace

// The fixture owns the folder and the connection, and both are rebuilt for each test and each data
// row.
class TestDatabaseConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newFile();
    void migrations_data();
    void migrations();
    void sessions();
    void workspacesKeepTheirOrder();
    void prefixLookup_data();
    void prefixLookup();
    void workspaceUsers();
    void logoutEmptiesEveryTable();
    void incompleteRowsAreRefused();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void hostileTextIsJustText();

private:
    QString path() const { return m_dir->filePath("zelvaro.sqlite"); }
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder so that it is destroyed first, the same order that cleanup
    // follows.
    std::unique_ptr<DatabaseConnection> m_db;
};

void TestDatabaseConnection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<DatabaseConnection>("under-test");
}

void TestDatabaseConnection::cleanup()
{
    // The connection closes before the folder is removed, since some platforms refuse to delete a
    // file that is still open.
    m_db.reset();
    m_dir.reset();
}

void TestDatabaseConnection::newFile()
{
    m_db->open(path());
    QCOMPARE(m_db->schemaVersion(), 3);
    QCOMPARE(tables(*m_db), (QStringList{"sessions", "workspace_users", "workspaces"}));
    QVERIFY(m_db->movedAsidePath().isEmpty());
    QSqlQuery q(QSqlDatabase::database("under-test"));
    QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
}

void TestDatabaseConnection::migrations_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("sessionsKept");
    const QString sessions = "CREATE TABLE sessions (site TEXT NOT NULL PRIMARY KEY, "
                             "token TEXT NOT NULL, date INTEGER NOT NULL)";
    const QString row = "INSERT INTO sessions VALUES ('https://a.test', 'legacy-token', 5)";
    // The unrelated table shows that a file without any of the expected tables still gets all
    // three.
    QTest::newRow("version 1, nothing yet") << 1 << QStringList{"CREATE TABLE other (x)"} << 0;
    QTest::newRow("version 2 with a session") << 2 << QStringList{sessions, row} << 1;
    // A version above the current one is accepted: the row survives and the version reads 3 after
    // opening.
    QTest::newRow("version 9 from a newer client") << 9 << QStringList{sessions, row} << 1;
}

void TestDatabaseConnection::migrations()
{
    QFETCH(int, version);
    QFETCH(QStringList, statements);
    QFETCH(int, sessionsKept);
    writeFixture(path(), version, statements);
    m_db->open(path());
    QCOMPARE(m_db->schemaVersion(), 3);
    const QStringList names = tables(*m_db);
    // Looks for each table by name instead of comparing the whole list, because the version 1
    // fixture also has a table of its own.
    for (const char *t : {"sessions", "workspaces", "workspace_users"})
        QVERIFY2(names.contains(t), t);
    QCOMPARE(int(m_db->sessionsAll().size()), sessionsKept);
    if (sessionsKept)
        QCOMPARE(m_db->sessionBySite("https://a.test")->token, QStringLiteral("legacy-token"));
}

void TestDatabaseConnection::sessions()
{
    m_db->open(path());
    QCOMPARE(m_db->sessionBySite("https://a.test"), std::nullopt);
    m_db->insertSession({"https://a.test", "t1", 10});
    m_db->insertSession({"https://b.test", "t2", 20});
    // Storing a.test again replaces token and date, so two rows remain and a.test is still listed
    // first.
    m_db->insertSession({"https://a.test", "t3", 30});
    QCOMPARE(m_db->sessionBySite("https://a.test"), (Session{"https://a.test", "t3", 30}));
    const auto all = m_db->sessionsAll();
    QCOMPARE(int(all.size()), 2);
    QCOMPARE(all[0].site, QStringLiteral("https://a.test"));
    m_db->deleteSessionBySite("https://a.test");
    QCOMPARE(m_db->sessionBySite("https://a.test"), std::nullopt);
    QCOMPARE(int(m_db->sessionsAll().size()), 1);
}

void TestDatabaseConnection::workspacesKeepTheirOrder()
{
    m_db->open(path());
    m_db->insertWorkspace({"w1", "One", "active", "https://a.test"});
    m_db->insertWorkspace({"w2", "Two", "active", "https://a.test"});
    // All fields of w1 change but it stays ahead of w2. Deleting and inserting the row again could
    // move it to the end.
    m_db->insertWorkspace({"w1", "One renamed", "frozen", "https://b.test"});
    const auto all = m_db->workspacesAll();
    QCOMPARE(int(all.size()), 2);
    QCOMPARE(all[0], (Workspace{"w1", "One renamed", "frozen", "https://b.test"}));
    QCOMPARE(all[1].id, QStringLiteral("w2"));
    QCOMPARE(m_db->workspaceById("nope"), std::nullopt);
}

void TestDatabaseConnection::prefixLookup_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("found"); // empty: none
    // "abcd" was stored first and also starts with "abc", so a plain search for the first prefix
    // match would return the wrong row.
    QTest::newRow("exact wins over an earlier prefix") << "abc" << "abc";
    QTest::newRow("first stored with the prefix") << "ab" << "abcd";
    QTest::newRow("no match") << "zz" << "";
    // Every id starts with the empty string, so without a special case this would find "abcd".
    QTest::newRow("empty") << "" << "";
    // As a LIKE wildcard, "%" would match all ids and return "abcd", the first one stored.
    QTest::newRow("percent is literal") << "%" << "%lit";
    // As a wildcard, "_" would stand for the "b" in "abcd". Taken literally, no id starts with
    // "a_".
    QTest::newRow("underscore is literal") << "a_" << "";
}

void TestDatabaseConnection::prefixLookup()
{
    QFETCH(QString, query);
    QFETCH(QString, found);
    m_db->open(path());
    // The order of insertion matters: "abcd" has to come before "abc" for the exact match and
    // prefix rows to prove anything.
    for (const char *id : {"abcd", "abc", "%lit"})
        m_db->insertWorkspace({id, "n", "s", "u"});
    // Re-storing does not move a row, so the prefix finds the same one.
    m_db->insertWorkspace({"abcd", "n2", "s", "u"});
    const auto w = m_db->workspaceByIdOrPrefix(query);
    // A null QString equals an empty one, so "nothing found" matches the empty expected value.
    QCOMPARE(w ? w->id : QString(), found);
}

void TestDatabaseConnection::workspaceUsers()
{
    m_db->open(path());
    QCOMPARE(m_db->workspaceUsers("w1"), std::nullopt);
    m_db->insertWorkspaceUsers({"w1", "[]"});
    m_db->insertWorkspaceUsers({"w1", R"([{"id":"u1"}])"});
    QCOMPARE(m_db->workspaceUsers("w1"), (WorkspaceUser{"w1", R"([{"id":"u1"}])"}));
}

void TestDatabaseConnection::logoutEmptiesEveryTable()
{
    m_db->open(path());
    m_db->insertSession({"s", "t", 1});
    m_db->insertWorkspace({"w", "n", "s", "u"});
    m_db->insertWorkspaceUsers({"w", "[]"});
    m_db->logout();
    QVERIFY(m_db->sessionsAll().empty());
    QVERIFY(m_db->workspacesAll().empty());
    QCOMPARE(m_db->workspaceUsers("w"), std::nullopt);
    // Logout removes rows only. The schema and the file stay, so the connection remains usable.
    QCOMPARE(m_db->schemaVersion(), 3);
    QVERIFY(QFile::exists(path()));
}

void TestDatabaseConnection::incompleteRowsAreRefused()
{
    m_db->open(path());
    // A missing required value raises an error instead of storing half a row; the check at the end
    // confirms that no session was left behind.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db->insertSession({"s", std::nullopt, 1}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db->insertWorkspace({"w", "n", "s", std::nullopt}));
    QVERIFY(m_db->sessionsAll().empty());
}

void TestDatabaseConnection::damagedFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    // 36 bytes repeated 200 times give 7200 bytes, enough for SQLite to read a full header and
    // reject it.
    QTest::newRow("not a database") << QByteArray("this is a text file, not a database\n").repeated(200);
    QByteArray header("SQLite format 3");
    // The SQLite signature is 16 bytes long, 15 characters and a zero byte. Building from the
    // literal stops before the zero, so it is appended by hand. This file passes a check of the
    // signature alone and fails only on what follows.
    header.append('\0');
    QTest::newRow("a header and garbage") << header + QByteArray(4096, '\x5a');
}

void TestDatabaseConnection::damagedFileIsMovedAside()
{
    QFETCH(QByteArray, content);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing flushes the content to disk before the connection opens the same path.
    f.close();
    m_db->open(path());
    QVERIFY(!m_db->movedAsidePath().isEmpty());
    QFile aside(m_db->movedAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content); // kept as it was, never deleted
    QCOMPARE(m_db->schemaVersion(), 3);
    m_db->insertSession({"s", "t", 1});
    // A new database has taken the place of the damaged one, and it accepts writes.
    QCOMPARE(m_db->integrityCheck(), QStringLiteral("ok"));
}

void TestDatabaseConnection::hostileTextIsJustText()
{
    m_db->open(path());
    // Pasted into a statement, this would close the string and drop the table. Bound as a value it
    // is ordinary text.
    const QString evil = "x'); DROP TABLE sessions; --";
    m_db->insertSession({evil, evil, 1});
    m_db->insertWorkspace({evil, evil, evil, evil});
    QCOMPARE(m_db->sessionBySite(evil)->token, evil);
    QCOMPARE(m_db->workspaceByIdOrPrefix("x'")->id, evil);
    // All three tables are still there, so the DROP inside the text was never executed.
    QCOMPARE(tables(*m_db).size(), 3);
}

QTEST_GUILESS_MAIN(TestDatabaseConnection)
#include "tst_database_connection.moc"
