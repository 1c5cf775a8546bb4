// Random sequences of what users, hosts and units do to a plug-in bound to a unit, checked
// after every settle: the unit and every instance bound to it agree on every field the unit
// holds, and every value either holds was chosen by someone in the sequence.
//
// The sequences are made from seeds: 40 by default; a longer run is asked for with
// WFVORN_INVARIANT_SEEDS (a count, "1000", or a range, "5000-5999"), e.g.
//     WFVORN_INVARIANT_SEEDS=1000 xvfb-run -a build-test/tests/WFvORNTests --gtest_filter='UnitAndPluginAgree.*'
// WFVORN_INVARIANT_LENGTH sets the operations per sequence. A failing seed is printed with the
// shortest sequence found that still fails, one operation a line (the first failing seed only;
// WFVORN_INVARIANT_SHRINK_SECONDS bounds the search, 30 s by default). To chase one fault,
// WFVORN_INVARIANT_KINDS keeps only the named kinds of operations ("recall,unitLink"), and
// WFVORN_INVARIANT_VERBOSE prints every field of the units and instances after each operation.
// WFVORN_INVARIANT_KEEP, with one seed, runs only the named operations of its sequence, as a
// shortest sequence found prints them.
//
// The simulated unit moves its linked channels its own way, and these checks depend on it:
// linked before and after a change, it copies a change made to one side to the other, keeps a
// change made to both sides in one report as sent, and copies nothing when its link goes on or
// off.

#include "plugin/ORNqPluginInstance.h"

#include "core/ORNqParamCatalogue.h"
#include "core/PresetManager.h"
#include "core/SharedConstants.h"
#include "hardware/ORNqHidBridgeChannel.h"
#include "hardware/ORNqHidBridgeStereo.h"
#include "hardware/UnitReport.h"
#include "support/LockstepRig.h"
#include "support/MessagePump.h"
#include "support/PluginStateFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

// Compiled in a batch with other tests: every name of this file lives in its own namespace.
namespace unit_and_plugin_agree
{
namespace
{
using testing::LockstepRig;
using testing::SimulatedUnit;

//==============================================================================
// The unit's fields, as the plug-in names them

/** A field of the unit: its byte and bits, and the plug-in's parameter that mirrors it. */
struct Field
{
    const char* name;
    int byte;
    juce::uint8 mask;
    int id; // automatable id, or -1 for a flag
    int flagId; // non-automatable id of a flag, or -1
};

constexpr int numChannelFields = 20; // ten pairs, CH1 id even, its CH2 partner the next id
constexpr int valveField = 20, linkField = 21, selectedField = 22, quantizeField = 23, numFields = 24;

std::array<Field, numFields> makeFields()
{
    struct Pair
    {
        const char* name;
        int byte;
        juce::uint8 mask;
        int ch1Id;
    };

    const Pair pairs[] = {
        { "ENGAGE", 25, 0x20, engageCh1 },
        { "LO BOOST", 12, 0xFF, loBoostCh1 },
        { "LO CUT", 14, 0xFF, loCutCh1 },
        { "LO Hz", 24, 0x03, loHzCh1 },
        { "HI BOOST CURVE", 20, 0xFF, hiBoostCurveCh1 },
        { "HI BOOST", 16, 0xFF, hiBoostCh1 },
        { "HI BOOST KHz", 24, 0xF0, hiBoostKHzCh1 },
        { "HI CUT", 18, 0xFF, hiCutCh1 },
        { "HI CUT KHz", 25, 0x03, hiCutKHzCh1 },
        { "GAIN", 22, 0xFF, gainCh1 },
    };

    static std::array<std::string, numChannelFields> names;
    std::array<Field, numFields> fields {};

    for (const auto& pair : pairs)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto id = pair.ch1Id + channel;
            names[(size_t) id] = std::string (pair.name) + (channel == 0 ? " CH1" : " CH2");
            fields[(size_t) id] = { names[(size_t) id].c_str(), pair.byte + channel * UnitReport::ch2Offset, pair.mask, id, -1 };
        }
    }

    fields[valveField] = { "VALVE ENGAGE", 25, 0x10, valveEngage, -1 };
    fields[linkField] = { "CHANNEL LINKED", 40, 0x02, channelLinked, -1 };
    fields[selectedField] = { "SELECTED CHANNEL", 40, 0x01, -1, selectedChannel };
    fields[quantizeField] = { "QUANTIZE KNOBS", 40, 0x04, -1, quantizeKnobs };
    return fields;
}

const std::array<Field, numFields>& fields()
{
    static const auto f = makeFields();
    return f;
}

int partnerOf (int field) { return field < numChannelFields ? (field ^ 1) : field; }

int unitRaw (const std::array<juce::uint8, 64>& report, int field)
{
    const auto& f = fields()[(size_t) field];
    return report[(size_t) f.byte] & f.mask;
}

/** The raw field value of a plug-in value of the field's parameter. */
int toRaw (int field, float value)
{
    const auto& f = fields()[(size_t) field];
    return makeToRawConverter (f.id) (value);
}

/** A raw value the unit's panel can show for a field: one the plug-in reads and writes back
    unchanged (a knob's detents and steps). */
int panelRaw (int field, float value)
{
    const auto& f = fields()[(size_t) field];
    const auto there = makeToRawConverter (f.id);
    const auto back = makeFromRawConverter (f.id);
    auto raw = there (value);

    for (int i = 0; i < 4 && there (back (raw)) != raw; ++i)
        raw = there (back (raw));

    return raw;
}

