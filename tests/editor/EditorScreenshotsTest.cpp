/*
 * Drives a real editor window through its main states and checks that each rendered picture is not
 * blank. Each test opens the window through the shared harness, puts settings and parameters into
 * a known state, and passes a rendering to keep(), which checks it and, when a folder is
 * configured, saves it. Menus are desktop windows of their own, so shootPopup() has to find and
 * close them; those tests put the editor on the desktop first. The pictures are not compared with
 * references, so a changed look does not fail a test.
 */
#include "editor/ORNqAudioProcessorEditor.h"

#include "support/LowPassedNoise.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Renders the window in its main states. With WFVORN_SCREENSHOT_DIR set (scripts/screenshots.sh
// does) the pictures are written there as PNG files; either way each must be a real picture.
namespace
{
using testing::EditorHarness;

juce::File screenshotFolder()
{
    // An unset variable gives a default File, which keep() takes as "check only, write nothing".
    const auto* dir = std::getenv ("WFVORN_SCREENSHOT_DIR");
    return dir != nullptr ? juce::File (juce::String (dir)) : juce::File();
}

// A failed ASSERT here returns from this function alone: the test is marked as failed, but the
// caller goes on to its next picture.
void keep (const juce::Image& image, const juce::String& name)
{
    ASSERT_TRUE (image.isValid()) << name;
    ASSERT_GT (image.getWidth(), 10) << name;

    // Not one flat colour: something was drawn.
    const auto corner = image.getPixelAt (0, 0);
    bool varied = false;

    // Sampling every seventh pixel is enough and stops at the first difference. In a picture 20
    // pixels wide, the columns looked at are 0, 7 and 14.
    for (int y = 0; y < image.getHeight() && !varied; y += 7)
        for (int x = 0; x < image.getWidth() && !varied; x += 7)
            varied = image.getPixelAt (x, y) != corner;

    EXPECT_TRUE (varied) << name;

    const auto folder = screenshotFolder();

    if (folder == juce::File())
        return;

    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // A FileOutputStream on an existing file starts at its end, so without the delete a second run
    // would append the new PNG after the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The popup menu open on the desktop, as a picture; then it is closed. */
void shootPopup (const juce::String& name)
{
    juce::Component* popup = nullptr;
    testing::pumpUntil ([&]
                        {
                            // The open editor is on the desktop too, so it must be skipped or it
                            // could be taken for the menu. The height test keeps the pump going
                            // until the menu has been laid out.
                            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing()
                                    && dynamic_cast<juce::AudioProcessorEditor*> (c) == nullptr)
                                    popup = c;

                            return popup != nullptr && popup->getHeight() > 10; });
    ASSERT_NE (popup, nullptr) << name;
    keep (popup->createComponentSnapshot (popup->getLocalBounds()), name);
    // The menu must be gone before the next call, whose search would otherwise find this one
    // again.
    juce::PopupMenu::dismissAllActiveMenus();
    testing::pumpMessages (3);
}

struct Screenshots : ::testing::Test
{
    // The default argument lets googletest construct the fixture; a derived fixture passes another
    // channel count.
    explicit Screenshots (int channels = 2)
        : rig (channels)
    {
    }
    EditorHarness rig;
};

TEST_F (Screenshots, LayoutsAndScales)
{
    struct State
    {
        const char* name;
        bool twin, snapshots, analyser;
        int heightIndex;
        bool hints;
    };

    const State states[] = {
        { "layout01", false, false, false, 0, false },
        { "layout07", false, false, true, 1, false },
        { "layout32", true, true, true, 2, true },
    };

    auto& editor = rig.open();

    for (const auto& s : states)
    {
        // Three states at three scales give nine pictures, with the scale as a percentage in the
        // name: 0.5 becomes "layout01_scale50".
        for (auto scale : { 0.5, 1.0, 2.0 })
        {
            rig.setLayoutSettings (s.twin, s.snapshots, s.analyser, s.heightIndex, s.hints, scale);
            keep (testing::renderComponent (editor), juce::String (s.name) + "_scale" + juce::String (juce::roundToInt (scale * 100)));
        }
    }
}

TEST_F (Screenshots, MenuBarStatesAndOpenStrip)
{
    auto& editor = rig.open();
    rig.setLayoutSettings (false, true, false, 0, false, 1.0);
    rig.setAutomatable (snapshot, 4.0f);
    keep (testing::renderComponent (editor), "strip_open");

    // Everything lit and enabled, against the bar at rest.
    rig.set (canUndo, true);
    rig.set (canRedo, true);
    rig.set (canPaste, true);
    rig.set (auditingOption, true);
    rig.set (analyserOnOff, false);
    rig.setAutomatable (channelLinked, 1.0f);
    rig.set (doubleWindow, true);
    keep (testing::renderComponent (editor.getMenuBar()), "menubar_lit");

    rig.set (canUndo, false);
    rig.set (canRedo, false);
    rig.set (auditingOption, false);
    rig.setAutomatable (channelLinked, 0.0f);
    rig.set (doubleWindow, false);
    keep (testing::renderComponent (editor.getMenuBar()), "menubar_rest");
}

// The README's picture: the strip open over one panel, and the analyser showing a noise-like
// signal under an EQ curve with its sections.
TEST_F (Screenshots, WindowWithTheAnalyserUnderAnEqCurve)
{
    auto& editor = rig.open();
    auto& processor = *rig.processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // The block size given here must match the 512 samples of the buffer processed below.
    processor.prepareToPlay (48000.0, 512);

    rig.setAutomatable (loBoostCh1, 6.0f);
    rig.setAutomatable (loHzCh1, 60.0f);
    rig.setAutomatable (hiBoostCh1, 5.0f);
    rig.setAutomatable (hiBoostKHzCh1, 8000.0f);
    rig.setAutomatable (hiCutCh1, 3.0f);
    rig.setAutomatable (dspHpfSlopeCh1, 12.0f);
    rig.setAutomatable (dspHpfFrequencyCh1, 40.0f);
    rig.setLayoutSettings (false, true, true, 1, false, 1.0);
    rig.set (mouseOverEditor, true);

    auto& chart = editor.getChartView();
    // Ends the curve's animation at once, so the picture shows its final shape and not a point on
    // the way.
    chart.getChartPanel().getGraphRoot().finishAnimation();
    auto& analyser = processor.getAnalyser();
    // Feeding starts only when the analyser's thread runs with no pause requested; before that,
    // the blocks might not reach the spectrum.
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     { return analyser.isThreadRunning() && !analyser.isPauseRequested(); },
                                     60000));

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    testing::LowPassedNoise noise (7);

    // 90 blocks of 512 samples are 46080 samples, about 0.96 s of signal at 48 kHz.
    for (int frame = 0; frame < 90; ++frame)
    {
        noise.fill (block);
        processor.processBlock (block, midi);
        // Calling the refresh by hand gives one display step per block, whatever the screen's own
        // rate; the short dispatch afterwards lets pending messages run.
        chart.getAnalyserView().onVerticalBlank();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    keep (testing::renderComponent (editor), "window");
    rig.set (analyserOnOff, false);
}

