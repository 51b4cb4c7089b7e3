// The call engine's reporting costs:
// - a full diagnostics ring (200 entries of a microphone result with the call
//   state) encoded and written to a preferences file (target: at most 2 ms);
// - one telemetry report: the diagnostics entry plus the analytics event built
//   and queued (target: at most 50 µs).
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_analytics.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

using namespace zel;
using Json = nlohmann::ordered_json;

namespace {

// An analytics client that takes every event and sends nothing.
class NullClient : public AnalyticsClient
{
public:
    QCoro::Task<> setup(AnalyticsConfig) override { co_return; }
    QCoro::Task<> registerSuperProperty(QString, ZelEventValue) override { co_return; }
    QCoro::Task<> capture(QString, ZelEventParameters) override { co_return; }
    QCoro::Task<> screen(QString) override { co_return; }
    QCoro::Task<> identify(QString) override { co_return; }
    QCoro::Task<> reset() override { co_return; }
};

Json callState()
{
    return Json{{"mic_permission", "granted"},  {"audio_route", "speaker"},
                {"audio_session_active", true}, {"lk_connection_state", "connected"},
                {"lk_local_participant", true}, {"lk_mic_publication", true},
                {"lk_mic_muted", false},        {"lk_mic_track_active", true},
                {"mic_enabled", true}};
}

void fillRing(CallDiagnostics &diagnostics)
{
    for (int i = 0; i < CallDiagnostics::kCapacity; ++i) {
        Json fields{
            {"call_session_id", "0b7e52a4-6f0e-4a53-9d3c-5f4d0e8c1a22"},
            {"call_id", "3f1c9a50-2b7d-11f1-8000-0242ac120002"},
            {"operation_id", "0b7e52a4-6f0e-4a53-9d3c-5f4d0e8c1a22-mic-" + std::to_string(i + 1)},
            {"result", "failed"},
            {"failure_stage", "publish"},
            {"error_code", "publisher_closed"},
            {"attempts", 3},
            {"duration_ms", 1840}};
        const Json st = callState();
        for (auto it = st.begin(); it != st.end(); ++it)
            fields[it.key()] = it.value();
        diagnostics.add(QStringLiteral("mic_toggle_result"), fields);
    }
}

} // namespace

static void BM_DiagnosticsRingWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    QSettings prefs(dir.filePath(QStringLiteral("zelvaro.ini")), QSettings::IniFormat);
    CallDiagnostics diagnostics(Clock::system(), [&](const QString &key, const QString &text) {
        prefs.setValue(key, text);
    });
    fillRing(diagnostics);
    QCoreApplication::processEvents();
    qint64 bytes = 0;
    for (auto _ : state) {
        QCoro::waitFor(diagnostics.flush());
        bytes = prefs.value(QStringLiteral("call_diagnostics_v1")).toString().size();
    }
    state.counters["text_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_DiagnosticsRingWrite)->Unit(benchmark::kMillisecond);

// The same with the preferences file put on disk after each write (an upper bound).
static void BM_DiagnosticsRingWriteAndSync(benchmark::State &state)
{
    QTemporaryDir dir;
    QSettings prefs(dir.filePath(QStringLiteral("zelvaro.ini")), QSettings::IniFormat);
    CallDiagnostics diagnostics(Clock::system(), [&](const QString &key, const QString &text) {
        prefs.setValue(key, text);
        prefs.sync();
    });
    fillRing(diagnostics);
    QCoreApplication::processEvents();
    for (auto _ : state)
        QCoro::waitFor(diagnostics.flush());
}
BENCHMARK(BM_DiagnosticsRingWriteAndSync)->Unit(benchmark::kMillisecond);

static void BM_TelemetryReport(benchmark::State &state)
{
    ZelAnalytics::instance().setClient(std::make_unique<NullClient>());
    QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    CallDiagnostics diagnostics(Clock::system(), [](const QString &, const QString &) {});
    fillRing(diagnostics); // full: every report also drops the oldest entry
    CallTelemetrySession session(QStringLiteral("3f1c9a50-2b7d-11f1-8000-0242ac120002"),
                                 QStringLiteral("meeting"), &callState, diagnostics);
    const auto operation = session.microphoneRequested(MicrophoneRequestOrigin::ui, true);
    int attempt = 0;
    for (auto _ : state) {
        // The write the report queues runs in a later turn of the loop,
        // which this loop never reaches: only the report itself is measured.
        session.microphoneAttempt(operation, ++attempt, QStringLiteral("publish"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TelemetryReport)->Unit(benchmark::kMicrosecond);
