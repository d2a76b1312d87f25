#pragma once

namespace zelmor {

// Whether a compositing manager draws the windows of the application's X screen (someone owns
// the screen's _NET_WM_CM_S<n> selection). Without one, X11 shows transparent pixels black.
// True off X11: other window systems always composite.
bool isCompositingManagerRunning();

}  // namespace zelmor
