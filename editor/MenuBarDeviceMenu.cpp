#include "editor/MenuBar.h"

#include "editor/DeviceMenuItems.h"

// The device menu of the menu bar: a line per unit, or per half of a unit for a one-channel
// instance, with its connect or disconnect button, and the state of the USB button.


void MenuBar::showDeviceMenu()
{
    const auto list = hidManager != nullptr ? hidManager->getConnectionList() : ORNqHidManager::ConnectionList {};

    if (deviceMenu != nullptr)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deviceMenu->clear();
    }
    else
    {
        deviceMenu = std::make_unique<juce::PopupMenu>();
        deviceMenu->setLookAndFeel (&deviceMenuLookAndFeel);
    }

    deviceMenuLines.clear();

    // Ids of their own, distinct and never 0: a serial number cut to an int is neither.
    int nextId = 2;
    const auto* stereoOwner = processor.getStereoBridgeOwner();
    const auto* channelOwner = processor.getChannelBridgeOwner();

    for (const auto& unit : list)
    {
        const auto busy = unit.availability == UnitAvailability::busy;
        const auto inUse = unit.availability == UnitAvailability::inUse;

        if ((int) registry.getNonAutomatableValue (processorBusCount) == 2)
        {
            // Connected here means owned here: an instance without a bridge has a null owner,
            // and so has a unit held only on its right half by a one-channel instance.
            const auto ownedHere = stereoOwner != nullptr && static_cast<const void*> (unit.ownerCh1) == stereoOwner;
            const auto usable = ! busy && (! inUse || ownedHere);
            deviceMenuLines[nextId] = { unit.serialNumber, 2 };
            deviceMenu->addCustomItem (nextId++, std::make_unique<DeviceMenuItem> (*this, unit.serialNumber, inUse && ! busy, usable));
            continue;
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* owner = static_cast<const void*> (channel == 0 ? unit.ownerCh1 : unit.ownerCh2);
            const auto owned = inUse && owner != nullptr;
            const auto usable = ! busy && (! owned || owner == channelOwner);
            deviceMenuLines[nextId] = { unit.serialNumber, channel };
            deviceMenu->addCustomItem (nextId++, std::make_unique<DeviceChannelMenuItem> (*this, unit.serialNumber, channel, owned, usable));
        }
    }

    if (getBool (isConnected))
    {
        if (! endsWithSeparatorOrIsEmpty (*deviceMenu))
            deviceMenu->addSeparator();

        deviceMenu->addCustomItem (1, std::make_unique<CopyDeviceInfoMenuItem> (registry.getNonAutomatableValue (connectedDeviceInfo).toString()));
    }

    if (deviceMenu->getNumItems() > 0)
        deviceMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (getButton (usbButton)));
}

void MenuBar::closeDeviceMenu()
{
    if (deviceMenu == nullptr)
        return;

    juce::PopupMenu::dismissAllActiveMenus();
    deviceMenu->clear();
    deviceMenuLines.clear();
}

void MenuBar::connectDevice (juce::int64 serialNumber)
{
    registry.setNonAutomatableValue (nullptr, shouldBeConnected, true);
    processor.connectToDevice (serialNumber);
    closeDeviceMenu();
}

void MenuBar::connectDeviceChannel (juce::int64 serialNumber, int channel)
{
    registry.setNonAutomatableValue (nullptr, shouldBeConnected, true);
    processor.connectToDeviceChannel (serialNumber, channel);
    closeDeviceMenu();
}

void MenuBar::disconnectDevice()
{
    registry.setNonAutomatableValue (nullptr, shouldBeConnected, false);
    processor.disconnectHardware();
    closeDeviceMenu();
}

void MenuBar::connectionListChanged()
{
    const auto units = hidManager != nullptr ? (int) hidManager->getConnectionList().size() : 0;
    const auto count = units * ((int) registry.getNonAutomatableValue (processorBusCount) == 1 ? 2 : 1);
    auto& usb = getUsbButton();

    if ((count > 0) != usb.isUnitPresent())
        usb.setDeviceAvailable (count);
}
