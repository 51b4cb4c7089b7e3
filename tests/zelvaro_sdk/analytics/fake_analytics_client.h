/*
 * Stands in for the analytics client in tests: each call is turned into one line of text in a list
 * the test owns, so a test can compare the calls and their order as plain strings. Setup and
 * capture can be made to throw, to show how the caller copes.
 */
#pragma once

#include "core/analytics/analytics_client.h"

#include <QStringList>

#include <stdexcept>

// Records what the analytics service asks of its client, as one line per call.
class FakeAnalyticsClient : public zel::AnalyticsClient
{
public:
    explicit FakeAnalyticsClient(QStringList *log, bool failSetup = false)
        : m_log(log)
        , m_failSetup(failSetup)
    {}
    bool failCapture = false;

    // The line is logged before the throw, so a refused setup still shows up as "setup".
    QCoro::Task<> setup(zel::AnalyticsConfig) override
    {
        m_log->append(QStringLiteral("setup"));
        if (m_failSetup)
            throw std::runtime_error("setup refused");
        co_return;
    }
    QCoro::Task<> registerSuperProperty(QString key, zel::ZelEventValue value) override
    {
        m_log->append(QStringLiteral("super ") + key + u'=' + text(value));
        co_return;
    }
    // A refused capture throws before it logs and so leaves no line. Otherwise an event "open"
    // with n = 3 gives "capture open n=3", and without properties just "capture open", with no
    // trailing space.
    QCoro::Task<> capture(QString event, zel::ZelEventParameters properties) override
    {
        if (failCapture)
            throw std::runtime_error("capture refused");
        QStringList parts;
        for (const auto &[k, v] : properties)
            parts << k + u'=' + text(v);
        m_log->append(QStringLiteral("capture ") + event +
                      (parts.isEmpty() ? QString() : u' ' + parts.join(u',')));
        co_return;
    }
    QCoro::Task<> screen(QString name) override
    {
        m_log->append(QStringLiteral("screen ") + name);
        co_return;
    }
    QCoro::Task<> identify(QString id) override
    {
        m_log->append(QStringLiteral("identify ") + id);
        co_return;
    }
    QCoro::Task<> reset() override
    {
        m_log->append(QStringLiteral("reset"));
        co_return;
    }

    static QString text(const zel::ZelEventValue &v)
    {
        if (const auto *s = std::get_if<QString>(&v))
            return *s;
        if (const auto *n = std::get_if<qint64>(&v))
            return QString::number(*n);
        return std::get<bool>(v) ? QStringLiteral("true") : QStringLiteral("false");
    }

private:
    // Not owned; the list must outlive this client.
    QStringList *m_log;
    bool m_failSetup;
};
