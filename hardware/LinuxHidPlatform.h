#pragma once

#include "hardware/HidPlatform.h"

/** Where the hidraw backend finds its devices. The defaults are the system's; a test points them
    at a tree of its own and hands out its own file descriptors. */
struct LinuxHidPlatformOptions
{
    /** Holds class/hidraw/<node>/device/{uevent,report_descriptor}. */
    std::string sysfsRoot { "/sys" };

    /** Holds the device nodes; watched for nodes coming and going. */
    std::string deviceDirectory { "/dev" };

    /** Opens a device node for reading and writing; returns a file descriptor or -1. Empty: the
        node is opened with open(2). */
    std::function<int (const std::string& path)> openNode;

    /** Whether this process may read and write a device node: 0, or the errno that says why
        not. Empty: access(2). */
    std::function<int (const std::string& path)> checkAccess;
};

/** The hidraw backend: enumeration from sysfs, an inotify watch on the device directory run by
    the message loop, and poll(2) on the open nodes with an eventfd to wake it. nullptr where
    hidraw does not exist. */
std::unique_ptr<HidPlatform> createLinuxHidPlatform (LinuxHidPlatformOptions options = {});
