/*
 * Checks the binary assets compiled into WfResources: vector icons, one PNG and three fonts. Each
 * icon in a table is decoded into a juce::Path and then examined both as geometry and as a small
 * rendering, so data that parses but draws nothing, or fills its whole box, is caught too. Further
 * tests probe single points, proportions and header bytes where the general loop is too coarse.
 * The tests share only constant data, so they can run in any order.
 */
#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One row of the table below. The name serves only to label failures; data and size are the raw
// bytes passed to loadPathFromData.
struct Icon
{
    const char* name;
    const char* data;
    int size;
    int subPaths; // 0: not checked
};

const Icon icons[] {
    { "menuLogo", WfResources::menuLogo_path, WfResources::menuLogo_pathSize, 3 },
    { "undo", WfResources::undo_path, WfResources::undo_pathSize, 1 },
    { "redo", WfResources::redo_path, WfResources::redo_pathSize, 1 },
    { "arrowPrevious", WfResources::arrowPrevious_path, WfResources::arrowPrevious_pathSize, 1 },
    { "arrowNext", WfResources::arrowNext_path, WfResources::arrowNext_pathSize, 1 },
    { "usb", WfResources::usb_path, WfResources::usb_pathSize, 0 },
    { "doublePanel", WfResources::doublePanel_path, WfResources::doublePanel_pathSize, 0 },
    { "analyserSettings", WfResources::analyserSettings_path, WfResources::analyserSettings_pathSize, 0 },
    { "analyser", WfResources::analyser_path, WfResources::analyser_pathSize, 0 },
    { "leftChannel", WfResources::leftChannel_path, WfResources::leftChannel_pathSize, 0 },
    { "rightChannel", WfResources::rightChannel_path, WfResources::rightChannel_pathSize, 0 },
    { "link", WfResources::link_path, WfResources::link_pathSize, 0 },
    { "audition", WfResources::audition_path, WfResources::audition_pathSize, 0 },
    { "makerLogo", WfResources::makerLogo_path, WfResources::makerLogo_pathSize, 0 },
    { "valveLogoBackground", WfResources::valveLogoBackground_path, WfResources::valveLogoBackground_pathSize, 1 },
};

// Counts only the elements that start a sub-path, so lines, curves and closing elements add
// nothing. A ring made of an outer and an inner outline counts as 2.
int countSubPaths (const juce::Path& path)
{
    int count = 0;

    // The iterator stands before the first element until next() is called, so elementType may be
    // read only after next() has returned true.
    for (juce::Path::Iterator i (path); i.next();)
        count += i.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    return count;
}

/** The share of a size x size rendering of the icon that is covered. */
double coverage (const juce::Path& path, int size)
{
    // A single-channel image stores alpha alone, and the final true clears it, so untouched pixels
    // add 0 to the sum.
    juce::Image image (juce::Image::SingleChannel, size, size, true);
    {
        // The inner scope ends the graphics context before the pixels are read back.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // The last argument keeps the proportions, so a wide icon leaves part of the square empty.
        // A height-to-width ratio of 0.298 fills about 19 of 64 rows and can cover at most roughly
        // 0.30.
        g.fillPath (path, path.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, true));
    }

    long sum = 0;

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            sum += image.getPixelAt (x, y).getAlpha();

    // Dividing by full alpha for every pixel gives 0 to 1. At size 64 the divisor is 255 * 4096 =
    // 1044480, and partly covered edge pixels count by their alpha.
    return (double) sum / (255.0 * size * size);
}
} // namespace

TEST (EmbeddedResources, EveryIconLoadsIntoAFilledNonZeroPath)
{
    for (const auto& icon : icons)
    {
        // An assertion rather than an expectation, because the first and last bytes are indexed
        // next. A failure here ends the whole test, so later icons are not looked at.
        ASSERT_GT (icon.size, 2) << icon.name;
        EXPECT_EQ (icon.data[0], 'n') << icon.name << ": non-zero winding";
        EXPECT_EQ (icon.data[icon.size - 1], 'e') << icon.name << ": end marker";

        juce::Path path;
        path.loadPathFromData (icon.data, (size_t) icon.size);

        EXPECT_FALSE (path.isEmpty()) << icon.name;
        EXPECT_TRUE (path.isUsingNonZeroWinding()) << icon.name;
        EXPECT_GT (path.getBounds().getWidth(), 0.0f) << icon.name;
        EXPECT_GT (path.getBounds().getHeight(), 0.0f) << icon.name;

        if (icon.subPaths > 0)
            EXPECT_EQ (countSubPaths (path), icon.subPaths) << icon.name;

        // Drawn, an icon covers some of its box but not all of it.
        const auto covered = coverage (path, 64);
        // On 64 x 64 pixels these limits mean more than about 205 and fewer than about 3891 fully
        // covered pixels.
        EXPECT_GT (covered, 0.05) << icon.name;
        EXPECT_LT (covered, 0.95) << icon.name;
    }
}