struct OneChannelScreenshots : Screenshots
{
    // The channel count is fixed when the harness is built, so one channel needs a fixture of its
    // own.
    OneChannelScreenshots()
        : Screenshots (1)
    {
    }
};

TEST_F (OneChannelScreenshots, DimmedOneChannelWindow)
{
    auto& editor = rig.open();
    rig.set (connectedDevChannel, 1);
    rig.set (isConnected, true);
    keep (testing::renderComponent (editor), "one_channel_dimmed");
}

TEST_F (Screenshots, OpenMenus)
{
    auto& editor = rig.open();
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);

    editor.getMenuBar().showMainMenu();
    shootPopup ("menu_main");

    editor.getMenuBar().showPresetMenu();
    shootPopup ("menu_presets");

    editor.removeFromDesktop();
}

TEST_F (Screenshots, DeviceMenuScreenshots)
{
    // Both units stay free for the menu: the instance binds none by itself, however long the
    // units take to answer on a loaded machine.
    rig.processor->setConnectPassesByCaller (true);

    testing::SimulatedUnit::Options options;
    // The units differ only in serial number, by which connectToDevice() picks one below.
    options.serialNumber = 123;
    rig.bus.plug (options);
    options.serialNumber = 456;
    rig.bus.plug (options);

    auto& editor = rig.open();
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         // The size is checked first, so the two elements are read
                                         // only when both exist.
                                         auto list = rig.processor->getHidManager()->getConnectionList();
                                         return list.size() == 2 && list[0].availability == UnitAvailability::available
                                                && list[1].availability == UnitAvailability::available; },
                                     30000));

    rig.set (shouldBeConnected, true);
    // Only 123 is connected, which leaves 456 as the other unit while the menu is drawn.
    rig.processor->connectToDevice (123);
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     { return (bool) rig.get (isConnected); },
                                     30000));
    // Set after the connection is up, since connecting could replace it; the picture then shows
    // this fixed text.
    rig.set (connectedDeviceInfo, juce::String ("Unit ID: 123\nPower counter: 42\nUptime: 3 h\nFirmware: 1.4\nHardware: rev B"));

    editor.getMenuBar().showDeviceMenu();
    shootPopup ("menu_device");
    editor.removeFromDesktop();
}
} // namespace
