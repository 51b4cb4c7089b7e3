/*
 * Couples a plain text editor to a controller that tracks mentions and to a card of suggestions.
 * Text changes and caret moves lead to reportQuery, which emits a query only when it differs from
 * the last; onMention receives it, filters the members and shows or hides the card. A choice goes
 * through selectUser back to the controller, which edits the text and gives the new caret. The
 * height follows the document through fitHeight, and the card follows the field and its window
 * through placeCard.
 */
#include "tag_field.h"

#include "mention_suggestion_card.h"
#include "zel_theme_context.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace zel {

TagField::TagField(QWidget *parent)
    : QTextEdit(parent)
    , m_controller(new MentionController(document(), this))
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(4);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    connect(m_controller, &MentionController::changed, this, [this] {
        highlightMentions();
        reportQuery();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &TagField::reportQuery);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &TagField::fitHeight);
    connect(this, &TagField::mentionQuery, this, &TagField::onMention);
    applyTheme();
    fitHeight();
}

// The card is a child of the window, not of this field, so it has to be deleted here. Both
// pointers are QPointers and turn null if the window went first, which makes either step do
// nothing.
TagField::~TagField()
{
    if (m_cardHost)
        m_cardHost->removeEventFilter(this);
    delete m_card;
}

void TagField::setUsers(const QList<AccessUser> &users)
{
    m_users = users;
    if (m_lastQuery)
        onMention(m_lastQuery);
}

MentionSuggestionCard *TagField::suggestionCard() const
{
    return m_card && m_card->isVisible() ? m_card.data() : nullptr;
}

// A selection counts as no query. The new query is stored before the signal goes out, so a
// listener that calls setUsers reruns the new one.
void TagField::reportQuery()
{
    const QTextCursor cursor = textCursor();
    std::optional<QString> query;
    if (!cursor.hasSelection())
        query = m_controller->queryAt(cursor.position());
    if (query == m_lastQuery)
        return;
    m_lastQuery = query;
    Q_EMIT mentionQuery(query);
}

void TagField::onMention(const std::optional<QString> &query)
{
    if (!query) {
        hideCard();
        return;
    }
    // Drops the "@" and matches anywhere in the name, ignoring case: "@an" finds both Andy and
    // Dana, and a bare "@" finds every member.
    const QString needle = query->mid(1).toLower();
    QList<AccessUser> matches;
    for (const AccessUser &user : std::as_const(m_users))
        if (needle.isEmpty() || user.name.toLower().contains(needle))
            matches.append(user);
    if (matches.isEmpty()) {
        hideCard();
        return;
    }
    m_matches = matches;
    if (!m_card) {
        m_card = new MentionSuggestionCard([this](const AccessUser &user) { selectUser(user); });
        m_card->setObjectName(QStringLiteral("mentionSuggestions"));
    }
    m_card->setUsers(matches);
    // On first use this gives the card its parent, and setParent hides a widget, so it has to come
    // before show.
    placeCard();
    m_card->show();
    m_card->raise();
}

void TagField::placeCard()
{
    if (!m_card)
        return;
    QWidget *host = window();
    if (m_cardHost != host) {
        if (m_cardHost)
            m_cardHost->removeEventFilter(this);
        m_cardHost = host;
        m_card->setParent(host);
        host->installEventFilter(this);
    }
    const QPoint topLeft = mapTo(host, QPoint(0, 0));
    // The card's bottom edge sits on the field's top edge, and its height is the least of three
    // limits. In a window 600 high the share allows 240; with the field's top at 200 and a natural
    // height of 300, the card gets 200 and starts at 0.
    const int highest = int(std::floor(host->height() * kCardHeightShare));
    const int h = std::min({m_card->naturalHeight(), highest, topLeft.y()});
    m_card->setGeometry(topLeft.x(), topLeft.y() - h, width(), std::max(0, h));
}

// The last query is kept, so after Escape the card stays closed until the query changes or
// setUsers reruns it.
void TagField::hideCard()
{
    m_matches.clear();
    if (m_card)
        m_card->hide();
}

void TagField::selectUser(const AccessUser &user)
{
    const int caret = m_controller->addMention(textCursor().position(), user);
    if (caret >= 0) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(caret);
        setTextCursor(cursor);
    }
    hideCard();
    setFocus();
}

void TagField::insertAtCaret(const QString &text)
{
    QTextCursor cursor = textCursor();
    if (cursor.isNull() || cursor.position() < 0)
        cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    setTextCursor(cursor);
    setFocus();
}

