#pragma once

#include "models/zel_actor_ref.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zel {

class KitSearchField;
class LinkedActorTile;
class ZelModalSheet;

// The workspace's scripts with a search over their titles. Its items load at
// start and again on Retry; a failed load shows "Could not load scripts".
class ScriptPickerWidget : public ZelWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<ZelActorRef>>()>;
    enum class Body { none, skeletons, failed, list, noneFound };

    ScriptPickerWidget(Loader loader, std::function<void(const ZelActorRef &)> onPick,
                       QWidget *parent = nullptr);

    // The items whose lower-case title holds the trimmed, lower-case query.
    static QList<ZelActorRef> filter(const QList<ZelActorRef> &items, const QString &query);

    bool isLoading() const { return m_loading; }
    bool isFailed() const { return m_failed; }
    const std::optional<QList<ZelActorRef>> &items() const { return m_items; }
    Body body() const { return m_bodyKind; }
    QLineEdit *searchEditor() const { return m_query; }
    QPushButton *retryButton() const { return m_retry; }
    QProgressBar *progress() const { return m_progress; }
    QList<LinkedActorTile *> tiles() const { return m_tiles; }
    QString messageText() const { return m_message; }

    void load();

private:
    QCoro::Task<> loadAsync();
    void rebuild();

    Loader m_loader;
    std::function<void(const ZelActorRef &)> m_onPick;
    QLineEdit *m_query;
    std::optional<QList<ZelActorRef>> m_items;
    bool m_loading = false;
    bool m_failed = false;
    QProgressBar *m_progress;
    KitSearchField *m_search;
    QVBoxLayout *m_bodyHost;
    QWidget *m_body = nullptr;
    QPushButton *m_retry = nullptr;
    QList<LinkedActorTile *> m_tiles;
    Body m_bodyKind = Body::none;
    QString m_message;
};

// Opens the picker for the workspace's scripts form in a popup titled "Select
// script". Picking closes the popup, then calls back with the script.
ZelModalSheet *showScriptPickerPopup(QWidget *context, QString accId,
                                     std::function<void(const ZelActorRef &)> onPick,
                                     qint64 scriptsFormId);

} // namespace zel
