/*
 * Shows a call's transcript with search, a speaker filter, and a note field while the call is
 * live. Lines come from a CallTranscriptSession, either the running call's or one opened here; its
 * store's changed signal leads through onStore() to rebuild(). rebuild() is the centre: it copies
 * the entries, picks the visible ones, feeds the list and refreshes chips, status, empty page and
 * new-lines button. Search and filter changes set their state and go the same way. Scrolling is
 * tracked apart, in m_atBottom and m_seenCount, which decide whether new lines are followed or
 * counted on the button.
 */
#include "screens/meeting/transcript/meeting_transcript.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/channel_call.h"
#include "core/guard/guarded.h"
#include "core/text/bb_code.h"
#include "screens/meeting/captions/caption_settings_sheet.h"
#include "screens/meeting/transcript/ai_call_ask.h"
#include "screens/meeting/transcript/transcript_line.h"
#include "screens/meeting/transcript/transcript_list.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/actor_row/row_menu_popup.h"
#include "widgets/smart_list/smart_list_spinner.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "widgets/zel_paint.h"
#include "zel_localization_scope.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zel {

// These three static functions can be reassigned. The constructor calls the first two, so a
// replacement has to be set before a transcript is created; the first may also be empty, which
// counts as no running call.
std::function<MeetingTranscript::SessionPtr()> MeetingTranscript::runningSession = [] {
    return CallKit::instance().transcriptSession();
};

std::function<MeetingTranscript::SessionPtr(QString, QString)> MeetingTranscript::openSession =
    [](QString workspaceId, QString actorId) {
        return std::make_shared<CallTranscriptSession>(std::move(workspaceId), std::move(actorId));
    };

std::function<QCoro::Task<>(QString, QString)> MeetingTranscript::saveNote =
    [](QString actorId, QString text) -> QCoro::Task<> {
    auto task = zelApi().reaction.createTranscriptNote(std::move(actorId), std::move(text));
    co_await std::move(task);
};

namespace {

// A small round dot in the live colour.
class LiveDot : public QWidget
{
public:
    LiveDot() { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ZelThemeContext::zel(this).error.accent.q());
        p.drawEllipse(rect());
    }
};

} // namespace

MeetingTranscript::MeetingTranscript(QString workspaceId, QString actorId, Room *room,
                                     qint64 myUserId, std::function<void()> onClose,
                                     std::function<void()> onAiAsked, QWidget *parent, Clock &clock)
    : ZelWidget(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_actorId(std::move(actorId))
    , m_room(room)
    , m_myUserId(myUserId)
    , m_onClose(std::move(onClose))
    , m_onAiAsked(std::move(onAiAsked))
    , m_clock(clock)
    , m_live(room != nullptr)
{
    setObjectName(QStringLiteral("MeetingTranscript"));
    // Drawn in the call stage's dark theme wherever it shows.
    new ZelThemeScope(this, ZelTheme::dark());

    // The running call's session when it is of this actor, else one of our own.
    SessionPtr running = runningSession ? runningSession() : SessionPtr();
    // Another actor's running session is not used. m_ownsSession records the choice, and the
    // destructor disposes of the session only when it was opened here.
    if (!running || running->actorId() != m_actorId) {
        m_session = openSession(m_workspaceId, m_actorId);
        m_ownsSession = true;
    } else {
        m_session = std::move(running);
    }
    // Lines already in the store at opening count as seen, so the new-lines button counts just
    // those that arrive later.
    m_seenCount = m_session ? m_session->store().size() : 0;
    // The widgets must exist before the store is connected, since onStore() goes straight into
    // rebuild(), which writes to them.
    build();
    if (m_session) {
        // Connected before the history is loaded, so that a change made by the load reaches the
        // view.
        connect(&m_session->store(), &CallTranscriptStore::changed, this,
                &MeetingTranscript::onStore);
        detached(m_session->loadHistory(), QStringLiteral("transcript history"));
    }
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MeetingTranscript::onScroll);
    retranslate();
    // retranslate() rebuilds only when there is a session; this call fills the view when there is
    // none.
    rebuild();
    QPointer<MeetingTranscript> self(this);
    // Left to the next turn of the event loop, as the list has not been laid out yet and its
    // maximum offset would not be the final one.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->jumpToEnd();
    });
}

