/*
 * Builds the dialog for a refused permission and wires its two buttons. open() creates it over the
 * caller's window and returns at once; the dialog deletes itself when closed, so a caller must not
 * keep the plain pointer beyond that.
 */
#include "widgets/ui/permission_dialog.h"

#include "core/ui/permission_service.h"
#include "utils/detached.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"

#include "app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

PermissionDialog *PermissionDialog::open(QWidget *context, const QString &text)
{
    // Without a context the dialog has no parent window.
    auto *dialog = new PermissionDialog(context ? context->window() : nullptr, text);
    // The static open() hides the base class's method of the same name, so the call has to be
    // qualified.
    dialog->QDialog::open();
    return dialog;
}

PermissionDialog::PermissionDialog(QWidget *parent, const QString &text)
    : QDialog(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("zelPermissionDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    const AppLocalizations &t = ZelL10nContext::l10n(parent);
    const ZelTextTheme &type = ZelThemeContext::zelText(parent);
    setWindowTitle(t.shellPermissionsRequired());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    auto *title = new QLabel(t.shellPermissionsRequired());
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(type.titleLarge.font());
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("content"));
    // Plain text shows any markup in the explanation literally.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setFont(type.bodyMedium.font());
    column->addWidget(title);
    column->addWidget(body);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(t.commonCancel());
    m_settings = new QPushButton(t.shellOpenSettings());
    // As the default button, this one also answers Enter.
    m_settings->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_settings);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        // The dialog closes first, and the request then runs detached, so it doesn't depend on the
        // dialog still existing.
        accept();
        detached(PermissionService::openAppSettings(), QStringLiteral("permission_dialog"));
    });
}

} // namespace zel
