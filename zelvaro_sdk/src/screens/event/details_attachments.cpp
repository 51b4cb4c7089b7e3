/*
 * Fetches an actor's attachments once, at construction, and shows the first of them as tappable
 * rows above a button that leads to the whole list. The constructor hides the widget and starts
 * load(). When the answer arrives, load() stores it in m_attachments, has rebuild() make the
 * section from it, and emits loaded() last, so a listener finds the rows in place. A request that
 * throws skips those steps: the widget stays hidden and loaded() is not emitted.
 */
#include "screens/event/details_attachments.h"

#include "kit_divider.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/routing/app_route.h"
#include "core/ui/file_picker_result.h"
#include "kit_section.h"
#include "models/zel_actor.h"
#include "screens/event/event_telemetry.h"
#include "utils/detached.h"
#include "utils/string_extensions.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {
class AttachmentRow : public ZelWidget
{
public:
    AttachmentRow(const Attachment &a, std::function<void()> onTap)
    {
        setObjectName(QStringLiteral("attachmentRow"));
        setMinimumHeight(44);
        setCursor(Qt::PointingHandCursor);
        // The row itself is the tap target; the caller decides what a tap does.
        setTapAction(std::move(onTap));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        row->addWidget(new ZelIcon(DetailsAttachments::iconFor(a), 18));
        // An attachment without a title goes by its file name, in the tooltip too.
        m_full = a.title.isEmpty() ? a.fileName : a.title;
        m_name = zelMakeLabel(m_full);
        m_name->setObjectName(QStringLiteral("attachmentName"));
        m_name->setToolTip(plainToolTip(m_full));
        // An explicit minimum replaces the label's own, which would be as wide as its text, so a
        // long name can shrink instead of widening the row.
        m_name->setMinimumWidth(40);
        row->addWidget(m_name, 1);
        // createdAt is in seconds and shown as a local day: 1700000000 reads "Nov 14" in an
        // English locale at UTC, but "Nov 15" at UTC+2. Zero or less gives no date label, and
        // m_date stays null.
        if (a.createdAt > 0) {
            m_date = zelMakeLabel(
                QLocale().toString(QDateTime::fromSecsSinceEpoch(a.createdAt).toLocalTime().date(),
                                   QStringLiteral("MMM dd")));
            row->addWidget(m_date);
        }
    }

protected:
    void applyTheme() override
    {
        zelStyleLabel(m_name, zelText().bodyMedium.withWeight(500), zel().textPrimary);
        if (m_date)
            zelStyleLabel(m_date, zelText().bodySmall, zel().textSecondary);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        ZelWidget::resizeEvent(event);
        // Cuts from m_full, not from the label's present text, so that a row made wider again gets
        // back the letters it lost.
        m_name->setText(
            m_name->fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, m_name->width())));
    }

private:
    QString m_full; // the whole name; the label may show it cut
    QLabel *m_name;
    QLabel *m_date = nullptr;
};
} // namespace

QString DetailsAttachments::iconFor(const Attachment &attachment)
{
    switch (mimeTypeToType(attachment.type)) {
    case FilePickerType::image:
        return zelIconPath("files__file_image.svg");
    case FilePickerType::video:
        return zelIconPath("files__file_video.svg");
    case FilePickerType::audio:
        return zelIconPath("files__file_audio.svg");
    case FilePickerType::pdf:
    case FilePickerType::text:
        return zelIconPath("files__file_document.svg");
    case FilePickerType::undefined:
        break;
    }
    // Reached for an undefined kind, which gets the plain file icon.
    return zelIconPath("files__file.svg");
}

DetailsAttachments::DetailsAttachments(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("detailsAttachments"));
    m_column->setContentsMargins(0, 0, 0, 0);
    hide();
    // A failing list is nobody's to handle here: it reaches the uncaught-error recorder.
    detached(load(), QStringLiteral("attachment/by-actor/list"));
}

QCoro::Task<> DetailsAttachments::load()
{
    // The widget may be destroyed while the request runs, so no member is touched after the wait
    // until this pointer has been checked.
    const QPointer<DetailsAttachments> self(this);
    auto call = zelApi().attachment.list(m_actor->accId, m_actor->id, kLimit, 0);
    const RpcAttachmentList list = co_await std::move(call);
    if (!self)
        co_return;
    m_attachments.append(list.attachments);
    rebuild();
    Q_EMIT loaded();
}

void DetailsAttachments::rebuild()
{
    // m_rows and m_all point to widgets of the old section, so they are reset together with it.
    delete m_section;
    m_section = nullptr;
    m_rows.clear();
    m_all = nullptr;
    m_title.clear();
    if (m_attachments.isEmpty()) {
        hide();
        return;
    }
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const int count = int(m_attachments.size());
    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const auto divider = [] { return new KitDivider; };
    const QPointer<DetailsAttachments> self(this);
    // With 7 attachments this makes rows 0 to 4 and the button below counts 7; with 3 it makes
    // rows 0 to 2.
    for (int i = 0; i < std::min(count, kRows); ++i) {
        auto *row = new AttachmentRow(m_attachments.at(i), [self, i] {
            if (!self)
                return;
            EventTelemetry::control(QStringLiteral("attachment_open"));
            // The viewer gets the whole list, not just the shown rows; i fits because rows follow
            // the list's order from its start.
            showMediaViewer(self, self->m_attachments, i);
        });
        list->addWidget(row);
        list->addWidget(divider());
        m_rows.append(row);
    }
    m_all = new QPushButton(t.eventAllFiles(count));
    m_all->setObjectName(QStringLiteral("attachmentsAll"));
    m_all->setProperty("zelFlat", true);
    m_all->setMinimumSize(44, 44);
    m_all->setCursor(Qt::PointingHandCursor);
    connect(m_all, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        EventTelemetry::control(QStringLiteral("attachments_all"));
        Routes::attachments.push(nullptr, std::any(self->m_actor));
    });
    list->addWidget(m_all, 0, Qt::AlignLeft);
    m_title = t.eventAttachmentsCount(count);
    m_section =
        new KitSection(m_title, nullptr, body, QMargins(16, 4, 16, 4), QMargins(0, 0, 0, 12));
    m_column->addWidget(m_section);
    show();
}

} // namespace zel