int pluginRaw (ORNqPluginInstance& p, int field, int paramId)
{
    const auto& f = fields()[(size_t) field];
    auto& pm = p.getParamsManager();

    if (f.flagId >= 0)
        return makeNonAutomatableToRaw (f.flagId) (pm.getNonAutomatableValue (f.flagId));

    return makeToRawConverter (f.id) (pm.getAutomatableValue (paramId));
}

/** A plug-in value of the parameter at this part of its range. */
float valueAt (int id, float proportion)
{
    return (float) getAutomatableRange (id, false).convertFrom0to1 (juce::jlimit (0.0f, 1.0f, proportion));
}

//==============================================================================
// Operations

enum class Kind
{
    userSet, // an instance's control moved by the user
    hostSet, // a host automation value for an instance
    userLink, // the user switches the link of an instance
    hostLink, // the host switches it
    selectChannel, // the user selects a channel
    unitKnob, // a front-panel change of one field
    unitLinkWithKnob, // the unit's LINK, with a knob in the same report interval
    unitLink, // the unit's LINK alone
    reports, // the unit sends a few reports
    settle, // everything settles, then the agreement is checked
    reset,
    recall,
    undo,
    redo,
    copy,
    paste,
    snapshotRow,
    saveState,
    loadState, // the host loads a state this instance saved
    menuPreset, // the preset menu loads a file of a state this instance saved
    replug,
    failRead,
    failOpensAndReplug,
    switchUnit, // the device menu puts an instance on the other unit
    join // another instance comes up
};

struct Op
{
    Kind kind;
    int a = 0, b = 0; // instance or unit, then a field, row, count or channel
    float x = 0.0f, y = 0.0f;
    int c = 0;
    int origin = -1; // its place in the sequence its seed made
};

const char* kindName (Kind k)
{
    switch (k)
    {
        case Kind::userSet:
            return "user sets";
        case Kind::hostSet:
            return "host sets";
        case Kind::userLink:
            return "user switches link";
        case Kind::hostLink:
            return "host switches link";
        case Kind::selectChannel:
            return "user selects channel";
        case Kind::unitKnob:
            return "unit panel sets";
        case Kind::unitLinkWithKnob:
            return "unit LINK and knob in one interval";
        case Kind::unitLink:
            return "unit LINK";
        case Kind::reports:
            return "unit reports";
        case Kind::settle:
            return "settle and check";
        case Kind::reset:
            return "resetPreset";
        case Kind::recall:
            return "revertHardwareSettings";
        case Kind::undo:
            return "undo";
        case Kind::redo:
            return "redo";
        case Kind::copy:
            return "copy";
        case Kind::paste:
            return "paste";
        case Kind::snapshotRow:
            return "snapshot row";
        case Kind::saveState:
            return "host saves state";
        case Kind::loadState:
            return "host loads state";
        case Kind::menuPreset:
            return "menu preset of saved state";
        case Kind::replug:
            return "unplug and replug";
        case Kind::failRead:
            return "read fails, unit stays";
        case Kind::failOpensAndReplug:
            return "replug with failing opens";
        case Kind::switchUnit:
            return "device menu switches to other unit";
        case Kind::join:
            return "another instance comes up";
    }

    return "?";
}

/** The kind's name in this file, as WFVORN_INVARIANT_KINDS takes it. */
const char* codeName (Kind k)
{
    static const char* const names[] = { "userSet", "hostSet", "userLink", "hostLink", "selectChannel", "unitKnob",
                                         "unitLinkWithKnob", "unitLink", "reports", "settle", "reset", "recall",
                                         "undo", "redo", "copy", "paste", "snapshotRow", "saveState", "loadState",
                                         "menuPreset", "replug", "failRead", "failOpensAndReplug", "switchUnit", "join" };
    return names[(int) k];
}

std::string describe (const Op& op)
{
    std::ostringstream s;
    s << kindName (op.kind);

    switch (op.kind)
    {
        case Kind::userSet:
        case Kind::hostSet:
            s << " instance " << op.a << " " << fields()[(size_t) op.b].name << " to " << op.x << " of its range";
            break;
        case Kind::userLink:
        case Kind::hostLink:
            s << " instance " << op.a << (op.b != 0 ? " on" : " off");
            break;
        case Kind::selectChannel:
            s << " instance " << op.a << " channel " << op.b;
            break;
        case Kind::unitKnob:
            s << " unit " << op.a << " " << fields()[(size_t) op.b].name << " to " << op.x << " of its range";
            break;
        case Kind::unitLinkWithKnob:
            s << " unit " << op.a << (op.c != 0 ? " on" : " off") << ", " << fields()[(size_t) op.b].name << " to " << op.x;
            break;
        case Kind::unitLink:
            s << " unit " << op.a << (op.c != 0 ? " on" : " off");
            break;
        case Kind::reports:
            s << " x" << op.b;
            break;
        case Kind::snapshotRow:
            s << " instance " << op.a << " row " << op.b;
            break;
        case Kind::loadState:
        case Kind::menuPreset:
            s << " instance " << op.a << " state " << op.b;
            break;
        case Kind::failOpensAndReplug:
            s << " unit " << op.a << ", " << op.b << " opens fail";
            break;
        case Kind::replug:
        case Kind::failRead:
            s << " unit " << op.a;
            break;
        case Kind::switchUnit:
            s << " instance " << op.a;
            break;
        case Kind::reset:
        case Kind::recall:
        case Kind::undo:
        case Kind::redo:
        case Kind::copy:
        case Kind::paste:
        case Kind::saveState:
            s << " instance " << op.a;
            break;
        case Kind::settle:
        case Kind::join:
            break;
    }

    return s.str();
}

