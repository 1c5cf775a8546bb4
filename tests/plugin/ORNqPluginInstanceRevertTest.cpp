#include "plugin/ORNqPluginInstance.h"

#include "core/ORNqParamCatalogue.h"
#include "core/SharedConstants.h"
#include "hardware/HidAutomatableParameter.h"
#include "hardware/ORNqHidManager.h"
#include "support/MessagePump.h"
#include "support/RecordingListeners.h"
#include "support/SimulatedBusFixture.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing::SimulatedUnit;


/** A field of the unit report and the value a parameter takes from it, worked out here from
    the report's documented scales: knobs raw x 0.1, GAIN (80 - raw) x 0.1 dB, switches on/off. */
struct Field
{
    int id;
    int byte;
    juce::uint8 mask;
    juce::uint8 factoryRaw; // what the unit holds when it is plugged in
    float factoryValue;
    float pluginValue; // what the plug-in holds instead, and pushes on connection
};

/** The bus fixture with recorders of registry values. */
struct RevertHardwareSettings : testing::SimulatedBusFixture
{
    ~RevertHardwareSettings() override
    {
        for (auto& r : recorders)
            r.instance->getParamsManager().removeAutomatableParamListener (r.recorder.get(), r.id);
    }

    SimulatedUnit& plug (juce::uint32 serial, const std::vector<Field>& fields)
    {
        auto& unit = SimulatedBusFixture::plug (serial);

        for (const auto& f : fields)
        {
            const auto byte = unit.getReport()[(size_t) f.byte];
            unit.setByte (f.byte, (juce::uint8) ((byte & ~f.mask) | f.factoryRaw));
        }

        return unit;
    }

    /** Records what the registry of p reports for id from now on. */
    testing::RecordingAutomatableListener& record (ORNqPluginInstance& p, int id)
    {
        recorders.push_back ({ &p, id, std::make_unique<testing::RecordingAutomatableListener>() });
        p.getParamsManager().addAutomatableParamListener (recorders.back().recorder.get(), id, true);
        return *recorders.back().recorder;
    }

    static bool connected (ORNqPluginInstance& p) { return (bool) p.getParamsManager().getNonAutomatableValue (isConnected); }

    static bool unitHolds (const SimulatedUnit& unit, const std::vector<Field>& fields, bool factory)
    {
        const auto report = unit.getReport();

        for (const auto& f : fields)
            if ((report[(size_t) f.byte] & f.mask) != (factory ? f.factoryRaw : toRaw (f)))
                return false;

        return true;
    }

    /** The raw value of the plug-in's value, by the same documented scales. */
    static int toRaw (const Field& f)
    {
        if (f.mask != 0xFF)
            return f.pluginValue != 0.0f ? f.mask : 0;

        if (f.id == gainCh1 || f.id == gainCh2)
            return (int) std::floor ((8.0 - f.pluginValue) * 10.0 + 0.5);

        return (int) (f.pluginValue * 10.0f);
    }

    /** The first answer since from that gave any of the fields its factory value. */
    static std::vector<juce::uint8> firstRecallAnswer (const SimulatedUnit& unit, size_t from, const std::vector<Field>& fields)
    {
        for (const auto& answer : setCommandsSince (unit, from))
            for (const auto& f : fields)
                if ((answer[(size_t) f.byte + 1] & f.mask) == f.factoryRaw)
                    return answer;

        return {};
    }

    static bool waitForReports (const SimulatedUnit& unit, int n)
    {
        const auto target = unit.getNumReportsSent() + n;
        return waitFor ([&]
                        { return unit.getNumReportsSent() >= target; });
    }

    static void postRevert (ORNqPluginInstance& p) { p.postCommand (std::make_unique<WfCommand> (cmdRevertHardwareSettings)); }

    struct Recorder
    {
        ORNqPluginInstance* instance;
        int id;
        std::unique_ptr<testing::RecordingAutomatableListener> recorder;
    };

    std::vector<Recorder> recorders;
};

/** True once the recorder saw a gesture from the unit's mirror open and close around value. */
bool sawOneGestureFromTheUnit (const testing::RecordingAutomatableListener& r, float value)
{
    int begins = 0, ends = 0;
    bool lastChangeIsValue = false;

    for (const auto& e : r.events)
    {
        if (dynamic_cast<HidAutomatableParameter*> (e.source) == nullptr)
            return false;

        begins += e.kind == testing::AutomatableEvent::gestureBegin ? 1 : 0;
        ends += e.kind == testing::AutomatableEvent::gestureEnd ? 1 : 0;

        if (e.kind == testing::AutomatableEvent::change)
            lastChangeIsValue = e.value == value;
    }

    return begins == 1 && ends == 1 && lastChangeIsValue
           && r.events.front().kind == testing::AutomatableEvent::gestureBegin
           && r.events.back().kind == testing::AutomatableEvent::gestureEnd;
}
} // namespace

