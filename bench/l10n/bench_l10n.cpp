// Text lookup and formatting: plain getters, valued texts and counted texts in
// three locales; the targets are under 200 ns per plain lookup and under 1 µs
// per counted one. All 52 catalogues loaded with every key read: the read-only
// tables and the memory the decoded catalogues add stay at or under 6 MB
// together, and reading a fixed text allocates nothing (counted by the global
// operator new below).

#include "app_localizations.h"
#include "l10n_catalogue.h"
#include "l10n_tables.h"
#include "zel_l10n.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Every heap allocation of the process is counted; the memory comes from malloc
// and goes back to free, so a sanitizer build stays consistent.
void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return ::operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return ::operator new(size, tag);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

using namespace zel;

namespace {

constexpr double kMemoryTargetBytes = 6.0 * 1024 * 1024;

long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The bytes of the generated read-only tables: key schema and names, aliases,
// and per locale its rows and text blob.
double tableBytes()
{
    double bytes = double(l10n::kKeyCount) * sizeof(l10n::RawKey) +
                   double(l10n::kAliasCount) * sizeof(l10n::RawAlias) +
                   double(l10n::kLocaleCount) * sizeof(l10n::RawLocale);
    for (int k = 0; k < l10n::kKeyCount; ++k)
        bytes += double(std::strlen(l10n::kKeys[k].name) + 1);
    for (int a = 0; a < l10n::kAliasCount; ++a)
        bytes += double(std::strlen(l10n::kAliases[a].name) + 1);
    for (int l = 0; l < l10n::kLocaleCount; ++l) {
        const l10n::RawLocale &raw = l10n::kLocales[l];
        bytes += double(raw.variantCount) * sizeof(l10n::RawVariant);
        std::uint32_t blobEnd = 0;
        for (int r = 0; r < raw.variantCount; ++r) {
            const std::uint32_t end =
                raw.variants[r].offset +
                std::uint32_t(std::strlen(raw.blob + raw.variants[r].offset)) + 1;
            blobEnd = std::max(blobEnd, end);
        }
        bytes += blobEnd;
    }
    return bytes;
}

// Reads every key of a catalogue: fixed texts as they are, the others formatted
// with sample arguments.
qsizetype readEveryKey(const l10n::CatalogueData &data)
{
    const QString word = QStringLiteral("Ann");
    qsizetype total = 0;
    for (int k = 0; k < l10n::kKeyCount; ++k) {
        const l10n::RawKey &key = l10n::kKeys[k];
        if (key.kind == l10n::KeyKind::Plain) {
            total += data.text(k).size();
            continue;
        }
        auto arg = [&](int i) {
            return i < key.paramCount && (key.intMask & (1u << i))
                       ? l10n::Arg(i == key.selector ? 3 : 7)
                       : l10n::Arg(word);
        };
        total += data.format(k, {arg(0), arg(1), arg(2)}).size();
    }
    return total;
}

struct LoadFigures
{
    double residentAdded = 0;
    double heapAdded = 0;
    double heapEnglish = 0; // the one catalogue that defines every key today
    qsizetype characters = 0;
};

// Measured once, before any benchmark touches a catalogue.
LoadFigures &loadFigures()
{
    static LoadFigures figures;
    return figures;
}

void measureLoadingEveryCatalogue()
{
    const long residentBefore = residentBytes();
    const auto heapBefore = mallinfo2().uordblks;
    LoadFigures &f = loadFigures();
    for (int l = 0; l < l10n::kLocaleCount; ++l) {
        f.characters += readEveryKey(
            l10n::CatalogueData::forLocale(QString::fromLatin1(l10n::kLocales[l].tag)));
        if (l == 0)
            f.heapEnglish = double(mallinfo2().uordblks) - double(heapBefore);
    }
    f.residentAdded = double(residentBytes() - residentBefore);
    f.heapAdded = double(mallinfo2().uordblks) - double(heapBefore);
}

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

// All 52 catalogues loaded, every key read: the counters give the read-only
// tables, the resident memory and heap that loading added, and the target.
void BM_AllCatalogues(benchmark::State &state)
{
    const LoadFigures &f = loadFigures();
    for (auto _ : state) {
        qsizetype total = 0;
        for (int l = 0; l < l10n::kLocaleCount; ++l)
            total += readEveryKey(
                l10n::CatalogueData::forLocale(QString::fromLatin1(l10n::kLocales[l].tag)));
        benchmark::DoNotOptimize(total);
    }
    const double tables = tableBytes();
    state.counters["tables_MB"] = tables / (1024 * 1024);
    state.counters["resident_added_MB"] = f.residentAdded / (1024 * 1024);
    state.counters["heap_added_MB"] = f.heapAdded / (1024 * 1024);
    state.counters["total_MB"] = (tables + std::max(f.residentAdded, f.heapAdded)) / (1024 * 1024);
    state.counters["target_MB"] = kMemoryTargetBytes / (1024 * 1024);
    // While most locales fall back to English, what 52 catalogues as large as
    // the English one would take: its tables and decoded heap, 52 times.
    const l10n::RawLocale &en = l10n::kLocales[0];
    double englishTables = double(en.variantCount) * sizeof(l10n::RawVariant);
    for (int r = 0; r < en.variantCount; ++r)
        englishTables += double(std::strlen(en.blob + en.variants[r].offset) + 1);
    state.counters["all_complete_estimate_MB"] =
        double(l10n::kLocaleCount) * (englishTables + f.heapEnglish) / (1024 * 1024);
    state.SetLabel(tables + std::max(f.residentAdded, f.heapAdded) <= kMemoryTargetBytes
                       ? "within target"
                       : "OVER TARGET");
    state.SetItemsProcessed(state.iterations() * l10n::kLocaleCount * l10n::kKeyCount);
}

// Reading a fixed text, through the getter, the catalogue data and by name,
// in every locale: the allocations per read must be 0.
void BM_FixedTextAllocations(benchmark::State &state)
{
    std::vector<const AppLocalizations *> catalogues;
    std::vector<const l10n::CatalogueData *> datas;
    for (int l = 0; l < l10n::kLocaleCount; ++l) {
        const QString tag = QString::fromLatin1(l10n::kLocales[l].tag);
        catalogues.push_back(&ZelL10n::of(ZelLocale::fromName(tag)));
        datas.push_back(&l10n::CatalogueData::forLocale(tag));
    }
    std::vector<int> plain;
    for (int k = 0; k < l10n::kKeyCount; ++k)
        if (l10n::kKeys[k].kind == l10n::KeyKind::Plain)
            plain.push_back(k);
    const QString name = QStringLiteral("commonCancel");
    const QString alias = QStringLiteral("homeRowUntitled");
    long allocations = 0, reads = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        qsizetype total = 0;
        for (const AppLocalizations *l : catalogues) {
            QString a = l->commonCancel();
            QString b = l->textByName(name);
            QString c = l->textByName(alias);
            total += a.size() + b.size() + c.size();
            reads += 3;
        }
        for (const l10n::CatalogueData *data : datas) {
            for (int k : plain) {
                QString t = data->text(k);
                total += t.size();
                ++reads;
            }
        }
        benchmark::DoNotOptimize(total);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_read"] = reads ? double(allocations) / double(reads) : 0;
    state.SetLabel(allocations == 0 ? "no allocation" : "ALLOCATES");
    state.SetItemsProcessed(reads);
}

} // namespace

BENCHMARK(BM_AllCatalogues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedTextAllocations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->DenseRange(0, 2);
BENCHMARK(BM_Valued)->DenseRange(0, 2);
BENCHMARK(BM_Counted)->DenseRange(0, 2);
BENCHMARK(BM_MixedMillion)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    measureLoadingEveryCatalogue();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