/** A sequence: the instances' channel count, the units' panels, and the operations. */
struct Sequence
{
    int channels = 2;
    std::array<std::array<float, numFields>, 2> panels {}; // each unit's first settings, as parts of ranges
    std::vector<Op> ops;
};

std::string describe (const Sequence& s)
{
    std::ostringstream out;
    out << (s.channels == 2 ? "two-channel" : "one-channel") << " instances, " << s.ops.size() << " operations:\n";

    std::ostringstream kept;

    for (size_t i = 0; i < s.ops.size(); ++i)
    {
        out << "  " << i << ": " << describe (s.ops[i]) << "\n";

        if (s.ops[i].origin >= 0)
            kept << (kept.tellp() > 0 ? "," : "") << s.ops[i].origin;
    }

    out << "  (to run it again: WFVORN_INVARIANT_KEEP=" << kept.str() << " with its seed alone)\n";
    return out.str();
}

Sequence makeSequence (unsigned seed, int length)
{
    std::mt19937 random (seed);
    const auto pick = [&] (int n)
    { return (int) (random() % (unsigned) n); };
    const auto part = [&]
    { return (float) pick (1001) / 1000.0f; };

    Sequence s;
    s.channels = pick (3) == 0 ? 1 : 2;

    for (auto& panel : s.panels)
        for (auto& v : panel)
            v = part();

    // Weights of what happens, out of their sum.
    struct Weighted
    {
        Kind kind;
        int weight;
    };

    const Weighted weights[] = {
        { Kind::userSet, 14 },
        { Kind::hostSet, 8 },
        { Kind::userLink, 4 },
        { Kind::hostLink, 3 },
        { Kind::selectChannel, 3 },
        { Kind::unitKnob, 12 },
        { Kind::unitLinkWithKnob, 2 },
        { Kind::unitLink, 2 },
        { Kind::reports, 12 },
        { Kind::settle, 10 },
        { Kind::reset, 1 },
        { Kind::recall, 3 },
        { Kind::undo, 2 },
        { Kind::redo, 1 },
        { Kind::copy, 1 },
        { Kind::paste, 1 },
        { Kind::snapshotRow, 2 },
        { Kind::saveState, 2 },
        { Kind::loadState, 2 },
        { Kind::menuPreset, 1 },
        { Kind::replug, 1 },
        { Kind::failRead, 1 },
        { Kind::failOpensAndReplug, 1 },
        { Kind::switchUnit, 1 },
        { Kind::join, 1 },
    };

    // WFVORN_INVARIANT_KINDS narrows the operations to the named kinds (and settles), to look
    // for one fault while others are still open, e.g. "recall,unitKnob,unitLink".
    std::vector<Weighted> used (std::begin (weights), std::end (weights));

    if (const auto* only = std::getenv ("WFVORN_INVARIANT_KINDS"); only != nullptr && *only != 0)
    {
        const auto names = juce::StringArray::fromTokens (only, ",", "");

        for (auto& w : used)
            if (w.kind != Kind::settle && !names.contains (codeName (w.kind)))
                w.weight = 0;
    }

    int total = 0;

    for (const auto& w : used)
        total += w.weight;

    for (int i = 0; i < length; ++i)
    {
        auto r = pick (total);
        Kind kind = Kind::settle;

        for (const auto& w : used)
        {
            if (r < w.weight)
            {
                kind = w.kind;
                break;
            }

            r -= w.weight;
        }

        Op op { kind };
        op.a = pick (2);

        switch (kind)
        {
            case Kind::userSet:
            case Kind::hostSet:
            case Kind::unitKnob:
                op.b = pick (numChannelFields + 1); // a channel field or VALVE ENGAGE
                op.x = part();
                break;
            case Kind::unitLinkWithKnob:
                op.b = pick (numChannelFields);
                op.x = part();
                op.c = pick (2);
                break;
            case Kind::unitLink:
                op.c = pick (2);
                break;
            case Kind::userLink:
            case Kind::hostLink:
            case Kind::selectChannel:
                op.b = pick (2);
                break;
            case Kind::reports:
                op.b = 1 + pick (3);
                break;
            case Kind::snapshotRow:
                op.b = pick (3);
                break;
            case Kind::loadState:
            case Kind::menuPreset:
                op.b = pick (4);
                break;
            case Kind::failOpensAndReplug:
                op.b = 1 + pick (2);
                break;
            case Kind::settle:
            case Kind::reset:
            case Kind::recall:
            case Kind::undo:
            case Kind::redo:
            case Kind::copy:
            case Kind::paste:
            case Kind::saveState:
            case Kind::replug:
            case Kind::failRead:
            case Kind::switchUnit:
            case Kind::join:
                break;
        }

        op.origin = i;
        s.ops.push_back (op);
    }

    // WFVORN_INVARIANT_KEEP runs only the operations at these places of the seed's sequence
    // (a shortest sequence printed on failure names them), then a settle.
    if (const auto* keep = std::getenv ("WFVORN_INVARIANT_KEEP"); keep != nullptr && *keep != 0)
    {
        const auto places = juce::StringArray::fromTokens (keep, ",", "");
        std::vector<Op> kept;

        for (const auto& op : s.ops)
            if (places.contains (juce::String (op.origin)))
                kept.push_back (op);

        s.ops = kept;
    }

    s.ops.push_back ({ Kind::settle });
    return s;
}

