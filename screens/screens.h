// The launcher's screens, drawn from scratch every frame (immediate mode): each
// control draws itself and learns in the same call whether it was clicked.
// Everything here runs on the UI thread between the renderer's BeginFrame and EndFrame.
#pragma once

#include "screens/screen_context.h"

namespace vyr::patcher {

// One whole frame, and the only place that knows the order of the layers: the keys the
// screens answer, the main screen (with input while the panel is closed), the settings
// panel on top while it is open (with input), then the notice over everything. Call
// BeginInputFrame before and EndInputFrame after.
void DrawScreens(ScreenContext& ctx);

// The main screen's five layers, each usable alone.
void DrawBackground(ScreenContext& ctx);
void DrawHeader(ScreenContext& ctx);  // with the window buttons and the link buttons
void DrawTitle(ScreenContext& ctx);
void DrawNews(ScreenContext& ctx);
void DrawStatusArea(ScreenContext& ctx);  // with the action button

void DrawSettingsPanel(ScreenContext& ctx);

// The notice box of ui.notice while it shows.
void DrawNotice(ScreenContext& ctx);

}  // namespace vyr::patcher
