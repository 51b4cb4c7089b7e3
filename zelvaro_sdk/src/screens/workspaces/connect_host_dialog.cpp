/*
 * Asks the user for a host address and, as a separate step, turns typed text into a usable URL.
 * ask() opens the dialog, waits without blocking the event loop and returns the raw text, or
 * nothing if it was cancelled or destroyed. It does not check the text; addressOf() does that and
 * can be called without a dialog.
 */
#include "screens/workspaces/connect_host_dialog.h"

#include "app_localizations.h"
#include "core/ui/one_shot.h"
#include "providers/zel.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"
#include "zel_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zel {

ConnectHostDialog::ConnectHostDialog(QWidget *parent)
    : QDialog(parent)
    , m_field(new QLineEdit)
    , m_cancel(new QPushButton)
    , m_connect(new QPushButton)
{
    setObjectName(QStringLiteral("connect_host_dialog"));
    setModal(true);
    const AppLocalizations &l10n = ZelL10nContext::l10n(parent);
    const ZelTextTheme &text = ZelThemeContext::zelText(parent);
    const ZelColors &colors = ZelThemeContext::zel(parent);
    setWindowTitle(l10n.workspacesConnectHostTitle());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    auto *title = zelMakeLabel(l10n.workspacesConnectHostTitle());
    zelStyleLabel(title, text.titleLarge, colors.textPrimary);
    column->addWidget(title);
    column->addSpacing(8);
    m_field->setObjectName(QStringLiteral("connect_host_field"));
    m_field->setPlaceholderText(l10n.workspacesConnectHostHint());
    // An address: no prediction or correction.
    m_field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    column->addWidget(m_field);
    column->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel->setText(l10n.commonCancel());
    m_cancel->setObjectName(QStringLiteral("connect_host_cancel"));
    // Keeps Cancel from becoming the default button when it has the focus, so Enter in the field
    // stands for Connect.
    m_cancel->setAutoDefault(false);
    m_connect->setText(l10n.workspacesConnect());
    m_connect->setObjectName(QStringLiteral("connect_host_connect"));
    m_connect->setDefault(true);
    actions->addWidget(m_cancel);
    actions->addWidget(m_connect);
    column->addLayout(actions);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_connect, &QPushButton::clicked, this, [this] {
        // Stored before accept(), because the finished handler in ask() reads it while accept() is
        // running.
        m_result = m_field->text();
        accept();
    });
    m_field->setFocus();
    setMinimumWidth(360);
}

QCoro::Task<std::optional<QString>> ConnectHostDialog::ask(QWidget *parent)
{
    QPointer<ConnectHostDialog> dialog(new ConnectHostDialog(parent));
    // Completes when the dialog closes, and also when it goes away with its
    // parent before that, so the caller never waits for ever.
    OneShot closed;
    // Shared by the handler and this coroutine, so the answer does not depend on the dialog's
    // lifetime. It stays empty unless the dialog was accepted.
    auto answer = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [closed, answer, dialog](int code) mutable {
                         if (code == QDialog::Accepted && dialog)
                             *answer = dialog->m_result;
                         closed.fire();
                     });
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.fire(); });
    // open() returns at once, unlike exec(), which would run a nested event loop.
    dialog->open();
    dialog->m_field->setFocus();
    co_await closed.wait();
    // The pointer is null if the dialog went with its parent. Otherwise deletion waits for the
    // event loop, so signal handling still in progress can finish.
    if (dialog)
        dialog->deleteLater();
    co_return *answer;
}

std::optional<QUrl> ConnectHostDialog::addressOf(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (!scheme.match(address).hasMatch())
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !Zel::connectableSite(url))
        return std::nullopt;
    return url;
}

} // namespace zel
