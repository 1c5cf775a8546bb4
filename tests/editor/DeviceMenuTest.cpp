/*
 * Checks the device menu of an editor window against simulated units on a bus. A test plugs in a
 * unit, opens the menu, reads its lines or clicks a line's button, and then pumps messages until
 * the connection state follows. In these tests channel 2 stands for a whole unit, and 0 and 1 for
 * its left and right half. Further plugin instances can hold a unit or one half of it, which
 * changes what this window's menu offers.
 */
#include "editor/DeviceMenuItems.h"
#include "editor/MenuBar.h"

#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using testing::SimulatedUnit;

// An upper limit for the waits, which end as soon as their condition holds, so a large value costs
// time only when a test fails.
constexpr int generousMs = 30000;

// What one menu line shows, as plain values, so that a whole menu can be compared with a single
// expected list.
struct Line
{
    std::string text;
    std::string button; // empty: no visible button
    bool connectedHere;

    bool operator== (const Line& o) const { return text == o.text && button == o.button && connectedHere == o.connectedHere; }
};

// Lets a failed comparison print the lines as text instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const Line& l)
{
    return os << "{\"" << l.text << "\" \"" << l.button << "\" " << l.connectedHere << "}";
}

/** A window on the simulated bus; the device menu is read as built. */
struct DeviceMenu : ::testing::Test
{
    explicit DeviceMenu (int channels = 2) : rig (channels) { rig.open(); }

    // The order matters: open menus are dismissed first and the messages this causes are pumped
    // while the editor still exists. The editor goes next, and then the other instances.
    ~DeviceMenu() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        testing::pumpMessages (2);
        rig.editor.reset();
        others.clear();
    }

    MenuBar& bar() { return rig.editor->getMenuBar(); }

    void plug (juce::uint32 serial)
    {
        SimulatedUnit::Options options;
        options.serialNumber = serial;
        rig.bus.plug (options);
        // Being plugged in is not enough: the wait lasts until the processor's own list contains
        // the unit and no longer calls it busy, so that a test can connect at once.
        ASSERT_TRUE (testing::pumpUntil ([&]
                                         {
                                             for (auto& info : rig.processor->getHidManager()->getConnectionList())
                                                 if (info.serialNumber == serial)
                                                     return info.availability != UnitAvailability::busy;
                                             return false;
                                         },
                                         generousMs));
    }

    // Opens the menu, copies its lines and closes it again. Items that are neither a unit nor the
    // information line are skipped, and an invisible button is recorded as empty text.
    std::vector<Line> lines()
    {
        bar().showDeviceMenu();
        std::vector<Line> result;

        if (auto* menu = bar().getDeviceMenu())
        {
            for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
            {
                auto* custom = it.getItem().customComponent.get();

                if (auto* unit = dynamic_cast<DeviceMenuItem*> (custom))
                    result.push_back ({ unit->getText().toStdString(), unit->getButton().isVisible() ? unit->getButton().getButtonText().toStdString() : "",
                                        unit->isConnectedHere() });
                else if (auto* info = dynamic_cast<CopyDeviceInfoMenuItem*> (custom))
                    result.push_back ({ "info", info->getButton().getButtonText().toStdString(), false });
            }
        }

        juce::PopupMenu::dismissAllActiveMenus();
        return result;
    }

    // Leaves the menu open so that the button can be clicked. The menu owns the returned item, so
    // it must be used before the menu is emptied, as a click on CONNECT does. Null if no line
    // matches both serial number and channel.
    DeviceMenuItem* lineFor (juce::int64 serial, int channel)
    {
        bar().showDeviceMenu();

        for (juce::PopupMenu::MenuItemIterator it (*bar().getDeviceMenu()); it.next();)
            if (auto* unit = dynamic_cast<DeviceMenuItem*> (it.getItem().customComponent.get()))
                if (unit->getSerialNumber() == serial && unit->getChannel() == channel)
                    return unit;

        return nullptr;
    }

    /** Another instance, with one channel, bound to one half of a unit. */
    bool bindOneChannelInstance (juce::int64 serial, int channel)
    {
        others.push_back (std::make_unique<ORNqPluginInstance>());
        auto& other = *others.back();
        auto& registry = other.getParamsManager();
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());

        // The parameter follows the new layout only after messages have been pumped. Connecting
        // before it reads 1 would ask for one half while the instance still counts as having two
        // channels.
        if (! other.setBusesLayout (mono) || ! testing::pumpUntil ([&] { return (int) registry.getNonAutomatableValue (processorBusCount) == 1; }, generousMs))
            return false;

        registry.setNonAutomatableValue (nullptr, shouldBeConnected, true);
        other.connectToDeviceChannel (serial, channel);
        // The instance stays in the list after this returns, so the half remains taken for the
        // rest of the test.
        return testing::pumpUntil ([&] { return (bool) registry.getNonAutomatableValue (isConnected); }, generousMs);
    }

    bool connectedTo (juce::int64 serial)
    {
        // Both conditions are needed: while switching units, the connected flag can still be true
        // for the old one.
        return testing::pumpUntil ([&] { return (bool) rig.get (isConnected) && (juce::int64) rig.get (connectedDevSn) == serial; }, generousMs);
    }

    testing::EditorHarness rig;
    // Held by pointer so that references to earlier instances stay valid when the list grows.
    std::vector<std::unique_ptr<ORNqPluginInstance>> others;
};

