// The message markup and the linkifiers, against their targets:
// (a) bbCodeToHtml over 10,000 demo messages (median 120 characters, 30 % with
//     tags): median at most 15 us per message;
// (b) bbCodeToPreview of 200 characters without "[" or "<": at most 1 us;
// (c) bbCodeToHtml of one megabyte of "x[code]": at most 50 ms (linear);
// (d) zelLinkifyTextSpan of a 2,000-character message with 10 links: at most 50 us;
// (e) DetailsContent of a 2 KB description laid out at 600 px: at most 2 ms;
// (f) bbCodeToPlainText of 100 KB of nested and unbalanced tags: at most 50 ms;
// (g) the linkifier chain over 200 KB of mention, reference and link openings
//     that are never closed: at most 10 ms per kind (linear);
// (h) DetailsContent of a 100 KB description of unclosed mentions laid out at
//     600 px: at most 100 ms;
// (i) hasRichFormatting of 120,000 characters of unclosed "[b]": at most 5 ms (linear);
// (j) bbCodeToHtml of one megabyte of tag names each before a line break with
//     a far "]" ("[b" and a line break, then "x"; one "]" at the end): at most
//     50 ms (linear).
#include "core/text/bb_code.h"
#include "has_rich_formatting.h"
#include "widgets/linkifiers/zel_linkifiers.h"
#include "widgets/linkifiers/zel_linkify_text_span.h"
#include "widgets/rich_text/details_content.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <random>

using namespace zel;

namespace {

// Chat-like messages: plain sentences, three in ten with tags.
QStringList demoMessages(int count)
{
    static const char *const words[] = {
        "the",    "plan",   "looks",   "good",    "let's", "ship", "it",    "tomorrow", "after",
        "review", "budget", "numbers", "meeting", "notes", "are",  "ready", "please",   "check"};
    std::mt19937 rng(7);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const int length = 40 + int(rng() % 161); // 40 to 200, median 120
        const bool tagged = rng() % 10 < 3;
        QString text;
        while (text.size() < length) {
            const QString word = QString::fromLatin1(words[rng() % std::size(words)]);
            if (tagged && rng() % 9 == 0) {
                switch (rng() % 4) {
                case 0:
                    text += QStringLiteral("[b]") + word + QStringLiteral("[/b] ");
                    break;
                case 1:
                    text += QStringLiteral("[url=https://example.org/") + word +
                            QStringLiteral("]") + word + QStringLiteral("[/url] ");
                    break;
                case 2:
                    text += QStringLiteral("[user=3]") + word + QStringLiteral("[/user] ");
                    break;
                default:
                    text += QStringLiteral("[i]") + word + QStringLiteral("[/i] ");
                }
            } else {
                text += word + QLatin1Char(' ');
            }
        }
        out << text;
    }
    return out;
}

