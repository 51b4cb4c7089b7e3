// Room frames as the dev room receives them from its socket: decode and
// dispatch for a room of 100, memory held per remote participant, and
// caption revisions delivered to their handler.
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"

#include <QCoreApplication>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

using zel::DevRoom;
using Json = nlohmann::ordered_json;

namespace {

// Feeds text frames straight into the room, as its socket would.
class FedRoom : public DevRoom
{
public:
    // Default options and Qt's default TLS configuration are enough here, since these benchmarks
    // hand frames in directly through feed().
    FedRoom()
        : DevRoom(zel::RoomOptions{}, QSslConfiguration::defaultConfiguration())
    {
        // Undecodable frames would log; none are sent here.
        setFailureHook([](const zel::RoomError &) {});
    }
    // Runs onText on the caller's thread, so a timer around this call covers whatever the room
    // does with the frame before onText returns.
    void feed(const QString &text) { onText(text); }
};

// Turns a JSON object into the compact text that feed() takes. Most callers do this before their
// timed loop, so building frames does not count as room work.
QString frame(const Json &j)
{
    return QString::fromStdString(j.dump());
}

// The one source of identities: join, busy and leave frames must all name participant 7 as "PA_7",
// or later frames would not refer to someone who joined.
QString identityOf(int i)
{
    return QStringLiteral("PA_%1").arg(i);
}

// The sid joins the participant's number and a short suffix: i = 7 with "m" gives "TR_7m".
// busyFrames() rebuilds that same string to mute the microphone, so both places must change
// together.
Json publication(int i, const char *sid, const char *source, const char *kind)
{
    return Json{{"sid", "TR_" + std::to_string(i) + sid},
                {"name", source},
                {"source", source},
                {"kind", kind},
                {"muted", false}};
}

// Builds one participant with three tracks; BM_MemoryPerParticipant checks for exactly that
// number. The metadata is a string that itself contains JSON, so its quotes are escaped in the
// frame. The hand attribute starts at "0", which gives the later attribute changes something to
// flip.
QString joinFrame(int i)
{
    const std::string identity = identityOf(i).toStdString();
    Json participant{{"identity", identity},
                     {"name", "Participant " + std::to_string(i)},
                     {"kind", "standard"},
                     {"metadata", "{\"userId\":" + std::to_string(1000 + i) + "}"},
                     {"attributes", {{"zel.user_id", std::to_string(1000 + i)}, {"zel.hand", "0"}}},
                     {"quality", "good"},
                     {"joinedAt", 1767300000 + i},
                     {"speaking", false},
                     {"level", 0},
                     {"tracks", Json::array({publication(i, "m", "microphone", "audio"),
                                             publication(i, "c", "camera", "video"),
                                             publication(i, "s", "screen_share", "video")})}};
    return frame(Json{{"type", "event"},
                      {"event", "participantJoined"},
                      {"participant", std::move(participant)}});
}

// What a busy room sends once everybody is in: attribute changes, speaker
// lists, quality reports and mutes, spread over the participants.
std::vector<QString> busyFrames(int participants, int count)
{
    std::vector<QString> frames;
    frames.reserve(count);
    for (int n = 0; n < count; ++n) {
        // 37 shares no factor with 100, so in a room of 100 every participant is picked once per
        // 100 frames: 0, 37, 74, 11 and so on.
        const int who = (n * 37) % participants;
        const std::string identity = identityOf(who).toStdString();
        switch (n % 4) {
        case 0:
            // n is a multiple of 4 here, so the value alternates: "1" for n = 0, "0" for n = 4. In
            // a room of 100 a participant comes round again 100 frames later, where n % 8 has
            // moved by 4, so each visit flips the hand.
            frames.push_back(frame(Json{{"type", "event"},
                                        {"event", "attributesChanged"},
                                        {"identity", identity},
                                        {"changed", {{"zel.hand", n % 8 ? "0" : "1"}}}}));
            break;
        case 1: {
            // Three neighbours speak at levels of about 0.2, 0.4 and 0.6; the modulo keeps their
            // numbers inside the room.
            Json speakers = Json::array();
            for (int k = 0; k < 3; ++k)
                speakers.push_back(
                    {{"identity", identityOf((who + k) % participants).toStdString()},
                     {"level", 0.2 * (k + 1)}});
            frames.push_back(frame(
                Json{{"type", "event"}, {"event", "activeSpeakers"}, {"speakers", speakers}}));
            break;
        }
        case 2:
            // One report in three is poor: n = 2 is good, 6 is poor, 10 and 14 are good, 18 is
            // poor.
            frames.push_back(frame(Json{{"type", "event"},
                                        {"event", "connectionQuality"},
                                        {"identity", identity},
                                        {"quality", n % 3 ? "good" : "poor"}}));
            break;
        default:
            // Mutes at n = 3, unmutes at n = 7, and so on. As with the hand, a participant's next
            // turn carries the opposite state.
            frames.push_back(frame(Json{{"type", "event"},
                                        {"event", "trackMuted"},
                                        {"identity", identity},
                                        {"sid", "TR_" + std::to_string(who) + "m"},
                                        {"muted", n % 8 == 3}}));
            break;
        }
    }
    return frames;
}

// Bytes the program has allocated, read from glibc's own statistics. Large blocks that malloc
// obtains through mmap are counted apart from the ordinary heap, so both figures are added.
qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

constexpr int kRoomSize = 100;

// Median time of one frame, joins included, with a listener on the events.
void BM_RoomFrameDispatch(benchmark::State &state)
{
    FedRoom room;
    qint64 events = 0;
    // The local keeps the listener alive for the whole run; the connection would end with it and
    // the event count would stop.
    auto listener = room.createListener();
    QObject::connect(listener.get(), &zel::RoomEventsListener::event,
                     [&events](const zel::RoomEvent &) { ++events; });
    std::vector<QString> joins;
    for (int i = 0; i < kRoomSize; ++i)
        joins.push_back(joinFrame(i));
    const std::vector<QString> busy = busyFrames(kRoomSize, 2000);
    std::vector<double> micros;
    // Space for four passes of 2,100 samples. Should the vector grow after that, the growth falls
    // outside the samples, because each duration is computed before it is pushed.
    micros.reserve((joins.size() + busy.size()) * 4);
    using Steady = std::chrono::steady_clock;
    for (auto _ : state) {
        // Joins go first because the busy frames refer to participants by identity.
        for (const QString &f : joins) {
            const auto start = Steady::now();
            room.feed(f);
            micros.push_back(
                std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        }
        for (const QString &f : busy) {
            const auto start = Steady::now();
            room.feed(f);
            micros.push_back(
                std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        }
        // Everybody leaves off the clock, so that the next pass starts with an empty room and its
        // joins are real joins again.
        state.PauseTiming();
        for (int i = 0; i < kRoomSize; ++i)
            room.feed(frame(Json{{"type", "event"},
                                 {"event", "participantLeft"},
                                 {"identity", identityOf(i).toStdString()}}));
        // No event loop runs here, so objects waiting for deleteLater() would pile up from pass to
        // pass unless they are deleted now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // An empty room alone proves little, as it would also be empty if no join had been taken; the
    // event count covers that case.
    if (room.remoteParticipants().size() != 0 || events == 0)
        state.SkipWithError("the room did not take the frames");
    std::sort(micros.begin(), micros.end());
    // Index size / 2 takes the upper of the two middle samples when the number is even. Joins are
    // about 5% of the samples, so if they are the slowest frames, the 99th percentile shows a
    // join.
    state.counters["median_us_per_frame"] = micros.empty() ? 0 : micros[micros.size() / 2];
    state.counters["p99_us_per_frame"] = micros.empty() ? 0 : micros[micros.size() * 99 / 100];
    state.SetItemsProcessed(state.iterations() * int64_t(joins.size() + busy.size()));
}
BENCHMARK(BM_RoomFrameDispatch)->Unit(benchmark::kMillisecond);

// Heap held per remote participant with microphone, camera and screen share.
void BM_MemoryPerParticipant(benchmark::State &state)
{
    // Many more than in the dispatch benchmark, so that one-off allocations weigh little in the
    // average.
    const int count = 1000;
    std::vector<QString> joins;
    for (int i = 0; i < count; ++i)
        joins.push_back(joinFrame(i));
    double perParticipant = 0;
    for (auto _ : state) {
        FedRoom room;
        // Taken after the room and the frame texts exist, so neither is charged to the
        // participants.
        const qint64 before = heapInUse();
        for (const QString &f : joins)
            room.feed(f);
        perParticipant = double(heapInUse() - before) / count;
        // The size test must come first: constFirst() needs a list that is not empty.
        if (room.remoteParticipants().size() != count ||
            room.remoteParticipants().constFirst()->trackPublications().size() != 3)
            state.SkipWithError("the room did not take the joins");
    }
    state.counters["heap_bytes_per_participant"] = perParticipant;
}
BENCHMARK(BM_MemoryPerParticipant)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1,000 revisions of caption segments: each revision repeats its segment's
// whole text so far, the last one of a segment is final.
void BM_CaptionRevisions(benchmark::State &state)
{
    std::vector<QString> frames;
    std::string text;
    for (int n = 0; n < 1000; ++n) {
        // Ten revisions per segment: n = 23 is segment 2 with the text "word word1 word2 word3",
        // and n = 29 is its final one.
        const int segment = n / 10;
        const bool final = n % 10 == 9;
        text = n % 10 == 0 ? std::string("word") : text + " word" + std::to_string(n % 10);
        Json attributes{{"lk.segment_id", "SG_" + std::to_string(segment)},
                        {"lk.transcription_final", final ? "true" : "false"},
                        {"zel.user_id", std::to_string(1000 + segment % 7)},
                        {"zel.speaker_identity", identityOf(segment % 7).toStdString()}};
        // Each revision is a stream of its own with a new streamId; only the segment id in the
        // attributes ties the ten together.
        frames.push_back(frame(Json{{"type", "event"},
                                    {"event", "textStream"},
                                    {"streamId", "ST_" + std::to_string(n)},
                                    {"topic", "lk.transcription"},
                                    {"sender", "agent"},
                                    {"attributes", std::move(attributes)},
                                    {"text", text}}));
    }
    FedRoom room;
    qint64 delivered = 0;
    qint64 characters = 0;
    // Registered before the first frame is fed, since the check below expects every one to arrive.
    room.registerTextStreamHandler(QStringLiteral("lk.transcription"),
                                   [&](const zel::TextStreamInfo &info, const QString &t) {
                                       ++delivered;
                                       characters += t.size() + info.attributes.size();
                                   });
    for (auto _ : state) {
        for (const QString &f : frames)
            room.feed(f);
    }
    benchmark::DoNotOptimize(characters);
    // The loop processes no events, so this holds only if feed() calls the handler before it
    // returns.
    if (delivered != qint64(state.iterations()) * 1000)
        state.SkipWithError("not every revision reached the handler");
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_CaptionRevisions)->Unit(benchmark::kMillisecond);

} // namespace
