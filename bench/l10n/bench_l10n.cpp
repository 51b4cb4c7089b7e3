// Text lookup and formatting: plain getters, valued texts and counted texts in
// three locales; the targets are under 200 ns per plain lookup and under 1 µs
// per counted one.

#include "app_localizations.h"
#include "zel_l10n.h"

#include <benchmark/benchmark.h>

using namespace zel;

namespace {

const char *const kLocales[] = {"en", "lv", "ar"};

const AppLocalizations &catalogue(const benchmark::State &state)
{
    return ZelL10n::of(ZelLocale::fromName(QString::fromLatin1(kLocales[state.range(0)])));
}

void setLabel(benchmark::State &state)
{
    state.SetLabel(kLocales[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
}

void BM_Plain(benchmark::State &state)
{
    const AppLocalizations &l = catalogue(state);
    for (auto _ : state) {
        QString s = l.commonCancel();
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void BM_Valued(benchmark::State &state)
{
    const AppLocalizations &l = catalogue(state);
    const QString name = QStringLiteral("Ann Example");
    for (auto _ : state) {
        QString s = l.homeSidebarSwitchTo(name);
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void BM_Counted(benchmark::State &state)
{
    const AppLocalizations &l = catalogue(state);
    int count = 0;
    for (auto _ : state) {
        QString s = l.callChatUnread(count);
        benchmark::DoNotOptimize(s);
        count = (count + 7) % 5000; // past the cached range too
    }
    setLabel(state);
}

// One million texts, a third of each kind, across the three locales.
void BM_MixedMillion(benchmark::State &state)
{
    const AppLocalizations *ls[] = {
        &ZelL10n::of(ZelLocale::fromName(QStringLiteral("en"))),
        &ZelL10n::of(ZelLocale::fromName(QStringLiteral("lv"))),
        &ZelL10n::of(ZelLocale::fromName(QStringLiteral("ar"))),
    };
    const QString name = QStringLiteral("Ann Example");
    for (auto _ : state) {
        qsizetype total = 0;
        for (int i = 0; i < 1000000; ++i) {
            const AppLocalizations &l = *ls[i % 3];
            switch (i % 3 == 0 ? 0 : (i / 3) % 3) {
            case 0:
                total += l.homeTitleEvents().size();
                break;
            case 1:
                total += l.chatReplyTo(name).size();
                break;
            default:
                total += l.transcriptNewLines(i % 2000).size();
                break;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

} // namespace

BENCHMARK(BM_Plain)->DenseRange(0, 2);
BENCHMARK(BM_Valued)->DenseRange(0, 2);
BENCHMARK(BM_Counted)->DenseRange(0, 2);
BENCHMARK(BM_MixedMillion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
