/*
 * Covers the desktop pairing screen in three layers. DesktopPairingQRCodeView turns the account
 * model's status, busy flag and error message into Content. layoutDesktopPairingQRCodeView places
 * that content into an AccessoryDrawing. The widget renders it, and the rendered QR block is
 * decoded back to the pairing URL. Tests set model fields directly through ObservedFieldWriter, or
 * drive a fake client whose pairing requests they answer. Showing the view starts a pairing only
 * when there is no live code or link, hiding it cancels a pairing it opened, and destroying it
 * aborts a request still in flight.
 */
#include "panels/accessory/DesktopPairingQRCodeView.h"
#include "panels/accessory/views/DesktopPairingQRCodeViewLayout.h"
#include "panels/accessory/views/DesktopPairingQRCodeViewWidget.h"

#include "AccessoryTestSupport.h"
#include "QRDecoding.h"

#include "link/AccountTestSupport.h"
#include "notch/views/FakeTextMeasurer.h"
#include "support/CapturingLogSink.h"
#include "support/ObservedFieldWriter.h"

#include <gmock/gmock.h>

#include <memory>

namespace zelmor {
namespace {

using namespace accessorytest;
using namespace test;
using State = DesktopPairingQRCodeView::Content::State;
using testing::ElementsAre;

class PairingViewTest : public AccountModelTest {
protected:
    // Formatting in UTC with en_US keeps the expiry text the same on every machine.
    DesktopPairingQRCodeView::Content content() const
    {
        return view.content(TimeZone::utc(), "en_US");
    }

    int dismissals = 0;
    // The callback captures this and counts dismissals, so dismissals is declared, and so
    // initialised, first.
    DesktopPairingQRCodeView view{*model, executor, [this] { ++dismissals; }};
};

struct StateCase {
    const char* name;
    DesktopAccountStatus status;
    bool busy;
    std::optional<std::string> message;
    State state;
    std::string title;
    std::string subtitle;
    std::string progress;
};

class PairingStates : public PairingViewTest, public testing::WithParamInterface<StateCase> {};

// All three fields are set before content is read, because the state depends on their combination.
TEST_P(PairingStates, ShownByStatusBusyAndMessage)
{
    const StateCase& c = GetParam();
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->status, c.status);
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->isBusy, c.busy);
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, c.message);
    const DesktopPairingQRCodeView::Content shown = content();
    EXPECT_EQ(shown.state, c.state);
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.subtitle, c.subtitle);
    EXPECT_EQ(shown.progressText, c.progress);
}

const std::string defaultSubtitle = "Scan a QR code with Zelmor on your phone to connect this computer.";
const std::string expiredMessage = "This QR code expired. Generate a new one.";
const DesktopPairing livePairing{"pairing-1", "https://zelmor.invalid/pair/pairing-1", 1'741'359'600};  // 7 Mar 2025 15:00 UTC

// Starting, signed out and offline all show waiting. The progress text says the code is being
// generated only while busy, and an error message replaces the default subtitle. A linked status
// ignores the message.
INSTANTIATE_TEST_SUITE_P(
    Table, PairingStates,
    testing::Values(
        StateCase{"Starting", DesktopAccountStatus::starting(), false, std::nullopt, State::waiting, "Link Zelmor App",
                  defaultSubtitle, "Preparing link..."},
        StateCase{"SignedOutBusy", DesktopAccountStatus::signedOut(), true, std::nullopt, State::waiting,
                  "Link Zelmor App", defaultSubtitle, "Generating QR code..."},
        StateCase{"Expired", DesktopAccountStatus::signedOut(), false, expiredMessage, State::waiting,
                  "Link Zelmor App", expiredMessage, "Preparing link..."},
        StateCase{"OfflineAfterAFailedStart", DesktopAccountStatus::offline(), false,
                  "Could not reach Zelmor. Try again in a moment.", State::waiting, "Link Zelmor App",
                  "Could not reach Zelmor. Try again in a moment.", "Preparing link..."},
        StateCase{"Pairing", DesktopAccountStatus::pairing(livePairing), true, std::nullopt, State::pairing,
                  "Link Zelmor App", "Open Zelmor on your phone and scan this code.", ""},
        StateCase{"Linked", DesktopAccountStatus::linked(amina), false, "ignored", State::linked, "You're connected",
                  "Amina is now linked to this computer.", ""}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// While pairing, an error goes to its own line and leaves the subtitle and the pairing state
// unchanged.
TEST_F(PairingViewTest, APairingShowsItsCodeExpiryAndMessage)
{
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->status, DesktopAccountStatus::pairing(livePairing));
    EXPECT_EQ(content().qrText, livePairing.qrUrl);
    EXPECT_EQ(content().expiryText, "Valid until Mar 7, 2025, 3:00\u202fPM.");
    EXPECT_EQ(content().errorLine, std::nullopt);
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "Waiting for Zelmor to reconnect...");
    EXPECT_EQ(content().errorLine, "Waiting for Zelmor to reconnect...");
    EXPECT_EQ(content().state, State::pairing);
}

// The request is posted to the executor, so it exists only after runUntilIdle; answering it moves
// the view to pairing.
TEST_F(PairingViewTest, ShowingStartsOnePairing)
{
    view.appear();
    executor.runUntilIdle();
    EXPECT_EQ(client->pairings.made, 1);
    client->pairings.answerLast(session());
    executor.runUntilIdle();
    EXPECT_EQ(content().state, State::pairing);
}

TEST_F(PairingViewTest, ShowingStartsNothingWhileALiveCodeOrALinkExists)
{
    openPairing(session());
    view.appear();
    executor.runUntilIdle();
    // The count stays at one because the pairing opened before showing was still live.
    EXPECT_EQ(client->pairings.made, 1);  // the one opened before
    view.disappear();

    link();
    view.appear();
    executor.runUntilIdle();
    EXPECT_EQ(client->pairings.made, 1);
    view.disappear();
    // Hiding the view does not undo a link.
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));  // stays linked
}