MeetingTranscript::~MeetingTranscript()
{
    if (m_scroll)
        m_scroll->stop();
    if (m_session) {
        // Disconnecting comes before dispose(), so a change signalled while the session shuts down
        // cannot call into an object being destroyed. A running call's session is left going.
        disconnect(&m_session->store(), nullptr, this, nullptr);
        if (m_ownsSession)
            m_session->dispose();
    }
}

void MeetingTranscript::build()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 8, 12, 12);
    m_column->setSpacing(6);
    m_header = buildHeader();
    m_column->addWidget(m_header);
    m_searchBar = buildSearchBar();
    m_searchBar->hide();
    m_column->addWidget(m_searchBar);

    m_chipRow = new QWidget;
    m_chipRow->setObjectName(QStringLiteral("transcriptSpeakers"));
    m_chipRow->setFixedHeight(44);
    m_chips = new QHBoxLayout(m_chipRow);
    m_chips->setContentsMargins(0, 6, 0, 6);
    m_chips->setSpacing(8);
    // The scroll area puts its viewport between itself and m_chipRow. rebuildChips() climbs these
    // two parents to show or hide the strip, so another wrapper here would have to be matched
    // there.
    auto *chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(44);
    chipScroll->setWidget(m_chipRow);
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                             "{ background: transparent; }"));
    chipScroll->setObjectName(QStringLiteral("transcriptSpeakerRow"));
    chipScroll->hide();
    m_column->addWidget(chipScroll);

    m_body = new QWidget;
    // One page shows at a time: the list, the spinner, the empty state or the no-matches label.
    // updateEmpty() picks which.
    m_stack = new QStackedLayout(m_body);
    m_list = new TranscriptList(m_clock);
    QPointer<MeetingTranscript> self(this);
    m_list->onLongPress = [self](const TranscriptEntry &entry) {
        if (self)
            self->openLineActions(entry);
    };
    m_stack->addWidget(m_list);
    auto *spinnerBox = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(new SmartListSpinner, 0, Qt::AlignCenter);
    m_spinner = spinnerBox;
    m_stack->addWidget(m_spinner);
    m_emptyHolder = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_emptyHolder);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_emptyHolder);
    m_noMatches = zelMakeLabel(QString());
    m_noMatches->setObjectName(QStringLiteral("transcriptNoMatches"));
    m_noMatches->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_noMatches);
    m_column->addWidget(m_body, 1);

    // A child of m_body outside any layout, so it floats over the pages. placeNewLines() has to
    // position it by hand.
    m_newLines = new QPushButton(m_body);
    m_newLines->setObjectName(QStringLiteral("transcriptNewLines"));
    m_newLines->setCursor(Qt::PointingHandCursor);
    m_newLines->setIcon(QIcon(QPixmap::fromImage(ZelIconAssets::render(
        zelIconPath("material__arrow_downward.svg"), 16, ZelColor(0xFFFFFFFF).q(), 2.0))));
    m_newLines->hide();
    connect(m_newLines, &QPushButton::clicked, this, &MeetingTranscript::jumpToLive);

    // Without a room there is no composer, which is why updateSend() and applyTheme() first test
    // for its widgets.
    if (m_live) {
        m_composer = buildComposer();
        m_column->addWidget(m_composer);
    }
    Q_UNUSED(t);
}

