// Build-time tool: turns the outlines drawn in an SVG file into JUCE's binary path format
// (what Path::writePathToStream writes and Path::loadPathFromData reads), so that the icons
// stay readable and editable in the repository. Every d="..." attribute of the file is read
// in order and appended to one path; the fill rule is non-zero.
//
//   IconPathTool <icon.svg> <icon.path>
//
// Supported path commands: M L H V C S Q T A Z, absolute and relative. Arcs become cubic
// curves. An unreadable outline fails the build with the file and the offending text.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each element is one marker byte followed by its coordinates as 32-bit floats, in the order the
// calls arrive. One writer collects all outlines of the icon.
class PathWriter
{
public:
    PathWriter() { bytes.push_back ('n'); }

    void moveTo (double x, double y) { element ('m', { x, y }); }
    void lineTo (double x, double y) { element ('l', { x, y }); }
    void quadTo (double x1, double y1, double x2, double y2) { element ('q', { x1, y1, x2, y2 }); }
    void cubicTo (double x1, double y1, double x2, double y2, double x3, double y3) { element ('b', { x1, y1, x2, y2, x3, y3 }); }
    void close() { bytes.push_back ('c'); }

    // Call once, after the last outline: each call appends an end marker to the same buffer.
    std::vector<char> finish()
    {
        bytes.push_back ('e');
        return bytes;
    }

private:
    void element (char type, std::initializer_list<double> values)
    {
        bytes.push_back (type);

        for (auto v : values)
        {
            // Little-endian IEEE floats, as JUCE's streams write them on every platform.
            const auto f = (float) v;
            std::uint32_t bits;
            std::memcpy (&bits, &f, sizeof (bits));

            for (int i = 0; i < 4; ++i)
                bytes.push_back ((char) ((bits >> (8 * i)) & 0xff));
        }
    }

    std::vector<char> bytes;
};

[[noreturn]] void fail (const std::string& file, const std::string& message)
{
    std::cerr << file << ": " << message << "\n";
    std::exit (1);
}

// Reads one outline from left to right and sends each command to the writer straight away, keeping
// the current point, subpath start and last control point that relative and shorthand commands
// need.
class OutlineParser
{
public:
    // The text and the writer are held by reference and must outlive the parser.
    OutlineParser (const std::string& d, PathWriter& w, const std::string& file) : text (d), writer (w), fileName (file) {}

    void parse()
    {
        char command = 0;

        for (;;)
        {
            skipSeparators();

            if (pos >= text.size())
                return;

            // A letter replaces the command; a number repeats the one before, so "L 1 2 3 4" draws
            // two lines. In "m 1 1 2 0" the second pair becomes a relative line, here to 3,1.
            if (std::isalpha ((unsigned char) text[pos]))
                command = text[pos++];
            else if (command == 0)
                fail (fileName, "outline does not start with a command: " + text.substr (pos, 20));
            else if (command == 'M')
                command = 'L'; // further pairs after a move are lines
            else if (command == 'm')
                command = 'l';

            runCommand (command);
        }
    }

private:
    void skipSeparators()
    {
        while (pos < text.size() && (std::isspace ((unsigned char) text[pos]) || text[pos] == ','))
            ++pos;
    }

    // strtod stops at the first character that cannot belong to the number, which splits packed
    // text without separators: "10-5" gives 10 and then -5.
    double number()
    {
        skipSeparators();
        const char* start = text.c_str() + pos;
        char* end = nullptr;
        const auto value = std::strtod (start, &end);

        if (end == start)
            fail (fileName, "expected a number at: " + text.substr (pos, 20));

        pos += (size_t) (end - start);
        return value;
    }

    // Flags are taken one character at a time because they may be packed against what follows:
    // "0110" is 0, 1 and then the number 10, where number() would swallow it as 110.
    bool flag()
    {
        skipSeparators();

        if (pos < text.size() && (text[pos] == '0' || text[pos] == '1'))
            return text[pos++] == '1';

        fail (fileName, "expected an arc flag at: " + text.substr (pos, 20));
    }