//==============================================================================
/** Runs a sequence in a new rig and checks it at every settle. */
class SequenceRun
{
public:
    explicit SequenceRun (const Sequence& s)
        : sequence (s)
    {
    }

    ~SequenceRun()
    {
        for (auto& file : presetFiles)
            file.deleteFile();
    }

    /** The first failure, or empty. failedAt is the index of the operation it was found after. */
    std::string run (size_t& failedAt, std::string* trace = nullptr)
    {
        traceOut = trace;

        for (int u = 0; u < 2; ++u)
            units[(size_t) u] = &plugUnit (u);

        addInstance();
        auto& first = *rig.getInstances().front();
        rig.step(); // identifies the units

        if (sequence.channels == 2)
            first.connectToDevice (serials[0]);
        else
            first.connectToDeviceChannel (serials[0], 0);

        if (std::getenv ("WFVORN_INVARIANT_VERBOSE") != nullptr)
            std::cout << "start:\n"
                      << dump();

        const auto settleFailure = settleAndCheck();

        if (!settleFailure.empty())
        {
            failedAt = 0;
            return "at the start: " + settleFailure;
        }

        for (size_t i = 0; i < sequence.ops.size(); ++i)
        {
            rig.advanceClock (600); // every operation its own undo step
            apply (sequence.ops[i]);

            if (std::getenv ("WFVORN_INVARIANT_VERBOSE") != nullptr)
                std::cout << i << ": " << describe (sequence.ops[i]) << "\n"
                          << dump();

            if (sequence.ops[i].kind == Kind::settle)
            {
                const auto failure = settleAndCheck();

                if (std::getenv ("WFVORN_INVARIANT_VERBOSE") != nullptr)
                    std::cout << "  settled:\n"
                              << dump();

                if (traceOut != nullptr)
                {
                    // Traced: every settle's state and findings, to the end of the sequence.
                    *traceOut += snapshotOfEverything() + "|" + failure + "|";
                    continue;
                }

                if (!failure.empty())
                {
                    failedAt = i;
                    return failure;
                }
            }
        }

        return {};
    }

private:
    SimulatedUnit& plugUnit (int u)
    {
        return rig.plug (serials[(size_t) u], [&] (SimulatedUnit& unit)
                         {
                             auto report = unit.getReport();
                             const auto& panel = sequence.panels[(size_t) u];

                             // A shared unit runs unlinked; a two-channel one starts either way.
                             for (int field = 0; field <= linkField; ++field)
                             {
                                 if (field == linkField && sequence.channels == 1)
                                     continue;

                                 const auto raw = panelRaw (field, valueAt (fields()[(size_t) field].id, panel[(size_t) field]));
                                 writeRaw (report, field, raw);
                             }

                             writeRaw (report, selectedField, panel[selectedField] < 0.5f ? 0 : 1);

                             for (int i = 12; i < 64; ++i)
                                 unit.setByte (i, report[(size_t) i]);

                             for (int field = 0; field < numFields; ++field)
                                 choose (field, unitRaw (unit.getReport(), field)); });
    }

    static void writeRaw (std::array<juce::uint8, 64>& report, int field, int raw)
    {
        const auto& f = fields()[(size_t) field];
        report[(size_t) f.byte] = (juce::uint8) ((report[(size_t) f.byte] & ~f.mask) | (raw & f.mask));

        if (field == valveField) // the unit carries the valve stage in both channels' bytes
            report[(size_t) f.byte + UnitReport::ch2Offset] = (juce::uint8) ((report[(size_t) f.byte + UnitReport::ch2Offset] & ~f.mask) | (raw & f.mask));
    }

    ORNqPluginInstance& addInstance()
    {
        auto& p = rig.newInstance (sequence.channels);
        auto ui = std::make_unique<testing::FakePresetUserInterface>();
        p.setPresetUserInterface (std::move (ui));
        savedStates.emplace_back();

        // Its first settings are chosen: each for its own field, and a one-channel instance's
        // for either half.
        for (int field = 0; field < numFields; ++field)
        {
            if (sequence.channels == 1 && field < numChannelFields)
            {
                if ((field & 1) == 0)
                {
                    choose (field, pluginRaw (p, field, field));
                    choose (field + 1, pluginRaw (p, field, field));
                }
            }
            else
            {
                choose (field, pluginRaw (p, field, fields()[(size_t) field].id));
            }
        }

        return p;
    }

    void choose (int field, int raw) { chosen[(size_t) field].insert (raw); }

    ORNqPluginInstance* instance (int index) const
    {
        const auto& all = rig.getInstances();
        return all.empty() ? nullptr : all[(size_t) index % all.size()].get();
    }

    /** The unit an instance is bound to and its half (2: the whole unit), or null. */
    SimulatedUnit* boundUnit (ORNqPluginInstance& p, int& half) const
    {
        auto& pm = p.getParamsManager();

        // Bound or not, a one-channel instance's settings belong to the half it remembers.
        half = p.getHidBridgeStereo() != nullptr || sequence.channels == 2 ? 2 : (int) pm.getNonAutomatableValue (connectedDevChannel);

        if (!(bool) pm.getNonAutomatableValue (isConnected))
            return nullptr;

        if (p.getHidBridgeStereo() == nullptr && p.getHidBridgeChannel() == nullptr)
            return nullptr;

        return rig.findUnit ((juce::int64) pm.getNonAutomatableValue (connectedDevSn));
    }

