#include "editor/MainView.h"
#include "editor/ORNqAudioProcessorEditor.h"

#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The channel panels in the window: one and two, linked and not, with a unit bound and without.
// With WFVORN_SCREENSHOT_DIR set (scripts/screenshots.sh does) the pictures are written there.
namespace
{
void keepPanelShot (const juce::Image& image, const juce::String& name)
{
    ASSERT_TRUE (image.isValid()) << name;

    const auto* dir = std::getenv ("WFVORN_SCREENSHOT_DIR");

    if (dir == nullptr)
        return;

    juce::File folder { juce::String (dir) };
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

struct PanelScreenshots : ::testing::Test
{
    testing::EditorHarness rig;

    void showPanels (ORNqAudioProcessorEditor& editor, bool twin, bool linked)
    {
        rig.setLayoutSettings (twin, false, false, 0, false, 1.0);
        rig.setAutomatable (channelLinked, linked ? 1.0f : 0.0f);
        rig.set (selectedChannel, 0);
        editor.setDoublePanel (twin, false);
        testing::pumpMessages (3);
    }

    /** Both panels as the window shows them; each must show its texture and controls. */
    void shoot (ORNqAudioProcessorEditor& editor, const juce::String& name, bool twin)
    {
        const auto image = testing::renderComponent (editor);
        keepPanelShot (image, name);

        // The first panel's texture shows beside its level meter, in the panel's blue-grey.
        const auto texture = image.getPixelAt (3, 25 + 190);
        EXPECT_GT (texture.getBlue(), texture.getRed()) << name;

        if (twin)
        {
            // The second panel lies under the first, with its own texture.
            const auto second = image.getPixelAt (3, 25 + 197 + 190);
            EXPECT_GT (second.getBlue(), second.getRed()) << name;
        }
    }
};

TEST_F (PanelScreenshots, OneAndTwoPanelsLinkedAndNotWithoutAUnit)
{
    auto& editor = rig.open();

    showPanels (editor, false, false);
    shoot (editor, "panel_single", false);

    showPanels (editor, true, false);
    shoot (editor, "panel_double_unlinked", true);

    showPanels (editor, true, true);
    shoot (editor, "panel_double_linked", true);

    // The first panel alone, at its design size.
    keepPanelShot (testing::renderComponent (editor.getFirstPanel()), "panel_front");
}

TEST_F (PanelScreenshots, PanelsWithAUnitBound)
{
    testing::SimulatedUnit::Options options;
    options.serialNumber = 321;
    rig.bus.plug (options);

    auto& editor = rig.open();
    rig.set (shouldBeConnected, true);
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         auto list = rig.processor->getHidManager()->getConnectionList();
                                         return list.size() == 1 && list[0].availability == UnitAvailability::available;
                                     },
                                     30000));
    rig.processor->connectToDevice (321);
    ASSERT_TRUE (testing::pumpUntil ([&] { return (bool) rig.get (isConnected); }, 30000));

    rig.set (hardwareInLevelL, 4.0);
    rig.set (hardwareInLevelR, 18.0);

    showPanels (editor, false, false);
    shoot (editor, "panel_single_bound", false);

    showPanels (editor, true, false);
    shoot (editor, "panel_double_bound", true);

    showPanels (editor, true, true);
    shoot (editor, "panel_double_linked_bound", true);
}
} // namespace