QWidget *MeetingTranscript::buildHeader()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("transcriptHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The labels start empty: retranslate() writes the title and updateStatus() the status.
    m_title = zelMakeLabel(QString());
    m_title->setObjectName(QStringLiteral("transcriptTitle"));
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    texts->addWidget(m_title);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    m_liveDot = new LiveDot;
    m_liveDot->setVisible(m_live);
    statusRow->addWidget(m_liveDot, 0, Qt::AlignVCenter);
    m_status = zelMakeLabel(QString());
    m_status->setObjectName(QStringLiteral("transcriptStatus"));
    statusRow->addWidget(m_status, 1);
    texts->addLayout(statusRow);
    row->addLayout(texts, 1);

    // The button callbacks are plain functions and not connections bound to this object, so each
    // tests the pointer before using it.
    QPointer<MeetingTranscript> self(this);
    auto *search =
        new TranscriptIconButton(zelIconPath("general__search.svg"), t.transcriptSearch(), [self] {
            if (self)
                self->startSearch();
        });
    search->setObjectName(QStringLiteral("transcriptSearchButton"));
    row->addWidget(search);
    auto *settings = new TranscriptIconButton(zelIconPath("general__settings.svg"),
                                              t.transcriptSettings(), [self] {
                                                  if (self)
                                                      self->openCaptionSettings();
                                              });
    settings->setObjectName(QStringLiteral("transcriptSettingsButton"));
    row->addWidget(settings);
    m_more = new TranscriptIconButton(zelIconPath("interface__menu_kebab_horizontal.svg"),
                                      t.transcriptMore(), [self] {
                                          if (self)
                                              self->openMenu();
                                      });
    m_more->setObjectName(QStringLiteral("transcriptMoreButton"));
    row->addWidget(m_more);
    if (m_onClose) {
        m_close =
            new TranscriptIconButton(zelIconPath("interface__close.svg"), t.commonClose(), [self] {
                if (self && self->m_onClose)
                    self->m_onClose();
            });
        m_close->setObjectName(QStringLiteral("transcriptCloseButton"));
        row->addWidget(m_close);
    }
    return header;
}

QWidget *MeetingTranscript::buildSearchBar()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("transcriptSearchBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("transcriptSearchField"));
    m_searchField->setPlaceholderText(t.transcriptSearch());
    m_searchField->setClearButtonEnabled(false);
    m_searchField->addAction(
        QIcon(QPixmap::fromImage(ZelIconAssets::render(zelIconPath("general__search.svg"), 16,
                                                       ZelColors::dark().textSecondary.q(), 2.0))),
        QLineEdit::LeadingPosition);
    m_searchField->setMinimumHeight(40);
    // Each edit filters anew, also one made in code: setSearchText() relies on this signal and
    // calls nothing else.
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m_searchField, &QLineEdit::returnPressed, this, &MeetingTranscript::submitSearch);
    row->addWidget(m_searchField, 1);
    m_suffix = zelMakeLabel(QString());
    m_suffix->setObjectName(QStringLiteral("transcriptSearchSuffix"));
    row->addWidget(m_suffix);
    QPointer<MeetingTranscript> self(this);
    auto *close =
        new TranscriptIconButton(zelIconPath("interface__close.svg"), t.commonClose(), [self] {
            if (self)
                self->closeSearch();
        });
    close->setObjectName(QStringLiteral("transcriptSearchClose"));
    row->addWidget(close);
    return bar;
}

QWidget *MeetingTranscript::buildComposer()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *composer = new QWidget;
    composer->setObjectName(QStringLiteral("transcriptComposer"));
    auto *row = new QHBoxLayout(composer);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    m_noteField = new GrowingTextField(t.transcriptNoteHint());
    m_noteField->setObjectName(QStringLiteral("transcriptNoteField"));
    row->addWidget(m_noteField, 1);
    QPointer<MeetingTranscript> self(this);
    m_send = new TranscriptIconButton(
        zelIconPath("material__send.svg"), t.aiSend(),
        [self] {
            if (self)
                detached(self->sendNote(), QStringLiteral("transcript note"));
        },
        true);
    m_send->setObjectName(QStringLiteral("transcriptSendButton"));
    row->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_noteField, &GrowingTextField::textChanged, this, &MeetingTranscript::updateSend);
    connect(m_noteField, &GrowingTextField::submitted, this, [self] {
        if (self)
            detached(self->sendNote(), QStringLiteral("transcript note"));
    });
    return composer;
}

// Empty unless the search bar is open, so text in the field cannot filter the lines while the
// search is closed.
QString MeetingTranscript::trimmedSearch() const
{
    return m_searching && m_searchField ? m_searchField->text().trimmed() : QString();
}

