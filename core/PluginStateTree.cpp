#include "core/PluginStateTree.h"

#include "core/ORNqParamsManager.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
//==============================================================================
// A state of this version is three levels deep and a factory bank four; a state holds about
// 4,200 nodes and properties, the bank about 5,800. The limits leave room for growth while
// keeping what a hostile file can make the reader build to a few tens of megabytes.
constexpr int maxTreeDepth = 16;
constexpr int maxArrayDepth = 8;
constexpr int maxElements = 1 << 18;

class BoundedTreeReader
{
public:
    BoundedTreeReader (const void* d, size_t n) : data (static_cast<const uint8_t*> (d)), size (n) {}

    juce::ValueTree readTree()
    {
        auto tree = readNode (0);
        return failed ? juce::ValueTree() : tree;
    }

private:
    bool fail() noexcept
    {
        failed = true;
        return false;
    }

    // The writer's "compressed" integer: a byte giving the count of little-endian magnitude
    // bytes that follow (at most 4), bit 7 set for a negative number.
    bool readCompressedInt (size_t limit, int64_t& result) noexcept
    {
        if (pos >= limit)
            return fail();

        const auto sizeByte = data[pos++];
        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > limit - pos)
            return fail();

        uint32_t magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (uint32_t) data[pos + i] << (8 * i);

