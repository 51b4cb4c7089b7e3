/*
 * Draws a caption row: an avatar beside the speaker's name and a text whose settled start is
 * brighter than its rest. CaptionText measures and paints through the same layout helper, so the
 * height it asks for matches the lines it draws. CaptionLine puts the parts together and dims
 * itself through an opacity effect, which fadeFrom animates from another row's opacity to its own.
 */
#include "screens/meeting/captions/caption_line.h"
#include "zel_bidi.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/zel_avatar_text.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVariantAnimation>

namespace zel {

namespace {

constexpr double kCaptionSize = 17;
constexpr double kLineHeight = 1.4;
constexpr double kAvatarSize = 28;

QFont captionFont(double size)
{
    ZelTextStyle style;
    style.size = size;
    style.weight = 500;
    style.height = kLineHeight;
    return style.font();
}

// Lays the text out at a width; answers the height.
double layoutText(QTextLayout &layout, int width, double lineHeight)
{
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // At least one pixel wide, so a zero or negative width still gives a usable line.
        line.setLineWidth(qMax(1, width));
        // Centres the font's own line height in the wanted one: at 17 px the wanted height is 17 *
        // 1.4 = 23.8, so a 20 px line starts 1.9 px down. A taller font line gets a negative
        // offset and the spacing stays even.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}

} // namespace

TranscriptAvatar::TranscriptAvatar(qint64 saId, QString name, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_size(size)
{
    setObjectName(QStringLiteral("TranscriptAvatar"));
    auto *stack = new QStackedLayout(this);
    // StackAll keeps both children visible, and the first one added becomes current and stays on
    // top. The picture is therefore added before the initials; in the other order they would cover
    // it.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    if (saId > 0) {
        m_picture = true;
        stack->addWidget(new ZelAvatar(saId, size));
    }
    stack->addWidget(new ZelAvatarText(std::move(name), size));
    setFixedSize(sizeHint());
    setAccessibleName(QString());
}

QSize TranscriptAvatar::sizeHint() const
{
    return {int(m_size), int(m_size)};
}

// The stable count is bounded to the text, so 12 on an 8-character text becomes 8 and paintEvent
// cannot build a range of negative length.
CaptionText::CaptionText(QString text, int stable, double scale, QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(text))
    , m_stable(qBound(0, stable, int(m_text.size())))
    , m_scale(scale)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

double CaptionText::fontSize() const
{
    return kCaptionSize * m_scale;
}

int CaptionText::heightForWidth(int width) const
{
    QTextLayout layout(m_text, captionFont(fontSize()));
    // Rounded up so that the last line is not cut: one line of 23.8 px asks for 24.
    return int(std::ceil(layoutText(layout, width, fontSize() * kLineHeight)));
}

QSize CaptionText::sizeHint() const
{
    const QFontMetricsF metrics(captionFont(fontSize()));
    // The extra pixel leaves room for rounding, so a text that fits on one line is not wrapped at
    // its own natural width.
    const int natural = int(std::ceil(metrics.horizontalAdvance(m_text))) + 1;
    // Longer texts stop at 560 px and wrap, with the height worked out for that width.
    const int w = qMin(natural, 560);
    return {w, heightForWidth(w)};
}

void CaptionText::paintEvent(QPaintEvent *)
{
    // Nothing is kept between paints; the layout is made again for the current width.
    QTextLayout layout(m_text, captionFont(fontSize()));
    QTextCharFormat settled;
    settled.setForeground(CallStage::white().q());
    QTextCharFormat pending;
    pending.setForeground(CallStage::white().withOpacity(0.55).q());
    QList<QTextLayout::FormatRange> ranges;
    // Ranges are start and length: 5 stable characters out of 8 give {0, 5} bright and {5, 3}
    // faded.
    ranges.append({0, m_stable, settled});
    ranges.append({m_stable, int(m_text.size()) - m_stable, pending});
    layout.setFormats(ranges);
    layoutText(layout, width(), fontSize() * kLineHeight);
    QPainter p(this);
    layout.draw(&p, QPointF(0, 0));
}

// The entry is moved into m_entry before m_text reads from it, which relies on m_entry being
// declared first in the class.
CaptionLine::CaptionLine(TranscriptEntry entry, double scale, bool faded, bool mine,
                         QWidget *parent)
    : ZelWidget(parent)
    , m_entry(std::move(entry))
    , m_faded(faded)
    , m_mine(mine)
    , m_name(zelMakeLabel(QString()))
    , m_text(new CaptionText(m_entry.text, m_entry.stable, scale))
{
    setObjectName(QStringLiteral("CaptionLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new TranscriptAvatar(m_entry.saId, m_entry.speaker, kAvatarSize), 0,
                   Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_name->setObjectName(QStringLiteral("captionSpeaker"));
    m_name->setTextFormat(Qt::PlainText);
    column->addWidget(m_name);
    // The speaker's name starts beside the avatar whatever its script.
    zelFollowText(m_name);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    setOpacity(faded ? kFadedOpacity : 1.0);
    retranslate();
    applyTheme();
}

void CaptionLine::setOpacity(double opacity)
{
    m_opacity = opacity;
    // A full-strength row draws without an effect (an effect paints through
    // an extra picture).
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (opacity >= 1.0) {
        // Removing the effect also deletes it, which is why the effect is looked up on each call
        // instead of being kept in a member.
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void CaptionLine::fadeFrom(double from)
{
    const double target = m_faded ? kFadedOpacity : 1.0;
    if (qFuzzyCompare(from, target))
        return;
    // The constructor has already set the target opacity, so skipping the animation leaves the row
    // as it should end.
    if (ZelPlatformSettings::instance().disableAnimations())
        return;
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kFadeMs);
        m_fade->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setOpacity(value.toDouble()); });
    }
    m_fade->stop();
    m_fade->setStartValue(from);
    m_fade->setEndValue(target);
    // Applied before the start so that the row does not show its final opacity first. A faded row
    // taking over from a bright one goes from 1.0 to 0.6.
    setOpacity(from);
    m_fade->start();
}

QString CaptionLine::shownName() const
{
    if (m_entry.speaker.isEmpty())
        return {};
    return m_mine ? ZelL10nContext::l10n(this).callNameYou(m_entry.speaker) : m_entry.speaker;
}

void CaptionLine::applyTheme()
{
    zelStyleLabel(m_name, zelText().labelMedium, CallStage::muted());
}

void CaptionLine::retranslate()
{
    const QString name = shownName();
    // A row without a speaker hides the label, so the text moves up instead of leaving a blank
    // line.
    m_name->setVisible(!name.isEmpty());
    const QFontMetrics metrics(m_name->font());
    m_name->setText(metrics.elidedText(name, Qt::ElideRight, 480));
    // Uses the full name even when the label is cut at 480 px, giving for example "Ana: Hello".
    setAccessibleName(name.isEmpty() ? m_entry.text : name + QStringLiteral(": ") + m_entry.text);
}

} // namespace zel