// The view cancels its own pairing, which returns the status to signed out. A later pairing opened
// outside the view is left alone, because the view was not shown again.
TEST_F(PairingViewTest, ClosingCancelsTheOpenPairingOnce)
{
    view.appear();
    executor.runUntilIdle();
    client->pairings.answerLast(session());
    executor.runUntilIdle();
    view.disappear();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());

    openPairing(session("pairing-2"));
    view.disappear();  // not shown again: nothing to cancel
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("pairing-2")));
}

// Destroying the view aborts the open request, so nothing later reaches the model: same status,
// not busy, no error.
TEST_F(PairingViewTest, AViewGoneWhileItsPairingIsAskedForCallsTheRequestOff)
{
    const DesktopAccountStatus before = model->status.get();
    auto shown = std::make_unique<DesktopPairingQRCodeView>(*model, executor, [] {});
    shown->appear();
    executor.runUntilIdle();
    ASSERT_TRUE(client->pairings.isLastOpen());

    shown.reset();
    EXPECT_FALSE(client->pairings.isLastOpen()) << "the request is aborted with the view";
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), before);
    EXPECT_FALSE(model->isBusy.get());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
}

// newCode sends a second request, and the current code stays shown until that request is answered.
TEST_F(PairingViewTest, NewCodeStartsAnotherPairingAndDoneDismisses)
{
    openPairing(session());
    view.newCode();
    executor.runUntilIdle();
    EXPECT_EQ(client->pairings.made, 2);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session()));  // the old code stays meanwhile
    view.dismiss();
    EXPECT_EQ(dismissals, 1);
}

// The drawing is 360 wide. With the code visible, the image is 28 narrower than the 190 px block;
// the widget test recovers the block by subtracting qrInset.
TEST_F(PairingViewTest, LayoutByState)
{
    const viewtest::FakeTextMeasurer measurer;
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->status, DesktopAccountStatus::pairing(livePairing));
    AccessoryDrawing drawing = layoutDesktopPairingQRCodeView(content(), true, std::nullopt, measurer);
    EXPECT_EQ(drawing.size.width, 360);
    EXPECT_TRUE(control(drawing, {"newCode"}));
    EXPECT_TRUE(control(drawing, {"done"}));
    const auto code = std::find_if(drawing.items.begin(), drawing.items.end(), [](const AccessoryItem& item) {
        return std::holds_alternative<AccessoryImage>(item);
    });
    ASSERT_NE(code, drawing.items.end());
    EXPECT_EQ(std::get<AccessoryImage>(*code).frame.width, 190 - 28);

    // With false as the second argument, no image is placed.
    drawing = layoutDesktopPairingQRCodeView(content(), false, std::nullopt, measurer);
    EXPECT_TRUE(std::none_of(drawing.items.begin(), drawing.items.end(), [](const AccessoryItem& item) {
        return std::holds_alternative<AccessoryImage>(item);
    }));

    // While starting, the drawing offers a cancel control, and its upper-case title is the last
    // text.
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->status, DesktopAccountStatus::starting());
    drawing = layoutDesktopPairingQRCodeView(content(), false, std::nullopt, measurer);
    EXPECT_TRUE(control(drawing, {"cancel"}));
    EXPECT_EQ(textStrings(drawing).back(), "CANCEL");
}

class PairingWidgetTest : public AccountModelTest {
protected:
    // Members are built in declaration order, and each one takes the one before.
    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    int dismissals = 0;
};

TEST_F(PairingWidgetTest, TheRenderedBlockDecodesToThePairingURL)
{
    DesktopPairingQRCodeViewWidget widget(*model, [this] { ++dismissals; }, measurer, executor);
    widget.show();
    executor.runUntilIdle();
    client->pairings.answerLast(session());
    executor.runUntilIdle();
    const AccessoryDrawing& drawing = widget.drawing();
    const auto code = std::find_if(drawing.items.begin(), drawing.items.end(), [](const AccessoryItem& item) {
        return std::holds_alternative<AccessoryImage>(item);
    });
    ASSERT_NE(code, drawing.items.end());
    const Rect frame = std::get<AccessoryImage>(*code).frame;
    // Cuts a 190 px square that starts qrInset above and to the left of the image frame, so the
    // margin around the code is included for decoding.
    const QImage block = widget.grab().toImage().copy(static_cast<int>(frame.x - qrInset),
                                                      static_cast<int>(frame.y - qrInset), 190, 190);
    EXPECT_EQ(decodeQRCode(block), session().qrUrl);

    // Done dismisses the screen. Hiding the widget then cancels the pairing it opened, so the
    // status goes back to signed out.
    click(widget, control(drawing, {"done"})->frame);
    EXPECT_EQ(dismissals, 1);
    widget.hide();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
}

}  // namespace
}  // namespace zelmor
