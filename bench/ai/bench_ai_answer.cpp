// The AI answer card, offscreen:
// - an answer of 20 KB of Markdown, with a code block and a table in every
//   fourth section, read and laid out at 600 px (target: at most 25 ms);
// - a new step of an answer in progress among 20 finished answers lays out
//   again only that card (target: no other card's text laid out).
#include "screens/chat/ai/ai_answer.h"
#include "screens/chat/ai/ai_markdown_text.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

using namespace zel;

namespace {
constexpr int kWidth = 600;
constexpr int kAnswerBytes = 20 * 1024;

QString markdownAnswer()
{
    QString md;
    for (int section = 0; md.size() < kAnswerBytes; ++section) {
        md += QStringLiteral("## Section %1\n\n").arg(section + 1);
        md += QStringLiteral("The agent looked through **events** and *chats* of the workspace, "
                             "found `%1` matching items and wrote a short [summary](/s/%1) of "
                             "what changed since the last week.\n\n")
                  .arg(section);
        md += QStringLiteral("- first point about the plan\n- second point with `code`\n"
                             "- third point, a longer one that wraps over the line end\n\n");
        if (section % 4 == 0) {
            md += QStringLiteral("```\nzelvaro --workspace ws-%1 --since 7d\nexit 0\n```\n\n")
                      .arg(section);
            md += QStringLiteral("| item | owner | state |\n|---|---|---|\n"
                                 "| review | Alice | done |\n| launch | Bruno | open |\n"
                                 "| notes | Chiara | draft |\n\n");
        }
        md += QStringLiteral("> A quote from the thread about section %1.\n\n").arg(section);
    }
    return md;
}

AiAnswerData finished(const QString &text)
{
    AiAnswerData d;
    d.text = text;
    AiStep step;
    step.text = QStringLiteral("Reading the workspace");
    d.reply.steps << step;
    return d;
}
} // namespace

static void BM_MarkdownAnswerLayout(benchmark::State &state)
{
    const QString md = markdownAnswer();
    for (auto _ : state) {
        AiMarkdownBlock block(md);
        benchmark::DoNotOptimize(block.heightForWidth(kWidth));
    }
    state.counters["bytes"] = double(md.size());
}
BENCHMARK(BM_MarkdownAnswerLayout)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_NewStepOfOneAnswer(benchmark::State &state)
{
    QWidget column;
    column.resize(kWidth, 4000);
    auto *layout = new QVBoxLayout(&column);
    const QString text =
        QStringLiteral("Done.\n[md]\n## Result\n\n| a | b |\n|---|---|\n| 1 | 2 |\n[/md]");
    for (int i = 0; i < 20; ++i)
        layout->addWidget(new AiAnswer(finished(text)));
    AiAnswerData running;
    running.reply.inProgress = true;
    auto *live = new AiAnswer(running);
    layout->addWidget(live);
    column.show();
    QApplication::processEvents();
    quint64 others = 0;
    int steps = 0;
    for (auto _ : state) {
        AiStep step;
        step.text = QStringLiteral("Step %1").arg(++steps);
        running.reply.steps << step;
        const quint64 before = AiMarkdownBlock::layoutsMade();
        live->setData(running);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        live->grab();
        others += AiMarkdownBlock::layoutsMade() - before;
    }
    // The live card has no text yet: every Markdown layout here is another card's.
    state.counters["other_cards_laid_out"] = double(others);
}
BENCHMARK(BM_NewStepOfOneAnswer)->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
