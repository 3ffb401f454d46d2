#include "TAV/engine/SystemVolumeController.h"

#include "platform/sim/VirtualDesktop.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

using namespace tav;
using tav::sim::VirtualAudioDevice;
using tav::sim::VirtualDesktop;
using tav::sim::VolumeWrite;
using Failure = SystemVolumeController::Failure;
using Addition = VolumeRequestBuffer::Addition;

namespace {

constexpr auto increase = SystemVolumeAdjustment::increase;
constexpr auto decrease = SystemVolumeAdjustment::decrease;
constexpr platform::AudioDeviceId speakers = VirtualDesktop::defaultAudioDevice;

QList<QUuid> makeIDs(int count)
{
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i)
        ids.append(QUuid::createUuid());
    return ids;
}

// The desktop's audio with a gate: while closed, the first look-up of the default device waits, so
// the controller's queue is busy and requests pile up in its buffer.
class GatedAudio final : public platform::AudioOutput {
public:
    GatedAudio(VirtualDesktop& desktop)
        : m_audio(desktop.audio())
        , m_gate(desktop.scheduler().makeSemaphore())
    {
    }
    void close() { m_closed = true; }
    void open() { m_gate->signal(); }

    std::optional<platform::AudioDeviceId> defaultOutputDevice() const override
    {
        if (m_closed.exchange(false))
            m_gate->wait(INFINITY);
        return m_audio.defaultOutputDevice();
    }
    bool hasVolume(platform::AudioDeviceId d, quint32 e) const override { return m_audio.hasVolume(d, e); }
    bool isVolumeSettable(platform::AudioDeviceId d, quint32 e) const override
    {
        return m_audio.isVolumeSettable(d, e);
    }
    std::optional<float> volume(platform::AudioDeviceId d, quint32 e) const override
    {
        return m_audio.volume(d, e);
    }
    bool setVolume(platform::AudioDeviceId d, quint32 e, float v) override
    {
        return m_audio.setVolume(d, e, v);
    }
    std::optional<std::array<quint32, 2>> preferredStereoChannels(platform::AudioDeviceId d) const override
    {
        return m_audio.preferredStereoChannels(d);
    }

private:
    sim::VirtualAudioOutput& m_audio;
    std::shared_ptr<platform::Semaphore> m_gate;
    mutable std::atomic<bool> m_closed = false;
};

// A callback queue that runs its tasks only when told to.
class HeldQueue final : public platform::Queue {
public:
    void async(platform::Task task) override
    {
        std::lock_guard lock(m_mutex);
        m_tasks.append(std::move(task));
    }
    void asyncAfter(double, platform::Task task) override { async(std::move(task)); }
    bool isCurrent() const override { return false; }
    void runOne()
    {
        platform::Task task;
        {
            std::lock_guard lock(m_mutex);
            ASSERT_FALSE(m_tasks.isEmpty());
            task = m_tasks.takeFirst();
        }
        task();
    }

private:
    std::mutex m_mutex;
    QList<platform::Task> m_tasks;
};

struct Report {
    QUuid id;
    std::optional<Failure> failure;

    bool operator==(const Report&) const = default;
};

class SystemVolumeControllerTest : public ::testing::Test {
protected:
    SystemVolumeControllerTest()
        : audio(desktop)
        , controller(desktop.scheduler(), audio, desktop.scheduler().mainQueue())
    {
        controller.onAdjusted = [this](const QUuid& id) {
            EXPECT_TRUE(desktop.scheduler().mainQueue()->isCurrent());
            reports.append({id, std::nullopt});
        };
        controller.onFailure = [this](const QUuid& id, Failure failure) { reports.append({id, failure}); };
    }

    void setMainVolume(float value)
    {
        VirtualAudioDevice device;
        device.volumes = {{platform::mainVolumeElement, value}};
        device.settable = {platform::mainVolumeElement};
        desktop.audio().setDevice(speakers, device);
    }
    float mainVolume()
    {
        return desktop.audio().device(speakers)->volumes.value(platform::mainVolumeElement);
    }
    /// Holds the controller's queue inside its first batch until the gate opens.
    void pauseAfterFirstRequest(const QUuid& id, SystemVolumeAdjustment adjustment = increase)
    {
        audio.close();
        controller.adjust(adjustment, id);
        desktop.scheduler().waitForBlockedWaits(1);
    }
    void resume()
    {
        audio.open();
        desktop.settle();
    }

