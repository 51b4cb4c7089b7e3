#pragma once

// The chat composer. How a host (the chat view) drives it:
//  - setAccess(): the chat's access list, the candidates for mentions;
//  - setContext(): the context of the next send (reply, edit, files), shown as
//    the bar above the field; closing the bar emits contextClosed() after the
//    "close_preview" analytics; the host then clears the context;
//  - setInitialText(): the stored text to edit (the edited message's
//    description while the context is an edit, else ""); a different value
//    empties the composer and loads the new text with its mentions;
//  - setAskAi(): the ask-AI switch's value, or none to hide it (no AI in the
//    workspace); askAiChanged() reports a press; setAiConsole(): the chat is an
//    AI console conversation (no switch, the ask-AI hint);
//  - sendRequested(): Enter or the send button with a text that is not empty
//    after trimming; carries the text with its mentions in their stored form,
//    the mentioned members, the context and the switch. The composer empties
//    itself first; the context stays the host's;
//  - filesPicked(): the files chosen from the attach button's picker.

#include "mention_text.h"
#include "screens/chat/send_field_parent_model.h"
#include "send_field_parent.h"
#include "zel_modal_sheet.h"
#include "zel_widget.h"

#include <QMetaType>
#include <QPointer>

#include <optional>

namespace zel {

class ComposerButton;
class EmojiReactionBar;
class TagField;
class ZelGlass;

// What one send hands to the host.
struct SendFieldMessage
{
    QString text;               // serialised and trimmed, never empty
    QList<AccessUser> mentions; // in text order
    std::optional<SendFieldParentModel> context;
    bool askAi = false;
};

class SendField : public ZelWidget
{
    Q_OBJECT
public:
    explicit SendField(QWidget *parent = nullptr);
    ~SendField() override;

    void setAccess(const QList<AccessUser> &access);
    const QList<AccessUser> &access() const { return m_access; }
    void setContext(const std::optional<SendFieldParentModel> &context);
    const std::optional<SendFieldParentModel> &context() const { return m_context; }
    void setInitialText(const QString &text);
    QString initialText() const { return m_initialText; }
    void setAskAi(std::optional<bool> value);
    std::optional<bool> askAi() const { return m_askAi; }
    void setAiConsole(bool aiConsole);
    bool aiConsole() const { return m_aiConsole; }

    // Puts the focus in the text field.
    void focusField();
    // Makes the composer's window the active one again and focuses the field
    // (after a dialog of its own window closed).
    void takeFocusBack();
    // Replaces the field's selection by the text, caret after it, and focuses it.
    void insertText(const QString &text);
    // Sends as Enter does; nothing for a text that is empty after trimming.
    void sendMessage();
    // The text with its mentions in their stored form, untrimmed.
    QString serializedText() const;
    // Empties the text and its mentions.
    void clear();

    TagField *textField() const { return m_field; }
    SendFieldParent *contextBar() const { return m_contextBar; }
    ComposerButton *attachButton() const { return m_attach; }
    ComposerButton *emojiButton() const { return m_emoji; }
    ComposerButton *askAiToggle() const { return m_askAiToggle; }
    ComposerButton *sendButton() const { return m_send; }
    ZelModalSheet *emojiSheet() const { return m_emojiSheet; }

Q_SIGNALS:
    void sendRequested(const zel::SendFieldMessage &message);
    void filesPicked(const QList<zel::FilePickerResult> &files);
    void contextClosed();
    void askAiChanged(bool value);

protected:
    void retranslate() override;

private:
    void pickFiles();
    void pickEmoji();
    void refreshControls();

    ZelGlass *m_card;
    QWidget *m_body;
    TagField *m_field;
    ComposerButton *m_attach;
    ComposerButton *m_emoji;
    ComposerButton *m_askAiToggle;
    ComposerButton *m_send;
    QPointer<SendFieldParent> m_contextBar;
    QPointer<ZelModalSheet> m_emojiSheet;

    QList<AccessUser> m_access;
    std::optional<SendFieldParentModel> m_context;
    QString m_initialText;
    std::optional<bool> m_askAi;
    bool m_aiConsole = false;
};

} // namespace zel

Q_DECLARE_METATYPE(zel::SendFieldMessage)
