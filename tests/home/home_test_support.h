#pragma once

// Shared by the home tests: a workspace record as the session holds it, a
// window host for the views and the analytics recorder.

#include "api/rpc/api_config.h"
#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "models/zel_selected_workspace.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

namespace hometest {

// A workspace with the "Events" form (base + 1) and, unless told, "Streams" (base + 2).
inline zel::ZelSelectedWorkspace workspace(const QString &id, const QString &name, qint64 base,
                                           bool streams = true, QString aiRef = {},
                                           bool aiAgent = false)
{
    auto config = std::make_shared<zel::ApiConfig>();
    config->widgetAiConsoleRef = std::move(aiRef);
    config->aiAgent = aiAgent;
    QList<zel::SystemForm> forms;
    zel::SystemForm events;
    events.id = base + 1;
    events.title = QStringLiteral("Events");
    events.type = QStringLiteral("events");
    forms.append(events);
    if (streams) {
        zel::SystemForm s;
        s.id = base + 2;
        s.title = QStringLiteral("Streams");
        s.type = QStringLiteral("streams");
        forms.append(s);
    }
    return zel::ZelSelectedWorkspace::fromWorkspace(id, name, config, forms);
}

// Analytics on, every event the client sends as one line in the list.
inline void recordAnalytics(QStringList *events)
{
    zel::ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(events));
    QCoro::waitFor(zel::ZelAnalytics::instance().initPosthog());
}

inline QStringList captured(const QStringList &log, const QString &event)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + event))
            out << line;
    return out;
}

// Shows a view in a top-level window of the given size and waits until it is exposed.
inline bool showIn(QWidget &window, QWidget *view, QSize size)
{
    if (view)
        view->setParent(&window);
    window.resize(size);
    if (view)
        view->setGeometry(QRect(QPoint(), size));
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace hometest