    VirtualDesktop desktop;
    GatedAudio audio;
    SystemVolumeController controller;
    QList<Report> reports;
};

TEST(VolumeRequestBuffer, MergesIntoTheLastBatchReplacesAnOppositeOneWhenFullAndOtherwiseRefuses)
{
    const auto ids = makeIDs(70);
    VolumeRequestBuffer buffer;
    for (int i = 0; i < 5; ++i)
        buffer.add(increase, ids[i]);
    EXPECT_EQ(buffer.batches, (QList<VolumeRequestBatch>{{increase, ids.mid(0, 4)}, {increase, {ids[4]}}}));

    // Fill to 16 batches by alternating directions; the last one is an increase.
    VolumeRequestBuffer full;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(full.add(i % 2 ? increase : decrease, ids[i]).kind, Addition::Kind::appended);
    EXPECT_EQ(full.add(increase, ids[16]).kind, Addition::Kind::coalesced);
    EXPECT_EQ(full.add(decrease, ids[17]), (Addition{Addition::Kind::replacedLast, {ids[15], ids[16]}}));
    EXPECT_EQ(full.batches.size(), 16);
    EXPECT_EQ(full.batches.last(), (VolumeRequestBatch{decrease, {ids[17]}}));
    for (int i = 18; i < 21; ++i)
        EXPECT_EQ(full.add(decrease, ids[i]).kind, Addition::Kind::coalesced);
    EXPECT_EQ(full.add(decrease, ids[21]).kind, Addition::Kind::full);
    // Only the last batch is merged into: an increase replaces the full decrease batch.
    EXPECT_EQ(
        full.add(increase, ids[22]).supersededBindingIDs, (QList<QUuid>{ids[17], ids[18], ids[19], ids[20]}));
}

TEST_F(SystemVolumeControllerTest, RequestsArrivingWhileBusyAreAppliedInBatchesOfFour)
{
    setMainVolume(0.0f);
    const auto ids = makeIDs(6);
    pauseAfterFirstRequest(ids[0]);
    for (int i = 1; i < 6; ++i)
        controller.adjust(increase, ids[i]);
    desktop.settle();
    EXPECT_TRUE(reports.isEmpty());
    resume();

    const auto writes = desktop.audio().writes();
    ASSERT_EQ(writes.size(), 3);
    // +0.1 for the one in hand, then +0.4 for four merged requests, then +0.1 for the fifth.
    EXPECT_FLOAT_EQ(writes[0].value, 0.1f);
    EXPECT_FLOAT_EQ(writes[1].value, 0.5f);
    EXPECT_FLOAT_EQ(writes[2].value, 0.6f);
    QList<Report> expected;
    for (const auto& id : ids)
        expected.append({id, std::nullopt});
    EXPECT_EQ(reports, expected);
}

TEST_F(SystemVolumeControllerTest, EachRequestMovesTheVolumeByATenthWithinZeroToOne)
{
    const struct {
        float start;
        SystemVolumeAdjustment adjustment;
        float expected;
    } cases[] = {
        {0.5f, increase, 0.6f},
        {0.5f, decrease, 0.4f},
        {0.95f, increase, 1.0f},
        {1.0f, increase, 1.0f},
        {0.05f, decrease, 0.0f},
        {0.0f, decrease, 0.0f},
        // A driver reporting a value outside the range is clamped before the step.
        {1.7f, decrease, 0.9f},
        {-0.3f, increase, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << (c.adjustment == increase ? " up" : " down"));
        setMainVolume(c.start);
        reports.clear();
        const QUuid id = QUuid::createUuid();
        controller.adjust(c.adjustment, id);
        desktop.settle();
        EXPECT_NEAR(mainVolume(), c.expected, 1e-6);
        EXPECT_EQ(reports, (QList<Report>{{id, std::nullopt}}));
    }
}

