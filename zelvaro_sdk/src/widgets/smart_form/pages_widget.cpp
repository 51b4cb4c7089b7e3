/*
 * Loads a smart form page, shows it and sends the user's actions back. Loading fetches the style
 * and then the page; sending an action may bring a new page, changes to the current one, the name
 * of a page to fetch or an address to open. Both coroutines store the outcome in the members and
 * finish with rebuild, which picks the error box, the skeleton or the form view, and then emit
 * settled. Each checks a guarded pointer after waiting, because the widget may be gone by then.
 * The host hooks for links and images are installed separately, once per process.
 */
#include "widgets/smart_form/pages_widget.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "core/open_url.h"
#include "core/pxu_json.h"
#include "core/smart_page_response.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/tls_trust.h"
#include "widgets/images/image_address.h"
#include "widgets/kit_skeleton.h"
#include "widgets/pxu_host.h"
#include "widgets/zel_icon.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {
const QString kAttention =
    QStringLiteral("packages/zelvaro_sdk/assets/icons/interface__attention_circle.svg");

ZelEventParameters refKeys(const QString &ref)
{
    ZelEventParameters keys;
    keys.append({QStringLiteral("smart_form_ref"), ZelEventValue(ref)});
    return keys;
}

// Lists key names without their values, so the log shows the shape of a reply and not its content.
// An object with keys a and b gives "[a, b]"; anything that is not an object gives "[]".
QString keyList(const Json &data)
{
    QStringList keys;
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it)
            keys << QString::fromStdString(it.key());
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

PagesWidget::PagesWidget(SmartFormScript script, QString accId, SmartFormContext context,
                         QWidget *parent)
    : QWidget(parent)
    , m_script(std::move(script))
    , m_accId(std::move(accId))
    , m_context(std::move(context))
    , m_viewKey(pxu::ZelPxu::newKey())
    , m_refreshKey(pxu::ZelPxu::newKey())
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("pages_widget"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Set before load, which copies the query for its request. It carries the widget's own account
    // id, even where scriptAccId picks the script's.
    m_query = Json::object({{"workspaceId", m_accId.toStdString()}});
    load();
}

PagesWidget::~PagesWidget() = default;

QString PagesWidget::scriptAccId() const
{
    // The script's account is used when the form is shared with anyone and names one; in all other
    // cases it is the account given to the widget.
    return m_script.sharedWithAnyone && !m_script.accId.isEmpty() ? m_script.accId : m_accId;
}

void PagesWidget::load()
{
    detached(loadTask(), QStringLiteral("smart_form_load"));
}

// Shows the skeleton, fetches, then shows the page or an error. What the requests and messages
// need is copied into locals first, as the members cannot be relied on once the coroutine has been
// suspended.
QCoro::Task<> PagesWidget::loadTask()
{
    QPointer<PagesWidget> self(this);
    m_loading = true;
    // Cleared so that a retry shows the skeleton; rebuild gives an error precedence over loading.
    m_error.reset();
    rebuild();
    const QString ref = m_script.ref;
    const QString acc = scriptAccId();
    const SmartFormContext context = m_context;
    const QString page = m_pageName;
    const Json query = m_query;
    // Starts as the current style, so a failed configuration request leaves it as it was. If only
    // the page request fails, the newly fetched style is still kept.
    QString style = m_style;
    std::optional<QString> failureText;
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const QString cannotDisplay = l10n.pagesCannotDisplay();
    const QString loadFailed = l10n.pagesLoadFailed();
    auto result = co_await guardedAsync(
        [&]() -> QCoro::Task<Json> {
            auto configTask = zelApi().pages.pageConfigGet(ref, acc);
            const RpcPageConfig config = co_await std::move(configTask);
            style = config.style;
            auto pageTask = zelApi().pages.pageGet(context, page, query, ref, acc);
            const RpcPagesRes reply = co_await std::move(pageTask);
            co_return reply.data;
        },
        QStringLiteral("smart_form_load"), refKeys(ref),
        [&](const ApiFailure &failure) {
            // A server that does not know the method gets the "cannot display" text; every other
            // failure gets the general one.
            failureText =
                failure.reason() == QLatin1String("methodNotFound") ? cannotDisplay : loadFailed;
        });
    if (!self)
        co_return;
    m_style = style;
    if (result) {
        // Has to happen before the result is moved into m_schema below, since n points into it.
        if (const Json *n = pxu::member(*result, "notifications"))
            for (const QString &text : pxu::notificationTexts(*n))
                AppToast::toast(this, text);
    }
    // Must be reset before rebuild, which would otherwise keep showing the skeleton.
    m_loading = false;
    if (result) {
        m_schema = std::make_shared<Json>(std::move(*result));
        m_error.reset();
    } else {
        m_error = failureText.value_or(loadFailed);
    }
    rebuild();
    Q_EMIT settled();
}