    void runCommand (char command)
    {
        const bool relative = std::islower ((unsigned char) command);
        // Captured before any case moves x or y, so all points of a relative curve are measured
        // from the point where the command began.
        const double ox = relative ? x : 0.0, oy = relative ? y : 0.0;

        switch (std::toupper ((unsigned char) command))
        {
            case 'M':
                x = ox + number();
                y = oy + number();
                startX = x;
                startY = y;
                writer.moveTo (x, y);
                lastControl = None;
                break;
            case 'L':
                x = ox + number();
                y = oy + number();
                writer.lineTo (x, y);
                lastControl = None;
                break;
            case 'H':
                x = ox + number();
                writer.lineTo (x, y);
                lastControl = None;
                break;
            case 'V':
                y = oy + number();
                writer.lineTo (x, y);
                lastControl = None;
                break;
            case 'C':
            {
                // Each declarator is finished before the next begins, so the numbers are read in
                // text order. Calls to number() placed in one argument list would have no
                // guaranteed order.
                const auto x1 = ox + number(), y1 = oy + number();
                const auto x2 = ox + number(), y2 = oy + number();
                const auto x3 = ox + number(), y3 = oy + number();
                cubic (x1, y1, x2, y2, x3, y3);
                break;
            }
            case 'S':
            {
                // The first control point mirrors the previous one about the current point: with x
                // at 10 and cx at 8 it is 12. This holds after C or S; after anything else it is
                // the current point itself.
                const auto x1 = lastControl == Cubic ? 2 * x - cx : x;
                const auto y1 = lastControl == Cubic ? 2 * y - cy : y;
                const auto x2 = ox + number(), y2 = oy + number();
                const auto x3 = ox + number(), y3 = oy + number();
                cubic (x1, y1, x2, y2, x3, y3);
                break;
            }
            case 'Q':
            {
                const auto x1 = ox + number(), y1 = oy + number();
                const auto x2 = ox + number(), y2 = oy + number();
                quad (x1, y1, x2, y2);
                break;
            }
            case 'T':
            {
                // Mirrors as S does, but after Q or T. quad() stores the computed point, so a
                // chain of T commands keeps mirroring from one to the next.
                const auto x1 = lastControl == Quad ? 2 * x - cx : x;
                const auto y1 = lastControl == Quad ? 2 * y - cy : y;
                const auto x2 = ox + number(), y2 = oy + number();
                quad (x1, y1, x2, y2);
                break;
            }
            case 'A':
            {
                const auto rx = number(), ry = number(), rotation = number();
                const auto largeArc = flag(), sweep = flag();
                const auto x2 = ox + number(), y2 = oy + number();
                arc (rx, ry, rotation, largeArc, sweep, x2, y2);
                // arc() draws its cubics through the writer directly, and an S after it must not
                // mirror them.
                lastControl = None;
                break;
            }
            case 'Z':
                writer.close();
                // Closing returns the current point to the start of the subpath, from which a
                // relative command after Z is measured.
                x = startX;
                y = startY;
                lastControl = None;
                break;
            default:
                fail (fileName, std::string ("unsupported path command ") + command);
        }
    }

    void cubic (double x1, double y1, double x2, double y2, double x3, double y3)
    {
        writer.cubicTo (x1, y1, x2, y2, x3, y3);
        cx = x2;
        cy = y2;
        x = x3;
        y = y3;
        lastControl = Cubic;
    }

    void quad (double x1, double y1, double x2, double y2)
    {
        writer.quadTo (x1, y1, x2, y2);
        cx = x1;
        cy = y1;
        x = x2;
        y = y2;
        lastControl = Quad;
    }

    // The SVG endpoint arc, converted to its centre form and drawn as cubic segments of at
    // most a quarter turn each.
    void arc (double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, double x2, double y2)
    {
        const auto pi = 3.14159265358979323846;

        // Zero radii would divide by zero below, and coinciding ends leave the centre undefined.
        // Both give a plain line to the end point.
        if (rx == 0.0 || ry == 0.0 || (x2 == x && y2 == y))
        {
            writer.lineTo (x2, y2);
            x = x2;
            y = y2;
            return;
        }

        rx = std::abs (rx);
        ry = std::abs (ry);
        const auto phi = rotationDegrees * pi / 180.0;
        const auto cosPhi = std::cos (phi), sinPhi = std::sin (phi);
        // Half the chord, turned into the ellipse's own axes. With the chord's middle as origin,
        // the start is (x1p, y1p) and the end its negative.
        const auto dx = (x - x2) / 2.0, dy = (y - y2) / 2.0;
        const auto x1p = cosPhi * dx + sinPhi * dy;
        const auto y1p = -sinPhi * dx + cosPhi * dy;

        // Above 1 the radii are too small to span the chord, and both grow by the same factor.
        // Radii of 5 for ends 20 apart give 100 / 25 = 4, so they double to 10 and just reach.
        const auto lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);

        if (lambda > 1.0)
        {
            rx *= std::sqrt (lambda);
            ry *= std::sqrt (lambda);
        }

        const auto numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
        const auto denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
        // After such scaling the numerator is zero in theory and rounding may push it below; the
        // clamp keeps sqrt from returning NaN.
        auto factor = std::sqrt (std::max (0.0, numerator / denominator));

