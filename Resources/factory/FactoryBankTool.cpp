// Build-time tool: turns factory-presets.txt into GlobalPresets.wfdat, the factory bank that the
// plug-in embeds. The bank is one JUCE ValueTree in its binary stream form; the tool writes that
// form itself, so it needs nothing but the standard library and builds in a second.
//
//   FactoryBankTool <factory-presets.txt> <GlobalPresets.wfdat>
//
// Errors in the source (unknown names, values a knob cannot take) fail the build with the line
// that caused them.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
//==============================================================================
// The parameters as the plug-in's state names them.
enum class Kind
{
    knob,       // 0 to 10
    hiCutKnob,  // 0 to 10, on the finer steps of "HI CUT"
    gain,       // -8 to 8 dB
    frequency,  // a continuous frequency within [low, high]
    choice,     // one of a list of values
    onOff,
    fixed       // written, but not settable from the source
};

// The kind selects how checkValue tests a value. The two ids are slots in Preset::values as well
// as the PARAM_ID numbers in the bank.
struct Parameter
{
    const char* name;   // without the channel suffix
    int ch1Id;
    int ch2Id;          // -1 for a parameter shared by both channels
    double defaultValue;
    Kind kind;
    // Compared with == in checkValue and choiceIndexOf, so an entry must be the exact number.
    // Where the old layout stores the index, the order counts too.
    std::vector<double> choices = {};
    double low = 0.0, high = 0.0;
    bool oldLayoutUsesIndex = false; // the previous layout stored the choice index
};

const std::vector<double> slopeChoices { 0.0, 12.0, 24.0 };

// The ids must cover 0 to numIds - 1 without a gap or a repeat: writePreset asks parameterOf for
// each number in turn, and that aborts on one it cannot find. A repeated id would make two
// parameters share a slot.
const std::vector<Parameter> parameters {
    { "ENGAGE", 0, 1, 1.0, Kind::onOff },
    { "LO BOOST", 2, 3, 0.0, Kind::knob },
    { "LO CUT", 4, 5, 0.0, Kind::knob },
    { "LO Hz", 6, 7, 20.0, Kind::choice, { 20.0, 30.0, 60.0, 100.0 }, 0, 0, true },
    { "HI BOOST CURVE", 8, 9, 0.0, Kind::knob },
    { "HI BOOST", 10, 11, 0.0, Kind::knob },
    { "HI BOOST KHz", 12, 13, 3000.0, Kind::choice,
      { 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 10000.0, 12000.0, 16000.0, 20000.0, 28000.0 }, 0, 0, true },
    { "HI CUT", 14, 15, 0.0, Kind::hiCutKnob },
    { "HI CUT KHz", 16, 17, 5000.0, Kind::choice, { 5000.0, 10000.0, 20000.0 }, 0, 0, true },
    { "GAIN", 18, 19, 0.0, Kind::gain },
    { "VALVE ENGAGE", 20, -1, 0.0, Kind::onOff },
    { "DSP HPF FREQUENCY", 21, 22, 20.0, Kind::frequency, {}, 20.0, 500.0 },
    { "DSP HPF SLOPE", 23, 24, 0.0, Kind::choice, slopeChoices },
    { "DSP LPF FREQUENCY", 25, 26, 20000.0, Kind::frequency, {}, 1000.0, 20000.0 },
    { "DSP LPF SLOPE", 27, 28, 0.0, Kind::choice, slopeChoices },
    { "SNAPSHOT", 29, -1, 0.0, Kind::fixed },
    { "CHANNEL LINKED", 30, -1, 1.0, Kind::onOff },
};

// One more than the highest id in the table, 30. It sizes Preset::values and is also the child
// count of the snapshot, so a new parameter needs it raised.
constexpr int numIds = 31;

// The steps of "HI CUT" in tenths of the knob position.
const int hiCutSteps[] = { 0,  3,  7,  11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                           62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };

