#include "screens/workspaces/streams_dialog.h"
#include "zel_bidi.h"

#include "api/api_failure.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "models/zel_actor.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_avatar_actor.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTextLayout>
#include <QVBoxLayout>

namespace zel {

namespace {
StreamsDialog::Starrer &starrer()
{
    static StreamsDialog::Starrer s;
    return s;
}

QCoro::Task<> starOnServer(QString accId, QString actorId, bool starred)
{
    if (starrer()) {
        co_await starrer()(std::move(accId), std::move(actorId), starred);
        co_return;
    }
    co_await zelApi().actor.actorStarredUpdate(std::move(accId), std::move(actorId), starred);
}
} // namespace

// ---- StreamSwitch

StreamSwitch::StreamSwitch(bool checked, QWidget *parent)
    : ZelWidget(parent)
    , m_checked(checked)
{
    setObjectName(QStringLiteral("stream_star_switch"));
    setProperty("zelSwitch", true);
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("switch"));
    setTapAction([this] { Q_EMIT toggleRequested(!m_checked); });
}

void StreamSwitch::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void StreamSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    zelPaintBox(p, track, track.height() / 2, m_checked ? c.primary.solid : c.surfaceMuted,
                m_checked ? std::nullopt : std::optional<ZelColor>(c.controlBorder));
    const double d = track.height() - 6;
    const double x = m_checked ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush((m_checked ? c.primary.onFill : c.textSecondary).q());
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

// ---- StreamRow

StreamRow::StreamRow(std::shared_ptr<ZelActor> stream, std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_stream(std::move(stream))
    , m_title(zelMakeLabel(m_stream->title()))
    , m_switch(new StreamSwitch(m_stream->starred))
{
    setObjectName(QStringLiteral("stream_row_") + m_stream->id);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    // The stream's own avatar: its picture, else its initials.
    m_avatar = new ZelAvatarActor(m_stream, 50);
    auto *avatar = m_avatar;
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(m_title);
    if (!m_stream->description.isEmpty()) {
        m_description = zelMakeLabel(QString());
        m_description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(m_description);
    }
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addLayout(column, 1);
    zelFollowText(m_title);
    zelFollowText(m_description);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setMinimumHeight(66);
    setAccessibleName(m_stream->title());
    setTapAction(std::move(onTap));
}

void StreamRow::sync()
{
    m_switch->setChecked(m_stream->starred);
}

QString StreamRow::elideLines(const QString &text, const QFont &font, int width, int lines)
{
    if (width <= 0 || lines <= 0)
        return QString();
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const int length = line.textLength();
        if (i == lines - 1) {
            const QString rest = text.mid(start).simplified();
            out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
        } else {
            out << text.mid(start, length).trimmed();
        }
    }
    layout.endLayout();
    return out.join(QLatin1Char('\n'));
}

void StreamRow::elideDescription()
{
    if (!m_description)
        return;
    m_description->setText(elideLines(m_stream->description, m_description->font(),
                                      std::max(1, m_description->width()), 2));
}

void StreamRow::applyTheme()
{
    zelStyleLabel(m_title, zelText().bodyLarge.withWeight(500), zel().textPrimary);
    if (m_description) {
        zelStyleLabel(m_description, zelText().bodySmall, zel().textSecondary);
        elideDescription();
    }
}

void StreamRow::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    m_title->setText(QFontMetrics(m_title->font())
                         .elidedText(m_stream->title(), Qt::ElideRight, m_title->width()));
    elideDescription();
}

// ---- StreamsDialog

void StreamsDialog::setStarrer(Starrer s)
{
    starrer() = std::move(s);
}

QSize StreamsDialog::sizeFor(const QSize &window)
{
    return {int(std::min(0.9 * window.width(), 640.0)),
            int(std::min(0.9 * window.height(), 800.0))};
}

StreamsDialog::StreamsDialog(QList<std::shared_ptr<ZelActor>> streams, ChangeCallback onChange,
                             QWidget *parent)
    : QDialog(parent)
    , m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("streams_dialog"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(parent);
    setWindowTitle(l10n.homeStreamsTitle());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);
    auto *title = zelMakeLabel(l10n.homeStreamsTitle());
    title->setObjectName(QStringLiteral("streams_dialog_title"));
    title->setAccessibleDescription(QStringLiteral("heading"));
    title->setContentsMargins(20, 4, 20, 12);
    zelStyleLabel(title, ZelThemeContext::zelText(parent).titleLarge,
                  ZelThemeContext::zel(parent).textPrimary);
    column->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const auto &stream : streams) {
        auto *row = new StreamRow(stream, [this, stream] {
            if (m_onChange)
                m_onChange(stream);
        });
        connect(row->starSwitch(), &StreamSwitch::toggleRequested, this, [this, row](bool starred) {
            detached(toggle(row, starred), QStringLiteral("streams_star"));
        });
        m_rows.append(row);
        rows->addWidget(row);
    }
    rows->addStretch();
    scroll->setWidget(list);
    // setWidget turns the filling on; the page behind shows through.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

StreamsDialog *StreamsDialog::open(QWidget *context, QList<std::shared_ptr<ZelActor>> streams,
                                   ChangeCallback onChange)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *dialog = new StreamsDialog(std::move(streams), std::move(onChange), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(sizeFor(window ? window->size() : QSize(1280, 800)));
    dialog->QDialog::open();
    return dialog;
}

QCoro::Task<> StreamsDialog::toggle(StreamRow *row, bool starred)
{
    QPointer<StreamsDialog> self(this);
    QPointer<StreamRow> shown(row);
    // One change per stream at a time: a second tap while the first runs is dropped.
    static QSet<QString> running;
    const std::shared_ptr<ZelActor> stream = row->stream();
    const QString key = stream->accId + QLatin1Char('/') + stream->id;
    if (running.contains(key))
        co_return;
    running.insert(key);
    bool ok = true;
    try {
        co_await starOnServer(stream->accId, stream->id, starred);
    } catch (...) {
        ok = false;
        slog().info(QStringLiteral("[streams] star failed: ") +
                    errorText(std::current_exception()));
    }
    running.remove(key);
    if (ok)
        stream->update({.starred = starred});
    if (!self)
        co_return;
    if (shown)
        shown->sync();
    if (ok && self->m_onChange)
        self->m_onChange(stream);
    Q_EMIT self->starFinished(ok);
}

} // namespace zel
