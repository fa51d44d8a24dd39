// The launcher's screens, drawn from scratch every frame (immediate mode): each
// control draws itself and learns in the same call whether it was clicked.
// Everything here runs on the UI thread between the renderer's BeginFrame and EndFrame.
#pragma once

#include "screens/screen_context.h"

namespace vyr::patcher {

// The frame's layers in their order: the main screen with input while the panel is
// closed, then the settings panel on top (with input) while it is open. Clears the
// hot rectangles first; the frame controller ends the frame with EndInputFrame.
void DrawScreens(ScreenContext& ctx);

// The main screen's five layers, each usable alone.
void DrawBackground(ScreenContext& ctx);
void DrawHeader(ScreenContext& ctx);  // with the window buttons and the link buttons
void DrawTitle(ScreenContext& ctx);
void DrawNews(ScreenContext& ctx);
void DrawStatusArea(ScreenContext& ctx);  // with the action button

// The settings panel: OpenSettings loads the file into the working copy and opens it.
void OpenSettings(ScreenContext& ctx);
void DrawSettingsPanel(ScreenContext& ctx);

enum class ScreenKey { Enter, Escape, Other };

// Enter starts the game in Ready (panel closed); Escape cancels the open panel.
// True when the key did something.
bool HandleKey(ScreenContext& ctx, ScreenKey key);

}  // namespace vyr::patcher