// Returns a line's case-folded text through two caches: one by index for the current entry list,
// one by entry id that outlives list changes. If one of 500 lines changes, the index cache is
// reset, but the other 499 find their folded text by id and just the changed line is folded again.
// The index must lie within m_entries.
const QString &MeetingTranscript::foldedAt(int index)
{
    // Sharing data with m_entries means the same list, without comparing lines. As m_foldedFor
    // keeps a reference to the old data, a later change to the list has to detach from it, and the
    // test then fails as needed.
    if (!m_foldedFor.isSharedWith(m_entries)) {
        // The store changed: index the cache again.
        m_foldedFor = m_entries;
        m_foldedByIndex = QVector<QString>(m_entries.size());
        m_foldedKnown = QVector<bool>(m_entries.size(), false);
    }
    if (!m_foldedKnown[index]) {
        const TranscriptEntry &entry = m_entries.at(index);
        auto it = m_folded.find(entry.id);
        // The store hands out the same text data until a line changes.
        if (it == m_folded.end() ||
            (!it->first.isSharedWith(entry.text) && it->first != entry.text))
            it = m_folded.insert(entry.id, {entry.text, foldCase(entry.text)});
        m_foldedByIndex[index] = it->second;
        m_foldedKnown[index] = true;
    }
    return m_foldedByIndex[index];
}

QList<TranscriptEntry> MeetingTranscript::visibleEntries() const
{
    QList<TranscriptEntry> out;
    out.reserve(m_visible.size());
    for (int i : m_visible)
        out << m_entries.at(i);
    return out;
}

QList<TranscriptSpeakerChip *> MeetingTranscript::speakerChips() const
{
    // Chips are direct children of the row, so the search need not descend into them.
    return m_chipRow->findChildren<TranscriptSpeakerChip *>(QString(), Qt::FindDirectChildrenOnly);
}

TranscriptEmptyState *MeetingTranscript::emptyState() const
{
    // A state left over in the holder does not count while another page is showing.
    if (m_stack->currentWidget() != m_emptyHolder)
        return nullptr;
    return m_emptyHolder->findChild<TranscriptEmptyState *>();
}

bool MeetingTranscript::showsSpinner() const
{
    return m_stack->currentWidget() == m_spinner;
}

QStringList MeetingTranscript::menuKeys() const
{
    QStringList keys;
    // The AI item is offered only when the owner gave a callback for it.
    if (m_onAiAsked)
        keys << QStringLiteral("ai");
    keys << QStringLiteral("copy") << QStringLiteral("share");
    return keys;
}

// Recomputes everything shown from the store, the search and the speaker filter. m_visible holds
// ascending indexes into m_entries, so both must be replaced together: with lines by users 7, 9
// and 7 and a filter on 7 it becomes 0 and 2. A line has to pass both the filter and the search.
void MeetingTranscript::rebuild()
{
    m_entries = m_session ? m_session->store().entries() : QList<TranscriptEntry>();
    const QString search = trimmedSearch();
    // Folded the same way as the lines, so the match ignores case. The list still gets the search
    // as typed.
    const QString needle = foldCase(search);
    m_visible.clear();
    m_visible.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const TranscriptEntry &e = m_entries.at(i);
        if (m_speakerFilter && *m_speakerFilter != e.userId)
            continue;
        if (!needle.isEmpty() && !foldedAt(i).contains(needle))
            continue;
        m_visible << i;
    }
    m_list->setRows(m_entries, m_visible, search, m_myUserId);
    rebuildChips();
    updateStatus();
    updateEmpty();
    updateNewLines();
    if (m_searching) {
        const AppLocalizations &t = ZelL10nContext::l10n(this);
        // A blank search shows no count, as it filters nothing. Otherwise the count is of visible
        // lines, so a speaker filter lowers it too.
        if (search.isEmpty())
            m_suffix->clear();
        else
            m_suffix->setText(m_visible.isEmpty() ? t.transcriptNoMatches()
                                                  : t.transcriptMatches(int(m_visible.size())));
    }
    updateSend();
}

