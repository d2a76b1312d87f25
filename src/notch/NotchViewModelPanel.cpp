/*
 * Turns each panel event into the matching view model event and sends it straight to the model.
 */
#include "NotchViewModelPanel.h"

namespace zelmor {

void NotchViewModelPanel::send(NotchPanelEvent event)
{
    // A value matching no enumerator falls through, and nothing is sent.
    switch (event) {
    case NotchPanelEvent::enterHover:
        model_.send(NotchViewModel::EnterHover{});
        return;
    case NotchPanelEvent::exitHover:
        model_.send(NotchViewModel::ExitHover{});
        return;
    case NotchPanelEvent::collapse:
        model_.send(NotchViewModel::Collapse{});
        return;
    case NotchPanelEvent::toggleDetail:
        model_.send(NotchViewModel::ToggleDetail{});
        return;
    }
}

}  // namespace zelmor
