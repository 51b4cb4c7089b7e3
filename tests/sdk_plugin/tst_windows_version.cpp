/*
 * Checks windowsVersionText against a table of Windows versions, whatever system the test runs on.
 * The function learns the version only through a callback that says whether the system is at least
 * a given version, and answer() supplies one that compares against the row's numbers.
 */
#include "windows_version.h"

#include <QTest>

#include <tuple>

class TestWindowsVersion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answer_data();
    void answer();
};

void TestWindowsVersion::answer_data()
{
    // The running system's version (major, minor, service pack) and the answer.
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("servicePack");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Windows 11 reports 10.0") << 10 << 0 << 0 << "Windows 10+";
    QTest::newRow("Windows 10") << 10 << 0 << 0 << "Windows 10+";
    QTest::newRow("a later major") << 11 << 0 << 0 << "Windows 10+";
    QTest::newRow("Windows 8.1") << 6 << 3 << 0 << "Windows 8";
    QTest::newRow("Windows 8") << 6 << 2 << 0 << "Windows 8";
    QTest::newRow("Windows 7 SP1") << 6 << 1 << 1 << "Windows 7";
    QTest::newRow("Windows 7") << 6 << 1 << 0 << "Windows 7";
    // Below 6.1 no name is expected, just the prefix with its trailing space.
    QTest::newRow("Vista") << 6 << 0 << 2 << "Windows ";
    QTest::newRow("XP") << 5 << 1 << 3 << "Windows ";
}

void TestWindowsVersion::answer()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, servicePack);
    QFETCH(QString, expected);
    // Tuples compare from the left, so 6.3.0 is at least 6.2.1: the minor number decides before
    // the service pack.
    const auto running = std::make_tuple(unsigned(major), unsigned(minor), unsigned(servicePack));
    int checks = 0;
    const std::string text = zelvaro_sdk::windowsVersionText(
        [&](unsigned ma, unsigned mi, unsigned sp) {
            ++checks;
            return running >= std::make_tuple(ma, mi, sp);
        });
    QCOMPARE(QString::fromStdString(text), expected);
    // At least one question has to be asked, and three are enough for any row.
    QVERIFY(checks >= 1 && checks <= 3);
}

QTEST_GUILESS_MAIN(TestWindowsVersion)
#include "tst_windows_version.moc"
