/*
 * Shows one button per emoji and sends the chosen one to the call engine. Sending runs as a
 * detached task, so the dialog closes without waiting for the result. The dialog frees itself on
 * close, so a pointer returned by open() must not be used after that.
 */
#include "screens/meeting/controls/call_reactions_dialog.h"

#include "app_localizations.h"
#include "core/callkit/engine/call_kit.h"
#include "models/participant_metadata.h"
#include "utils/detached.h"
#include "widgets/zel_flow_layout.h"
#include "zel_localization_scope.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

CallReactionsDialog *CallReactionsDialog::open(QWidget *context, CallKit &kit)
{
    auto *dialog = new CallReactionsDialog(context ? context->window() : nullptr, kit);
    // The class name is needed because the static open() hides the one in QDialog. That call
    // returns at once and does not wait for a choice.
    dialog->QDialog::open();
    return dialog;
}

CallReactionsDialog::CallReactionsDialog(QWidget *parent, CallKit &kit)
    : QDialog(parent)
    , m_kit(&kit)
{
    setObjectName(QStringLiteral("CallReactionsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ZelL10nContext::l10n(parent).meetingReactions());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    auto *row = new ZelFlowLayout(nullptr, 10, 10);
    column->addLayout(row);
    for (EmojiType type : allEmojiTypes()) {
        const QString emoji = emojiTypeCharacter(type);
        auto *button = new QPushButton(emoji);
        button->setFlat(true);
        QFont font = button->font();
        font.setPixelSize(30);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        m_buttons.append(button);
        connect(button, &QPushButton::clicked, this, [this, emoji] {
            if (m_kit)
                detached(m_kit->localParticipantAddGlobalReaction(emoji),
                         QStringLiteral("call_reaction"));
            // Closes the dialog even when the engine is gone and nothing was sent.
            accept();
        });
    }
}

} // namespace zel
