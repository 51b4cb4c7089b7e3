/*
 * Puts the text field and its buttons into one card and turns presses into signals for the host.
 * The field's MentionController holds the text and mentions; each of its changes runs
 * refreshControls, which derives the placeholder, the switch and the send button's look from the
 * current state. The context and the ask-AI value are copies of what the host last set, and
 * sending does not reset them. Sheets and pickers answer later through callbacks, which therefore
 * hold a QPointer to the composer.
 */
#include "send_field.h"

#include "app_localizations.h"
#include "composer_button.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "emoji_reaction_bar.h"
#include "file_picker_menu.h"
#include "send_field_parent.h"
#include "tag_field.h"
#include "zel_glass.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zel {

namespace {
void trackControl(const char *control)
{
    ZelAnalytics::instance().track(
        ZelEvents::uiControl(QStringLiteral("chat"), QString::fromLatin1(control)));
}
} // namespace

SendField::SendField(QWidget *parent)
    : ZelWidget(parent)
    , m_card(new ZelGlass(nullptr, 22, QMargins(6, 6, 6, 6)))
    , m_body(new QWidget)
    , m_field(new TagField)
    , m_attach(new ComposerButton(zelIconPath("files__attachment.svg"), QString(),
                                  ComposerButton::Look::plain))
    , m_emoji(new ComposerButton(zelIconPath("communication__comment.svg"), QString(),
                                 ComposerButton::Look::plain))
    , m_askAiToggle(new ComposerButton(zelIconPath("custom_icons__ai.svg"), QString(),
                                       ComposerButton::Look::toggle))
    , m_send(new ComposerButton(zelIconPath("communication__send.svg"), QString(),
                                ComposerButton::Look::send))
{
    // Lets the message type travel through queued connections, which look it up at run time.
    qRegisterMetaType<SendFieldMessage>();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *outer = new QVBoxLayout(this);
    // Clear of the window's bottom edge.
    outer->setContentsMargins(8, 4, 8, 8);
    outer->addWidget(m_card);
    m_card->setChild(m_body);

    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addWidget(m_emoji, 0, Qt::AlignBottom);
    row->addWidget(m_askAiToggle, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(row);
    m_field->setObjectName(QStringLiteral("composerField"));

    connect(m_attach, &QAbstractButton::clicked, this, &SendField::pickFiles);
    connect(m_emoji, &QAbstractButton::clicked, this, &SendField::pickEmoji);
    connect(m_send, &QAbstractButton::clicked, this, &SendField::sendMessage);
    connect(m_askAiToggle, &QAbstractButton::clicked, this, [this] {
        // The host owns the value; the button shows what the host says.
        m_askAiToggle->setChecked(m_askAi.value_or(false));
        Q_EMIT askAiChanged(!m_askAi.value_or(false));
    });
    connect(m_field, &TagField::submitted, this, &SendField::sendMessage);
    connect(m_field->controller(), &MentionController::changed, this, &SendField::refreshControls);
    // The buttons are made without tooltips; this gives them their texts, which are their
    // accessible names too.
    retranslate();
    refreshControls();
}

SendField::~SendField()
{
    if (m_emojiSheet)
        m_emojiSheet->dismiss();
}

void SendField::setAccess(const QList<AccessUser> &access)
{
    // Kept for setInitialText, which looks up the mentioned members in it. Set it first: a later
    // list does not change mentions already loaded.
    m_access = access;
    m_field->setUsers(access);
}

void SendField::setContext(const std::optional<SendFieldParentModel> &context)
{
    m_context = context;
    if (m_contextBar) {
        // Hidden at once but deleted later: the host may clear the context in answer to
        // contextClosed(), while the bar's own close callback is still running.
        m_contextBar->hide();
        m_contextBar->deleteLater();
    }
    m_contextBar = nullptr;
    if (context) {
        m_contextBar = new SendFieldParent(*context, [this] { Q_EMIT contextClosed(); });
        m_contextBar->setObjectName(QStringLiteral("contextBar"));
        // The cast holds because the constructor gives m_body a QVBoxLayout; index 0 puts the bar
        // above the row of controls.
        static_cast<QVBoxLayout *>(m_body->layout())->insertWidget(0, m_contextBar);
    }
}

void SendField::setInitialText(const QString &text)
{
    // Compared with the last text set here, not with what the field holds now. After the user has
    // typed or sent, the same text again changes nothing; the host must set another one in between
    // to load it anew.
    if (text == m_initialText)
        return;
    m_initialText = text;
    clear();
    if (!text.isEmpty()) {
        m_field->controller()->setTextWithMentions(text, m_access);
        QTextCursor cursor = m_field->textCursor();
        // Loading replaces the whole document, so the caret is moved to the end for the user to
        // type on.
        cursor.movePosition(QTextCursor::End);
        m_field->setTextCursor(cursor);
    }
}

void SendField::setAskAi(std::optional<bool> value)
{
    m_askAi = value;
    refreshControls();
}

void SendField::setAiConsole(bool aiConsole)
{
    m_aiConsole = aiConsole;
    refreshControls();
}

void SendField::focusField()
{
    m_field->setFocus();
}

void SendField::takeFocusBack()
{
    // The window comes first, since a focused widget gets no keys until its window is the active
    // one.
    if (QWidget *top = window(); top && top->isVisible()) {
        top->raise();
        top->activateWindow();
    }
    focusField();
}

void SendField::insertText(const QString &text)
{
    m_field->insertAtCaret(text);
}

QString SendField::serializedText() const
{
    return m_field->controller()->serialized();
}

void SendField::clear()
{
    m_field->controller()->clear();
}

void SendField::sendMessage()
{
    const QString text = serializedText().trimmed();
    // The send button only looks disabled and still reports clicks, so this check is what stops an
    // empty message.
    if (text.isEmpty())
        return;
    SendFieldMessage message;
    message.text = text;
    // A member mentioned twice is listed twice.
    for (const Mention &m : m_field->controller()->mentions())
        message.mentions.append(m.user);
    message.context = m_context;
    message.askAi = m_askAi.value_or(false);
    // Everything is read before this empties the field, and the signal follows it, so a text the
    // host sets in its handler is not wiped.
    clear();
    Q_EMIT sendRequested(message);
}

void SendField::pickFiles()
{
    trackControl("attach");
    QPointer<SendField> self(this);
    showFilePickerMenuMulti(this, [self](QList<FilePickerResult> files) {
        if (!self)
            return;
        // The dialog was a window of its own: without this the caret shows
        // after a click but the keys go to no window.
        self->takeFocusBack();
        // The focus comes back even when no file was chosen; the signal is sent only for a list
        // with files.
        if (!files.isEmpty())
            Q_EMIT self->filesPicked(files);
    });
}

void SendField::pickEmoji()
{
    trackControl("emoji");
    // The pointer becomes null when the sheet is deleted, so a press while it still exists opens
    // no second one, though it is tracked.
    if (m_emojiSheet)
        return;
    QPointer<SendField> self(this);
    auto *bar = new EmojiReactionBar([self](const QString &emoji) {
        if (!self)
            return;
        // The sheet goes first, as insertText then puts the focus back into the field.
        if (self->m_emojiSheet)
            self->m_emojiSheet->dismiss();
        self->insertText(emoji);
    });
    ZelModalSheet::Options options;
    options.surface = false; // transparent, no elevation: the bar is its own pill
    options.maxWidth = 0;
    m_emojiSheet = ZelModalSheet::open(this, bar, options);
}

void SendField::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_attach->setTooltipText(l10n.composerAttachFiles());
    m_emoji->setTooltipText(l10n.composerEmoji());
    m_askAiToggle->setTooltipText(l10n.aiAskToggle());
    m_send->setTooltipText(l10n.composerSend());
    refreshControls();
}

void SendField::refreshControls()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const bool askAi = m_askAi.value_or(false);
    m_field->setPlaceholderText(m_aiConsole || askAi ? l10n.aiAskHint() : l10n.composerHint());
    // The switch needs a value from the host and an ordinary chat; in an AI console it stays
    // hidden even when a value is set.
    m_askAiToggle->setVisible(m_askAi.has_value() && !m_aiConsole);
    m_askAiToggle->setChecked(askAi);
    // A text of blanks alone counts as empty here.
    m_send->setSendEnabled(!m_field->controller()->text().trimmed().isEmpty());
}

} // namespace zel