void BM_HtmlOfDemoMessages(benchmark::State &state)
{
    const QStringList messages = demoMessages(10000);
    const auto base = [] { return QStringLiteral("https://site.test/api/1.0/download"); };
    std::vector<double> us;
    for (auto _ : state) {
        us.clear();
        QElapsedTimer total;
        total.start();
        for (const QString &m : messages) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(bbCodeToHtml(m, base));
            us.push_back(t.nsecsElapsed() / 1000.0);
        }
        state.SetIterationTime(total.nsecsElapsed() / 1e9);
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us_per_message"] = us[us.size() / 2];
}
BENCHMARK(BM_HtmlOfDemoMessages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PreviewOfPlainText(benchmark::State &state)
{
    QString text;
    while (text.size() < 200)
        text += QStringLiteral("plain words of a message ");
    text.truncate(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(bbCodeToPreview(text));
}
BENCHMARK(BM_PreviewOfPlainText)->Unit(benchmark::kMicrosecond);

void BM_HtmlOfUnclosedCode(benchmark::State &state)
{
    QString text;
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("x[code]");
    for (auto _ : state)
        benchmark::DoNotOptimize(bbCodeToHtml(text, [] { return QString(); }));
}
BENCHMARK(BM_HtmlOfUnclosedCode)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HtmlOfNamesBeforeLineBreaks(benchmark::State &state)
{
    // Each name may take the line break after it as its attribute's white
    // space: every line is looked at again, once.
    QString text;
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("[b\nx [url\ny ");
    text += QLatin1Char(']');
    for (auto _ : state)
        benchmark::DoNotOptimize(bbCodeToHtml(text, [] { return QString(); }));
}
BENCHMARK(BM_HtmlOfNamesBeforeLineBreaks)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_LinkifyMessage(benchmark::State &state)
{
    QString text;
    for (int i = 0; i < 10; ++i) {
        QString part = QStringLiteral("some words before the link number %1 ").arg(i);
        part += i % 2 ? QStringLiteral("https://example.org/page/%1 ").arg(i)
                      : QStringLiteral("mail%1@example.org ").arg(i);
        text += part;
    }
    while (text.size() < 2000)
        text += QStringLiteral("and more plain words to fill the message ");
    text.truncate(2000);
    const ZelLinkStyle style{QColor(40, 90, 200)};
    for (auto _ : state)
        benchmark::DoNotOptimize(zelLinkifyTextSpan(text, style));
    state.counters["links"] = zelLinkifyTextSpan(text, style).links.size();
}
BENCHMARK(BM_LinkifyMessage)->Unit(benchmark::kMicrosecond);

void BM_DetailsContentLayout(benchmark::State &state)
{
    QString text = QStringLiteral("[h2]Agenda[/h2]");
    while (text.size() < 2048)
        text += QStringLiteral("[b]Item[/b] with [i]notes[/i] and www.example.org/x, ask "
                               "[user=3]Chiara[/user].\n[ul][*]one[*]two[/ul]");
    for (auto _ : state) {
        DetailsContent view(text, false);
        view.document()->setTextWidth(600);
        benchmark::DoNotOptimize(view.document()->size());
    }
}
BENCHMARK(BM_DetailsContentLayout)->Unit(benchmark::kMillisecond);

void BM_PlainTextOfHostileNesting(benchmark::State &state)
{
    QString text;
    int i = 0;
    while (text.size() < 100 * 1024) {
        text += (i % 3 == 0)   ? QStringLiteral("[b][i]<u>x[/b]")
                : (i % 3 == 1) ? QStringLiteral("<div>[quote][s]y</i>[/quote]")
                               : QStringLiteral("[ul][*]z<p>[color=red]w");
        ++i;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bbCodeToPlainText(text));
}
BENCHMARK(BM_PlainTextOfHostileNesting)->Iterations(5)->Unit(benchmark::kMillisecond);

// 200 KB of one opening repeated, never closed.
QString unclosed(const QString &opening)
{
    QString text;
    text.reserve(200 * 1024 + opening.size());
    while (text.size() < 200 * 1024)
        text += opening;
    return text;
}

void BM_LinkifyUnclosedTags(benchmark::State &state)
{
    static const QString openings[] = {QStringLiteral("[user=1]"),  QStringLiteral("[user=1 x"),
                                       QStringLiteral("[event=a]"), QStringLiteral("[actor=b]"),
                                       QStringLiteral("[url=x]"),   QStringLiteral("[url=")};
    const QString text = unclosed(openings[state.range(0)]);
    state.SetLabel(openings[state.range(0)].toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(linkifyText(text));
}
BENCHMARK(BM_LinkifyUnclosedTags)->DenseRange(0, 5)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DetailsContentOfUnclosedMentions(benchmark::State &state)
{
    QString text;
    while (text.size() < 100 * 1024)
        text += QStringLiteral("[user=1]");
    for (auto _ : state) {
        DetailsContent view(text, false);
        view.document()->setTextWidth(600);
        benchmark::DoNotOptimize(view.document()->size());
    }
}
BENCHMARK(BM_DetailsContentOfUnclosedMentions)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RichFormattingOfUnclosedTags(benchmark::State &state)
{
    const QString text = QStringLiteral("[b]").repeated(40000);
    for (auto _ : state)
        benchmark::DoNotOptimize(hasRichFormatting(text));
    state.counters["characters"] = double(text.size());
}
BENCHMARK(BM_RichFormattingOfUnclosedTags)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
