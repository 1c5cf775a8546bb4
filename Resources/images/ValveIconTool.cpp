// Build-time tool: draws the valve-stage icon, a vacuum tube lying on its side with a glowing
// filament on black, and writes it as a 217 x 82 8-bit RGB PNG without alpha. The picture is
// described by the shapes below; every pixel is averaged over 4 x 4 samples.
//
//   ValveIconTool <valveIcon.png>
//
// The PNG is written with stored (uncompressed) deflate blocks, so the tool needs nothing but
// the standard library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr int width = 217;
constexpr int height = 82;

struct Rgb
{
    double r = 0, g = 0, b = 0;
};

Rgb mix (Rgb under, Rgb over, double alpha)
{
    alpha = std::clamp (alpha, 0.0, 1.0);
    return { under.r + (over.r - under.r) * alpha, under.g + (over.g - under.g) * alpha,
             under.b + (over.b - under.b) * alpha };
}

double distanceToSegment (double px, double py, double ax, double ay, double bx, double by)
{
    const auto dx = bx - ax, dy = by - ay;
    const auto t = std::clamp (((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot (px - (ax + t * dx), py - (ay + t * dy));
}

bool inside (double px, double py, double x0, double y0, double x1, double y1)
{
    return px >= x0 && px < x1 && py >= y0 && py < y1;
}

// The glass: a capsule (a segment widened by its radius) from x 58 to 186 around y 41.
constexpr double glassY = 41.0, glassX0 = 58.0, glassX1 = 186.0, glassRadius = 27.0;

Rgb colourAt (double x, double y)
{
    const Rgb black { 0, 0, 0 };
    const Rgb glass { 200, 204, 212 };
    const Rgb metal { 120, 122, 128 };
    const Rgb base { 64, 60, 58 };
    const Rgb glow { 255, 140, 36 };
    const Rgb core { 255, 236, 180 };

    Rgb c = black;

    // Warm light from the filament, fading out towards the glass.
    const auto filament = distanceToSegment (x, y, 100, glassY, 160, glassY);
    c = mix (c, glow, 0.55 * std::exp (-filament / 9.0));

    // The base and its pins on the left.
    if (inside (x, y, 26, 22, 40, 60))
        c = base;

    for (const auto pinY : { 27.0, 36.0, 46.0, 55.0 })
        if (inside (x, y, 8, pinY - 1.5, 26, pinY + 1.5))
            c = metal;

    // Anode plates above and below the filament, and the grid's two rails.
    if (inside (x, y, 92, 22, 168, 27) || inside (x, y, 92, 55, 168, 60))
        c = metal;

    if (std::abs (y - (glassY - 7)) < 0.8 && x > 96 && x < 164)
        c = mix (c, metal, 0.9);

    if (std::abs (y - (glassY + 7)) < 0.8 && x > 96 && x < 164)
        c = mix (c, metal, 0.9);

    // The filament: a zigzag between the rails.
    for (int i = 0; i < 6; ++i)
    {
        const auto x0 = 100.0 + i * 10.0;
        const auto y0 = (i % 2 == 0) ? glassY - 5 : glassY + 5;
        const auto y1 = (i % 2 == 0) ? glassY + 5 : glassY - 5;

        if (distanceToSegment (x, y, x0, y0, x0 + 10.0, y1) < 1.2)
            c = core;
    }

    // The glass envelope: a ring 3 px thick, closed on the base's side.
    const auto glassDistance = distanceToSegment (x, y, glassX0, glassY, glassX1, glassY);

    if (std::abs (glassDistance - glassRadius) < 1.5)
        c = glass;

    // The exhaust tip on the right.
    if (inside (x, y, glassX1 + glassRadius - 1, glassY - 3, glassX1 + glassRadius + 8, glassY + 3))
        c = glass;

    return c;
}

std::uint32_t crc32 (const std::vector<std::uint8_t>& data, size_t from)
{
    std::uint32_t crc = 0xffffffffu;

    for (size_t i = from; i < data.size(); ++i)
    {
        crc ^= data[i];

        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return crc ^ 0xffffffffu;
}

void putBigEndian (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (value >> shift));
}

void writeChunk (std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    putBigEndian (png, (std::uint32_t) data.size());
    const auto typeStart = png.size();
    png.insert (png.end(), type, type + 4);
    png.insert (png.end(), data.begin(), data.end());
    putBigEndian (png, crc32 (png, typeStart));
}

/** A zlib stream of stored deflate blocks. */
std::vector<std::uint8_t> zlibStored (const std::vector<std::uint8_t>& raw)
{
    std::vector<std::uint8_t> out { 0x78, 0x01 };
    size_t pos = 0;

    do
    {
        const auto n = std::min<size_t> (65535, raw.size() - pos);
        const auto last = pos + n == raw.size();
        out.push_back (last ? 1 : 0);
        out.push_back ((std::uint8_t) (n & 0xff));
        out.push_back ((std::uint8_t) (n >> 8));
        out.push_back ((std::uint8_t) (~n & 0xff));
        out.push_back ((std::uint8_t) ((~n >> 8) & 0xff));
        out.insert (out.end(), raw.begin() + (long) pos, raw.begin() + (long) (pos + n));
        pos += n;
    } while (pos < raw.size());

    std::uint32_t a = 1, b = 0;

    for (auto byte : raw)
    {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }

    putBigEndian (out, (b << 16) | a);
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ValveIconTool <valveIcon.png>\n";
        return 2;
    }

    std::vector<std::uint8_t> raw;
    raw.reserve ((size_t) height * (1 + 3 * width));

    for (int row = 0; row < height; ++row)
    {
        raw.push_back (0); // filter: none

        for (int column = 0; column < width; ++column)
        {
            Rgb sum;

            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const auto c = colourAt (column + (sx + 0.5) / 4.0, row + (sy + 0.5) / 4.0);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }

            for (const auto channel : { sum.r, sum.g, sum.b })
                raw.push_back ((std::uint8_t) std::lround (std::clamp (channel / 16.0, 0.0, 255.0)));
        }
    }

    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<std::uint8_t> header;
    putBigEndian (header, width);
    putBigEndian (header, height);
    header.insert (header.end(), { 8, 2, 0, 0, 0 }); // 8-bit RGB, no interlace
    writeChunk (png, "IHDR", header);
    writeChunk (png, "IDAT", zlibStored (raw));
    writeChunk (png, "IEND", {});

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (png.data()), (std::streamsize) png.size());

    if (! out)
    {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }

    return 0;
}
