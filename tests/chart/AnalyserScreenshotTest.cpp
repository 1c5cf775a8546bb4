/*
 * Renders the analyser view and its settings panel off screen and checks single pixels, so a blank
 * drawing fails without any reference picture. The first test drives a real plug-in instance:
 * noise goes through processBlock, the view is stepped by hand, and the message loop runs between
 * blocks. The pictures can also be written to disk for viewing, which has no effect on the result.
 */
#include "chart/OrnqChartView.h"
#include "chart/VORNq_FftSettingsComponent.h"
#include "core/ORNqParamCatalogue.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/LowPassedNoise.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Saves the picture when WFVORN_SCREENSHOT_DIR names a folder (for looking at it). */
void keep (const juce::Image& image, const juce::String& name)
{
    if (const auto* dir = std::getenv ("WFVORN_SCREENSHOT_DIR"))
    {
        juce::File file (juce::File (dir).getChildFile (name + ".png"));
        // A juce::FileOutputStream opens an existing file at its end, so without the delete a
        // second run would append its PNG to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace

// The analyser under the curves: noise through an engaged EQ, each source choice, and frozen.
TEST (AnalyserScreenshots, spectrumUnderTheCurves)
{
    ORNqPluginInstance instance;
    auto& params = instance.getParamsManager();
    instance.setRateAndBufferSizeDetails (48000.0, 512);
    // Must come before any processBlock call, which returns at once while no block size is
    // prepared.
    instance.prepareToPlay (48000.0, 512);
    params.setAutomatableValue (nullptr, loBoostCh1, 6.0f);
    params.setAutomatableValue (nullptr, hiBoostCh1, 5.0f);
    params.setAutomatableValue (nullptr, hiBoostKHzCh1, 8000.0f);
    params.setAutomatableValue (nullptr, dspHpfSlopeCh1, 12.0f);
    params.setAutomatableValue (nullptr, dspHpfFrequencyCh1, 80.0f);

    {
        // The inner scope destroys the view while the instance and its parameters, which it was
        // built on, still exist.
        OrnqChartView view (instance, &params);
        view.setBounds (0, 0, 1332, 420);
        view.setVisible (true);
        params.setNonAutomatableValue (nullptr, mouseOverEditor, true);
        params.setNonAutomatableValue (nullptr, analyserOnOff, true);
        view.getChartPanel().getGraphRoot().finishAnimation();

        auto& analyser = instance.getAnalyser();
        // The analyser has to be running before noise is fed. On a timeout ASSERT_TRUE leaves the
        // test here.
        ASSERT_TRUE (testing::pumpUntil ([&] { return analyser.isThreadRunning() && ! analyser.isPauseRequested(); }, 10000));

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        testing::LowPassedNoise noise (7);

        auto run = [&] (int frames)
        {
            for (int f = 0; f < frames; ++f)
            {
                // Refilled for each frame, because processBlock overwrites the block with its
                // output.
                noise.fill (block);
                instance.processBlock (block, midi);
                view.getAnalyserView().onVerticalBlank();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            }
        };

        struct Shot { const char* name; int channelCode; bool frozen; };
        for (auto shot : { Shot { "analyser-both", 2, false }, Shot { "analyser-input", 0, false },
                           Shot { "analyser-output", 1, false }, Shot { "analyser-frozen", 2, true } })
        {
            params.setNonAutomatableValue (nullptr, analyserChannel, shot.channelCode);
            params.setNonAutomatableValue (nullptr, analyserFreeze, shot.frozen);
            // 60 blocks of 512 samples are 30720 samples, or 0.64 s at 48 kHz. The frozen shot
            // also gets them after its freeze is set, and must still show a spectrum.
            run (60);

            juce::Image image (juce::Image::RGB, 1332, 420, true);
            {
                // The scope ends the Graphics object, so that drawing is complete before pixels
                // are read.
                juce::Graphics g (image);
                view.paintEntireComponent (g, false);
            }

            // Some column in the lower half shows a spectrum (not the plain background).
            int spectrum = 0;
            // Samples 100 columns, x = 200 to 1190, at row 380 of 420; more than 10 must differ
            // from the background.
            for (int x = 200; x < 1200; x += 10)
                spectrum += image.getPixelAt (x, 380) != juce::Colour (VORNq_FftAnalyserView::backgroundColour) ? 1 : 0;

            EXPECT_GT (spectrum, 10) << shot.name;
            keep (image, shot.name);
        }

        params.setNonAutomatableValue (nullptr, analyserOnOff, false);
    }

    testing::pumpMessages();
}

TEST (AnalyserScreenshots, settingsWindowContent)
{
    ORNqPluginInstance instance;
    auto& params = instance.getParamsManager();
    VORNq_FftSettingsComponent settings (&params);
    settings.setBounds (0, 0, 720, 200);
    testing::pumpMessages (2);

    juce::Image image (juce::Image::RGB, 720, 200, true);
    {
        juce::Graphics g (image);
        settings.paintEntireComponent (g, false);
    }

    // Saved ahead of the check, so a failing run leaves its picture too.
    keep (image, "analyser-settings");
    // The knob images are drawn: the resolution knob's centre is not the background.
    EXPECT_NE (image.getPixelAt (180 + 37, 50 + 37), image.getPixelAt (150, 100));
}