TEST_F(SystemVolumeControllerTest, DeviceProblemsFailEveryRequestOfTheBatchWithTheirSentence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto mainOnly = [](float value) {
        VirtualAudioDevice device;
        device.volumes = {{platform::mainVolumeElement, value}};
        device.settable = {platform::mainVolumeElement};
        return device;
    };
    const auto channels = [](float left, float right) {
        VirtualAudioDevice device;
        device.volumes = {{1, left}, {2, right}};
        device.settable = {1, 2};
        return device;
    };
    auto readFails = mainOnly(0.5f);
    readFails.failingReads = {platform::mainVolumeElement};
    auto writeFails = mainOnly(0.5f);
    writeFails.failingWrites = {platform::mainVolumeElement};
    auto notSettable = mainOnly(0.5f);
    notSettable.settable.clear();
    auto channelReadFails = channels(0.5f, 0.5f);
    channelReadFails.failingReads = {2};

    const struct {
        const char* name;
        std::optional<VirtualAudioDevice> device;
        std::optional<platform::AudioDeviceId> defaultDevice;
        Failure failure;
        const char* sentence;
    } cases[] = {
        {"no default output", mainOnly(0.5f), std::nullopt, Failure::noDefaultOutputDevice,
            "TAV could not find the current audio output device."},
        {"default output 0", mainOnly(0.5f), 0, Failure::noDefaultOutputDevice,
            "TAV could not find the current audio output device."},
        {"no volume at all", VirtualAudioDevice{}, speakers, Failure::unsupportedOutputDevice,
            "The current audio output does not support software volume control."},
        {"main volume not settable", notSettable, speakers, Failure::unsupportedOutputDevice,
            "The current audio output does not support software volume control."},
        {"main read fails", readFails, speakers, Failure::couldNotReadVolume,
            "TAV could not read the current output volume."},
        {"main volume not a number", mainOnly(nan), speakers, Failure::couldNotReadVolume,
            "TAV could not read the current output volume."},
        {"channel read fails", channelReadFails, speakers, Failure::couldNotReadVolume,
            "TAV could not read the current output volume."},
        {"channel not a number", channels(0.5f, nan), speakers, Failure::couldNotReadVolume,
            "TAV could not read the current output volume."},
        {"main write fails", writeFails, speakers, Failure::couldNotSetVolume,
            "TAV could not change the current output volume."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.audio().setDevice(speakers, *c.device);
        desktop.audio().setDefaultOutputDevice(c.defaultDevice);
        reports.clear();
        const auto ids = makeIDs(2);
        pauseAfterFirstRequest(QUuid::createUuid(), decrease);
        controller.adjust(increase, ids[0]);
        controller.adjust(increase, ids[1]);
        reports.clear();
        resume();
        // The first report belongs to the request that held the queue.
        ASSERT_EQ(reports.size(), 3);
        EXPECT_EQ(reports.mid(1), (QList<Report>{{ids[0], c.failure}, {ids[1], c.failure}}));
        EXPECT_EQ(SystemVolumeController::description(c.failure), QString::fromUtf8(c.sentence));
    }
    EXPECT_TRUE(desktop.audio().writes().isEmpty());
}

TEST_F(SystemVolumeControllerTest, WithoutAMainVolumeThePreferredChannelsChangeTogetherOrNotAtAll)
{
    const auto device = [](std::optional<std::array<quint32, 2>> preferred, QSet<quint32> failingWrites) {
        VirtualAudioDevice d;
        d.volumes = {{1, 0.2f}, {2, 0.4f}, {3, 0.6f}};
        d.settable = {1, 2, 3};
        d.preferredStereoChannels = preferred;
        d.failingWrites = failingWrites;
        return d;
    };
    const struct {
        const char* name;
        VirtualAudioDevice device;
        std::optional<Failure> failure;
        QList<VolumeWrite> writes;
    } cases[] = {
        {"channels 1 and 2 by default", device(std::nullopt, {}), std::nullopt,
            {{speakers, 1, 0.3f}, {speakers, 2, 0.5f}}},
        {"preferred channels", device(std::array<quint32, 2>{3, 1}, {}), std::nullopt,
            {{speakers, 3, 0.7f}, {speakers, 1, 0.3f}}},
        {"a repeated preferred channel counts once", device(std::array<quint32, 2>{3, 3}, {}), std::nullopt,
            {{speakers, 3, 0.7f}}},
        {"no usable preferred channel", device(std::array<quint32, 2>{0, 0}, {}), std::nullopt,
            {{speakers, 1, 0.3f}, {speakers, 2, 0.5f}}},
        {"second write fails: the first is put back", device(std::nullopt, {2}), Failure::couldNotSetVolume,
            {{speakers, 1, 0.3f}, {speakers, 1, 0.2f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDesktop desktop;
        desktop.audio().setDevice(speakers, c.device);
        SystemVolumeController controller(
            desktop.scheduler(), desktop.audio(), desktop.scheduler().mainQueue());
        QList<Report> reports;
        controller.onAdjusted = [&](const QUuid& id) { reports.append({id, std::nullopt}); };
        controller.onFailure = [&](const QUuid& id, Failure failure) { reports.append({id, failure}); };
        const QUuid id = QUuid::createUuid();
        controller.adjust(increase, id);
        desktop.settle();
        EXPECT_EQ(reports, (QList<Report>{{id, c.failure}}));
        const auto writes = desktop.audio().writes();
        ASSERT_EQ(writes.size(), c.writes.size());
        for (qsizetype i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].element, c.writes[i].element);
            EXPECT_FLOAT_EQ(writes[i].value, c.writes[i].value);
        }
    }
}

TEST_F(SystemVolumeControllerTest, AFullBufferSupersedesTheOppositeLastBatchOrRefusesTheRequest)
{
    setMainVolume(0.5f);
    const auto ids = makeIDs(24);
    pauseAfterFirstRequest(ids[0]);
    // Sixteen waiting batches, alternating, the last an increase.
    for (int i = 1; i <= 16; ++i)
        controller.adjust(i % 2 ? decrease : increase, ids[i]);
    controller.adjust(decrease, ids[17]); // replaces the increase of ids[16]
    for (int i = 18; i <= 20; ++i)
        controller.adjust(decrease, ids[i]); // merged: the decrease batch is full now
    controller.adjust(decrease, ids[21]);
    desktop.settle();
    EXPECT_EQ(reports,
        (QList<Report>{{ids[16], Failure::supersededByNewDirection}, {ids[21], Failure::requestQueueFull}}));
    EXPECT_EQ(SystemVolumeController::description(Failure::supersededByNewDirection),
        QStringLiteral("A pending volume change was replaced by a newer request in the opposite direction."));
    EXPECT_EQ(SystemVolumeController::description(Failure::requestQueueFull),
        QStringLiteral("TAV is still processing volume changes. Try again in a moment."));

    reports.clear();
    resume();
    // Every other request ends in exactly one report, in order.
    QList<Report> expected;
    for (int i = 0; i <= 15; ++i)
        expected.append({ids[i], std::nullopt});
    for (int i = 17; i <= 20; ++i)
        expected.append({ids[i], std::nullopt});
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(desktop.audio().writes().size(), 17);
}

TEST_F(SystemVolumeControllerTest, StopDropsWaitingRequestsSilentlyAndRefusesNewOnes)
{
    setMainVolume(0.5f);
    const auto ids = makeIDs(3);
    pauseAfterFirstRequest(ids[0]);
    controller.adjust(increase, ids[1]);
    controller.stop();
    controller.adjust(increase, ids[2]);
    resume();
    // The batch in hand still finishes; the waiting one is dropped without a report.
    EXPECT_EQ(reports, (QList<Report>{{ids[2], Failure::controllerStopped}, {ids[0], std::nullopt}}));
    EXPECT_EQ(SystemVolumeController::description(Failure::controllerStopped),
        QStringLiteral("TAV is shutting down and cannot change the volume."));
    EXPECT_EQ(desktop.audio().writes().size(), 1);
}

TEST(SystemVolumeController, ReportsStillQueuedWhenTheControllerIsDestroyedAreDropped)
{
    VirtualDesktop desktop;
    const auto callbacks = std::make_shared<HeldQueue>();
    int reports = 0;
    {
        SystemVolumeController controller(desktop.scheduler(), desktop.audio(), callbacks);
        controller.onAdjusted = [&](const QUuid&) { ++reports; };
        controller.adjust(increase, QUuid::createUuid());
        desktop.settle();
        controller.adjust(increase, QUuid::createUuid());
        desktop.settle();
        callbacks->runOne();
        EXPECT_EQ(reports, 1);
    }
    callbacks->runOne();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(desktop.audio().writes().size(), 2);
}

} // namespace