TEST_F (DeviceMenu, ConnectDisconnectAndSwitchUnits)
{
    plug (123);
    EXPECT_EQ (lines(), (std::vector<Line> { { "WF vORN, connection ID: 123", "CONNECT", false } }));

    // triggerClick only posts the click; it is carried out while connectedTo pumps messages.
    lineFor (123, 2)->getButton().triggerClick();
    ASSERT_TRUE (connectedTo (123));
    EXPECT_TRUE ((bool) rig.get (shouldBeConnected));
    EXPECT_TRUE (bar().getDeviceMenu()->getNumItems() == 0); // closed and emptied
    EXPECT_EQ (lines(), (std::vector<Line> { { "WF vORN, connection ID: 123", "DISCONNECT", true }, { "info", "COPY TO CLIPBOARD", false } }));

    // A second unit: the binding moves at once.
    plug (456);
    const auto twoUnits = lines();
    // Two units and the information line, which is there because this instance is connected.
    ASSERT_EQ (twoUnits.size(), 3u);
    EXPECT_EQ (twoUnits[1], (Line { "WF vORN, connection ID: 456", "CONNECT", false }));
    lineFor (456, 2)->getButton().triggerClick();
    ASSERT_TRUE (connectedTo (456));

    // The same line as before, but its button now disconnects, since this unit is the one
    // connected here.
    lineFor (456, 2)->getButton().triggerClick();
    // The wish to be connected and the connection itself are separate values, so each is waited
    // for.
    EXPECT_TRUE (testing::pumpUntil ([&] { return ! (bool) rig.get (shouldBeConnected); }, generousMs));
    EXPECT_TRUE (testing::pumpUntil ([&] { return ! (bool) rig.get (isConnected); }, generousMs));
}

TEST_F (DeviceMenu, ItemIdsAreDistinctAndNeverZero)
{
    plug (0);           // 0 is the id of "no item"
    // As a 32-bit int this is 3000000000 - 4294967296 = -1294967296, so an id cut straight from
    // the serial number would be negative.
    plug (3000000000u); // negative once cut to an int
    plug (77);
    bar().showDeviceMenu();

    std::set<int> ids;

    for (auto& [id, line] : bar().getDeviceMenuLines())
    {
        EXPECT_NE (id, 0);
        EXPECT_NE (id, 1); // the information line's
        ids.insert (id);
    }

    // A set drops duplicates, so equal sizes mean that no two lines share an id.
    EXPECT_EQ (ids.size(), bar().getDeviceMenuLines().size());
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (DeviceMenu, AUnitBoundElsewhereHasNoButton)
{
    plug (123);
    others.push_back (std::make_unique<ORNqPluginInstance>());
    auto& other = *others.back();
    other.getParamsManager().setNonAutomatableValue (nullptr, shouldBeConnected, true);
    // The other instance takes the whole unit, so here the line remains in the list but offers
    // nothing to click.
    other.connectToDevice (123);
    ASSERT_TRUE (testing::pumpUntil ([&] { return (bool) other.getParamsManager().getNonAutomatableValue (isConnected); }, generousMs));

    EXPECT_EQ (lines(), (std::vector<Line> { { "WF vORN, connection ID: 123", "", false } }));
}

TEST_F (DeviceMenu, AUnitHeldOnItsRightHalfIsNotConnectedHere)
{
    // This instance stays unbound; a one-channel instance takes the unit's right half, so the
    // left half has no owner, like this instance's missing bridge.
    rig.set (shouldBeConnected, false);
    plug (123);
    ASSERT_TRUE (bindOneChannelInstance (123, 1));
    // Makes sure the right starting point was reached: were this instance connected, the line
    // below would fail for another reason.
    ASSERT_FALSE ((bool) rig.get (isConnected));

    EXPECT_EQ (lines(), (std::vector<Line> { { "WF vORN, connection ID: 123", "", false } }));
}

TEST_F (DeviceMenu, CopyToClipboardPutsTheUnitInformationThere)
{
    plug (123);
    lineFor (123, 2)->getButton().triggerClick();
    ASSERT_TRUE (connectedTo (123));
    // Replaces the text from the simulated unit with a known one, so that the clipboard can be
    // compared exactly.
    rig.set (connectedDeviceInfo, juce::String ("Unit ID: 123\nFirmware: 2.0"));

    bar().showDeviceMenu();
    CopyDeviceInfoMenuItem* info = nullptr;

    for (juce::PopupMenu::MenuItemIterator it (*bar().getDeviceMenu()); it.next();)
        if (auto* i = dynamic_cast<CopyDeviceInfoMenuItem*> (it.getItem().customComponent.get()))
            info = i;

    ASSERT_NE (info, nullptr);
    info->getButton().triggerClick();
    // The click is a posted message, so the clipboard is filled only after pumping.
    testing::pumpMessages (2);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "Unit ID: 123\nFirmware: 2.0");
    // Unlike CONNECT, copying does not close and empty the menu.
    EXPECT_GT (bar().getDeviceMenu()->getNumItems(), 0); // still open
}