TEST (EmbeddedResources, HolesAndArcsComeOutAsDrawn)
{
    // The right-channel R has its bowl as a hole; the link rings are open in the middle.
    juce::Path r;
    // Winding decides whether a hole stays open: under the non-zero rule the inner outline must
    // run against the outer one, or the bowl would fill up.
    r.loadPathFromData (WfResources::rightChannel_path, (size_t) WfResources::rightChannel_pathSize);
    EXPECT_TRUE (r.contains (6.0f, 12.0f));   // the stem
    EXPECT_FALSE (r.contains (12.0f, 8.5f));  // inside the bowl

    // USB: the bottom circle (centre 12, 20.5, radius 2.5) is filled and round.
    juce::Path usb;
    usb.loadPathFromData (WfResources::usb_path, (size_t) WfResources::usb_pathSize);
    EXPECT_TRUE (usb.contains (12.0f, 22.7f));
    // From the centre this point is 2 across and 2.1 down, a distance of 2.9 and so beyond the
    // radius of 2.5. The point above is 2.2 away and inside. A circle whose arcs had become
    // straight box edges would contain both.
    EXPECT_FALSE (usb.contains (10.0f, 22.6f)); // outside the circle, inside its box
    // The lowest point of the circle is 20.5 + 2.5 = 23.
    EXPECT_NEAR (usb.getBounds().getBottom(), 23.0f, 0.01f);
}

TEST (EmbeddedResources, MakerLogoHasTheFrontPanelsProportions)
{
    juce::Path logo;
    logo.loadPathFromData (WfResources::makerLogo_path, (size_t) WfResources::makerLogo_pathSize);
    const auto bounds = logo.getBounds();
    // The ratio does not depend on the scale at which the path was stored; a logo 100 wide must be
    // about 29.76 high.
    EXPECT_NEAR (bounds.getHeight() / bounds.getWidth(), 0.29761904f, 1e-4f);
}

TEST (EmbeddedResources, ValveIconIsAnOpaqueRgbPng)
{
    // Unsigned bytes matter for be32: the width's low byte is 217, which a signed char would turn
    // into a negative number.
    const auto* data = reinterpret_cast<const unsigned char*> (WfResources::valveIcon_png);
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, fields 13, checksum 4),
    // so every offset read below lies inside the data.
    ASSERT_GT (WfResources::valveIcon_pngSize, 33);

    // The PNG header: 217 x 82, 8 bits, colour type 2 (RGB without alpha).
    const unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_EQ (std::memcmp (data, signature, 8), 0);
    // PNG stores integers with the highest byte first. The width begins at 16, after the
    // signature, chunk length and chunk type, and the height follows at 20.
    const auto be32 = [data] (int at) { return (data[at] << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3]; };
    EXPECT_EQ (be32 (16), 217);
    EXPECT_EQ (be32 (20), 82);
    EXPECT_EQ (data[24], 8);
    EXPECT_EQ (data[25], 2);

    // Decoding the image as well shows that the pixel data behind the header is usable.
    const auto image = juce::ImageCache::getFromMemory (WfResources::valveIcon_png, WfResources::valveIcon_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 217);
    EXPECT_EQ (image.getHeight(), 82);
    EXPECT_FALSE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::black); // a black ground ...
    EXPECT_GT (image.getPixelAt (135, 41).getRed(), 200);     // ... and a glowing filament
}

TEST (EmbeddedResources, FontsAreEmbedded)
{
    // The list needs one common element type, so each entry has to deduce to the same pair of
    // pointer and size.
    for (const auto& [data, size] : { std::pair { WfResources::DejaVuSansBold_ttf, WfResources::DejaVuSansBold_ttfSize },
                                      std::pair { WfResources::DejaVuSans_ttf, WfResources::DejaVuSans_ttfSize },
                                      std::pair { WfResources::DejaVuSansCondensedBold_ttf, WfResources::DejaVuSansCondensedBold_ttfSize } })
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        // Stops before a Font is built from a null typeface.
        ASSERT_NE (typeface, nullptr);
        EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("Copy"), 0.0f);
    }
}