    bool unitLinked (ORNqPluginInstance& p) const
    {
        int half = 0;
        auto* unit = boundUnit (p, half);
        return unit != nullptr && (unit->getReport()[40] & 0x02) != 0;
    }

    static bool pluginLinked (ORNqPluginInstance& p) { return p.getParamsManager().getAutomatableValue (channelLinked) >= 0.5f; }

    /** A value set on a channel field of an instance: chosen for the field, and for its partner
        where the plug-in's or the unit's link may copy it. */
    void chooseForInstance (int field, int raw, bool mayCopy)
    {
        if (sequence.channels == 1 && field < numChannelFields)
        {
            choose (field & ~1, raw);
            choose ((field & ~1) + 1, raw);
            return;
        }

        choose (field, raw);

        if (mayCopy && field < numChannelFields)
            choose (partnerOf (field), raw);
    }

    void setFromUser (ORNqPluginInstance& p, int id, float value)
    {
        auto& pm = p.getParamsManager();
        pm.beginChangeGesture (nullptr, id);
        pm.setAutomatableValue (nullptr, id, value);
        pm.endChangeGesture (nullptr, id);
    }

    void setFromHost (ORNqPluginInstance& p, int id, float value)
    {
        // As automation plays: the host sets the value and tells the plug-in nothing else.
        p.getParameters()[id]->setValue ((float) getAutomatableRange (id, false).convertTo0to1 (value));
        p.getParamsManager().settleOnMessageThread();
    }

    /** The user's link-on in a two-channel instance copies the selected channel's settings but
        ENGAGE to the other channel. */
    void chooseLinkCopy (ORNqPluginInstance& p)
    {
        if (sequence.channels != 2)
            return;

        const auto from = (int) p.getParamsManager().getNonAutomatableValue (selectedChannel);

        for (int field = 2; field < numChannelFields; field += 2)
            choose (field + 1 - from, pluginRaw (p, field + from, field + from));
    }

    void panelSet (SimulatedUnit& unit, int field, int raw)
    {
        const auto& f = fields()[(size_t) field];
        const auto before = unit.getReport();
        const auto linked = (before[40] & 0x02) != 0;
        unit.setByte (f.byte, (juce::uint8) ((before[(size_t) f.byte] & ~f.mask) | (raw & f.mask)));

        if (field == valveField)
        {
            const auto ch2 = unit.getReport()[(size_t) f.byte + UnitReport::ch2Offset];
            unit.setByte (f.byte + UnitReport::ch2Offset, (juce::uint8) ((ch2 & ~f.mask) | (raw & f.mask)));
        }

        choose (field, raw);

        if (linked)
            choose (partnerOf (field), raw);
    }

    static bool isBulk (Kind k)
    {
        switch (k)
        {
            case Kind::reset:
            case Kind::recall:
            case Kind::undo:
            case Kind::redo:
            case Kind::paste:
            case Kind::snapshotRow:
            case Kind::loadState:
            case Kind::menuPreset:
            case Kind::replug:
            case Kind::failOpensAndReplug:
            case Kind::failRead:
            case Kind::switchUnit:
            case Kind::join:
                return true;
            default:
                return false;
        }
    }

    /** A bulk change or a connection's push sends both channels of every pair in one answer; a
        linked unit copies a pair's side that changed alone to the other side (see above). So
        what a linked two-channel instance holds may end up on the partner side too. */
    void chooseLinkedUnitsCopies (const std::vector<bool>& linkedBefore)
    {
        if (sequence.channels != 2)
            return;

        for (size_t i = 0; i < rig.getInstances().size(); ++i)
        {
            auto& p = *rig.getInstances()[i];

            if (!(pluginLinked (p) || unitLinked (p) || (i < linkedBefore.size() && linkedBefore[i])))
                continue;

            for (int field = 0; field < numChannelFields; ++field)
                choose (partnerOf (field), pluginRaw (p, field, field));
        }
    }

    void apply (const Op& op)
    {
        std::vector<bool> linkedBefore;

        for (const auto& instanceBefore : rig.getInstances())
            linkedBefore.push_back (pluginLinked (*instanceBefore) || unitLinked (*instanceBefore));

        applyOnly (op);

        if (isBulk (op.kind))
        {
            // Chosen now, and again once the next report has been handled: a recall hands the
            // kept settings to the plug-in only then.
            chooseLinkedUnitsCopies (linkedBefore);
            copiesDue = linkedBefore;
        }
    }

    /** One report of every unit (see LockstepRig::step). */
    bool step()
    {
        const auto handled = rig.step();

        if (copiesDue.has_value())
        {
            chooseLinkedUnitsCopies (*copiesDue);
            copiesDue.reset();
        }

        return handled;
    }

