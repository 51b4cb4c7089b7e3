/*
 * Starts the real program as a child process and judges it from outside: by its window as seen
 * over an X connection, its output streams and its exit code. One test closes the window of the
 * program in its build folder; the others run a copy in a temporary folder, where
 * makeProgramFolder decides which application library lies in data/. The environment from
 * environment() lets such a copy find the shared libraries left in the build folder. Exit code 0
 * is expected after a normal run, 1 with a reason on standard error when the window cannot open.
 */
#include "x11_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program itself, started as a process on the X server the test runs
// under (Xvfb): its window, its arguments and its exit codes.
class TestRunnerProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void opensTheWindowAndEndsWithZeroOnClose();
    void argumentsReachTheEntryFromTheProgramFolder();
    void windowThatCannotOpenEndsWithOne_data();
    void windowThatCannotOpenEndsWithOne();

private:
    // A program folder of its own: a copy of the program and data/ holding the
    // given application library (or none).
    QString makeProgramFolder(QTemporaryDir &dir, const QString &appLibrary);
    QProcessEnvironment environment() const;
};

// QTest runs this first and skips the other tests if it fails, so a missing X server or program
// shows up once, not as a row of timeouts.
void TestRunnerProcess::initTestCase()
{
    QVERIFY(X11Probe().isConnected());
    QVERIFY(QFileInfo::exists(QStringLiteral(ZELVARO_PATH)));
}

// Starts from the test's own environment, so the child also inherits the X display. An inherited
// LD_LIBRARY_PATH is replaced, not extended.
QProcessEnvironment TestRunnerProcess::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The engine and plug-in libraries stay in the build's program folder.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(QStringLiteral(ZELVARO_PATH)).path());
    return env;
}

// The caller owns the folder, which is deleted with its QTemporaryDir, so dir must outlive the
// process started from it. An empty appLibrary leaves data/ without app.so.
QString TestRunnerProcess::makeProgramFolder(QTemporaryDir &dir, const QString &appLibrary)
{
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    const QString program = dir.filePath(QStringLiteral("zelvaro"));
    QFile::copy(QStringLiteral(ZELVARO_PATH), program);
    // Adds the owner's execute bit to the permissions the copy already has, since QProcess could
    // not start it otherwise.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    if (!appLibrary.isEmpty())
        QFile::copy(appLibrary, dir.filePath(QStringLiteral("data/app.so")));
    return program;
}

void TestRunnerProcess::opensTheWindowAndEndsWithZeroOnClose()
{
    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ZELVARO_PATH), {});
    QVERIFY(program.waitForStarted());

    X11Probe probe;
    xcb_window_t window = 0;
    // Looks up the titled windows afresh on each call and stores a match only once it is viewable,
    // because a window exists before it is shown. Until then window stays 0 and the wait below
    // goes on. With several matches the last one wins.
    auto findShown = [&] {
        for (xcb_window_t w : probe.topLevelsTitled("zelvaro")) {
            if (probe.isViewable(w))
                window = w;
        }
        return window != 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findShown(), 30000);
    QCOMPARE(probe.geometry(window), expectedMainWindowGeometry());
    QCOMPARE(probe.property(window, "_NET_WM_NAME"), std::optional<QByteArray>("zelvaro"));

    probe.requestClose(window);
    QVERIFY(program.waitForFinished(30000));
    // The exit code means something only after a normal exit, so the status is compared first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The copy runs with the decoy as its working directory. Resolving data/app.so against that
// directory would pick up the junk file, and the run could not end with 0.
void TestRunnerProcess::argumentsReachTheEntryFromTheProgramFolder()
{
    QTemporaryDir programDir;
    const QString program = makeProgramFolder(programDir, QStringLiteral(FIXTURE_APP_PATH));
    // A working directory whose data/app.so would be loaded were paths
    // resolved against it.
    QTemporaryDir decoy;
    QDir(decoy.path()).mkpath(QStringLiteral("data"));
    QFile junk(decoy.filePath(QStringLiteral("data/app.so")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    // Closing writes the buffered text to disk before the program starts.
    junk.close();

    const QStringList args = {QStringLiteral("--close-after-first-frame"),
                              QStringLiteral("one"),
                              QStringLiteral("two words"),
                              QStringLiteral("back\\slash\\ \"q\""),
                              QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xBC"),
                              QString()};
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(decoy.path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    // No close request is sent here, so the run has to end by itself within the 30 seconds.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QStringList received;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // Lines without the prefix are ignored. The rest is hexadecimal, so blanks, quotes and
        // non-ASCII bytes survive the line format: "arg:6f6e65" gives "one", and a bare "arg:"
        // gives the empty argument.
        if (line.startsWith("arg:"))
            received.append(QString::fromUtf8(QByteArray::fromHex(line.mid(4))));
    }
    QCOMPARE(received, args);
}

void TestRunnerProcess::windowThatCannotOpenEndsWithOne_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<bool>("entryRan");
    QTest::newRow("no application library")
        << QString() << QStringList() << QByteArray("does not exist") << false;
    QTest::newRow("entry missing") << QStringLiteral(NO_ENTRY_APP_PATH) << QStringList()
                                   << QByteArray("has no entry point") << false;
    // "junk" is a marker, not a path: the test sees it and writes a text file as app.so.
    QTest::newRow("not a library")
        << QStringLiteral("junk") << QStringList() << QByteArray("cannot be loaded") << false;
    // The entry runs before the window is shown: a failing one ends the
    // program instead of leaving an empty window open.
    QTest::newRow("entry makes no view")
        << QStringLiteral(FAILING_ENTRY_APP_PATH) << QStringList()
        << QByteArray("The application's entry did not create its view.") << true;
    // Same library as the row above; only the argument makes the entry throw instead of returning
    // without a view.
    QTest::newRow("entry throws")
        << QStringLiteral(FAILING_ENTRY_APP_PATH) << QStringList{QStringLiteral("--throw")}
        << QByteArray("The application's entry failed: the settings cannot be read") << true;
}

void TestRunnerProcess::windowThatCannotOpenEndsWithOne()
{
    QFETCH(QString, library);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, reason);
    QFETCH(bool, entryRan);
    QTemporaryDir programDir;
    // For the marker the folder is made without a library, leaving the name app.so free for the
    // junk file.
    const QString program =
        makeProgramFolder(programDir, library == QLatin1String("junk") ? QString() : library);
    if (library == QLatin1String("junk")) {
        QFile junk(programDir.filePath(QStringLiteral("data/app.so")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The file is closed, and so written out, when junk leaves this block, before the process
        // starts.
        junk.write("not a library");
    }
    // The channels stay separate here, unlike in the tests above that forward standard error,
    // because both streams are examined below.
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, args);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(process.readAllStandardError().contains(reason), reason.constData());
    // Shows how far the start got: a library that fails to load must not have run its entry, while
    // a failing entry must have been reached.
    QCOMPARE(process.readAllStandardOutput().contains("entry ran"), entryRan);
}

QTEST_GUILESS_MAIN(TestRunnerProcess)
#include "tst_runner_process.moc"
