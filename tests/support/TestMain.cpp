#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

namespace
{
// JUCE installs its forgiving X error handler only in standalone apps. In a test binary Xlib's
// default handler ends the process on a harmless error (Xvfb without a window manager has no
// WM_STATE atom, which JUCE reads when it places a window), so install the same do-nothing
// handler an app has. libX11 is loaded by JUCE at run time; without it there is nothing to do.
void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace

// JUCE runs headless: the test thread is the message thread, and tests that need
// asynchronous behaviour pump its loop (see MessagePump.h). Windows and the display refresh
// run under Xvfb.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    tolerateXErrors();
    return RUN_ALL_TESTS();
}