    void applyOnly (const Op& op)
    {
        auto* p = instance (op.a);
        auto* unit = units[(size_t) op.a % 2];
        const auto twoChannel = sequence.channels == 2;

        switch (op.kind)
        {
            case Kind::userSet:
            case Kind::hostSet:
            {
                const auto id = fields()[(size_t) op.b].id;

                if (!twoChannel && op.b < numChannelFields && (op.b & 1) != 0)
                {
                    // A one-channel instance's CH2 parameters are inert, and its window shows
                    // none: only a host sets them, and what it sets is chosen for no field.
                    if (op.kind == Kind::hostSet)
                        setFromHost (*p, id, valueAt (id, op.x));

                    break;
                }

                const auto mayCopy = pluginLinked (*p) || unitLinked (*p);
                op.kind == Kind::userSet ? setFromUser (*p, id, valueAt (id, op.x)) : setFromHost (*p, id, valueAt (id, op.x));
                chooseForInstance (op.b, pluginRaw (*p, op.b, id), mayCopy);
                break;
            }

            case Kind::userLink:
            case Kind::hostLink:
            {
                const auto wasLinked = pluginLinked (*p);

                if (op.kind == Kind::userLink)
                    setFromUser (*p, channelLinked, (float) op.b);
                else
                    setFromHost (*p, channelLinked, (float) op.b);

                choose (linkField, toRaw (linkField, (float) op.b));

                if (op.kind == Kind::userLink && !wasLinked && op.b != 0)
                    chooseLinkCopy (*p);
                break;
            }

            case Kind::selectChannel:
                p->getParamsManager().setNonAutomatableValue (nullptr, selectedChannel, op.b);
                choose (selectedField, op.b);
                break;

            case Kind::unitKnob:
                if (rig.isPresent (*unit))
                    panelSet (*unit, op.b, panelRaw (op.b, valueAt (fields()[(size_t) op.b].id, op.x)));
                break;

            case Kind::unitLinkWithKnob:
            case Kind::unitLink:
                // A shared unit is not linked from its panel here: its header unlinks it on its
                // next answer, and it would hold the link until then.
                if (twoChannel && rig.isPresent (*unit))
                {
                    panelSet (*unit, linkField, op.c != 0 ? 0x02 : 0);

                    // A plug-in change still on its way reaches a unit linked by then, which
                    // copies it to the other side.
                    if (op.c != 0)
                        chooseLinkedUnitsCopies (std::vector<bool> (rig.getInstances().size(), true));

                    if (op.kind == Kind::unitLinkWithKnob)
                        panelSet (*unit, op.b, panelRaw (op.b, valueAt (fields()[(size_t) op.b].id, op.x)));
                }
                break;

            case Kind::reports:
                for (int i = 0; i < op.b; ++i)
                    step();
                break;

            case Kind::settle:
                break; // the caller checks

            case Kind::reset:
                p->postCommand (std::make_unique<WfCommand> (cmdResetPreset));
                rig.turn();
                break;

            case Kind::recall:
                p->postCommand (std::make_unique<WfCommand> (cmdRevertHardwareSettings));
                rig.turn();
                break;

            case Kind::undo:
            case Kind::redo:
            case Kind::copy:
            case Kind::paste:
            {
                const auto& id = op.kind == Kind::undo ? cmdUndo : op.kind == Kind::redo ? cmdRedo
                                                               : op.kind == Kind::copy   ? cmdCopy
                                                                                         : cmdPaste;
                p->postCommand (std::make_unique<WfCommand> (id));
                rig.turn();
                break;
            }

            case Kind::snapshotRow:
            {
                const auto wasLinked = pluginLinked (*p);
                setFromUser (*p, snapshot, (float) op.b);
                rig.turn();

                // A row that switches the link on is the user's link-on.
                if (!wasLinked && pluginLinked (*p))
                    chooseLinkCopy (*p);
                break;
            }

            case Kind::saveState:
            {
                juce::MemoryBlock block;
                p->getStateInformation (block);
                savedStates[(size_t) op.a % savedStates.size()].push_back (block);
                break;
            }

            case Kind::loadState:
            case Kind::menuPreset:
            {
                auto& saved = savedStates[(size_t) op.a % savedStates.size()];

                if (saved.empty())
                    break;

                const auto& block = saved[(size_t) op.b % saved.size()];

                if (op.kind == Kind::loadState)
                {
                    p->setStateInformation (block.getData(), (int) block.getSize());
                }
                else
                {
                    presetFiles.push_back (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("wfvorn-agree", ".wfrp"));
                    presetFiles.back().replaceWithData (block.getData(), block.getSize());
                    loadPresetFile (*p, presetFiles.back());
                }

                rig.turn();
                break;
            }

            case Kind::replug:
            case Kind::failOpensAndReplug:
                if (rig.isPresent (*unit))
                {
                    const auto report = unit->getReport();
                    rig.unplug (*unit);
                    auto& again = rig.plug (serials[(size_t) op.a % 2], [&] (SimulatedUnit& u)
                                            {
                                                for (int i = 12; i < 64; ++i)
                                                    u.setByte (i, report[(size_t) i]);

                                                if (op.kind == Kind::failOpensAndReplug)
                                                    u.failOpens (op.b); });
                    units[(size_t) op.a % 2] = &again;
                }
                break;

            case Kind::failRead:
                if (rig.isPresent (*unit) && unit->hasArmedRead())
                {
                    unit->failReads (1);
                    rig.turn();
                }
                break;

            case Kind::switchUnit:
            {
                int half = 0;
                auto* bound = boundUnit (*p, half);
                const auto other = bound == units[0] ? serials[1] : serials[0];

                if (twoChannel)
                    p->connectToDevice (other);
                else
                    p->connectToDeviceChannel (other, half == 1 ? 1 : 0);

                rig.turn();
                break;
            }

            case Kind::join:
                if (rig.getInstances().size() < 2)
                {
                    // A second two-channel instance takes the only free unit by itself; a second
                    // one-channel instance is put on the other half of the first one's unit.
                    int half = 0;
                    auto* taken = boundUnit (*instance (0), half);
                    auto& joining = addInstance();

                    if (!twoChannel && taken != nullptr)
                        joining.connectToDeviceChannel (rig.serialOf (*taken), half == 1 ? 0 : 1);

                    rig.runConnectPasses();
                    rig.turn();
                }
                break;
        }
    }

