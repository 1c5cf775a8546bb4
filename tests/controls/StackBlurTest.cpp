/*
 * An in-place image blur is checked through properties of its kernel instead of stored pictures:
 * constant areas stay, a bright spot spreads as a symmetric tent, edges repeat, and the radius is
 * clamped. The helpers build a single-channel image from a function of x and y, read a pixel and
 * compare two images. Since applyStackBlur overwrites its argument, tests that need one source
 * several times go through blurred, which works on a copy.
 */
#include "controls/StackBlur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Calls value once per pixel, row by row from the left. noise depends on that fixed order, since
// its function draws the next random number on each call.
juce::Image makeField (int w, int h, const std::function<juce::uint8 (int, int)>& value)
{
    juce::Image image (juce::Image::SingleChannel, w, h, true);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *pixels.getPixelPointer (x, y) = value (x, y);

    return image;
}

int at (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return *pixels.getPixelPointer (x, y);
}

// Walks over the size of a, so b must be at least as large.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (at (a, x, y) != at (b, x, y))
                return false;

    return true;
}

juce::Image noise (int w, int h)
{
    // The fixed seed gives the same picture on every run.
    juce::Random random (7);
    return makeField (w, h, [&] (int, int) { return (juce::uint8) random.nextInt (256); });
}

juce::Image blurred (juce::Image image, int radius)
{
    // juce::Image objects share their pixels when copied, so passing by value would not protect
    // the caller's image; createCopy gives this one its own.
    image = image.createCopy();
    applyStackBlur (image, radius);
    return image;
}
} // namespace

TEST (StackBlur, ConstantFieldIsUnchanged)
{
    // 2 and 254 are the ends of the radius range. At 254 the window is far wider than the 40 by 30
    // image, so most of its samples are repeated edge pixels.
    for (const auto radius : { 2, 5, 20, 254 })
        for (const auto value : { 0, 1, 77, 128, 254, 255 })
        {
            auto image = makeField (40, 30, [value] (int, int) { return (juce::uint8) value; });
            applyStackBlur (image, radius);

            for (const auto& [x, y] : { std::pair { 0, 0 }, { 39, 29 }, { 20, 15 }, { 0, 29 }, { 39, 0 } })
                EXPECT_EQ (at (image, x, y), value) << "radius " << radius << " at " << x << "," << y;
        }
}

TEST (StackBlur, ImpulseSpreadsAsATentAlongARow)
{
    // One row: the column pass sees constant columns, so the row's kernel shows alone. The
    // StackBlur kernel is a tent of weights r + 1 - |d| over (r + 1)^2.
    for (const auto radius : { 2, 4, 9 })
    {
        // The bright pixel is 20 px from either end, more than the largest radius of 9, so the
        // edges do not affect the result.
        constexpr int width = 41, centre = 20;
        auto image = makeField (width, 1, [] (int x, int) { return (juce::uint8) (x == centre ? 255 : 0); });
        applyStackBlur (image, radius);

        int sum = 0;

        for (int x = 0; x < width; ++x)
        {
            const auto d = std::abs (x - centre);
            // For radius 2 the weights are 1, 2, 3, 2, 1 over 9, so the centre is 255 x 3 / 9 = 85
            // and the outermost pixels about 28.3.
            const auto expected = d > radius ? 0.0 : 255.0 * (radius + 1 - d) / ((radius + 1) * (radius + 1));
            EXPECT_LT (std::abs (at (image, x, 0) - expected), 1.0) << "radius " << radius << " d " << d;
            sum += at (image, x, 0);
        }

        // Each output rounds down by less than one.
        EXPECT_LE (sum, 255);
        // Radius 2 touches 5 pixels, so the sum has to stay above 250.
        EXPECT_GT (sum, 255 - (2 * radius + 1));
    }
}