        // Two ellipses of this size can pass through both ends; the sign picks the centre that
        // fits the flags.
        if (largeArc == sweep)
            factor = -factor;

        const auto cxp = factor * rx * y1p / ry;
        const auto cyp = -factor * ry * x1p / rx;
        const auto centreX = cosPhi * cxp - sinPhi * cyp + (x + x2) / 2.0;
        const auto centreY = sinPhi * cxp + cosPhi * cyp + (y + y2) / 2.0;

        const auto angle = [] (double ux, double uy, double vx, double vy)
        {
            return std::atan2 (ux * vy - uy * vx, ux * vx + uy * vy);
        };

        const auto theta1 = angle (1.0, 0.0, (x1p - cxp) / rx, (y1p - cyp) / ry);
        auto delta = angle ((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);

        // Sweep asks for a growing angle, its absence for a shrinking one. A delta of 90 degrees
        // without sweep becomes -270, the other way round the same ellipse.
        if (! sweep && delta > 0)
            delta -= 2 * pi;
        else if (sweep && delta < 0)
            delta += 2 * pi;

        // Three quarters of a turn take 3 segments. The small subtraction keeps a rounding error
        // on an exact multiple, such as 2.0000000000000004 for a half turn, from adding another.
        const auto segments = (int) std::ceil (std::abs (delta) / (pi / 2.0) - 1e-9);
        const auto step = delta / segments;
        // The handle length that fits a cubic to an arc of this angle, about 0.5523 for a quarter
        // turn. It is negative with a negative step, which turns the tangents into the drawing
        // direction.
        const auto k = 4.0 / 3.0 * std::tan (step / 4.0);

        const auto pointAt = [&] (double t, double& px, double& py)
        {
            const auto ex = rx * std::cos (t), ey = ry * std::sin (t);
            px = centreX + cosPhi * ex - sinPhi * ey;
            py = centreY + sinPhi * ex + cosPhi * ey;
        };

        const auto derivativeAt = [&] (double t, double& px, double& py)
        {
            const auto ex = -rx * std::sin (t), ey = ry * std::cos (t);
            px = cosPhi * ex - sinPhi * ey;
            py = sinPhi * ex + cosPhi * ey;
        };

        for (int i = 0; i < segments; ++i)
        {
            const auto t1 = theta1 + i * step, t2 = t1 + step;
            double ax, ay, bx, by, dax, day, dbx, dby;
            pointAt (t1, ax, ay);
            pointAt (t2, bx, by);
            derivativeAt (t1, dax, day);
            derivativeAt (t2, dbx, dby);

            // The last end is set to the given point, so rounding leaves no gap between the curve
            // and what is drawn next.
            if (i == segments - 1)
            {
                bx = x2;
                by = y2;
            }

            writer.cubicTo (ax + k * dax, ay + k * day, bx - k * dbx, by - k * dby, bx, by);
        }

        x = x2;
        y = y2;
    }

    // Tells S and T whether cx and cy hold a point of their own kind; with None the pair is stale.
    enum Control
    {
        None,
        Cubic,
        Quad
    };

    const std::string& text;
    PathWriter& writer;
    std::string fileName;
    size_t pos = 0;
    double x = 0, y = 0, startX = 0, startY = 0, cx = 0, cy = 0;
    Control lastControl = None;
};

std::vector<std::string> outlinesOf (const std::string& svg)
{
    std::vector<std::string> outlines;
    size_t from = 0;

    for (;;)
    {
        // The leading space keeps an id="..." attribute from matching.
        auto at = svg.find (" d=\"", from);

        if (at == std::string::npos)
            return outlines;

        at += 4;
        const auto end = svg.find ('"', at);

        if (end == std::string::npos)
            return outlines;

        outlines.push_back (svg.substr (at, end - at));
        from = end + 1;
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: IconPathTool <icon.svg> <icon.path>\n";
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);

    if (! in)
        fail (argv[1], "cannot be read");

    std::stringstream content;
    content << in.rdbuf();
    const auto outlines = outlinesOf (content.str());

    if (outlines.empty())
        fail (argv[1], "holds no outline (no d=\"...\" attribute)");

    PathWriter writer;

    // A fresh parser for each outline starts at 0,0, so a leading m is relative to the origin and
    // no state passes from one outline to the next.
    for (const auto& d : outlines)
        OutlineParser (d, writer, argv[1]).parse();

    const auto bytes = writer.finish();
    std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());

    if (! out)
        fail (argv[2], "cannot be written");

    return 0;
}
