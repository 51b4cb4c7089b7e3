#pragma once

#include "core/callkit/transcript/call_transcript_session.h"
#include "screens/meeting/transcript/transcript_parts.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace zel {

class Room;
class TranscriptList;

// The transcript of one call actor: spoken and chat lines with speaker chips,
// search, copy and share, line actions, a note composer while the call runs,
// the caption settings and (with onAiAsked) asking the AI about the call.
// Drawn in the dark theme wherever it shows. It reuses the engine's session
// when that one is of the same actor and otherwise opens, and later
// disposes, a session of its own that reads the stored history only.
class MeetingTranscript : public ZelWidget
{
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<CallTranscriptSession>;
    // The call engine's transcript session, if any.
    static std::function<SessionPtr()> runningSession;
    // A new session of an actor.
    static std::function<SessionPtr(QString workspaceId, QString actorId)> openSession;
    // Saves a note on the transcript of the call actor.
    static std::function<QCoro::Task<>(QString actorId, QString text)> saveNote;

    // Rows further than this from the end do not follow new lines.
    static constexpr int kBottomSlack = 48;

    // onClose (only in the side panel) shows the close button; onAiAsked
    // enables the ask-AI menu entry and runs once a question was posted.
    MeetingTranscript(QString workspaceId, QString actorId, Room *room, qint64 myUserId,
                      std::function<void()> onClose, std::function<void()> onAiAsked,
                      QWidget *parent = nullptr, Clock &clock = Clock::system());
    ~MeetingTranscript() override;

    bool isLive() const { return m_live; }
    CallTranscriptSession *session() const { return m_session.get(); }
    bool ownsSession() const { return m_ownsSession; }
    bool isSearching() const { return m_searching; }
    std::optional<qint64> speakerFilter() const { return m_speakerFilter; }
    int seenCount() const { return m_seenCount; }
    bool atBottom() const { return m_atBottom; }
    bool isSending() const { return m_sending; }

    // The entries the list shows now.
    QList<TranscriptEntry> visibleEntries() const;
    TranscriptList *list() const { return m_list; }
    QLabel *statusLabel() const { return m_status; }
    QLineEdit *searchField() const { return m_searchField; }
    QLabel *searchSuffix() const { return m_suffix; }
    QList<TranscriptSpeakerChip *> speakerChips() const;
    // The button that jumps to the newest line, shown with its count.
    QPushButton *newLinesButton() const { return m_newLines; }
    TranscriptEmptyState *emptyState() const;
    // "No lines match" in the list, when shown.
    QLabel *noMatchesLabel() const { return m_noMatches; }
    bool showsSpinner() const;
    GrowingTextField *noteField() const { return m_noteField; }
    TranscriptIconButton *sendButton() const { return m_send; }
    TranscriptIconButton *closeButton() const { return m_close; }
    // The entries of the header's menu, by key ("ai", "copy", "share").
    QStringList menuKeys() const;

    // What the header's buttons and menu do.
    void startSearch();
    void setSearchText(const QString &text);
    void submitSearch();
    void closeSearch();
    void chooseMenu(const QString &key);
    void openMenu();
    void openCaptionSettings();
    void copyAll();
    void shareAll();
    void askAi();
    void setSpeakerFilter(std::optional<qint64> userId);
    void jumpToLive();
    // A line's actions ("copy", "share") as the long press's sheet answers.
    void lineAction(const TranscriptEntry &entry, const QString &action);
    // Opens the line's actions as a sheet.
    void openLineActions(const TranscriptEntry &entry);
    QCoro::Task<> sendNote();
    // Jumps to the end, with or without the 300 ms animation, checking again
    // after the next frame while retries last.
    void jumpToEnd(bool animate = false, int retries = 3);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildSearchBar();
    QWidget *buildComposer();
    void onStore();
    void onScroll();
    void rebuild();
    void rebuildChips();
    void updateStatus();
    void updateEmpty();
    void updateNewLines();
    void updateSend();
    void placeNewLines();
    QString trimmedSearch() const;
    // The case-folded text of the entry at an index of m_entries.
    const QString &foldedAt(int index);
    void share(const QString &text);

    QString m_workspaceId;
    QString m_actorId;
    QPointer<Room> m_room;
    qint64 m_myUserId;
    std::function<void()> m_onClose;
    std::function<void()> m_onAiAsked;
    Clock &m_clock;
    bool m_live;

    SessionPtr m_session;
    bool m_ownsSession = false;
    bool m_searching = false;
    std::optional<qint64> m_speakerFilter;
    int m_seenCount = 0;
    bool m_atBottom = true;
    bool m_sending = false;

    QList<TranscriptEntry> m_entries;
    QVector<int> m_visible;
    QHash<QString, std::pair<QString, QString>> m_folded;
    // m_folded by index of m_entries, while the store's list stays the same.
    QList<TranscriptEntry> m_foldedFor;
    QVector<QString> m_foldedByIndex;
    QVector<bool> m_foldedKnown;
    QList<std::pair<qint64, QString>> m_speakers;
    std::optional<TranscriptEmptyKind> m_emptyKind;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_liveDot = nullptr;
    QLabel *m_status = nullptr;
    TranscriptIconButton *m_more = nullptr;
    TranscriptIconButton *m_close = nullptr;
    QWidget *m_searchBar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_suffix = nullptr;
    QWidget *m_chipRow = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QWidget *m_body = nullptr;
    QStackedLayout *m_stack = nullptr;
    TranscriptList *m_list = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_emptyHolder = nullptr;
    QLabel *m_noMatches = nullptr;
    QPushButton *m_newLines = nullptr;
    QWidget *m_composer = nullptr;
    GrowingTextField *m_noteField = nullptr;
    TranscriptIconButton *m_send = nullptr;
    QVariantAnimation *m_scroll = nullptr;
};

} // namespace zel