TEST (StackBlur, ImpulseSpreadsSymmetricallyInBothDirections)
{
    constexpr int size = 61, c = 30, radius = 6;
    // A block rather than a single pixel, so that the spread values stay well above rounding.
    auto image = makeField (size, size, [] (int x, int y) { return (juce::uint8) (std::abs (x - c) <= 2 && std::abs (y - c) <= 2 ? 255 : 0); });
    applyStackBlur (image, radius);

    long sum = 0;

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            sum += at (image, x, y);
            // With c = 30 and size 61, 2c - x mirrors 0 to 60 and stays inside the image.
            EXPECT_EQ (at (image, x, y), at (image, 2 * c - x, y)) << x << "," << y;
            EXPECT_EQ (at (image, x, y), at (image, x, 2 * c - y)) << x << "," << y;

            if (std::abs (x - c) > 2 + radius || std::abs (y - c) > 2 + radius)
                EXPECT_EQ (at (image, x, y), 0);
        }

    // 25 pixels of 255; every output loses less than one to rounding in each of two passes.
    const long total = 25 * 255;
    // 17 x 17 = 289 pixels are reached, so of the total of 6375 more than 5797 must remain.
    const long touched = (5 + 2 * radius) * (5 + 2 * radius);
    EXPECT_LE (sum, total);
    EXPECT_GT (sum, total - 2 * touched);
    EXPECT_LT (at (image, c, c), 255);
    // The farthest pixel the blur reaches, at distance 8. Taken row first, it gets 255 / 49, cut
    // to 5, then 5 x 29 / 49, cut to 2. A single source pixel would give 5 x 7 / 49 and vanish to
    // 0.
    EXPECT_GT (at (image, c + 2 + radius, c), 0);
}

TEST (StackBlur, RadiusIsClampedToTwoAndTwoHundredFiftyFour)
{
    // Noise makes neighbouring radii give different pictures, and a width of 600 leaves room for
    // the full window of 509 pixels at radius 254.
    const auto source = noise (600, 20);
    const auto atTwo = blurred (source, 2);

    // Radius 0 does not mean "leave the image alone": it blurs like 2.
    EXPECT_TRUE (samePixels (blurred (source, 0), atTwo));
    EXPECT_TRUE (samePixels (blurred (source, 1), atTwo));
    EXPECT_FALSE (samePixels (blurred (source, 3), atTwo));

    const auto at254 = blurred (source, 254);
    EXPECT_TRUE (samePixels (blurred (source, 300), at254));
    EXPECT_TRUE (samePixels (blurred (source, 100000), at254));
    EXPECT_FALSE (samePixels (blurred (source, 253), at254));
}

TEST (StackBlur, EdgesRepeatTheirPixel)
{
    // A step at the left edge: with the edge repeated, the first pixels stay at the edge value.
    auto image = makeField (30, 1, [] (int x, int) { return (juce::uint8) (x < 10 ? 200 : 0); });
    applyStackBlur (image, 3);
    EXPECT_EQ (at (image, 0, 0), 200);
    // Pixel 6 reaches 3 to the right, up to 9, the last bright one, so it keeps 200. Pixel 9
    // already takes in the dark pixels 10 to 12.
    EXPECT_EQ (at (image, 6, 0), 200);
    EXPECT_LT (at (image, 9, 0), 200);
}

TEST (StackBlur, OnlyTheFirstByteOfEachPixelIsTouched)
{
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
            {
                auto* p = pixels.getPixelPointer (x, y);
                // The bytes are written raw, so the test does not depend on which colour channel
                // comes first in memory.
                p[0] = (juce::uint8) (x < 15 ? 255 : 0);
                p[1] = 11;
                p[2] = 22;
                p[3] = 255;
            }
    }

    applyStackBlur (image, 4);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The step lies between 14 and 15. Columns 0 and 29 are farther from it than the radius of 4
    // and keep their values, while the two beside it mix.
    EXPECT_EQ (pixels.getPixelPointer (0, 10)[0], 255);
    EXPECT_GT (pixels.getPixelPointer (15, 10)[0], 0);
    EXPECT_LT (pixels.getPixelPointer (14, 10)[0], 255);
    EXPECT_EQ (pixels.getPixelPointer (29, 10)[0], 0);

    for (const auto& [x, y] : { std::pair { 0, 0 }, { 14, 10 }, { 15, 10 }, { 29, 19 } })
    {
        EXPECT_EQ (pixels.getPixelPointer (x, y)[1], 11);
        EXPECT_EQ (pixels.getPixelPointer (x, y)[2], 22);
        EXPECT_EQ (pixels.getPixelPointer (x, y)[3], 255);
    }
}