TEST_F (DeviceMenu, UsbButtonBlinksWhileAUnitWaitsAndStaysLitOnceConnected)
{
    auto& usb = bar().getUsbButton();
    EXPECT_FALSE (usb.isBlinking());

    plug (123);
    // The button learns of the unit through messages, later than the connection list that plug
    // waits for.
    EXPECT_TRUE (testing::pumpUntil ([&] { return usb.isUnitPresent(); }, generousMs));
    // Blinking means that a unit is present but not connected here; after connecting, the light is
    // steady.
    EXPECT_TRUE (usb.isBlinking());

    lineFor (123, 2)->getButton().triggerClick();
    ASSERT_TRUE (connectedTo (123));
    EXPECT_FALSE (usb.isBlinking());
    EXPECT_EQ (usb.getDrawColour(), juce::Colour (0xff0092ff));
}

//==============================================================================
struct OneChannelDeviceMenu : DeviceMenu
{
    OneChannelDeviceMenu() : DeviceMenu (1) {}
};

TEST_F (OneChannelDeviceMenu, HalvesAreLinesOfTheirOwn)
{
    plug (123);
    EXPECT_EQ (lines(), (std::vector<Line> { { "WF vORN, connection ID: 123, CHL", "CONNECT", false },
                                             { "WF vORN, connection ID: 123, CHR", "CONNECT", false } }));

    // Channel 1 is the right half, CHR, which is the second line.
    lineFor (123, 1)->getButton().triggerClick();
    ASSERT_TRUE (connectedTo (123));
    EXPECT_EQ ((int) rig.get (connectedDevChannel), 1);

    // Another one-channel instance on the left half.
    ASSERT_TRUE (bindOneChannelInstance (123, 0));

    const auto shown = lines();
    // At least two, because the information line of the connected unit may follow the halves.
    ASSERT_GE (shown.size(), 2u);
    EXPECT_EQ (shown[0], (Line { "WF vORN, connection ID: 123, CHL", "", false }));
    EXPECT_EQ (shown[1], (Line { "WF vORN, connection ID: 123, CHR", "DISCONNECT", true }));
}

TEST_F (OneChannelDeviceMenu, SwitchingHalvesBindsAtOnce)
{
    plug (123);
    lineFor (123, 0)->getButton().triggerClick();
    ASSERT_TRUE (connectedTo (123));
    ASSERT_EQ ((int) rig.get (connectedDevChannel), 0);

    lineFor (123, 1)->getButton().triggerClick();
    // The serial number is the same for both halves, so the channel has to be part of the
    // condition; connectedTo alone could be satisfied by the old binding.
    ASSERT_TRUE (testing::pumpUntil ([&] { return (bool) rig.get (isConnected) && (int) rig.get (connectedDevChannel) == 1; }, generousMs));
}
} // namespace