//==============================================================================
TEST_F (RevertHardwareSettings, AWholeUnitGetsItsOwnSettingsBackAndThePluginTakesThem)
{
    const std::vector<Field> fields {
        { loBoostCh1, 12, 0xFF, 30, 3.0f, 7.0f },
        { loBoostCh2, 26, 0xFF, 45, 4.5f, 6.0f },
        { gainCh1, 22, 0xFF, 60, 2.0f, -4.0f },
        { gainCh2, 36, 0xFF, 100, -2.0f, 5.0f },
        { valveEngage, 25, 0x10, 0x10, 1.0f, 0.0f },
    };

    auto& unit = plug (41, fields);
    auto& p = newInstance (2);
    auto& pm = p.getParamsManager();
    pm.setAutomatableValue (nullptr, channelLinked, 0.0f);

    for (const auto& f : fields)
        pm.setAutomatableValue (nullptr, f.id, f.pluginValue);

    // On connection the plug-in's settings win; the unit's own are kept for the recall.
    ASSERT_TRUE (waitFor ([&]
                          { return connected (p) && unitHolds (unit, fields, false); }));

    // Changes made since the connection are given up by the recall too.
    pm.setAutomatableValue (nullptr, loBoostCh1, 8.0f);
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getReport()[12] == 80; }));
    ASSERT_TRUE (waitForReports (unit, 30));

    std::vector<testing::RecordingAutomatableListener*> recorded;

    for (const auto& f : fields)
        recorded.push_back (&record (p, f.id));

    const auto untouched = pm.getAutomatableValue (loCutCh1);
    const auto from = unit.getWrites().size();
    postRevert (p);

    ASSERT_TRUE (waitFor ([&]
                          {
                              for (size_t i = 0; i < fields.size(); ++i)
                                  if (! sawOneGestureFromTheUnit (*recorded[i], fields[i].factoryValue))
                                      return false;

                              return unitHolds (unit, fields, true);
                          }));

    for (const auto& f : fields)
        EXPECT_FLOAT_EQ (pm.getAutomatableValue (f.id), f.factoryValue) << getAutomatableParamName (f.id, false);

    EXPECT_FLOAT_EQ (pm.getAutomatableValue (loCutCh1), untouched);

    // The unit got all of its settings back in one answer.
    const auto answer = firstRecallAnswer (unit, from, fields);
    ASSERT_FALSE (answer.empty());

    for (const auto& f : fields)
        EXPECT_EQ (answer[(size_t) f.byte + 1] & f.mask, f.factoryRaw) << "byte " << f.byte;

    // The values taken from the unit are not sent back to it as changes, and the bridge runs on.
    ASSERT_TRUE (waitForReports (unit, 150));
    EXPECT_TRUE (unitHolds (unit, fields, true));
    pm.setAutomatableValue (nullptr, gainCh2, 1.0f);
    EXPECT_TRUE (waitFor ([&]
                          { return unit.getReport()[36] == 70; }));
}

TEST_F (RevertHardwareSettings, AUnitSharedByTwoOneChannelInstancesIsRecalledAndBothFollow)
{
    // CH1's fields for the CH1 instance, CH2's for the CH2 instance: a one-channel instance
    // uses the CH1 ids for its own half.
    const std::vector<Field> left {
        { loBoostCh1, 12, 0xFF, 30, 3.0f, 7.0f },
        { gainCh1, 22, 0xFF, 60, 2.0f, -4.0f },
    };
    const std::vector<Field> right {
        { loBoostCh1, 26, 0xFF, 45, 4.5f, 6.0f },
        { gainCh1, 36, 0xFF, 100, -2.0f, 5.0f },
    };
    std::vector<Field> both (left);
    both.insert (both.end(), right.begin(), right.end());

    auto& unit = plug (42, both);
    auto& ch2 = newInstance (1);
    auto& ch1 = newInstance (1);

    for (auto [p, fields] : { std::pair (&ch1, &left), std::pair (&ch2, &right) })
        for (const auto& f : *fields)
            p->getParamsManager().setAutomatableValue (nullptr, f.id, f.pluginValue);

    ASSERT_TRUE (waitFor ([&]
                          {
                              const auto list = ch1.getHidManager()->getConnectionList();
                              return ! list.empty() && list.front().availability == UnitAvailability::available;
                          }));
    ch2.connectToDeviceChannel (42, 1);
    ASSERT_TRUE (waitFor ([&]
                          { return connected (ch1) && connected (ch2) && unitHolds (unit, both, false); }));
    ASSERT_TRUE (waitForReports (unit, 30));

    auto& ch1Gain = record (ch1, gainCh1);
    auto& ch2Gain = record (ch2, gainCh1);
    const auto from = unit.getWrites().size();

    // Through either instance: the recall is the unit's.
    postRevert (ch2);

    ASSERT_TRUE (waitFor ([&]
                          {
                              return sawOneGestureFromTheUnit (ch1Gain, 2.0f) && sawOneGestureFromTheUnit (ch2Gain, -2.0f)
                                     && unitHolds (unit, both, true);
                          }));

    for (auto [p, fields] : { std::pair (&ch1, &left), std::pair (&ch2, &right) })
        for (const auto& f : *fields)
            EXPECT_FLOAT_EQ (p->getParamsManager().getAutomatableValue (f.id), f.factoryValue) << "byte " << f.byte;

    const auto answer = firstRecallAnswer (unit, from, both);
    ASSERT_FALSE (answer.empty());

    for (const auto& f : both)
        EXPECT_EQ (answer[(size_t) f.byte + 1] & f.mask, f.factoryRaw) << "byte " << f.byte;

    // The instances took the settings from the unit's reports and send nothing back.
    ASSERT_TRUE (waitForReports (unit, 150));
    EXPECT_TRUE (unitHolds (unit, both, true));
}

TEST_F (RevertHardwareSettings, WithoutABoundUnitNothingHappens)
{
    auto& p = newInstance (2);
    auto& pm = p.getParamsManager();
    pm.setAutomatableValue (nullptr, gainCh1, -3.0f);
    auto& gain = record (p, gainCh1);

    postRevert (p);
    testing::pumpMessages (3);

    EXPECT_EQ (p.getHidBridgeStereo(), nullptr);
    EXPECT_FLOAT_EQ (pm.getAutomatableValue (gainCh1), -3.0f);
    EXPECT_TRUE (gain.events.empty());
}