        pos += numBytes;
        // JUCE takes the magnitude as a signed 32-bit number before applying the sign.
        const auto value = (int64_t) (int32_t) magnitude;
        result = (sizeByte & 0x80) != 0 ? -value : value;
        return true;
    }

    /** A count of things that each take at least minBytesEach of the bytes up to limit, so a
        count the bytes cannot hold is refused before anything is reserved for it. */
    bool readCount (size_t limit, size_t minBytesEach, int& count) noexcept
    {
        int64_t n = 0;

        if (! readCompressedInt (limit, n))
            return false;

        if (n < 0 || (uint64_t) n > (limit - pos) / minBytesEach || n > maxElements - elements)
            return fail();

        elements += (int) n;
        count = (int) n;
        return true;
    }

    /** Zero-terminated UTF-8 that must end before limit, as an identifier. The few names a
        state uses recur thousands of times, so they are looked up before being made again. */
    bool readIdentifier (size_t limit, juce::Identifier& identifier)
    {
        const auto* start = data + pos;
        const auto* terminator = static_cast<const uint8_t*> (std::memchr (start, 0, limit - pos));

        if (terminator == nullptr || terminator == start)
            return fail();

        const auto length = (size_t) (terminator - start);

        for (auto& known : knownNames)
        {
            if (known.first.size() == length && std::memcmp (known.first.data(), start, length) == 0)
            {
                identifier = known.second;
                pos += length + 1;
                return true;
            }
        }

        juce::String text;

        if (! toText (start, length, text))
            return fail();

        identifier = juce::Identifier (text);

        if (knownNames.size() < maxKnownNames)
            knownNames.emplace_back (std::string (reinterpret_cast<const char*> (start), length), identifier);

        pos += length + 1;
        return true;
    }

    static bool toText (const uint8_t* start, size_t length, juce::String& text)
    {
        const auto* chars = reinterpret_cast<const char*> (start);

        if (length > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (chars, (int) length))
            return false;

        text = juce::String::fromUTF8 (chars, (int) length);
        return true;
    }

    template <typename Int>
    Int readLittleEndian (size_t at) const noexcept
    {
        uint64_t v = 0;

        for (size_t i = 0; i < sizeof (Int); ++i)
            v |= (uint64_t) data[at + i] << (8 * i);

        return (Int) v;
    }

    // A value: its byte count (type marker included), the type marker, then the payload.
    bool readVar (size_t limit, int depth, juce::var& result)
    {
        int64_t numBytes = 0;

        if (! readCompressedInt (limit, numBytes))
            return false;

        if (numBytes <= 0)
        {
            result = juce::var();
            return true;
        }

        if ((uint64_t) numBytes > limit - pos)
            return fail();

        const auto payloadEnd = pos + (size_t) numBytes;
        const auto type = data[pos++];
        const auto payloadSize = payloadEnd - pos;

        switch (type)
        {
            case 1: // int
                if (payloadSize != 4)
                    return fail();

                result = (int) readLittleEndian<uint32_t> (pos);
                break;

            case 2: // true
            case 3: // false
                if (payloadSize != 0)
                    return fail();

                result = type == 2;
                break;

            case 4: // double
            {
                if (payloadSize != 8)
                    return fail();

                const auto bits = readLittleEndian<uint64_t> (pos);
                double d;
                std::memcpy (&d, &bits, sizeof (d));
                result = d;
                break;
            }

            case 6: // int64
                if (payloadSize != 8)
                    return fail();

                result = (juce::int64) readLittleEndian<uint64_t> (pos);
                break;

            case 5: // string, stored with its terminator
            {
                const auto* start = data + pos;
                const auto* terminator = static_cast<const uint8_t*> (std::memchr (start, 0, payloadSize));
                juce::String text;

                if (! toText (start, terminator != nullptr ? (size_t) (terminator - start) : payloadSize, text))
                    return fail();

                result = text;
                break;
            }

            case 7: // array: a count, then the values
            {
                if (depth >= maxArrayDepth)
                    return fail();

                int count = 0;

                if (! readCount (payloadEnd, 1, count))
                    return false;

                juce::Array<juce::var> values;
                values.ensureStorageAllocated (count);

                for (int i = 0; i < count; ++i)
                {
                    juce::var element;

                    if (! readVar (payloadEnd, depth + 1, element))
                        return false;

                    values.add (element);
                }

                result = values;
                break;
            }

            case 8: // binary
                result = juce::MemoryBlock (data + pos, payloadSize);
                break;

            default: // a type this reader does not know is skipped, as JUCE does
                result = juce::var();
                break;
        }

        pos = payloadEnd;
        return true;
    }

    // A node: its type, its properties (name and value), then its children.
    juce::ValueTree readNode (int depth)
    {
        juce::Identifier type;

        if (depth > maxTreeDepth || ++elements > maxElements || ! readIdentifier (size, type))
        {
            fail();
            return {};
        }

        juce::ValueTree node { type };

        // A property takes at least a one-character name, its terminator and a size byte.
        int numProperties = 0;

        if (! readCount (size, 3, numProperties))
            return {};

        for (int i = 0; i < numProperties; ++i)
        {
            juce::Identifier name;
            juce::var value;

            if (! readIdentifier (size, name) || ! readVar (size, 0, value))
                return {};

            node.setProperty (name, value, nullptr);
        }

        // A child takes at least a one-character type, its terminator and two counts.
        int numChildren = 0;

        if (! readCount (size, 4, numChildren))
            return {};

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readNode (depth + 1);

            if (failed)
                return {};

            node.appendChild (child, nullptr);
        }

        return node;
    }

    static constexpr size_t maxKnownNames = 16;

    const uint8_t* data;
    const size_t size;
    size_t pos = 0;
    int elements = 0;
    bool failed = false;
    std::vector<std::pair<std::string, juce::Identifier>> knownNames;
};

//==============================================================================
bool isOldChoiceId (int id) noexcept
{
    return id == loHzCh1 || id == loHzCh2 || id == hiBoostKHzCh1 || id == hiBoostKHzCh2 || id == hiCutKHzCh1 || id == hiCutKHzCh2;
}

std::optional<double> toFiniteNumber (const juce::var& v)
{
    if (! (v.isInt() || v.isInt64() || v.isDouble() || v.isBool()))
        return {};

    const auto d = (double) v;

    if (! std::isfinite (d))
        return {};

    return d;
}

/** A loaded index (row, id), or nothing when it is not a number or lies beyond int. */
std::optional<int> toIndex (const juce::var& v)
{
    const auto d = toFiniteNumber (v);

    if (! d.has_value() || std::abs (*d) >= (double) std::numeric_limits<int>::max())
        return {};

    return (int) *d; // truncated, as the writer's reader does
}

