/*
 * Collects mostly independent helpers for parsing, colours and widgets. Two of them build on
 * others: isDark judges the window colour with isLightColor, and scrollToFirstError takes its
 * target from collectInvalid.
 */
#include "utils/zel_utils.h"

#include "utils/platform.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace zel {

QCoro::Task<QString> ZelUtils::getPushPlatform(bool fixIOS)
{
    Q_UNUSED(fixIOS)
    co_return platformWord();
}

QColor ZelUtils::fromHexColor(const QString &text)
{
    QString hex = text;
    // Adds an opaque alpha when none is given. "#102030" becomes "ff#102030", which is why the
    // hash is then removed wherever it stands.
    if (hex.size() == 6 || hex.size() == 7)
        hex.prepend(QLatin1String("ff"));
    if (const qsizetype hash = hex.indexOf(u'#'); hash >= 0)
        hex.remove(hash, 1);
    bool ok = false;
    const quint64 value = hex.toULongLong(&ok, 16);
    if (!ok || hex.isEmpty() || value > 0xffffffffULL)
        return QColor(0, 0, 0, 0);
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff),
                  int((value >> 24) & 0xff));
}

qint64 ZelUtils::parseInt(const QVariant &value, qint64 defaultValue)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::QString: {
        // The sign is taken off by hand so that it also works before a hex prefix: "-0x10" gives
        // -16. A second sign, as in "--5", gives the default, because decimal text must go on with
        // a digit.
        QString text = value.toString().trimmed();
        bool negative = false;
        if (text.startsWith(u'-') || text.startsWith(u'+')) {
            negative = text.startsWith(u'-');
            text.remove(0, 1);
        }
        bool ok = false;
        qint64 parsed = 0;
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            parsed = text.mid(2).toLongLong(&ok, 16);
        else if (!text.isEmpty() && text.at(0).isDigit())
            parsed = text.toLongLong(&ok, 10);
        return ok ? (negative ? -parsed : parsed) : defaultValue;
    }
    default:
        return defaultValue;
    }
}

bool ZelUtils::isTablet(const QWidget *view)
{
    // The shorter side decides: 800 x 600 counts as a tablet, 1200 x 500 does not.
    return view && std::min(view->width(), view->height()) >= 600;
}

bool ZelUtils::isLightColor(const QColor &color)
{
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
                             0.0722 * channel(color.blueF());
    // The weights add up to 1, so a grey has the luminance of its one channel value: #c0c0c0 gives
    // about 0.527 and is not light, #c1c1c1 gives about 0.533 and is.
    return luminance > 0.53;
}

QCoro::Task<bool> ZelUtils::isRunningOnEmulator()
{
    co_return false;
}

namespace {

// Depth-first, in child order; an invalid field is collected and not descended into.
void collectInvalid(QWidget *widget, QList<QWidget *> *out)
{
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        // FormFieldState is not a QObject, so qobject_cast could not find it.
        if (const auto *field = dynamic_cast<const FormFieldState *>(w);
            field && field->hasError()) {
            out->append(w);
            continue;
        }
        collectInvalid(w, out);
    }
}

} // namespace

void ZelUtils::scrollToFirstError(QWidget *form)
{
    if (!form)
        return;
    QList<QWidget *> invalid;
    collectInvalid(form, &invalid);
    if (invalid.isEmpty())
        return;
    QWidget *first = invalid.first();
    for (QWidget *p = first->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget()) {
            // The whole field, not only its text cursor, comes into view.
            const QRect field(first->mapTo(area->widget(), QPoint(0, 0)), first->size());
            QScrollBar *bar = area->verticalScrollBar();
            const int height = area->viewport()->height();
            // With a 400 px viewport at 0, a field covering 500 to 539 moves the bar to 140. The
            // top is checked second, so a field taller than the viewport shows its beginning.
            if (field.bottom() >= bar->value() + height)
                bar->setValue(field.bottom() + 1 - height);
            if (field.top() < bar->value())
                bar->setValue(field.top());
            // Only the nearest enclosing scroll area moves; outer ones keep their position.
            break;
        }
    }
}

QColor lighten(const QColor &color)
{
    const QColor hsl = color.toHsl();
    // Clamped because 0.95 + 0.1 would leave the valid range; such a colour becomes white.
    const double lightness = std::clamp(hsl.lightnessF() + 0.1, 0.0, 1.0);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF())
        .toRgb();
}

bool isDark(const QWidget *view)
{
    return view && !ZelUtils::isLightColor(view->palette().color(QPalette::Window));
}

} // namespace zel
