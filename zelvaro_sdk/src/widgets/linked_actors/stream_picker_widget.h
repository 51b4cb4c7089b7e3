#pragma once

#include "models/zel_actor.h"
#include "models/zel_selected_workspace.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace zel {

class KitFilledSearchField;
class LinkedButton;
class ZelModalSheet;

using StreamList = QList<std::shared_ptr<ZelActor>>;

// The streams whose title holds the trimmed query, ignoring case, in their
// order; all of them for an empty query.
StreamList filterStreams(const StreamList &streams, const QString &query);

// The filter of the streams an event ("events") or a chat ("chats") may join.
Json streamsQueryData(bool chat);

// Lists the workspace's streams of one kind with a filter by title, marks the
// ones the actor is in, and links the actor to a tapped stream; the popup
// closes once the link is made.
class StreamPickerWidget : public ZelWidget
{
    Q_OBJECT
public:
    using StreamLoader = std::function<QCoro::Task<StreamList>()>;
    using LinkedLoader = std::function<QCoro::Task<QSet<QString>>()>;
    using SelectCallback = std::function<QCoro::Task<bool>(std::shared_ptr<ZelActor>)>;

    StreamPickerWidget(StreamLoader streams, LinkedLoader linked, SelectCallback onSelect,
                       QWidget *parent = nullptr);

    const std::optional<StreamList> &streams() const { return m_streams; }
    const QSet<QString> &linkedIds() const { return m_linked; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    // The rows shown, by stream identifier; none while no list is shown.
    QWidget *rowFor(const QString &id) const;
    QStringList shownIds() const;
    QWidget *emptyBox() const { return m_empty; }
    LinkedButton *retryButton() const { return m_retry; }
    KitFilledSearchField *searchField() const { return m_search; }

    // Links to the stream unless a link is being made or it is linked already.
    void select(std::shared_ptr<ZelActor> stream);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> load();
    QCoro::Task<> runSelect(std::shared_ptr<ZelActor> stream);
    void rebuildBody();

    StreamLoader m_loadStreams;
    LinkedLoader m_loadLinked;
    SelectCallback m_onSelect;
    std::optional<StreamList> m_streams;
    QSet<QString> m_linked;
    QString m_query;
    bool m_loading = false;
    std::optional<QString> m_error;

    QVBoxLayout *m_column;
    QProgressBar *m_progress;
    KitFilledSearchField *m_search;
    QWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    LinkedButton *m_retry = nullptr;
    QList<QWidget *> m_rows;
};

// The "Add to Stream" button of an event or chat: nothing without the modify
// privilege on the actor; a tap opens the stream picker in a modal popup.
class AddToStreamButton : public ZelWidget
{
    Q_OBJECT
public:
    AddToStreamButton(std::shared_ptr<ZelActor> actor, ZelSelectedWorkspace workspace,
                      QWidget *parent = nullptr);

    LinkedButton *button() const { return m_button; }
    // Opens the picker; the popup, or none when nothing could be opened.
    ZelModalSheet *open();

private:
    QCoro::Task<StreamList> loadStreams(bool chat);

    std::shared_ptr<ZelActor> m_actor;
    ZelSelectedWorkspace m_workspace;
    LinkedButton *m_button = nullptr;
};

} // namespace zel