void MeetingTranscript::rebuildChips()
{
    // Users with a name, in order of first appearance, with their latest name.
    QList<std::pair<qint64, QString>> speakers;
    // Maps a user to a position in speakers, so a later line updates the name in place: user 7 as
    // "A", 9 as "B", then 7 as "C" gives 7 "C" followed by 9 "B". Lines with no speaker name add
    // no chip.
    QHash<qint64, int> at;
    for (const TranscriptEntry &e : std::as_const(m_entries)) {
        if (e.speaker.isEmpty())
            continue;
        const auto it = at.constFind(e.userId);
        if (it == at.constEnd()) {
            at.insert(e.userId, int(speakers.size()));
            speakers.append({e.userId, e.speaker});
        } else {
            speakers[*it].second = e.speaker;
        }
    }
    QWidget *row = m_chipRow->parentWidget() ? m_chipRow->parentWidget()->parentWidget() : nullptr;
    // Keeps the present chips when the speakers are unchanged and chips exist exactly when there
    // are two or more. This runs on each store change, so without it the chips would be remade for
    // every line. setSpeakerFilter() empties m_speakers to get past this test.
    if (speakers == m_speakers && !speakerChips().isEmpty() == (speakers.size() >= 2))
        return;
    m_speakers = speakers;
    for (TranscriptSpeakerChip *chip : speakerChips())
        delete chip;
    // Clears the trailing stretch as well, so stretches do not pile up from one rebuild to the
    // next.
    while (QLayoutItem *item = m_chips->takeAt(0))
        delete item;
    if (row)
        row->setVisible(speakers.size() >= 2);
    // With fewer than two speakers a filter would have nothing to choose between, so the strip
    // stays hidden and empty.
    if (speakers.size() < 2)
        return;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    QPointer<MeetingTranscript> self(this);
    auto add = [&](const QString &label, std::optional<qint64> user) {
        // Two empty optionals compare equal, so the "everyone" chip is the selected one when no
        // filter is set.
        auto *chip = new TranscriptSpeakerChip(label, user, m_speakerFilter == user, [self, user] {
            if (self)
                self->setSpeakerFilter(user);
        });
        chip->setParent(m_chipRow);
        m_chips->addWidget(chip);
    };
    add(t.transcriptEveryone(), std::nullopt);
    for (const auto &[user, name] : std::as_const(speakers))
        add(user == m_myUserId ? t.callNameYou(name) : name, user);
    m_chips->addStretch(1);
}

void MeetingTranscript::updateStatus()
{
    int lines = 0;
    // Partial lines are left out of the count: five entries with one still partial give 4.
    for (const TranscriptEntry &e : std::as_const(m_entries))
        lines += e.partial ? 0 : 1;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_status->setText(m_live ? t.transcriptLiveStatus(lines) : t.transcriptEnded(lines));
}

// Picks the page by priority: visible lines, then the spinner until the history has loaded or
// failed, then a failure with no entries at all. After that come waiting or no call when nothing
// is filtered, and last the no-matches label. So a search without hits in a transcript that has
// lines shows no matches, even if loading the history failed.
void MeetingTranscript::updateEmpty()
{
    if (!m_visible.isEmpty()) {
        m_emptyKind.reset();
        m_stack->setCurrentWidget(m_list);
        placeNewLines();
        return;
    }
    const bool loaded = m_session && m_session->historyLoaded();
    const bool failed = m_session && m_session->historyFailed();
    if (!loaded && !failed) {
        m_emptyKind.reset();
        m_stack->setCurrentWidget(m_spinner);
        return;
    }
    std::optional<TranscriptEmptyKind> kind;
    if (failed && m_entries.isEmpty())
        kind = TranscriptEmptyKind::failed;
    else if (trimmedSearch().isEmpty() && !m_speakerFilter)
        kind = m_live ? TranscriptEmptyKind::waiting : TranscriptEmptyKind::noCall;
    if (!kind) {
        m_emptyKind.reset();
        m_noMatches->setText(ZelL10nContext::l10n(this).transcriptNoMatches());
        m_stack->setCurrentWidget(m_noMatches);
        return;
    }
    // The page is switched first because emptyState() answers null unless the holder is current,
    // and the test below depends on it.
    m_stack->setCurrentWidget(m_emptyHolder);
    // The same kind keeps its widget, so repeated store changes do not recreate the page. The
    // other branches reset m_emptyKind, so the state is built anew when the page comes back.
    if (m_emptyKind == kind && emptyState())
        return;
    m_emptyKind = kind;
    delete m_emptyHolder->findChild<TranscriptEmptyState *>();
    const char *icon = *kind == TranscriptEmptyKind::failed    ? "material__cloud_off.svg"
                       : *kind == TranscriptEmptyKind::waiting ? "material__chat_bubble_outline.svg"
                                                               : "material__speaker_notes_off.svg";
    std::function<void()> retry;
    // Only the failed page gets a retry; for the other kinds the function stays empty.
    if (*kind == TranscriptEmptyKind::failed) {
        QPointer<MeetingTranscript> self(this);
        retry = [self] {
            if (!self || !self->m_session)
                return;
            self->rebuild();
            detached(self->m_session->loadHistory(), QStringLiteral("transcript history"));
        };
    }
    auto *state =
        new TranscriptEmptyState(ZelL10nContext::l10n(this), zelIconPath(icon), *kind, retry);
    static_cast<QVBoxLayout *>(m_emptyHolder->layout())->addWidget(state, 0, Qt::AlignTop);
}

