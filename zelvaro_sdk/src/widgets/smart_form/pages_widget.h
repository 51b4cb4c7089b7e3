#pragma once

#include "api/rpc/rpc_pages.h"
#include "widgets/zel_pxu.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zel {

// One smart page of a script: loads the script's style sheet and first page,
// shows it with the form view, sends every submit and applies the answer
// (open an address, show another page, merge changes, or only notify).
class PagesWidget : public QWidget
{
    Q_OBJECT
public:
    PagesWidget(SmartFormScript script, QString accId, SmartFormContext context,
                QWidget *parent = nullptr);
    ~PagesWidget() override;

    // Loads the style sheet and the current page again (also the Retry button).
    void load();

    // The workspace of every page call: the script's own when it is shared
    // with anyone, else the panel's.
    QString scriptAccId() const;

    const QString &pageName() const { return m_pageName; }
    const pxu::Json &query() const { return m_query; }
    const std::shared_ptr<pxu::Json> &schema() const { return m_schema; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool isLoading() const { return m_loading; }
    const QString &styleSheetText() const { return m_style; }
    // The form view while a page is shown.
    pxu::ZelPxu *view() const { return m_view; }
    quint64 viewKey() const { return m_viewKey; }

Q_SIGNALS:
    // A load or an answer was applied (tests and the screenshot tool wait for it).
    void settled();

private:
    QCoro::Task<> loadTask();
    QCoro::Task<> actionTask(pxu::ZelPxuActionSubmit action);
    void rebuild();
    QWidget *buildError();
    QWidget *buildSkeleton();

    SmartFormScript m_script;
    QString m_accId;
    SmartFormContext m_context;

    QString m_style;
    QString m_pageName = QStringLiteral("index");
    quint64 m_viewKey;
    quint64 m_refreshKey;
    std::shared_ptr<pxu::Json> m_schema;
    std::optional<pxu::Json> m_changes;
    pxu::Json m_query = pxu::Json::object();
    std::optional<QString> m_error;
    bool m_loading = false;

    QVBoxLayout *m_layout;
    QWidget *m_current = nullptr;
    QPointer<pxu::ZelPxu> m_view;
    quint64 m_shownViewKey = 0;
};

// Connects the form package to the client: links open through the safe URL
// opener (source "smart_page"), images load with a plain request without the
// session token, from the addresses the client's image rules allow. Safe to
// call again.
void installPxuHost();

} // namespace zel
