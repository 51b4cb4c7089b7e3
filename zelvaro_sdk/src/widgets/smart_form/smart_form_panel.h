#pragma once

#include "api/rpc/rpc_pages.h"
#include "models/zel_app_settings.h"
#include "widgets/smart_form/pages_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zel {

// A smart form as a card: loads the script, decides from the sharing settings
// whether the signed-in user may see it, and expands into its smart page.
class SmartFormPanel : public QWidget
{
    Q_OBJECT
public:
    SmartFormPanel(QString accId, QString appId, std::optional<ZelAppSettings> settings,
                   SmartFormContext context, std::optional<bool> initiallyExpanded,
                   QWidget *parent = nullptr);

    // Loads the script again (also the Retry button).
    void loadScript();
    void setExpanded(bool expanded);
    // New sharing settings of the same form (its event changed): the card
    // shows what they allow now; an open page that stays visible keeps its
    // state, and expanded stays as it is.
    void setSettings(std::optional<ZelAppSettings> settings);
    const std::optional<ZelAppSettings> &settings() const { return m_settings; }

    bool isExpanded() const { return m_expanded; }
    bool isLoading() const { return m_loading; }
    bool serverUnsupported() const { return m_serverUnsupported; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<SmartFormScript> &script() const { return m_script; }
    // The visibility for the signed-in user now; none before the script is known.
    std::optional<SmartFormVisibility> visibility() const;
    // The smart page while expanded.
    PagesWidget *pagesWidget() const { return m_pages; }

Q_SIGNALS:
    void settled();

private:
    QCoro::Task<> loadTask();
    void rebuild();
    QWidget *buildContent();

    QString m_accId;
    QString m_appId;
    std::optional<ZelAppSettings> m_settings;
    SmartFormContext m_context;

    std::optional<SmartFormScript> m_script;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_serverUnsupported = false;
    bool m_expanded = false;

    QVBoxLayout *m_layout;
    QWidget *m_card = nullptr;
    QPointer<PagesWidget> m_pages;
};

} // namespace zel