void MeetingTranscript::updateNewLines()
{
    // Counts entries beyond those seen, whatever the filter hides: 12 entries with 9 seen gives 3.
    // If the store shrinks the result can be negative, and the button then stays hidden.
    const int fresh = int(m_entries.size()) - m_seenCount;
    const bool show = !m_atBottom && fresh > 0 && !m_visible.isEmpty();
    if (show)
        m_newLines->setText(ZelL10nContext::l10n(this).transcriptNewLines(fresh));
    m_newLines->setVisible(show);
    if (show) {
        placeNewLines();
        // The pages are siblings of the button, so it is raised to stay above the current one.
        m_newLines->raise();
    }
}

void MeetingTranscript::placeNewLines()
{
    if (!m_newLines)
        return;
    m_newLines->adjustSize();
    const QSize s = m_newLines->sizeHint();
    // Centred, 12 above the body's bottom edge: a 120 x 32 button in a 400 x 600 body goes to x =
    // 140, y = 556.
    m_newLines->setGeometry((m_body->width() - s.width()) / 2, m_body->height() - s.height() - 12,
                            s.width(), s.height());
}

void MeetingTranscript::updateSend()
{
    if (!m_send)
        return;
    // Needs text other than blanks and no note on its way, so it runs on each edit of the field.
    m_send->setEnabled(!m_noteField->text().trimmed().isEmpty() && !m_sending);
}

void MeetingTranscript::onStore()
{
    // Done before rebuild(), which compares this count with the entries; otherwise lines arriving
    // while the user is at the end would count as new.
    if (m_atBottom)
        m_seenCount = m_session ? m_session->store().size() : 0;
    rebuild();
    if (m_atBottom) {
        QPointer<MeetingTranscript> self(this);
        // The jump waits for the event loop, so the list can take in its new rows first. A user
        // who has scrolled up is not moved.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->jumpToEnd();
        });
    }
}

void MeetingTranscript::onScroll()
{
    // Within kBottomSlack of the end still counts as being at the bottom, so an offset slightly
    // short of it keeps following.
    const bool atBottom = m_list->maximumOffset() - m_list->offset() < kBottomSlack;
    // The scroll bar signals each step, but work is needed only when the end is reached or left.
    // Reaching it marks all entries as seen.
    if (atBottom == m_atBottom)
        return;
    m_atBottom = atBottom;
    if (atBottom)
        m_seenCount = int(m_entries.size());
    updateNewLines();
}

