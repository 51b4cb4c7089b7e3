/*
 * Keeps a DevServerFixture on a worker thread: blocking queued calls to a context object living
 * there build the fixture, run work on it and destroy it.
 */
#include "dev_server_thread.h"

#include <QMetaObject>

namespace zeldev {

DevServerThread::DevServerThread(bool testControl, const QString &seed)
{
    m_thread.setObjectName(QStringLiteral("dev-server"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    // Made on its thread, so that its sockets and database belong there.
    QMetaObject::invokeMethod(
        m_context,
        [this, testControl, seed] {
            m_fixture = std::make_unique<DevServerFixture>(testControl, seed);
        },
        Qt::BlockingQueuedConnection);
}

DevServerThread::~DevServerThread()
{
    // The fixture goes first, while the thread's event loop still runs; after quit() this blocking
    // call would wait for ever.
    QMetaObject::invokeMethod(
        m_context, [this] { m_fixture.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString DevServerThread::error() const
{
    return m_fixture ? m_fixture->error() : QStringLiteral("the server's thread did not start");
}

void DevServerThread::run(const std::function<void(DevServer &)> &work)
{
    // Deadlocks if called from the server's own thread. `work` may be captured by reference
    // because the call waits.
    QMetaObject::invokeMethod(
        m_context, [this, &work] { work(m_fixture->server()); }, Qt::BlockingQueuedConnection);
}

} // namespace zeldev
