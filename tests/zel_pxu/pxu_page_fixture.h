#pragma once

// A page of one form and one section around the items under test, shown
// offscreen in a scrolling window as the client shows a form view.
#include "widgets/zel_pxu.h"

#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace pxu_test {
using namespace pxu;

inline Json j(const char *text)
{
    return Json::parse(text);
}

// A page of one form and one section holding the items and a "Send" button,
// inside a scrolling window; it records every submit.
class Page
{
public:
    explicit Page(Json items, QSize size = {480, 700})
    {
        items.push_back(j(R"({"class": "button", "id": "send", "title": "Send"})"));
        Json page = j(R"({"forms": [{"id": "f1", "sections": [{"id": "s1", "content": []}]}]})");
        page["forms"][0]["sections"][0]["content"] = items;
        m_config = ZelPxuConfig{QStringLiteral("index"), std::make_shared<Json>(page)};
        m_config.onAction = [this](const ZelPxuActionSubmit &a) { actions.append(a); };
        area.setWidgetResizable(true);
        view = new ZelPxu(m_config);
        area.setWidget(view);
        area.resize(size);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
    }

    template <typename T> T *find(const QString &name = {}) const
    {
        return view->findChild<T *>(name);
    }
    QPushButton *sendButton() const
    {
        for (auto *b : view->findChildren<QPushButton *>(QStringLiteral("pxu_button")))
            if (b->text() == QLatin1String("Send"))
                return b;
        return nullptr;
    }
    // Presses "Send"; the submitted "data", or null when nothing was sent.
    Json send()
    {
        const qsizetype before = actions.size();
        area.ensureWidgetVisible(sendButton());
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return actions.size() > before; }, 300))
            return Json();
        return actions.last().data["data"];
    }
    // The host's answer to a submit, with a change list or none: the busy
    // overlay goes (the view rebuilds).
    void endBusy(Json changes = Json::array())
    {
        m_config.changes = std::move(changes);
        m_config.refreshKey = ZelPxu::newKey();
        view->update(m_config);
        QCoreApplication::processEvents();
    }

    QList<ZelPxuActionSubmit> actions;
    QScrollArea area;
    ZelPxu *view = nullptr;

private:
    ZelPxuConfig m_config;
};

inline QString dump(const Json &value)
{
    return QString::fromStdString(value.dump());
}
} // namespace pxu_test
