#pragma once

#include "dev_server_fixture.h"

#include <QThread>

#include <functional>
#include <memory>

namespace zeldev {

// The dev server on a thread of its own, for tests whose code under test
// blocks the main thread while it waits for the network (a media player
// reading its source does): the server goes on answering meanwhile. Speak to
// it over HTTP (TestClient over fixture()), or run code on its thread with
// run(); nothing else of it may be touched from another thread.
class DevServerThread
{
public:
    explicit DevServerThread(bool testControl = true, const QString &seed = QStringLiteral("demo"));
    ~DevServerThread();

    bool ok() const { return m_fixture && m_fixture->ok(); }
    QString error() const;
    // Its address, certificate and TLS settings are fixed once it has
    // started, so a TestClient may use the fixture from the test's thread.
    DevServerFixture &fixture() { return *m_fixture; }
    QString site() const { return m_fixture->site(); }
    // Runs `work` on the server's thread and waits for it.
    void run(const std::function<void(DevServer &)> &work);

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    std::unique_ptr<DevServerFixture> m_fixture;
};

} // namespace zeldev