    /** The settable state of both units and every instance: unchanged over a few rounds of
        reports with no set command sent means settled. */
    std::string snapshotOfEverything() const
    {
        std::string s;

        for (auto* unit : units)
        {
            const auto report = unit->getReport();
            s.append (report.begin() + 12, report.begin() + 41);
            s += std::to_string (unit->getNumAppliedAnswers()) + ";";
        }

        for (const auto& p : rig.getInstances())
        {
            for (int id = 0; id < numAutomatableParams; ++id)
                s += std::to_string (p->getParamsManager().getAutomatableValue (id)) + ",";

            s += p->getParamsManager().getNonAutomatableValue (selectedChannel).toString().toStdString();
            s += (bool) p->getParamsManager().getNonAutomatableValue (isConnected) ? "c" : "d";
        }

        return s;
    }

    /** Reports until nothing changes for a while; empty when settled. */
    std::string settle()
    {
        // A report a round (with the rig's binding passes); the clock moves on when nothing
        // happens, so that a unit set aside after failed opens is tried again.
        // Quiet for longer than a unit set aside after two failed opens takes to be tried again
        // twice (a second each), so a settle never ends while one is still on its way.
        constexpr int quietRoundsNeeded = 12;
        int quietRounds = 0;
        auto last = snapshotOfEverything();

        for (int round = 0; quietRounds < quietRoundsNeeded; ++round)
        {
            if (round > 300)
                return "never settles\n";

            if (!step())
                return "a report was not handled in time\n";

            const auto now = snapshotOfEverything();

            if (now == last)
            {
                ++quietRounds;
                rig.advanceClock (400);
            }
            else
            {
                quietRounds = 0;
                last = now;
            }
        }

        // Quiet for a tenth of a second of unit reports more: nothing else was on its way.
        const auto quiet = dump();

        for (int i = 0; i < 10; ++i)
            step();

        if (snapshotOfEverything() != last)
            return "still changing after settling, from\n" + quiet + "to\n" + dump();

        return {};
    }

    /** Every field of the units and the instances, one line each (WFVORN_INVARIANT_VERBOSE). */
    std::string dump()
    {
        std::ostringstream out;

        for (int u = 0; u < 2; ++u)
        {
            const auto report = units[(size_t) u]->getReport();
            out << "    unit " << u << ":";

            for (int field = 0; field < numFields; ++field)
                out << " " << unitRaw (report, field);

            const auto writes = units[(size_t) u]->getWrites();
            out << "  (" << writes.size() << " writes;";

            std::vector<size_t> sets;

            for (size_t w = 0; w < writes.size(); ++w)
                if (writes[w].size() > 39 && writes[w][1] != 0)
                    sets.push_back (w);

            for (size_t k = sets.size() > 2 ? sets.size() - 2 : 0; k < sets.size(); ++k)
                if (const auto w = sets[k]; true)
                {
                    out << " [" << (int) writes[w][1] << ":";

                    for (int b = 13; b <= 41; ++b)
                        out << " " << (int) writes[w][(size_t) b];

                    out << "]";
                }

            out << ")\n";
        }

        for (size_t i = 0; i < rig.getInstances().size(); ++i)
        {
            auto& p = *rig.getInstances()[i];
            out << "    instance " << i << ":";

            for (int field = 0; field < numFields; ++field)
                out << " " << pluginRaw (p, field, fields()[(size_t) field].id);

            int half = 0;
            const auto* bound = boundUnit (p, half);
            out << (bound != nullptr ? " bound to unit " + std::to_string (bound == units[0] ? 0 : 1) + " half " + std::to_string (half) : std::string (" unbound")) << "\n";
        }

        return out.str();
    }

    std::string settleAndCheck()
    {
        // Echo time-outs run on the rig's clock, which the quiet rounds of a settle move on:
        // a value sent and never echoed has been sent again before anything counts as lost.
        auto failure = settle();
        return failure.empty() ? check() : failure;
    }

    std::string check()
    {
        std::ostringstream problems;

        // Whatever any unit holds was chosen.
        for (int u = 0; u < 2; ++u)
        {
            if (!rig.isPresent (*units[(size_t) u]))
                continue;

            const auto report = units[(size_t) u]->getReport();

            for (int field = 0; field < numFields; ++field)
                if (chosen[(size_t) field].count (unitRaw (report, field)) == 0)
                    problems << "unit " << u << " holds " << fields()[(size_t) field].name << " raw " << unitRaw (report, field)
                             << ", which nobody chose\n";
        }

        for (size_t i = 0; i < rig.getInstances().size(); ++i)
        {
            auto& p = *rig.getInstances()[i];
            int half = 0;
            auto* unit = boundUnit (p, half);

            for (int field = 0; field < numFields; ++field)
            {
                const auto& f = fields()[(size_t) field];

                if (field == linkField && sequence.channels == 1)
                    continue; // a shared unit runs unlinked, whatever the instance holds

                int id = f.id;
                int unitField = field;

                if (sequence.channels == 1 && field < numChannelFields)
                {
                    if ((field & 1) != 0)
                        continue; // inert

                    unitField = field + (half == 1 ? 1 : 0);
                }

                const auto mine = pluginRaw (p, field, id);

                if (chosen[(size_t) unitField].count (mine) == 0)
                    problems << "instance " << i << " holds " << fields()[(size_t) unitField].name << " raw " << mine
                             << ", which nobody chose\n";

                if (unit == nullptr)
                    continue;

                const auto theirs = unitRaw (unit->getReport(), unitField);

                if (theirs != mine)
                    problems << "instance " << i << " shows " << fields()[(size_t) unitField].name << " raw " << mine
                             << ", unit " << (unit == units[0] ? 0 : 1) << " holds " << theirs << "\n";
            }

            if (unit != nullptr && sequence.channels == 1 && (unit->getReport()[40] & 0x02) != 0)
                problems << "a shared unit is linked\n";
        }

        return problems.str();
    }

