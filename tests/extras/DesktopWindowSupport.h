#pragma once

#include <dlfcn.h>

namespace testing
{
/** JUCE only installs its forgiving X error handler in standalone apps, so in a test binary
    Xlib's default handler ends the process on a harmless error (e.g. Xvfb without a window
    manager has no WM_STATE atom, which JUCE reads when placing a window). This installs the
    same do-nothing handler a JUCE app has. Call before putting a window on the desktop. */
inline void tolerateXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });

        return true;
    }();

    (void) installed;
}
} // namespace testing