// Sends one action and applies the reply. The cases are tried in order: an address to open, a page
// sent along, a reply without a page id, and last a bare page id whose page has to be fetched.
// Failure leaves a toast, and the form stays on screen.
QCoro::Task<> PagesWidget::actionTask(pxu::ZelPxuActionSubmit action)
{
    QPointer<PagesWidget> self(this);
    bool succeeded = false;
    bool recreate = false;
    QStringList notifications;
    const QString ref = m_script.ref;
    const QString acc = scriptAccId();
    const SmartFormContext context = m_context;
    const QString sendFailed = ZelL10nContext::l10n(this).pagesSendFailed();
    co_await guardedAsync(
        [&]() -> QCoro::Task<> {
            auto sendTask =
                zelApi().pages.pageSend(context, action.data, m_pageName, m_query, ref, acc);
            const RpcPagesRes reply = co_await std::move(sendTask);
            const pxu::SmartPageResponse response =
                pxu::SmartPageResponse::parse(reply.code, reply.data);
            notifications = response.notifications;
            if (response.isEmpty())
                slog().info(QStringLiteral("[smart-form] ") + ref +
                            QStringLiteral(" send: empty response (code ") +
                            QString::number(reply.code) + QStringLiteral(", keys ") +
                            keyList(reply.data) + QLatin1Char(')'));
            // Opening an address touches no member, so this branch needs no check of the widget;
            // the others write to members and check first.
            if (response.nextPage) {
                co_await openUrlSafely(response.nextPage->toString(QUrl::FullyEncoded),
                                       QStringLiteral("smart_page"));
            } else if (response.page) {
                if (!self)
                    co_return;
                // Later actions are sent under this page name. Changes belong to the page they
                // came with, so they are dropped when the schema is replaced.
                if (response.pageId)
                    m_pageName = *response.pageId;
                m_schema = std::make_shared<Json>(*response.page);
                m_changes.reset();
                if (response.query)
                    m_query = *response.query;
            } else if (!response.pageId) {
                if (!self)
                    co_return;
                // Changes replace the previous ones, and the query is replaced with them: without
                // one in the reply it becomes an empty object. A reply that has only a query
                // leaves m_changes alone.
                if (!response.changes.empty()) {
                    m_changes = response.changes;
                    m_query = response.query.value_or(Json::object());
                } else if (response.query) {
                    m_query = *response.query;
                }
            } else {
                if (!self)
                    co_return;
                m_pageName = *response.pageId;
                // Uses the query of the reply, or the current one if it brought none. Once the
                // page has arrived the stored query is emptied.
                auto pageTask = zelApi().pages.pageGet(context, m_pageName,
                                                       response.query.value_or(m_query), ref, acc);
                const RpcPagesRes second = co_await std::move(pageTask);
                if (!self)
                    co_return;
                // Added to the notifications of the first reply, so the toasts of both appear in
                // that order.
                if (const Json *n = pxu::member(second.data, "notifications"))
                    notifications << pxu::notificationTexts(*n);
                m_schema = std::make_shared<Json>(second.data);
                m_changes.reset();
                m_query = Json::object();
            }
            recreate = response.changesView();
            // Reached only when the reply was fully applied. The early returns above leave it
            // false, but then the widget is gone and the check below returns before any toast.
            succeeded = true;
        },
        QStringLiteral("smart_form_send"), refKeys(ref));
    if (!self)
        co_return;
    if (!succeeded)
        AppToast::toast(this, sendFailed);
    for (const QString &text : notifications)
        AppToast::toast(this, text);
    // A new view key makes rebuild create a new view instead of updating the present one.
    if (recreate)
        m_viewKey = pxu::ZelPxu::newKey();
    // Renewed after a failure as well, so the view receives an update for every completed action.
    m_refreshKey = pxu::ZelPxu::newKey();
    rebuild();
    Q_EMIT settled();
}

