/*
 * Checks that the guard functions turn whatever a task throws into an ApiFailure for the callback
 * and let nothing escape to the caller. guardedAsync() is awaited and gives an empty result on
 * failure, while guardedUnawaited() returns at once and delivers the failure later. Both rest on
 * the idea that a failure is classified once and that reportable ones carry a mark, which
 * reportGuardedFailure() and wasErrorReported() expose to the tests.
 */
#include "core/analytics/error_classifier.h"
#include "core/guard/guarded.h"
#include "utils/logger.h"
#include "utils/shared_result.h"

#include "../../support/stderr_capture.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;

// Lets the enum be stored in a test data column and fetched again. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(zel::ApiFailureKind)

namespace {

QCoro::Task<int> failWith(std::exception_ptr error)
{
    std::rethrow_exception(error);
    // Never reached, but co_return is what makes this function a coroutine. Without it the
    // exception would leave the call itself instead of being stored in the task.
    co_return 0;
}

} // namespace

class TestGuarded : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The logger is set up first, so that an empty capture later shows the guard wrote nothing.
    void initTestCase() { initLogger(); }

    void success()
    {
        int failures = 0;
        const auto result = QCoro::waitFor(guardedAsync([]() -> QCoro::Task<int> { co_return 7; },
                                                        QStringLiteral("x"), {},
                                                        [&](const ApiFailure &) { ++failures; }));
        QCOMPARE(result, std::optional<int>(7));
        QCOMPARE(failures, 0);
        // A task without a value has nothing to wrap in an optional, so this form returns a bool
        // that is true on success.
        const bool done = QCoro::waitFor(
            guardedAsync([]() -> QCoro::Task<> { co_return; }, QStringLiteral("void")));
        QVERIFY(done);
    }

    // The reported column tells whether the exception carries the mark afterwards. Failures
    // expected in normal use, such as a lost login or no network, do not, while a denied access or
    // a plain exception does.
    void failuresReachTheCallback_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("reported");
        QTest::newRow("unauthorized")
            << 0 << ApiFailureKind::unauthorized << "notAuthorized" << false;
        QTest::newRow("network") << 1 << ApiFailureKind::network << "network" << false;
        QTest::newRow("protocol") << 2 << ApiFailureKind::protocol << "accessDenied" << true;
        QTest::newRow("plain exception") << 3 << ApiFailureKind::unknown << "unknown" << true;
        // A thrown value that is no std::exception is still caught and classified as unknown, but
        // it is not marked.
        QTest::newRow("thrown text") << 4 << ApiFailureKind::unknown << "unknown" << false;
    }
    void failuresReachTheCallback()
    {
        QFETCH(int, which);
        QFETCH(ApiFailureKind, kind);
        QFETCH(QString, reason);
        QFETCH(bool, reported);
        std::exception_ptr error;
        switch (which) {
        case 0:
            error = std::make_exception_ptr(RpcException(QStringLiteral("notAuthorized"), {}, 401));
            break;
        case 1:
            error = std::make_exception_ptr(ApiFailure::transport(QStringLiteral("down"), false));
            break;
        case 2:
            error = std::make_exception_ptr(RpcException(QStringLiteral("accessDenied"), {}, 403));
            break;
        case 3:
            error = std::make_exception_ptr(std::logic_error("broken"));
            break;
        default:
            error = std::make_exception_ptr(QStringLiteral("text"));
            break;
        }
        QList<ApiFailure> seen;
        StderrCapture capture;
        // The lambda is no coroutine itself; it just passes on the task from failWith(), which
        // keeps its own copy of the exception pointer.
        const auto result = QCoro::waitFor(
            guardedAsync([error] { return failWith(error); }, QStringLiteral("smart_list_init"),
                         {{QStringLiteral("list_type"), QStringLiteral("chats")}},
                         [&](const ApiFailure &f) { seen.append(f); }));
        // The guard itself logs nothing.
        QCOMPARE(capture.text(), QByteArray());
        QCOMPARE(result, std::nullopt);
        // The callback runs exactly once per failure.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind(), kind);
        QCOMPARE(seen[0].reason(), reason);
        // A reportable failure is marked once reported; an expected one is not.
        QCOMPARE(wasErrorReported(error), reported);
    }

    void oneReportPerFailure()
    {
        const auto error =
            std::make_exception_ptr(RpcException(QStringLiteral("accessDenied"), {}, 403));
        QVERIFY(!wasErrorReported(error));
        const ApiFailure first = reportGuardedFailure(error, QStringLiteral("a"));
        QVERIFY(wasErrorReported(error));
        // The same exception arrives from a second source, as when nested guards both see it. The
        // call returns the failure already made for it, not a new one.
        const ApiFailure second = reportGuardedFailure(error, QStringLiteral("b"));
        QVERIFY(first.isSameAs(second));
    }

    void unawaitedNeverThrows()
    {
        SharedResult<int> gate;
        int failures = 0;
        // The body stops at the gate, so this call returns before anything has failed and the
        // count is still 0.
        guardedUnawaited(
            [gate]() -> QCoro::Task<> {
                co_await gate;
                throw std::runtime_error("late");
            },
            QStringLiteral("chat_read_update"), {}, [&](const ApiFailure &) { ++failures; });
        QCOMPARE(failures, 0);
        // Opening the gate resumes the body right here, so the exception is thrown, caught and
        // passed to the callback before setValue() returns.
        gate.setValue(1);
        QCOMPARE(failures, 1);
    }

    // The callback runs inside the guard's own error handling, so an exception thrown there is
    // swallowed too and the caller still gets the empty result.
    void throwingCallbackIsContained()
    {
        const auto result = QCoro::waitFor(guardedAsync(
            [] { return failWith(std::make_exception_ptr(std::runtime_error("x"))); },
            QStringLiteral("x"), {}, [](const ApiFailure &) { throw std::runtime_error("cb"); }));
        QCOMPARE(result, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestGuarded)
#include "tst_guarded.moc"
