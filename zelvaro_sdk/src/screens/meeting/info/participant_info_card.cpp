/*
 * Shows what is known about one call participant: connection quality, audio and video figures,
 * device, region and joining time. The card reads the participant and its latest media statistics
 * into a reading and hands it to the view, which rebuilds its rows from it. Quality changes and
 * finished samples both go through build(), so the view has one source of data. Sampling runs as a
 * detached coroutine started by a self-renewing timer, and it checks that the card still exists
 * before touching it. Rows cache no geometry: measuring and painting both call layoutAt(), which
 * keeps them in agreement.
 */
#include "screens/meeting/info/participant_info_card.h"

#include "app_localizations.h"
#include "core/callkit/room/participant.h"
#include "screens/meeting/stage/call_stage.h"
#include "theme/zel_media_query.h"
#include "theme/zel_theme.h"
#include "utils/detached.h"
#include "widgets/actor_row/zel_date_skeletons.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_localization_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

// The handle painted by the card is 4 px high and starts at y = 9, so 9 + 4 + 9 = 22 centres it in
// this strip. The card's column starts below it.
constexpr int kHandleArea = 22;
constexpr double kSurfaceRadius = 20;
constexpr int kSideInset = 20;
constexpr int kTitleGap = 16;

const QString kJoin = QStringLiteral(" · ");

// The stage is dark whatever the application's theme: the quality colours are
// the dark theme's status texts.
const ZelColors &stageColors()
{
    return ZelTheme::colorsFor(ZelBrightness::dark);
}

// The sheet's title: one line in white, cut with "…".
class ParticipantInfoTitle : public ZelWidget
{
public:
    explicit ParticipantInfoTitle(QWidget *parent = nullptr)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("participantInfoTitle"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        // Only the painted text is cut; text() and the accessible name keep the full title.
        update();
    }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_text), lineHeight()};
    }
    // A minimum width of 0 lets a long name be elided instead of forcing the sheet wider.
    QSize minimumSizeHint() const override { return {0, lineHeight()}; }

protected:
    void applyTheme() override
    {
        // The size hint and the eliding both read the widget's own font, so it has to be set here
        // and not just on the painter.
        setFont(zelText().titleLarge.font());
        updateGeometry();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(CallStage::white().q());
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
        p.drawText(rect(), int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, shown);
    }

private:
    // Rounded up so that a fractional line height does not clip the text.
    int lineHeight() const { return int(std::ceil(zelText().titleLarge.lineHeight())); }

    QString m_text;
};

} // namespace

QString participantDeviceIcon(ParticipantDevice device)
{
    // There is no default label, so a compiler that checks switches can point out a device added
    // to the enum but not handled here.
    switch (device) {
    case ParticipantDevice::iphone:
        return zelIconPath("material__phone_iphone.svg");
    case ParticipantDevice::ipad:
        return zelIconPath("material__tablet_mac.svg");
    case ParticipantDevice::androidPhone:
        return zelIconPath("material__phone_android.svg");
    case ParticipantDevice::androidTablet:
        return zelIconPath("material__tablet_android.svg");
    case ParticipantDevice::mac:
        return zelIconPath("material__laptop_mac.svg");
    case ParticipantDevice::windows:
        return zelIconPath("material__desktop_windows.svg");
    case ParticipantDevice::linuxDesktop:
        return zelIconPath("material__computer.svg");
    case ParticipantDevice::web:
        return zelIconPath("material__language.svg");
    case ParticipantDevice::phone:
        return zelIconPath("material__call.svg");
    case ParticipantDevice::agent:
        return zelIconPath("material__auto_awesome.svg");
    case ParticipantDevice::unknown:
        break;
    }
    return {};
}

// ---------------------------------------------------------------- the row