// Puts exactly one child into the layout. An error comes first, then the skeleton while loading or
// without a schema, then the form view.
void PagesWidget::rebuild()
{
    QWidget *next = nullptr;
    if (m_error) {
        next = buildError();
    } else if (!m_schema || m_loading) {
        next = buildSkeleton();
    } else {
        pxu::ZelPxuConfig config;
        config.pageName = zel::pageName(m_pageName);
        config.schema = m_schema;
        config.changes = m_changes.value_or(Json::array());
        config.styleSheet = m_style;
        QPointer<PagesWidget> self(this);
        config.onAction = [self](const pxu::ZelPxuActionSubmit &action) {
            if (self)
                detached(self->actionTask(action), QStringLiteral("smart_form_send"));
        };
        config.mode = pxu::ZelPxuMode::embed;
        config.refreshKey = m_refreshKey;
        // Updates in place only if the view is the child on display and was built for the current
        // key. After a reload the skeleton has taken its place, so a new view is created.
        if (m_view && m_current == m_view && m_shownViewKey == m_viewKey) {
            m_view->update(config);
            return;
        }
        m_view = new pxu::ZelPxu(config);
        m_shownViewKey = m_viewKey;
        next = m_view;
    }
    if (m_current) {
        m_layout->removeWidget(m_current);
        // Hidden at once so that it does not show beside its successor, but deleted later: a click
        // on Retry leads here while the button inside this widget is still emitting its signal.
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    m_layout->addWidget(m_current);
}

QWidget *PagesWidget::buildError()
{
    // Dereferences m_error below, so it may be called only while an error is set, as rebuild does.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("pages_error"));
    auto *layout = new QVBoxLayout(box);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(8);
    layout->addWidget(new ZelIcon(kAttention, 24.0), 0, Qt::AlignHCenter);
    auto *text = new QLabel(*m_error, box);
    text->setObjectName(QStringLiteral("pages_error_text"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *retry = new QPushButton(ZelL10nContext::l10n(this).commonRetry(), box);
    retry->setObjectName(QStringLiteral("pages_retry"));
    retry->setFlat(true);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    return box;
}

QWidget *PagesWidget::buildSkeleton()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("pages_skeleton"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new KitSkeleton(std::nullopt, 14, 4));
    layout->addWidget(new KitSkeleton(std::nullopt, 14, 4));
    auto *third = new QWidget(box);
    auto *row = new QHBoxLayout(third);
    row->setContentsMargins(0, 0, 0, 0);
    // The 60 to 40 stretch makes the third line end at about three fifths of the width, like the
    // last line of a paragraph.
    row->addWidget(new KitSkeleton(std::nullopt, 14, 4), 60);
    row->addStretch(40);
    layout->addWidget(third);
    layout->addSpacing(8);
    layout->addWidget(new KitSkeleton(std::nullopt, 44, 8));
    return box;
}

void installPxuHost()
{
    static bool installed = false;
    // Later calls return here, so the hooks are set once however many callers there are.
    if (installed)
        return;
    installed = true;
    pxu::PxuHost::setUrlOpener([](const QString &address) {
        // The address is passed as a parameter by value, which puts it into the coroutine frame. A
        // capture would vanish with the temporary lambda at the first suspension.
        detached(
            [](QString a) -> QCoro::Task<> {
                co_await openUrlSafely(a, QStringLiteral("smart_page"));
            }(address),
            QStringLiteral("smart_page"));
    });
    pxu::PxuHost::setImageFetcher([](const QUrl &url, QObject *context,
                                     std::function<void(std::optional<QByteArray>)> done,
                                     pxu::PxuHost::ImageProgress progress) {
        // Created at the first fetch and shared by all later ones; the application object owns it,
        // so that must exist by then.
        static QNetworkAccessManager *network = new QNetworkAccessManager(qApp);
        const std::optional<QUrl> allowed = ImageAddress::networkUrl(url.toString());
        if (ImageAddress::kindOf(url.toString()) != ImageAddress::Kind::network || !allowed) {
            // A refused address is reported from the event loop, so done does not run inside the
            // call that asked for the image, and it is not called if the context is destroyed
            // first.
            QTimer::singleShot(0, context, [done] { done(std::nullopt); });
            return;
        }
        // A plain request: no session token, no redirects to elsewhere.
        QNetworkRequest request(*allowed);
        request.setSslConfiguration(tlsWithExtraTrust());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network->get(request);
        QPointer<QObject> guard(context);
        // Used by two handlers and freed in the finished one.
        auto *buffer = new QByteArray;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, buffer] {
            buffer->append(reply->readAll());
            // Stops an oversized download early. Aborting makes the reply emit finished, whose
            // handler deletes the buffer, so nothing may use the buffer after this line.
            if (buffer->size() > pxu::PxuHost::kMaxImageBytes)
                reply->abort();
        });
        if (progress)
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [guard, progress](qint64 received, qint64 total) {
                                 // An unknown or zero total is passed on as -1: 500 bytes of 0
                                 // become (500, -1).
                                 if (guard)
                                     progress(received, total > 0 ? total : -1);
                             });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, buffer, guard, done] {
            // Collects what arrived after the last readyRead. The size is tested again because
            // this piece can pass the limit too.
            buffer->append(reply->readAll());
            const bool ok = reply->error() == QNetworkReply::NoError &&
                            buffer->size() <= pxu::PxuHost::kMaxImageBytes;
            const QByteArray bytes = *buffer;
            delete buffer;
            reply->deleteLater();
            // If the requester is gone the bytes are dropped, while buffer and reply have been
            // released already.
            if (guard)
                done(ok ? std::optional<QByteArray>(bytes) : std::nullopt);
        });
    });
}

} // namespace zel