/** The ranges loaded settings are limited to. */
std::optional<juce::NormalisableRange<double>> getLoadRange (int id)
{
    switch (id)
    {
        case connectedDevChannel: return juce::NormalisableRange<double> (0.0, 2.0, 1.0);
        case analyserChannel: return juce::NormalisableRange<double> (0.0, 3.0, 1.0);
        case analyserHeight: return juce::NormalisableRange<double> (0.0, 2.0, 1.0);

        case scaleFactor:
        case analyserResolution:
        case analyserSpeed:
        case analyserSlope:
        case analyserZoom:
        case selectedChannel:
            return ORNqParamsManager::getNonAutomatableRange (id);

        default: return {};
    }
}

// Longer text than any name the plug-in writes is refused rather than shown.
constexpr int maxLoadedTextLength = 1024;
} // namespace

//==============================================================================
namespace PluginStateTree
{
Layout getLayout (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return Layout::unknown;

    if (tree.hasType (currentRootType))
        return Layout::current;

    if (tree.hasType (previousRootType) || tree.hasType (oldestRootType))
        return Layout::old;

    return Layout::unknown;
}

juce::ValueTree read (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    try
    {
        return BoundedTreeReader (data, numBytes).readTree();
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

const juce::Array<int>& getWrittenNonAutomatableIds()
{
    static const juce::Array<int> ids = []
    {
        juce::Array<int> result { isConnected, connectedDevSn, connectedDevChannel, shouldBeConnected, connectedDeviceInfo,
                                  quantizeKnobs, scaleFactor, snapshotVisible, canUndo, canRedo, canPaste, selectedPreset };

        for (int id = snapshotEngage; id <= analyserHeight; ++id)
            result.add (id);

        result.addArray (juce::Array<int> { selectedChannel, doubleWindow, auditingOption, hintsVisible });
        return result;
    }();

    return ids;
}

bool isRestoredNonAutomatable (int id, bool fromPresetFile) noexcept
{
    switch (id)
    {
        // What the unit, the undo history and the clipboard report now, not what they were.
        case isConnected:
        case connectedDeviceInfo:
        case canUndo:
        case canRedo:
        case canPaste:
            return false;

        case connectedDevSn:
        case connectedDevChannel:
        case shouldBeConnected:
            return ! fromPresetFile;

        default:
            return getWrittenNonAutomatableIds().contains (id);
    }
}

std::optional<float> toAutomatableValue (int id, const juce::var& loaded, bool oldLayout)
{
    if (! juce::isPositiveAndBelow (id, (int) numAutomatableParams))
        return {};

    auto value = toFiniteNumber (loaded);

    if (! value.has_value())
        return {};

    auto v = *value;
    const auto range = getAutomatableRange (id, false);

    if (oldLayout && isOldChoiceId (id))
    {
        const auto numChoices = getChoiceLabels (id).size();
        v = range.convertFrom0to1 (juce::jlimit (0.0, 1.0, v / (double) (numChoices - 1)));
    }

    switch (ORNqParamsManager::getParamKind (id))
    {
        case AutomatableParamKind::boolean:
            return v >= 0.5 ? 1.0f : 0.0f;

        case AutomatableParamKind::snapshot:
            // Numbers outside 0 to 31 stay outside (the reader then keeps the current
            // snapshot) but within float's range.
            return (float) juce::jlimit (-1.0, (double) numSnapshots, v);

        case AutomatableParamKind::rangedChoice:
        case AutomatableParamKind::plainChoice:
            return (float) range.snapToLegalValue (v);

        case AutomatableParamKind::continuous:
            break;
    }

    // Only clamped: a value off the knob's steps is harmless, and snapping it would move the
    // single-precision values of a saved state by a rounding step on every load.
    return (float) juce::jlimit (range.start, range.end, v);
}

std::optional<juce::var> toNonAutomatableValue (int id, const juce::var& loaded)
{
    if (! juce::isPositiveAndBelow (id, (int) numNonAutomatableParams))
        return {};

    const auto kind = getNonAutomatableDefault (id);

    if (kind.isBool())
    {
        if (loaded.isBool())
            return loaded;

        if (const auto v = toFiniteNumber (loaded))
            return juce::var (*v != 0.0);

        return {};
    }

    if (kind.isInt64())
    {
        if (loaded.isInt() || loaded.isInt64())
            return juce::var ((juce::int64) loaded);

        return {};
    }

    if (kind.isString())
    {
        if (loaded.isString() && loaded.toString().length() <= maxLoadedTextLength)
            return loaded;

        return {};
    }

    if (kind.isInt() || kind.isDouble())
    {
        auto v = toFiniteNumber (loaded);

        if (! v.has_value() || loaded.isBool())
            return {};

        const auto range = getLoadRange (id);
        auto d = range.has_value() ? juce::jlimit (range->start, range->end, *v) : *v;

        if (kind.isDouble())
            return juce::var (d);

        constexpr auto intLimit = (double) std::numeric_limits<int>::max();
        return juce::var ((int) juce::jlimit (-intLimit, intLimit, std::nearbyint (d)));
    }

    return {};
}
void forEachRowValue (const juce::ValueTree& tree, const std::function<void (int row, int id, float value)>& callback)
{
    const auto oldLayout = getLayout (tree) == Layout::old;

    for (const auto& child : tree)
    {
        if (! child.hasType (snapshotType))
            continue;

        const auto row = child.hasProperty (snapNoProperty) ? toIndex (child[snapNoProperty]) : std::optional<int> (0);

        if (! row.has_value() || ! juce::isPositiveAndBelow (*row, numSnapshots))
            continue;

        for (int position = 0; position < child.getNumChildren(); ++position)
        {
            const auto param = child.getChild (position);

            if (! param.hasType (paramType))
                continue;

            const auto id = param.hasProperty (paramIdProperty) ? toIndex (param[paramIdProperty]) : std::optional<int> (position);

            if (! id.has_value() || ! juce::isPositiveAndBelow (*id, (int) numAutomatableParams))
                continue;

            // A missing value takes the default of the parameter at that position, which is
            // a value, never a choice index.
            const auto value = param.hasProperty (valueProperty)
                                   ? toAutomatableValue (*id, param[valueProperty], oldLayout)
                                   : toAutomatableValue (*id, getParamDefaultValue (position), false);

            if (value.has_value())
                callback (*row, *id, *value);
        }
    }
}

int getRowToApply (float savedSnapshot, int currentRow) noexcept
{
    return (savedSnapshot > -1.0f && savedSnapshot < (float) numSnapshots) ? (int) savedSnapshot : currentRow;
}

void Contents::foldIn (const Contents& newer)
{
    for (size_t row = 0; row < rows.size(); ++row)
    {
        for (size_t id = 0; id < (size_t) numAutomatableParams; ++id)
        {
            if (!newer.holds[row][id])
                continue;

            // Applied after this one, a number that names no row selects the row this one
            // left selected: this one's own number, or none when it holds none either.
            if (row == 0 && (int) id == snapshot && getRowToApply (newer.rows[row][id], -1) < 0)
                continue;

            setRowValue (row, id, newer.rows[row][id]);
        }
    }

    for (const auto& [id, value] : newer.settings)
        settings[id] = value;

    // A serial number other than 0 is remembered once this state has been applied, and a
    // state applied after it leaves the unit alone; otherwise the newer one's ids follow.
    if (unitSerial.has_value() && (juce::int64) *unitSerial != 0)
        return;

    if (newer.unitSerial.has_value())
        unitSerial = newer.unitSerial;

    if (newer.unitChannel.has_value())
        unitChannel = newer.unitChannel;
}

std::optional<Contents> readContents (const juce::ValueTree& tree, bool fromPresetFile)
{
    if (getLayout (tree) == Layout::unknown)
        return {};

    Contents contents;

    forEachRowValue (tree, [&contents] (int row, int id, float value)
                     { contents.setRowValue ((size_t) row, (size_t) id, value); });

    for (const auto& child : tree)
    {
        if (!child.hasType (settingsType))
            continue;

        for (const auto& setting : child)
        {
            int id = -1;

            if (!ORNqParamsManager::findNonAutomatableIdByName (setting, id) || !isRestoredNonAutomatable (id, fromPresetFile)
                || !setting.hasProperty (valueProperty))
                continue;

            auto value = toNonAutomatableValue (id, setting[valueProperty]);

            if (!value.has_value())
                continue;

            if (id == connectedDevSn)
                contents.unitSerial = std::move (value);
            else if (id == connectedDevChannel)
                contents.unitChannel = std::move (value);
            else
                contents.settings[id] = std::move (*value);
        }
    }

    return contents;
}
} // namespace PluginStateTree
