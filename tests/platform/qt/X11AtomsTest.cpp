// The X11 helpers on a real X server: what they read and write is what another client sees.
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11Windows.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// An unmapped window of the application's connection, destroyed with the fixture.
class X11AtomsTest : public ::testing::Test {
protected:
    // The window is made on the same connection the helpers under test use.
    X11AtomsTest() : connection(applicationX11Connection())
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        // A 10 by 10 window with no border and no attributes set. It is never mapped.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~X11AtomsTest() override
    {
        // Flushed so that the destroy reaches the server before the next case.
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }

    xcb_atom_t atom(const char* name) { return internAtom(connection, name); }
    void write(const char* property, xcb_atom_t type, std::uint8_t format, const std::vector<std::uint32_t>& values)
    {
        // Format 8 writes the values' first bytes: enough for a property of the wrong format.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), type, format,
                            std::uint32_t(values.size()), values.data());
    }
    // Reads _NET_WM_STATE as ATOM values, the type addWindowStates writes.
    std::vector<std::uint32_t> states()
    {
        return propertyValues(connection, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    }

    // The fixture borrows this connection and never disconnects it.
    xcb_connection_t* connection;
    xcb_window_t window = XCB_NONE;
};

TEST_F(X11AtomsTest, TheApplicationsAtomIsTheNumberEveryClientOfTheServerGets)
{
    // A connection of its own to the same display: atoms belong to the server, so both connections
    // must get the same number.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_atom_t first = applicationAtom("_ZELMOR_TEST_ATOM");
    EXPECT_NE(first, xcb_atom_t(XCB_ATOM_NONE));
    EXPECT_EQ(first, internAtom(other, "_ZELMOR_TEST_ATOM"));
    // Asking again gives the same atom, and another name gives a different one.
    EXPECT_EQ(applicationAtom("_ZELMOR_TEST_ATOM"), first);
    EXPECT_NE(applicationAtom("_ZELMOR_OTHER_TEST_ATOM"), first);
    xcb_disconnect(other);
}

struct PropertyCase {
    const char* name;
    // XCB_ATOM_NONE here means the property is never written.
    xcb_atom_t writtenType;
    std::uint8_t format;
    xcb_atom_t askedType;
    std::vector<std::uint32_t> expected;
};

class PropertyValuesTest : public X11AtomsTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PropertyValuesTest, ReadsThirtyTwoBitValuesOfTheAskedType)
{
    const PropertyCase& given = GetParam();
    // In the NotSet case nothing is written, so the property is absent and reads as empty.
    if (given.writtenType != XCB_ATOM_NONE)
        write("_ZELMOR_TEST_LIST", given.writtenType, given.format, {7, 8, 9});
    EXPECT_EQ(propertyValues(connection, window, atom("_ZELMOR_TEST_LIST"), given.askedType), given.expected);
}

// The cases: a type matching the asked one is read; an ANY request reads a WINDOW property too; a
// CARDINAL asked for as ATOM reads empty; 8-bit data reads empty even as ANY; an absent property
// reads empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyValuesTest,
    ::testing::Values(PropertyCase{"TypeAsAsked", XCB_ATOM_CARDINAL, 32, XCB_ATOM_CARDINAL, {7, 8, 9}},
                      PropertyCase{"AnyType", XCB_ATOM_WINDOW, 32, XCB_GET_PROPERTY_TYPE_ANY, {7, 8, 9}},
                      PropertyCase{"AnotherType", XCB_ATOM_CARDINAL, 32, XCB_ATOM_ATOM, {}},
                      PropertyCase{"AnotherFormat", XCB_ATOM_STRING, 8, XCB_GET_PROPERTY_TYPE_ANY, {}},
                      PropertyCase{"NotSet", XCB_ATOM_NONE, 32, XCB_GET_PROPERTY_TYPE_ANY, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11AtomsTest, AddedStatesKeepThoseSetAndNoneIsSetTwice)
{
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    const xcb_atom_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    write("_NET_WM_STATE", XCB_ATOM_ATOM, 32, {above, sticky});
    // Sticky is already set and not added again, and XCB_ATOM_NONE is dropped. New states follow
    // the existing ones, in the order given.
    addWindowStates(window, {sticky, skipTaskbar, XCB_ATOM_NONE});
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{above, sticky, skipTaskbar}));
    // Adding only states already present leaves the list unchanged.
    addWindowStates(window, {skipTaskbar, sticky});
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{above, sticky, skipTaskbar}));
}

TEST_F(X11AtomsTest, StatesAddedToAWindowWithoutAnyAreAllItHas)
{
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    // With no _NET_WM_STATE property at all, the added states become the whole list.
    addWindowStates(window, {sticky});
    EXPECT_EQ(states(), std::vector<std::uint32_t>{sticky});
}

}  // namespace
}  // namespace zelmor