// The order matters: Enter submits even while the card is shown, then the card takes its keys,
// then whole mentions are removed, and the rest goes to QTextEdit.
void TagField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Keys on the number pad carry this flag; without it the pad's Enter counts as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods == Qt::NoModifier) {
            event->accept();
            Q_EMIT submitted();
            return;
        }
        if (mods == Qt::ShiftModifier) {
            event->accept();
            QTextCursor cursor = textCursor();
            // The newline starts a new text block, whereas QTextEdit's own Shift+Enter puts a line
            // separator inside the current one.
            cursor.insertText(QStringLiteral("\n"));
            setTextCursor(cursor);
            return;
        }
    }
    if (MentionSuggestionCard *card = suggestionCard()) {
        // The card's rows by keyboard: arrows move, Tab chooses, Escape closes.
        if (key == Qt::Key_Escape) {
            event->accept();
            hideCard();
            return;
        }
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::NoModifier) {
            event->accept();
            card->moveHighlight(key == Qt::Key_Down ? 1 : -1);
            return;
        }
        if (key == Qt::Key_Tab && mods == Qt::NoModifier) {
            event->accept();
            card->chooseHighlighted();
            return;
        }
    }
    const QTextCursor cursor = textCursor();
    // With a mention from 3 to 8, Backspace at 8 or Delete at 3 removes all of it. A selection or
    // a modifier such as Ctrl leaves the key to QTextEdit.
    if (mods == Qt::NoModifier && !cursor.hasSelection() &&
        (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        const auto mention = key == Qt::Key_Backspace
                                 ? m_controller->mentionEndingAt(cursor.position())
                                 : m_controller->mentionStartingAt(cursor.position());
        if (mention) {
            event->accept();
            QTextCursor whole(document());
            whole.setPosition(mention->start);
            whole.setPosition(mention->end(), QTextCursor::KeepAnchor);
            whole.removeSelectedText();
            setTextCursor(whole);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// Paste and drop both arrive here; only the text is taken, and data without text is ignored.
void TagField::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertAtCaret(source->text());
}

bool TagField::event(QEvent *event)
{
    // Tab would move the focus before keyPressEvent sees it; with the card
    // shown it chooses a member instead.
    if (event->type() == QEvent::KeyPress && suggestionCard()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == ZelThemeScope::changeEventType() || event->type() == QEvent::Polish ||
        event->type() == QEvent::ParentChange)
        applyTheme();
    return QTextEdit::event(event);
}

void TagField::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
    if (suggestionCard())
        placeCard();
}

// A window resize can move the field without resizing it, so resizeEvent alone would miss it. The
// event is still passed on.
bool TagField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cardHost && event->type() == QEvent::Resize && suggestionCard())
        placeCard();
    return QTextEdit::eventFilter(watched, event);
}

void TagField::applyTheme()
{
    const ZelColors &c = ZelThemeContext::zel(this);
    const ZelTextTheme &t = ZelThemeContext::zelText(this);
    setFont(t.bodyLarge.font());
    QPalette pal = palette();
    pal.setColor(QPalette::Text, c.textPrimary.q());
    pal.setColor(QPalette::PlaceholderText, c.textPlaceholder.q());
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Highlight, c.selection.q());
    pal.setColor(QPalette::HighlightedText, c.textPrimary.q());
    setPalette(pal);
    highlightMentions();
    fitHeight();
}

// Extra selections colour the text without changing the document, so they add no undo step. Their
// colours are fixed when built, which is why applyTheme calls this again.
void TagField::highlightMentions()
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QList<QTextEdit::ExtraSelection> marks;
    for (const Mention &m : m_controller->mentions()) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(m.start);
        mark.cursor.setPosition(m.end(), QTextCursor::KeepAnchor);
        mark.format.setForeground(c.primary.text.q());
        mark.format.setBackground(c.primary.subtle.q());
        marks.append(mark);
    }
    setExtraSelections(marks);
}

QSize TagField::sizeHint() const
{
    const int docH = int(std::ceil(document()->size().height()));
    // What the frame, padding and border take around the text (the theme's
    // style sheet sets them); measured once the viewport is laid out.
    // Before the first layout the viewport can still be taller than the field.
    const int viewportH = viewport()->height();
    const int chrome = viewportH > 0 && viewportH <= height() ? height() - viewportH
                                                              : 2 * frameWidth();
    // One line is its spacing plus the document margin above and below: 24 + 8 = 32. With 10
    // around the viewport, a document 80 high gives 90, while one of 400 is cut to 140 and gives
    // 150, the maximum.
    const int oneLine = fontMetrics().lineSpacing() + int(2 * document()->documentMargin());
    // A large text size can make one line taller than the cap: one line still shows.
    const int h = std::clamp(docH, oneLine, std::max(oneLine, kMaxHeight - chrome)) + chrome;
    return QSize(QTextEdit::sizeHint().width(), h);
}

QSize TagField::minimumSizeHint() const
{
    return QSize(40, sizeHint().height());
}

// Setting the height triggers resizeEvent, which calls this again; the comparison ends that loop
// once the height fits.
void TagField::fitHeight()
{
    const int h = sizeHint().height();
    if (h != height()) {
        setFixedHeight(h);
        updateGeometry();
    }
}

} // namespace zel