    const Sequence& sequence;
    LockstepRig rig;
    const std::array<juce::uint32, 2> serials { 4301, 4302 };
    std::array<SimulatedUnit*, 2> units {};
    std::array<std::set<int>, numFields> chosen;
    std::vector<std::vector<juce::MemoryBlock>> savedStates;
    std::vector<juce::File> presetFiles;
    std::string* traceOut = nullptr;
    std::optional<std::vector<bool>> copiesDue;
};

std::string runSequence (const Sequence& s, size_t& failedAt)
{
    SequenceRun run (s);
    return run.run (failedAt);
}

/** The shortest sequence found that still fails: cut after the failure, then drop ever smaller
    runs of operations while it fails. Bounded by time, since each try is a whole run. */
Sequence shrink (Sequence s, size_t failedAt, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const auto timeLeft = [&]
    { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() < seconds; };

    s.ops.resize (failedAt + 1);

    if (s.ops.back().kind != Kind::settle)
        s.ops.push_back ({ Kind::settle });

    for (size_t chunk = s.ops.size() / 2; chunk >= 1 && timeLeft(); chunk /= 2)
    {
        for (size_t i = 0; i + 1 < s.ops.size() && timeLeft();)
        {
            auto tried = s;
            const auto end = std::min (i + chunk, tried.ops.size() - 1); // the last settle stays
            tried.ops.erase (tried.ops.begin() + (long) i, tried.ops.begin() + (long) end);
            size_t at = 0;

            if (!runSequence (tried, at).empty())
            {
                tried.ops.resize (at + 1);

                if (tried.ops.back().kind != Kind::settle)
                    tried.ops.push_back ({ Kind::settle });

                s = tried;
            }
            else
            {
                i += chunk;
            }
        }
    }

    return s;
}

std::vector<unsigned> seedsToRun()
{
    std::vector<unsigned> seeds;

    if (const auto* text = std::getenv ("WFVORN_INVARIANT_SEEDS"); text != nullptr && *text != 0)
    {
        const std::string spec (text);
        const auto dash = spec.find ('-');

        if (dash != std::string::npos)
            for (auto seed = (unsigned) std::stoul (spec.substr (0, dash)); seed <= (unsigned) std::stoul (spec.substr (dash + 1)); ++seed)
                seeds.push_back (seed);
        else
            for (unsigned seed = 1; seed <= (unsigned) std::stoul (spec); ++seed)
                seeds.push_back (seed);

        return seeds;
    }

    for (unsigned seed = 1; seed <= 40; ++seed)
        seeds.push_back (seed);

    return seeds;
}

int sequenceLength()
{
    if (const auto* text = std::getenv ("WFVORN_INVARIANT_LENGTH"); text != nullptr && *text != 0)
        return std::atoi (text);

    return 150;
}

double shrinkSeconds()
{
    if (const auto* text = std::getenv ("WFVORN_INVARIANT_SHRINK_SECONDS"); text != nullptr && *text != 0)
        return std::atof (text);

    return 30.0;
}
} // namespace

//==============================================================================
TEST (UnitAndPluginAgree, AfterEverySettleTheUnitAndEveryBoundInstanceHoldTheSameChosenValues)
{
    std::vector<unsigned> failedSeeds;
    bool shrunk = false;

    for (auto seed : seedsToRun())
    {
        const auto sequence = makeSequence (seed, sequenceLength());
        size_t failedAt = 0;
        const auto failure = runSequence (sequence, failedAt);

        if (failure.empty())
            continue;

        failedSeeds.push_back (seed);

        // The first failing seed is shrunk and shown; the others are named.
        if (!shrunk)
        {
            shrunk = true;
            const auto shortest = shrink (sequence, failedAt, shrinkSeconds());
            size_t at = 0;
            const auto shortFailure = runSequence (shortest, at);
            ADD_FAILURE() << "seed " << seed << " fails: " << failure << "shortest sequence found for it ("
                          << (shortFailure.empty() ? "passes now: timing" : shortFailure) << "):\n"
                          << describe (shortest);
        }
        else
        {
            ADD_FAILURE() << "seed " << seed << " fails after operation " << failedAt << ": " << failure;
        }
    }

    if (!failedSeeds.empty())
    {
        std::ostringstream list;

        for (auto seed : failedSeeds)
            list << seed << " ";

        ADD_FAILURE() << failedSeeds.size() << " of " << seedsToRun().size() << " seeds fail: " << list.str();
    }
}

TEST (UnitAndPluginAgree, ASeedRunsTheSameWayEveryTime)
{
    // The rig owns time and the unit's reports: two runs of one sequence see the same states at
    // every settle.
    const auto sequence = makeSequence (7, 60);
    std::string first, second;
    size_t at1 = 0, at2 = 0;

    {
        SequenceRun run (sequence);
        run.run (at1, &first);
    }

    {
        SequenceRun run (sequence);
        run.run (at2, &second);
    }

    EXPECT_EQ (at1, at2);
    EXPECT_EQ (first, second);
}
} // namespace unit_and_plugin_agree
