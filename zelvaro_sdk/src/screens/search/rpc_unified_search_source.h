#pragma once

#include "models/zel_selected_workspace.h"
#include "screens/search/unified_search_controller.h"
#include "utils/shared_result.h"

#include <functional>
#include <memory>
#include <optional>

namespace zel {

// The search source of the application: people and chats of the selected
// workspace loaded once and ranked locally, events asked of the server.
// Neither list expires; both live as long as the source.
class RpcUnifiedSearchSource : public UnifiedSearchSource
{
public:
    using Actors = QList<std::shared_ptr<ZelActor>>;
    template <class T> using Deliver = std::function<void(QList<T>)>;

    // What the source reaches: the selected workspace, the directory loader
    // and the server's actor search. The defaults are the session's
    // workspace, the application's loader and the API facade.
    struct Backend
    {
        std::function<std::optional<ZelSelectedWorkspace>()> workspace;
        std::function<QCoro::Task<>(QString accId, Deliver<ZelUser> deliver)> loadUsers;
        std::function<QCoro::Task<>(QString accId, qint64 eventsFormId,
                                    Deliver<std::shared_ptr<ZelActor>> deliver)>
            loadChats;
        std::function<QCoro::Task<Actors>(QString accId, qint64 formId, QString query,
                                          qsizetype limit)>
            searchActors;

        static Backend application();
    };

    RpcUnifiedSearchSource();
    explicit RpcUnifiedSearchSource(Backend backend);

    QCoro::Task<QList<ZelUser>> people(QString query, qsizetype limit) override;
    QCoro::Task<Actors> events(QString query, qsizetype limit) override;
    QCoro::Task<Actors> chats(QString query, qsizetype limit) override;

private:
    template <class T> struct Slot
    {
        std::optional<SharedResult<QList<T>>> inFlight;
        std::optional<QList<T>> cached;
    };
    struct State
    {
        Slot<std::shared_ptr<ZelActor>> chats;
        Slot<ZelUser> users;
    };

    // The selected workspace; throws when none is selected.
    ZelSelectedWorkspace workspace() const;
    template <class T>
    QCoro::Task<QList<T>> loadOnce(Slot<T> State::*slot,
                                   std::function<QCoro::Task<>(Deliver<T>)> start);

    Backend m_backend;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace zel