// Scrolls to the last line, at once or animated. The maximum offset can grow after the jump, so a
// check on the next event loop turn jumps again, without animation, if the list is more than 1
// short. Each repeat passes one retry less: with 3 there are at most three further jumps, so a
// list that keeps growing cannot hold this in a loop.
void MeetingTranscript::jumpToEnd(bool animate, int retries)
{
    if (!m_list)
        return;
    const int target = m_list->maximumOffset();
    QPointer<MeetingTranscript> self(this);
    auto check = [self, retries] {
        if (!self || retries <= 0)
            return;
        QTimer::singleShot(0, self, [self, retries] {
            if (self && self->m_list->maximumOffset() - self->m_list->offset() > 1)
                self->jumpToEnd(false, retries - 1);
        });
    };
    if (!animate) {
        // A running animation would overwrite the offset with its next step.
        if (m_scroll)
            m_scroll->stop();
        m_list->setOffset(target);
        check();
        return;
    }
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setDuration(300);
        m_scroll->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { m_list->setOffset(v.toInt()); });
    }
    m_scroll->stop();
    // The animation object is reused, so the previous check is dropped first; otherwise each run
    // would add one more to the finished signal.
    disconnect(m_scroll, &QVariantAnimation::finished, nullptr, nullptr);
    // The end was measured at the start, and lines may arrive during the 300 ms, so the check
    // waits until the animation is done.
    connect(m_scroll, &QVariantAnimation::finished, this, check);
    m_scroll->setStartValue(m_list->offset());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void MeetingTranscript::jumpToLive()
{
    ZelAnalytics::instance().track(ZelEvents::transcriptAction(QStringLiteral("jump_live")));
    jumpToEnd(true);
}

void MeetingTranscript::startSearch()
{
    // Fold every line once as the search opens, so a keystroke only compares.
    for (int i = 0; i < m_entries.size(); ++i)
        foldedAt(i);
    // Set before rebuild(), as trimmedSearch() stays empty without it.
    m_searching = true;
    m_header->hide();
    m_searchBar->show();
    m_searchField->setFocus();
    rebuild();
}

void MeetingTranscript::setSearchText(const QString &text)
{
    m_searchField->setText(text);
}

void MeetingTranscript::submitSearch()
{
    // Reports how many lines are visible when Return is pressed; the filtering itself was done as
    // the text changed.
    ZelAnalytics::instance().track(ZelEvents::transcriptSearch(m_visible.size()));
}

void MeetingTranscript::closeSearch()
{
    m_searching = false;
    {
        // Clearing the field would trigger a rebuild through textChanged; with signals blocked,
        // the one at the end does the work.
        const QSignalBlocker block(m_searchField);
        m_searchField->clear();
    }
    // rebuild() leaves the suffix alone once the search is closed, so it is cleared here.
    m_suffix->clear();
    m_searchBar->hide();
    m_header->show();
    rebuild();
}

void MeetingTranscript::setSpeakerFilter(std::optional<qint64> userId)
{
    // An empty value stands for everyone and is reported under its own action name.
    ZelAnalytics::instance().track(ZelEvents::transcriptAction(
        userId ? QStringLiteral("filter") : QStringLiteral("filter_all")));
    m_speakerFilter = userId;
    m_speakers.clear(); // the chips show the new choice
    rebuild();
}

void MeetingTranscript::applyTheme()
{
    // Nothing can be styled until build() has made the labels.
    if (!m_title)
        return;
    zelStyleLabel(m_title, zelText().titleSmall.withWeight(600), zel().textStrong);
    zelStyleLabel(m_status, zelText().labelSmall, zel().textSecondary);
    zelStyleLabel(m_suffix, zelText().labelSmall, zel().textSecondary);
    zelStyleLabel(m_noMatches, zelText().bodyMedium, zel().textSecondary);
    if (m_noteField)
        m_noteField->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; border-radius: 18px; padding: 6px "
                           "10px; color: %2; }")
                .arg(zel().fieldFill.q().name(QColor::HexArgb),
                     zel().textPrimary.q().name(QColor::HexArgb)));
    m_newLines->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; padding: "
                       "6px 14px; }")
            .arg(zel().primary.fill.q().name(QColor::HexArgb),
                 zel().primary.onFill.q().name(QColor::HexArgb)));
}

void MeetingTranscript::retranslate()
{
    if (!m_title)
        return;
    m_title->setText(ZelL10nContext::l10n(this).callLiveTranscript());
    // The rebuild writes the status again, and the match count of an open search, in the current
    // language.
    if (m_session)
        rebuild();
}

void MeetingTranscript::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), zel().surface.q());
}

void MeetingTranscript::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The button is in no layout, so a resize has to place it again.
    placeNewLines();
}

} // namespace zel