// The two settings a factory preset carries. The previous layout numbered "SELECTED CHANNEL"
// differently; the plug-in finds settings by name, and the bank keeps the old number so that
// this stays exercised.
constexpr int quantizeKnobsId = 6;
constexpr int selectedChannelId = 43;
constexpr int oldSelectedChannelId = 40;

//==============================================================================
struct Preset
{
    std::string folder, name;
    bool oldLayout = false;
    // Indexed by parameter id and left uninitialised here; readSource fills every slot with
    // defaults before it stores the preset. Choices are held as their real values and turn into
    // indices, if at all, when written.
    double values[numIds];
    bool quantizeKnobs = false;
    int selectedChannel = 0;
    int line = 0;
};

[[noreturn]] void fail (const std::string& where, const std::string& message)
{
    std::cerr << where << ": error: " << message << "\n";
    std::exit (1);
}

// Carriage return is in the set because getline leaves it on the line when a CRLF source is read
// on a system that does not translate line ends.
std::string trim (const std::string& s)
{
    const auto begin = s.find_first_not_of (" \t\r");

    if (begin == std::string::npos)
        return {};

    const auto end = s.find_last_not_of (" \t\r");
    return s.substr (begin, end - begin + 1);
}

// The whole text must be a number: "3 dB" stops strtod before the end and is refused. strtod also
// accepts "inf" and "nan", and isfinite keeps those out; NaN would slip through the range tests in
// checkValue, as its comparisons are false.
bool parseNumber (const std::string& text, double& out)
{
    const auto t = trim (text);

    if (t.empty())
        return false;

    char* end = nullptr;
    out = std::strtod (t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite (out);
}

bool parseOnOff (const std::string& text, double& out)
{
    const auto t = trim (text);

    if (t == "on") { out = 1.0; return true; }
    if (t == "off") { out = 0.0; return true; }
    return false;
}

// Dividing decimal fractions is rarely exact: 0.3 / 0.1 gives 2.9999999999999996, so the nearest
// whole number is compared with a tolerance. 0.25 / 0.1 gives 2.5, which is 0.5 off and refused.
bool isOnGrid (double v, double step)
{
    const auto steps = v / step;
    return std::abs (steps - std::nearbyint (steps)) < 1.0e-6;
}

void checkValue (const Parameter& p, double v, const std::string& where)
{
    switch (p.kind)
    {
        case Kind::knob:
            if (v < 0.0 || v > 10.0 || ! isOnGrid (v, 0.1))
                fail (where, std::string (p.name) + " takes 0 to 10 in steps of 0.1");
            break;

        case Kind::hiCutKnob:
        {
            bool found = false;

            // Both sides are in tenths: 0.7 becomes 7 and matches, while 0.5 becomes 5, lies
            // between 3 and 7 and fails.
            for (auto step : hiCutSteps)
                found = found || std::abs (v * 10.0 - step) < 1.0e-6;

            if (! found)
                fail (where, "HI CUT must sit on one of its steps (0, 0.3, 0.7, 1.1, ...)");
            break;
        }

        case Kind::gain:
            if (v < -8.0 || v > 8.0 || ! isOnGrid (v, 0.1))
                fail (where, "GAIN takes -8 to 8 dB in steps of 0.1");
            break;

        case Kind::frequency:
            if (v < p.low || v > p.high)
                fail (where, std::string (p.name) + " is out of range");
            break;

        case Kind::choice:
        {
            bool found = false;

            for (auto c : p.choices)
                found = found || c == v;

            if (! found)
                fail (where, std::string (p.name) + " takes only its listed values");
            break;
        }

        // Nothing is left to test: parseOnOff yields just 0 or 1, and setParameter refuses fixed
        // parameters before it gets here.
        case Kind::onOff:
        case Kind::fixed:
            break;
    }
}

// The key arrives trimmed, the value text does not. Three names outside the table are handled
// first, then the table is searched by the name without its channel suffix. A repeated key
// overwrites the earlier value.
void setParameter (Preset& preset, const std::string& key, const std::string& valueText, const std::string& where)
{
    if (key == "layout")
    {
        if (trim (valueText) != "0.9.0")
            fail (where, "the only other layout is 0.9.0");

        // Just a flag is set, so the layout line may stand anywhere within its preset; names, ids
        // and values are adapted when the preset is written.
        preset.oldLayout = true;
        return;
    }

    if (key == "QUANTIZE KNOBS")
    {
        double v;

        if (! parseOnOff (valueText, v))
            fail (where, "QUANTIZE KNOBS takes on or off");

        preset.quantizeKnobs = v != 0.0;
        return;
    }

    if (key == "SELECTED CHANNEL")
    {
        double v;

        if (! parseNumber (valueText, v) || (v != 0.0 && v != 1.0))
            fail (where, "SELECTED CHANNEL takes 0 (CH1) or 1 (CH2)");

        preset.selectedChannel = (int) v;
        return;
    }

    for (auto& p : parameters)
    {
        if (key != p.name)
            continue;

        if (p.kind == Kind::fixed)
            fail (where, key + " cannot be set in a preset");

        std::vector<std::string> fields;
        std::stringstream stream (valueText);
        std::string field;

        while (std::getline (stream, field, ','))
            fields.push_back (field);

        // This test must come before the loop below, which writes into an array of two. An empty
        // text after the equals sign yields no fields and is caught here as well.
        if (fields.empty() || fields.size() > (p.ch2Id < 0 ? 1u : 2u))
            fail (where, key + (p.ch2Id < 0 ? " takes one value" : " takes one value or two (CH1, CH2)"));

        double values[2];

        for (size_t i = 0; i < fields.size(); ++i)
        {
            const bool ok = p.kind == Kind::onOff ? parseOnOff (fields[i], values[i]) : parseNumber (fields[i], values[i]);

            if (! ok)
                fail (where, "cannot read the value \"" + trim (fields[i]) + "\"");

            checkValue (p, values[i], where);
        }

        // A single value serves both channels: "GAIN = 1.5" puts 1.5 into ids 18 and 19, and "GAIN
        // = 1.5, -2" puts -2 into id 19. For a shared parameter the copy is not stored, since its
        // ch2Id of -1 is no index.
        if (fields.size() == 1)
            values[1] = values[0];

        preset.values[p.ch1Id] = values[0];

        if (p.ch2Id >= 0)
            preset.values[p.ch2Id] = values[1];

        return;
    }

    fail (where, "unknown name \"" + key + "\"");
}

bool isLegalPathComponent (const std::string& s)
{
    if (s.empty() || s == "." || s == "..")
        return false;

    // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative
    // and look like control characters.
    for (char c : s)
        if (std::string ("/\\:*?\"<>|").find (c) != std::string::npos || (unsigned char) c < 32)
            return false;

    return true;
}

// A header line opens a preset holding all defaults, and the lines after it change the last preset
// in the list until the next header. Comments are recognised at the start of a line; "GAIN = 1 #
// x" fails as an unreadable value.
std::vector<Preset> readSource (const char* path)
{
    std::ifstream in (path);

    if (! in)
        fail (path, "cannot open the source");

    std::vector<Preset> presets;
    std::string line;
    int lineNumber = 0;

    while (std::getline (in, line))
    {
        ++lineNumber;
        const auto where = std::string (path) + ":" + std::to_string (lineNumber);
        const auto text = trim (line);

        if (text.empty() || text[0] == '#')
            continue;

        if (text.front() == '[')
        {
            // The first slash divides the header. For "[Bass / Warm]" it is at 6, so the folder is
            // the 5 characters from 1 and the name the 5 from 7, both then trimmed. A second slash
            // ends up in the name, where isLegalPathComponent refuses it.
            const auto slash = text.find ('/');

            if (text.back() != ']' || slash == std::string::npos)
                fail (where, "a preset starts with [Folder / Name]");

            Preset preset;
            preset.folder = trim (text.substr (1, slash - 1));
            preset.name = trim (text.substr (slash + 1, text.size() - slash - 2));
            preset.line = lineNumber;

            if (! isLegalPathComponent (preset.folder) || ! isLegalPathComponent (preset.name))
                fail (where, "folder and name must be plain file names");

            for (auto& other : presets)
                if (other.folder == preset.folder && other.name == preset.name)
                    fail (where, "a preset of this name exists already in this folder");

            for (auto& p : parameters)
            {
                preset.values[p.ch1Id] = p.defaultValue;

                if (p.ch2Id >= 0)
                    preset.values[p.ch2Id] = p.defaultValue;
            }

            presets.push_back (preset);
            continue;
        }

        const auto equals = text.find ('=');

        if (equals == std::string::npos)
            fail (where, "expected NAME = value");

        // presets.back() below is undefined on an empty list.
        if (presets.empty())
            fail (where, "a value before the first preset");

        setParameter (presets.back(), trim (text.substr (0, equals)), text.substr (equals + 1), where);
    }

    if (presets.empty())
        fail (path, "no presets");

    return presets;
}

//==============================================================================
// JUCE's binary stream form of a ValueTree: little-endian numbers, zero-terminated UTF-8 text,
// counts and value sizes as "compressed" integers.
class TreeWriter
{
public:
    // Append-only: a node's counts go in ahead of its contents and are not patched afterwards. The
    // caller must announce exactly as many properties and children as it goes on to write, or a
    // reader takes the following bytes for something else.
    std::vector<unsigned char> bytes;

    // The first byte gives the number of magnitude bytes, with the top bit set for a negative
    // value; the magnitude follows, low byte first. 300 is 0x12c and becomes 02 2c 01, 0 becomes
    // the single byte 00, and -1 becomes 81 01.
    void compressedInt (int value)
    {
        // Widening before the negation keeps the lowest int from overflowing.
        auto magnitude = value < 0 ? (unsigned) -(long long) value : (unsigned) value;
        unsigned char data[5];
        int num = 0;

        while (magnitude > 0)
        {
            data[++num] = (unsigned char) (magnitude & 0xff);
            magnitude >>= 8;
        }

        data[0] = (unsigned char) (num | (value < 0 ? 0x80 : 0));
        bytes.insert (bytes.end(), data, data + num + 1);
    }

    void text (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        bytes.push_back (0);
    }

    void littleEndian (uint64_t v, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back ((unsigned char) (v >> (8 * i)));
    }

    // Properties: name, then the value's size, type marker and payload.
    void intProperty (const std::string& name, int value)
    {
        text (name);
        compressedInt (5);
        bytes.push_back (1);
        littleEndian ((uint32_t) value, 4);
    }

    void boolProperty (const std::string& name, bool value)
    {
        text (name);
        // The marker itself carries the value, so there is no payload and the size is 1.
        compressedInt (1);
        bytes.push_back (value ? 2 : 3);
    }

    void doubleProperty (const std::string& name, double value)
    {
        uint64_t raw;
        static_assert (sizeof (raw) == sizeof (value), "");
        std::memcpy (&raw, &value, sizeof (raw));

        text (name);
        compressedInt (9);
        bytes.push_back (4);
        littleEndian (raw, 8);
    }

    void stringProperty (const std::string& name, const std::string& value)
    {
        text (name);
        // Two more than the text: the type marker in front and the terminating zero behind. The
        // size counts bytes, not characters.
        compressedInt ((int) value.size() + 2);
        bytes.push_back (5);
        text (value);
    }

    // A node is its type, its property count and properties, then its child count and children.
    void beginNode (const std::string& type, int numProperties)
    {
        text (type);
        compressedInt (numProperties);
    }

    void children (int numChildren) { compressedInt (numChildren); }
};

// Id 18 gives "GAIN (CH1)", or "GAIN (LEFT)" in the old layout. Shared parameters have the same
// name in both layouts.
std::string parameterName (const Parameter& p, int id, bool oldLayout)
{
    if (p.ch2Id < 0)
        return p.name;

    const bool first = id == p.ch1Id;

    if (oldLayout)
        return std::string (p.name) + (first ? " (LEFT)" : " (RIGHT)");

    return std::string (p.name) + (first ? " (CH1)" : " (CH2)");
}

const Parameter& parameterOf (int id)
{
    for (auto& p : parameters)
        if (p.ch1Id == id || p.ch2Id == id)
            return p;

    // Reached when the table and numIds disagree, a mistake in this tool and not in the source
    // text, hence no line to report.
    std::abort();
}

// For "LO Hz", 60 gives 2. The exact comparison finds its entry because checkValue lets in nothing
// but listed values, and the defaults of the parameters stored by index are listed too.
int choiceIndexOf (const Parameter& p, double v)
{
    for (size_t i = 0; i < p.choices.size(); ++i)
        if (p.choices[i] == v)
            return (int) i;

    std::abort();
}

void writePreset (TreeWriter& w, const Preset& preset)
{
    w.beginNode (preset.oldLayout ? "vORN_WF_0_9_0_BUILD" : "vORN_WF_0_9_1_BUILD", 2);
    w.stringProperty ("PARENT_PATH", preset.folder);
    w.stringProperty ("PRESET_NAME", preset.name);
    w.children (2);

    // One snapshot, the first row, selected.
    w.beginNode ("SNAPSHOT", 1);
    w.intProperty ("SNAP_NO", 0);
    w.children (numIds);

    for (int id = 0; id < numIds; ++id)
    {
        const auto& p = parameterOf (id);
        auto value = (double) (float) preset.values[id]; // the plug-in stores single precision

        if (preset.oldLayout && p.oldLayoutUsesIndex)
            value = (double) choiceIndexOf (p, preset.values[id]);

        w.beginNode ("PARAM", 3);
        w.stringProperty ("NAME", parameterName (p, id, preset.oldLayout));
        w.intProperty ("PARAM_ID", id);
        w.doubleProperty ("VALUE", value);
        // A leaf still needs its zero count, or the next node's type would be read as one.
        w.children (0);
    }

    w.beginNode ("SETTINGS", 0);
    w.children (2);

    w.beginNode ("NA_PARAM", 3);
    w.stringProperty ("NAME", "QUANTIZE KNOBS");
    w.intProperty ("PARAM_ID", quantizeKnobsId);
    w.boolProperty ("VALUE", preset.quantizeKnobs);
    w.children (0);

    w.beginNode ("NA_PARAM", 3);
    w.stringProperty ("NAME", "SELECTED CHANNEL");
    w.intProperty ("PARAM_ID", preset.oldLayout ? oldSelectedChannelId : selectedChannelId);
    w.intProperty ("VALUE", preset.selectedChannel);
    w.children (0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: FactoryBankTool <factory-presets.txt> <GlobalPresets.wfdat>\n";
        return 2;
    }

    const auto presets = readSource (argv[1]);

    TreeWriter w;
    w.beginNode ("WF_VORN_1_0_0_DEFAULT_PRESET_MEMORY", 0);
    w.children ((int) presets.size());

    for (auto& preset : presets)
        writePreset (w, preset);

    std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (w.bytes.data()), (std::streamsize) w.bytes.size());
    // Closing flushes the buffer, so the one test below covers opening, writing and the last
    // flush.
    out.close();

    if (! out)
    {
        // A partial bank left behind could pass for a finished one in the next build.
        std::remove (argv[2]);
        fail (argv[2], "cannot write the bank");
    }

    return 0;
}