ParticipantInfoRow::ParticipantInfoRow(QString icon, QString label, QString value,
                                       std::optional<ZelColor> valueColor, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(std::move(icon))
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_valueColor(valueColor)
{
    setObjectName(QStringLiteral("participantInfoRow"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Wrapping the value changes the number of lines, so the row's height depends on the width it
    // is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Built from the members because the parameters have already been moved from.
    setAccessibleName(m_label + QStringLiteral(": ") + m_value);
}

ZelColor ParticipantInfoRow::valueColor() const
{
    return m_valueColor.value_or(CallStage::white());
}

void ParticipantInfoRow::applyTheme()
{
    // Fonts are read anew in layoutAt(), so a theme change only has to announce that the size may
    // differ.
    updateGeometry();
}

// Computes the geometry for painting, for the height and for the shown-text getters, all in
// left-to-right coordinates; paintEvent() mirrors the boxes. At width 320 the text starts at 18 +
// 16 = 34 and the label may take up to (320 - 34) / 2 = 143 px. A 100 px label puts the value at
// 34 + 100 + 16 = 150 and leaves it 170 px.
ParticipantInfoRow::Layout ParticipantInfoRow::layoutAt(int width) const
{
    const ZelTextStyle labelStyle = zelText().bodyMedium;
    const ZelTextStyle valueStyle = zelText().bodyMedium.withWeight(500);
    const QFontMetricsF labelMetrics(labelStyle.font());
    const QFontMetrics valueMetrics(valueStyle.font());
    const int valueLine = int(std::ceil(valueStyle.lineHeight()));
    const int labelLine = int(std::ceil(labelStyle.lineHeight()));

    Layout out;
    const int start = kIconSize + kGap;
    // The label keeps its natural width, up to half of what follows the icon.
    out.labelWidth =
        // Rounded up: a label cut to its rounded-down width would be elided.
        std::min(int(std::ceil(labelMetrics.horizontalAdvance(m_label))),
                 std::max(0, (width - start) / 2));
    out.label = labelMetrics.elidedText(m_label, Qt::ElideRight, out.labelWidth);
    const int valueX = start + out.labelWidth + kGap;
    // At least 1 px, because a very narrow row would otherwise give the line breaking a zero or
    // negative width.
    const int valueWidth = std::max(1, width - valueX);

    QTextLayout text(m_value, valueStyle.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text.setTextOption(option);
    text.beginLayout();
    QList<std::pair<int, int>> spans;
    for (QTextLine line = text.createLine(); line.isValid(); line = text.createLine()) {
        // The width must be set before the next createLine(), since it decides where this line
        // ends and the next one starts.
        line.setLineWidth(valueWidth);
        spans.append({line.textStart(), line.textLength()});
        // One line more than can be shown is laid out on purpose: a third span is the sign that
        // the value does not fit in two lines.
        if (spans.size() > kMaxValueLines)
            break;
    }
    text.endLayout();
    for (int i = 0; i < std::min<int>(int(spans.size()), kMaxValueLines); ++i) {
        // When the value overflows, the second line takes all the remaining text and is elided. A
        // value breaking into "aaa ", "bbb ", "ccc" shows "aaa" and then "bbb ccc" cut to the
        // width, so the "…" appears where the space runs out. Trimming drops the space left at a
        // break.
        const bool last = i == kMaxValueLines - 1 && spans.size() > kMaxValueLines;
        const QString part =
            last ? m_value.mid(spans[i].first) : m_value.mid(spans[i].first, spans[i].second);
        out.lines << (last ? valueMetrics.elidedText(part.trimmed(), Qt::ElideRight, valueWidth)
                           : part.trimmed());
    }
    // At least one line is kept, so the value box has a height even for an empty value.
    if (out.lines.isEmpty())
        out.lines << QString();

    const int valueHeight = int(out.lines.size()) * valueLine;
    // The tallest of icon, label and value sets the height, and the value is centred in it. With
    // 20 px lines, a one-line value gives max(18, 20, 20) + 24 = 44 and a two-line value gives 40
    // + 24 = 64.
    const int content = std::max({kIconSize, labelLine, valueHeight});
    out.height = content + 2 * kPadding;
    out.valueBox = QRect(valueX, kPadding + (content - valueHeight) / 2, valueWidth, valueHeight);
    return out;
}

int ParticipantInfoRow::heightForWidth(int width) const
{
    return layoutAt(width).height;
}

QSize ParticipantInfoRow::sizeHint() const
{
    // A row that has not been laid out may still be narrow; measuring it at 320 px or more avoids
    // a height based on wrapping that will not last.
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

QSize ParticipantInfoRow::minimumSizeHint() const
{
    // At this width of 50 px the value column falls to its 1 px floor, so the height is that of a
    // tightly wrapped value, bounded by the two-line limit.
    return {kIconSize + 2 * kGap, heightForWidth(kIconSize + 2 * kGap)};
}

void ParticipantInfoRow::paintEvent(QPaintEvent *)
{
    // Laid out at the current width with the same function that answered heightForWidth(), so the
    // painted lines match the height asked for.
    const Layout layout = layoutAt(width());
    const int content = layout.height - 2 * kPadding;
    const Qt::LayoutDirection direction = layoutDirection();
    // Mirrors a box within the row for right-to-left languages: at width 320 the icon box moves
    // from x = 0 to x = 302.
    auto visual = [&](const QRect &r) { return QStyle::visualRect(direction, rect(), r); };

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect iconBox =
        visual(QRect(0, kPadding + (content - kIconSize) / 2, kIconSize, kIconSize));
    const QImage icon =
        ZelIconAssets::render(m_icon, kIconSize, CallStage::muted().q(), devicePixelRatioF());
    // Without an image the label keeps its place, as its position does not depend on the icon.
    if (!icon.isNull())
        p.drawImage(iconBox, icon);

    const ZelTextStyle labelStyle = zelText().bodyMedium;
    p.setFont(labelStyle.font());
    p.setPen(CallStage::muted().q());
    const QRect labelBox = visual(QRect(kIconSize + kGap, kPadding, layout.labelWidth, content));
    p.drawText(labelBox, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine,
               layout.label);

    const ZelTextStyle valueStyle = zelText().bodyMedium.withWeight(500);
    p.setFont(valueStyle.font());
    p.setPen(valueColor().q());
    // Must be the same rounded line height that layoutAt() used, or the lines would drift out of
    // the value box.
    const int line = int(std::ceil(valueStyle.lineHeight()));
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QRect box = visual(QRect(layout.valueBox.x(), layout.valueBox.y() + i * line,
                                       layout.valueBox.width(), line));
        p.drawText(box, int(Qt::AlignVCenter | Qt::AlignTrailing) | Qt::TextSingleLine,
                   layout.lines[i]);
    }
}

// ---------------------------------------------------------------- the view

ParticipantInfoView::ParticipantInfoView(ParticipantInfoReading reading, QWidget *parent)
    : ZelWidget(parent)
    , m_reading(std::move(reading))
{
    setObjectName(QStringLiteral("ParticipantInfoView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kSideInset, 0, kSideInset, kSideInset);
    m_column->setSpacing(0);
    m_title = new ParticipantInfoTitle(this);
    m_column->addWidget(m_title);
    m_column->addSpacing(kTitleGap);
    // Virtual theme and language hooks are not relied on for the first content; the rows exist
    // once the constructor returns.
    rebuild();
}

void ParticipantInfoView::setReading(ParticipantInfoReading reading)
{
    // Stored before rebuilding because rebuild() reads the member, as it does again on a language
    // change.
    m_reading = std::move(reading);
    rebuild();
}

QString ParticipantInfoView::title() const
{
    // The cast holds because the constructor is the only place that sets m_title, and it makes a
    // ParticipantInfoTitle.
    return static_cast<const ParticipantInfoTitle *>(m_title)->text();
}

// Compares with the translated label, so the caller must pass the text in the current language.
// The returned row is deleted by the next rebuild and must not be kept across one.
ParticipantInfoRow *ParticipantInfoView::row(const QString &label) const
{
    for (ParticipantInfoRow *r : m_rows) {
        if (r->label() == label)
            return r;
    }
    return nullptr;
}

ParticipantInfoView::Quality ParticipantInfoView::quality(ConnectionQuality quality,
                                                          const AppLocalizations &t)
{
    const ZelColors &c = stageColors();
    // Excellent and good share the success colour and differ only in their text.
    switch (quality) {
    case ConnectionQuality::Excellent:
        return {t.callInfoExcellent(), c.success.text};
    case ConnectionQuality::Good:
        return {t.callInfoGood(), c.success.text};
    case ConnectionQuality::Poor:
        return {t.callInfoPoor(), c.warning.text};
    case ConnectionQuality::Lost:
        return {t.callInfoLost(), c.error.text};
    case ConnectionQuality::Unknown:
        break;
    }
    // Passed explicitly as muted, since a row without a colour would show its value in white.
    return {t.callInfoUnknown(), CallStage::muted()};
}

QString ParticipantInfoView::deviceName(ParticipantDevice device, const AppLocalizations &t)
{
    switch (device) {
    case ParticipantDevice::iphone:
        return QStringLiteral("iPhone");
    case ParticipantDevice::ipad:
        return QStringLiteral("iPad");
    case ParticipantDevice::androidPhone:
        return t.callInfoAndroidPhone();
    case ParticipantDevice::androidTablet:
        return t.callInfoAndroidTablet();
    case ParticipantDevice::mac:
        return QStringLiteral("Mac");
    case ParticipantDevice::windows:
        return QStringLiteral("Windows");
    case ParticipantDevice::linuxDesktop:
        return QStringLiteral("Linux");
    case ParticipantDevice::web:
        return t.callInfoWeb();
    case ParticipantDevice::phone:
        return t.callInfoPhoneLine();
    case ParticipantDevice::agent:
        return t.callInfoAgent();
    case ParticipantDevice::unknown:
        break;
    }
    return t.callInfoUnknown();
}

// An invalid time, as in a reading not yet filled from a participant, gives a dash.
QString ParticipantInfoView::joinedText(const QDateTime &joinedAt)
{
    if (!joinedAt.isValid())
        return QStringLiteral("—");
    return ZelDateSkeletons::format(QStringLiteral("jm"), joinedAt.toLocalTime());
}

void ParticipantInfoView::applyTheme()
{
    updateGeometry();
}

void ParticipantInfoView::retranslate()
{
    // Rows hold finished strings, so a new language needs new rows made from the stored reading.
    rebuild();
}

void ParticipantInfoView::rebuild()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const ParticipantInfoReading &r = m_reading;
    // Clear of the window's bottom safe area (none on most desktops).
    const std::optional<ZelMediaData> media = ZelMediaQuery::of(this);
    // For example, a bottom safe area of 34 px makes the lower margin 20 + 34 = 54.
    m_column->setContentsMargins(kSideInset, 0, kSideInset,
                                 kSideInset + (media ? int(media->padding.bottom()) : 0));

    // The title stays; the rows are made anew.
    for (ParticipantInfoRow *row : std::as_const(m_rows)) {
        // Rows are deleted at once, not later, so pointers taken from rows() or row() end here.
        // The title and the spacing stay first in the column and the new rows are appended after
        // them.
        m_column->removeWidget(row);
        delete row;
    }
    m_rows.clear();
    static_cast<ParticipantInfoTitle *>(m_title)->setText(r.local ? t.callNameYou(r.name) : r.name);

    // Appends one row, so the order of the calls below is the order on screen.
    auto add = [this](const char *icon, const QString &label, const QString &value,
                      std::optional<ZelColor> color = std::nullopt) {
        auto *row = new ParticipantInfoRow(zelIconPath(icon), label, value, color, this);
        m_column->addWidget(row);
        m_rows << row;
    };

    const Quality q = quality(r.quality, t);
    add("material__network_check.svg", t.callInfoConnection(), q.text, q.color);

    // Packet loss alone does not bring up this row; it is added only beside a codec or a jitter
    // value. A jitter of 3.6 is passed on as 4, and a loss of 1.26 as "1.3".
    if (const auto &s = r.stats; s && (s->codec || s->jitterMs)) {
        QStringList parts;
        if (s->codec)
            parts << *s->codec;
        if (s->jitterMs)
            parts << t.callInfoJitter(int(std::lround(*s->jitterMs)));
        if (s->lossPercent)
            parts << t.callInfoLoss(QString::number(*s->lossPercent, 'f', 1));
        add("material__graphic_eq.svg", t.callInfoAudio(), parts.join(kJoin));
    }

    // Needs both dimensions; frame rate and bitrate are optional extras. 1280 by 720 at 29.97 fps
    // and 1499.6 kbps reads "1280×720 · 30 fps · 1500 kbps".
    if (const auto &s = r.stats; s && s->frameWidth && s->frameHeight) {
        QStringList parts;
        parts << QString::number(*s->frameWidth) + QStringLiteral("×") +
                     QString::number(*s->frameHeight);
        if (s->framesPerSecond)
            parts << QString::number(std::lround(*s->framesPerSecond)) + QStringLiteral(" fps");
        if (s->bitrateKbps)
            parts << QString::number(std::lround(*s->bitrateKbps)) + QStringLiteral(" kbps");
        add("material__videocam_outlined.svg", t.callInfoVideo(), parts.join(kJoin));
    }

    if (r.info.device != ParticipantDevice::unknown) {
        QStringList parts{deviceName(r.info.device, t)};
        if (r.info.appVersion)
            parts << QStringLiteral("Zelvaro ") + *r.info.appVersion;
        // Made without add(), which would run the icon through zelIconPath() again;
        // participantDeviceIcon() already returns a path.
        auto *row = new ParticipantInfoRow(participantDeviceIcon(r.info.device), t.callInfoDevice(),
                                           parts.join(kJoin), std::nullopt, this);
        m_column->addWidget(row);
        m_rows << row;
    }

    if (r.info.region) {
        add("material__public.svg", t.callInfoRegion(),
            ParticipantInfo::flagOf(*r.info.region) + QStringLiteral("  ") + *r.info.region);
    }

    add("material__schedule.svg", t.callInfoJoined(), joinedText(r.joinedAt));

    // A child created under a visible parent starts hidden, and a layout treats hidden widgets as
    // empty. Showing the rows here gives them their height before build() asks the sheet to lay
    // itself out.
    for (ParticipantInfoRow *row : std::as_const(m_rows))
        row->show();
    updateGeometry();
}

// ---------------------------------------------------------------- the card

ParticipantInfoCard::ParticipantInfoCard(Participant *participant, bool local, Clock &clock,
                                         QWidget *parent)
    : ZelWidget(parent)
    , m_participant(participant)
    , m_local(local)
    , m_clock(&clock)
    , m_sampler(std::make_shared<ParticipantStatsSampler>(clock))
{
    setObjectName(QStringLiteral("ParticipantInfoCard"));
    // Drawn in the call stage's dark theme wherever it opens.
    new ZelThemeScope(this, ZelTheme::dark());
    m_last.local = local;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, kHandleArea, 0, 0);
    column->setSpacing(0);
    // Starts from an almost blank reading; build() below replaces it with the participant's data.
    m_view = new ParticipantInfoView(m_last, this);
    column->addWidget(m_view);
    if (participant) {
        // The connection row follows the quality as it changes.
        connect(participant, &Participant::connectionQualityUpdated, this,
                &ParticipantInfoCard::build);
    }
    build();
    // The local participant's card is not sampled, so it has no statistics and no audio or video
    // row.
    if (!m_local) {
        sample();
        scheduleTick();
    }
}

ParticipantInfoCard::~ParticipantInfoCard()
{
    // The timer's callback holds a bare pointer to the card, so a pending one must be cancelled.
    // This also means the clock has to outlive the card.
    if (m_timer)
        m_clock->cancelTimer(m_timer);
}

void ParticipantInfoCard::scheduleTick()
{
    m_timer = m_clock->startTimer(kSampleEveryMs, [this] {
        // The timer has fired, so its id is cleared before anything else; scheduleTick() then
        // stores the next one.
        m_timer = 0;
        // A tick does not wait for a sample still on its way.
        sample();
        scheduleTick();
    });
}

void ParticipantInfoCard::sample()
{
    ++m_samplesStarted;
    detached(sampleOnce(), QStringLiteral("participant_info_sample"));
}

QCoro::Task<> ParticipantInfoCard::sampleOnce()
{
    // The card can be destroyed while the sampling is awaited, so after that point members are
    // reached only through this guarded pointer.
    QPointer<ParticipantInfoCard> self(this);
    // The sampler lives as long as this sample, whatever becomes of the card.
    std::shared_ptr<ParticipantStatsSampler> sampler = m_sampler;
    std::optional<ParticipantMediaStats> stats;
    try {
        if (Participant *participant = m_participant.data()) {
            auto sampling = sampler->sample(*participant);
            stats = co_await std::move(sampling);
        }
        // A participant that has left gives no stats.
    } catch (...) {
        // The previous stats stay.
        co_return;
    }
    if (!self)
        co_return;
    // Reached with empty stats when the participant is gone or the sampler had none, which clears
    // the earlier figures. After an exception this is skipped, and sampled() is not emitted
    // either.
    self->m_stats = std::move(stats);
    self->build();
    Q_EMIT self->sampled();
}

void ParticipantInfoCard::build()
{
    // Once the participant is gone, name, info, quality and joining time keep their last values,
    // while the statistics are still replaced.
    if (Participant *p = m_participant.data()) {
        m_last.name = p->name();
        m_last.info = ParticipantInfo::of(p->attributes(), p->kind());
        m_last.quality = p->connectionQuality();
        m_last.joinedAt = p->joinedAt();
    }
    m_last.local = m_local;
    m_last.stats = m_stats;
    m_view->setReading(m_last);
    // A rebuild can change the number of rows and so the height. During construction the card may
    // not be in a sheet yet, hence the check.
    if (ZelModalSheet *sheet = ZelModalSheet::of(this))
        sheet->relayout();
}

void ParticipantInfoCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box(rect());
    // The shape reaches 20 px below the widget, so its lower rounded corners are clipped away and
    // only the top ones show.
    path.addRoundedRect(box.adjusted(0, 0, 0, kSurfaceRadius), kSurfaceRadius, kSurfaceRadius);
    p.fillPath(path, CallStage::background().q());
    p.setPen(Qt::NoPen);
    p.setBrush(CallStage::muted().withOpacity(0.4).q());
    // At width 560 the 32 px handle starts at (560 - 32) / 2 = 264.
    p.drawRoundedRect(QRectF((width() - 32) / 2.0, 9, 32, 4), 2, 2);
}

} // namespace zel
