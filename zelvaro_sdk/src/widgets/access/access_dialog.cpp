/*
 * Edits a working copy of access rights through checkable buttons. A toggle writes its flag into
 * the copy through flag() and then calls sync, which derives the confirm button's text and colour
 * from the whole set. The caller's rights are not touched; the save action receives the result as
 * a value.
 */
#include "widgets/access/access_dialog.h"

#include "app_localizations.h"
#include "zel_avatar.h"
#include "zel_flow_layout.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"
#include "zel_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {
// Maps a chip's index to its right. The order must match the chip texts in the constructor, and
// the index must lie in 0 to 4, since it is not checked. The result points into p and is valid as
// long as p is.
bool *flag(AccessUserPrivs &p, int index)
{
    bool *flags[] = {&p.view, &p.modify, &p.remove, &p.sign, &p.execute};
    return flags[index];
}
} // namespace

// Without privs the dialog is in adding mode: it starts from AccessUserPrivs::V() and offers to
// add.
AccessDialog::AccessDialog(std::optional<ZelUser> user, std::optional<AccessUserPrivs> privs,
                           std::function<void(AccessUserPrivs)> onSave, QWidget *parent)
    : QDialog(parent)
    , m_adding(!privs)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("AccessDialog"));
    if (privs)
        m_edited = *privs;
    const AppLocalizations &t = ZelL10nContext::l10n(parent);
    setWindowTitle(t.accessManageRules());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    auto *title = zelMakeLabel(t.accessManageRules());
    title->setFont(ZelThemeContext::zelText(this).titleMedium.font());
    column->addWidget(title);
    if (user) {
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addStretch();
        head->addWidget(new ZelAvatar(user->saId, 32));
        QLabel *nick = zelMakeLabel(user->nick);
        nick->setObjectName(QStringLiteral("accessUserNick"));
        // A nick such as "<b>Bob</b>" appears literally, tags included.
        nick->setTextFormat(Qt::PlainText);
        head->addWidget(nick);
        head->addStretch();
        column->addLayout(head);
    }
    // The five rights wrap onto more lines when the dialog is narrow.
    auto *chipBox = new QWidget;
    chipBox->setObjectName(QStringLiteral("accessChips"));
    auto *chips = new ZelFlowLayout(chipBox, 8, 8);
    const QStringList texts{t.accessView(), t.accessEdit(), t.accessRemove(), t.accessSign(),
                            t.accessExecute()};
    for (int i = 0; i < texts.size(); ++i) {
        auto *chip = new QPushButton(texts.at(i));
        chip->setObjectName(QStringLiteral("accessChip%1").arg(i));
        chip->setCheckable(true);
        // Set before the signal is connected: a toggle here would reach sync while m_confirm does
        // not point to a button yet.
        chip->setChecked(*flag(m_edited, i));
        connect(chip, &QPushButton::toggled, this, [this, i](bool on) {
            *flag(m_edited, i) = on;
            sync();
        });
        chips->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chipBox);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel = new QPushButton(t.commonCancel());
    m_cancel->setObjectName(QStringLiteral("accessCancel"));
    m_confirm = new QPushButton;
    m_confirm->setObjectName(QStringLiteral("accessConfirm"));
    m_confirm->setDefault(true);
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    column->addLayout(actions);
    QPalette cancelPalette = m_cancel->palette();
    cancelPalette.setColor(QPalette::ButtonText, ZelThemeContext::zel(this).textSecondary);
    m_cancel->setPalette(cancelPalette);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The rights and the action are copied first, because accept() emits signals and a
        // connected slot may delete the dialog. Nothing after accept() uses a member.
        const AccessUserPrivs edited = m_edited;
        auto save = m_onSave;
        accept();
        if (save)
            save(edited);
    });
    // Gives the confirm button its first text, so it must come after the button is created.
    sync();
}

bool AccessDialog::confirmRemoves() const
{
    return m_edited == AccessUserPrivs{};
}

void AccessDialog::sync()
{
    const AppLocalizations &t = ZelL10nContext::l10n(parentWidget());
    // Starts from the dialog's own palette each time, so the error colour goes away once a right
    // is switched on again.
    QPalette p = palette();
    if (confirmRemoves()) {
        m_confirm->setText(t.accessConfirmRemove());
        p.setColor(QPalette::ButtonText, ZelThemeContext::zel(this).error.accent);
    } else {
        m_confirm->setText(m_adding ? t.accessAdd() : t.commonDone());
    }
    m_confirm->setPalette(p);
}

} // namespace zel
