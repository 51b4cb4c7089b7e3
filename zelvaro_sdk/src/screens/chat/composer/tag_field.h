#pragma once

#include "mention_controller.h"

#include <QPointer>
#include <QTextEdit>

#include <optional>

namespace zel {

class MentionSuggestionCard;

// The composer's text field: plain text with mentions. Typing "@" opens the
// card of matching members above the field; choosing one puts its label
// ("@" + name, highlighted) and a blank in place of the typed query; Up and
// Down move through the card, Tab chooses, Escape closes it. Backspace
// at a mention's end or Delete at its start removes the whole mention.
// Enter submits; Shift+Enter replaces the selection by a line break (both on
// key repeat too). The field grows with its text up to kMaxHeight, then
// scrolls.
class TagField : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 150;
    // The card is at most this part of the window's height.
    static constexpr double kCardHeightShare = 0.4;

    explicit TagField(QWidget *parent = nullptr);
    ~TagField() override;

    MentionController *controller() const { return m_controller; }
    void setUsers(const QList<AccessUser> &users);
    const QList<AccessUser> &users() const { return m_users; }

    // The members the card offers now (empty while it is hidden).
    const QList<AccessUser> &matches() const { return m_matches; }
    // The card while it is shown, else none.
    MentionSuggestionCard *suggestionCard() const;
    // Chooses a member for the query at the caret, as a tap on its row does.
    void selectUser(const AccessUser &user);
    // Replaces the selection (or appends at the end without a valid one) and
    // puts the caret after the inserted text.
    void insertAtCaret(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Enter without Shift.
    void submitted();
    // The query at the caret ("@" and what follows) or none.
    void mentionQuery(const std::optional<QString> &query);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onMention(const std::optional<QString> &query);
    void reportQuery();
    void applyTheme();
    void highlightMentions();
    void fitHeight();
    void placeCard();
    void hideCard();

    MentionController *m_controller;
    QList<AccessUser> m_users;
    QList<AccessUser> m_matches;
    QPointer<MentionSuggestionCard> m_card;
    QPointer<QWidget> m_cardHost;
    std::optional<QString> m_lastQuery;
};

} // namespace zel
