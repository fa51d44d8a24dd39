// The main screen: background, header, title, status area with the action button, the
// notice, and the order in which a frame draws the layers.
#include <algorithm>
#include <cmath>

#include "i18n/format.h"
#include "render/embers.h"
#include "screens/click_rule.h"
#include "screens/controls.h"
#include "screens/focus.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/settings_edit.h"
#include "screens/status_view.h"

namespace vyr::patcher {
namespace {

constexpr RectF kWindow{0, 0, 1024, 600};
constexpr RectF kActionButton{772, 480, 984, 556};
// Under PLAY when the installed patch may be played without the server.
constexpr RectF kRetryBesidePlay{818, 563, 938, 589};
// The layers' bounds: each holds everything its calls draw.
constexpr RectF kHeaderBounds{0, 0, 1024, 58};
constexpr RectF kTitleBounds{0, 90, 640, 330};
constexpr RectF kStatusBounds{0, 446, 1024, 600};
constexpr RectF kStatusTextBounds{38, 468, 742, 586};  // the status line, percent, detail and footer
constexpr RectF kProgressBounds{24, 496, 756, 530};  // the fill, its sheen and its end glow
constexpr RectF kActionFaceBounds{764, 474, 992, 562};

// A light's strength rounded to what 8-bit pixels can show: a layer with a pulsing light
// is drawn again only when the light looks different.
float Steps255(float alpha) { return std::round(alpha * 255.0f) / 255.0f; }

void DrawEmbers(ScreenContext& ctx, float t) {
  if (!ctx.particles) return;
  Renderer& r = *ctx.renderer;
  for (const EmberParticle& p : *ctx.particles) {
    const float life = p.lifetime > 0 ? p.age / p.lifetime : 0.0f;
    const float f = (0.45f * std::sin(7 * t + p.swayPhase) + 0.55f) * std::sin(life * 3.14159f);
    r.FillGlow(p.x, p.y, p.size * 6, ColorF{1, 0.62f, 0.25f, 0.2f * f});
    r.FillCircle(p.x, p.y, p.size * 0.7f, ColorF{1, 0.86f, 0.55f, 0.9f * f});
  }
}

void DrawActionButton(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const ActionState state = ActionStateFor(ctx.snapshot, ctx.ui.gameStarting);
  const bool clickable = ActionClickable(state);
  bool hovered = false;
  bool pressed = false;  // the button is held down on it: it sinks
  bool clicked = false;
  if (clickable) {
    hovered = IsHovered(ctx.input, kActionButton);
    pressed = hovered && ctx.input.mouseDown && Contains(kActionButton, ctx.input.pressPos);
    clicked = ClickedIn(ctx.input, kActionButton);
    clicked = FocusStop(ctx.input, ctx.ui.focus, kActionButton).pressed || clicked;
  }
  const RectF& b = kActionButton;
  // PAUSE and RESUME are the quiet kind: the dark body of a run in progress, lit gold, so
  // that red stays the call to PLAY or RETRY.
  const bool quiet = state == ActionState::Pausable || state == ActionState::Paused;
  if (state != ActionState::Busy && !quiet) {
    // The glow around the button pulses (PLAY): a layer of its own beneath the face.
    LayerScope glow(r, "action-glow", Inflate(b, 18));
    const float p = ActionGlowStrength(state, ctx.clock, ctx.ui.readyTime);
    const float h = hovered ? 0.03f : 0.0f;
    for (int i = 1; i <= 4; ++i) {
      const float g = static_cast<float>((5 - i) * 4);
      r.FillRoundedRect(Inflate(b, g), g + 6,
                        ColorF{0.95f, 0.55f, 0.18f, (0.035f + 0.03f * p + h) * static_cast<float>(i) * 0.5f});
    }
  }
  {
  LayerScope face(r, "action", kActionFaceBounds);
  if (state == ActionState::Busy) {
    r.FillVerticalGradient(b, ColorFromRgb(0x2A2520, 1), ColorFromRgb(0x15120F, 1));
    r.DrawRectOutline(b, kBronze, 1.5f);
    r.DrawRectOutline(Inflate(b, -4), kUmber, 1);
  } else if (quiet) {
    if (pressed) {
      r.FillVerticalGradient(b, ColorFromRgb(0x171411, 1), ColorFromRgb(0x0C0A08, 1));
    } else if (hovered) {
      r.FillVerticalGradient(b, ColorFromRgb(0x3A322A, 1), ColorFromRgb(0x1C1814, 1));
    } else {
      r.FillVerticalGradient(b, ColorFromRgb(0x2A2520, 1), ColorFromRgb(0x15120F, 1));
    }
    r.DrawRectOutline(b, hovered ? kGold : kBronze, 1.5f);
    r.DrawRectOutline(Inflate(b, -4), hovered ? kBronze : kUmber, 1);
  } else {
    if (pressed) {
      r.FillVerticalGradient3(b, ColorFromRgb(0x5A140D, 1), ColorFromRgb(0x4A100B, 1), ColorFromRgb(0x240705, 1),
                              0.55f);
    } else if (hovered) {
      r.FillVerticalGradient3(b, ColorFromRgb(0xB2341F, 1), ColorFromRgb(0x7A1C12, 1), ColorFromRgb(0x2E0907, 1),
                              0.55f);
    } else {
      r.FillVerticalGradient3(b, ColorFromRgb(0x96281A, 1), ColorFromRgb(0x641710, 1), ColorFromRgb(0x2E0907, 1),
                              0.55f);
    }
    if (!pressed) r.FillRect(RectF{772, 480, 984, 506}, ColorF{1, 0.85f, 0.6f, hovered ? 0.12f : 0.08f});
    r.DrawRectOutline(b, kGold, 1.5f);
    r.DrawRectOutline(Inflate(b, -4), Alpha(kPaleGold, pressed ? 0.25f : 0.45f), 1);
  }
  const ColorF diamond = clickable ? kGold : kBronze;
  r.FillDiamond(772, 518, 5, diamond);
  r.FillDiamond(984, 518, 5, diamond);

  const float sink = pressed ? 1.5f : 0.0f;
  const RectF labelBox{782, 480 + sink, 974, 556 + sink};
  const std::u16string_view label = GetText(ActionLabel(state));
  TextStyle style{.face = Face::Display, .size = 28, .bold = true, .align = TextAlign::Centre, .centerVertically = true,
                  .wrap = false, .shrinkToFit = true, .letterSpacing = 5};
  if (state == ActionState::Busy || quiet) {
    style.size = 19;
    style.letterSpacing = 2;
    r.DrawText(label, labelBox, style, quiet ? (hovered ? kPaleGold : kGold) : kAsh);
  } else {
    if (state != ActionState::Ready && state != ActionState::Starting) {
      style.size = 20;
      style.letterSpacing = 1.5f;
    }
    r.DrawGoldText(label, labelBox, style, 2);
  }
  }

  if (OffersRetryBesidePlay(ctx.snapshot, ctx.ui.gameStarting)) {
    LayerScope beside(r, "retry-beside-play", Inflate(kRetryBesidePlay, 2));
    if (DrawTextButton(ctx, GetText(Text::ButtonRetry), kRetryBesidePlay, false)) ctx.ui.requests.retry = true;
  }

  if (!clicked) return;
  switch (state) {
    case ActionState::Ready: ctx.ui.requests.startGame = true; break;
    case ActionState::Failed: ctx.ui.requests.retry = true; break;
    case ActionState::Pausable: ctx.ui.requests.pauseDownloads = true; break;
    case ActionState::Paused: ctx.ui.requests.resumeDownloads = true; break;
    case ActionState::Busy:
    case ActionState::Starting: break;
  }
}

// The track of the bar, in the status layer.
void DrawProgressTrack(Renderer& r) {
  r.FillRect(RectF{40, 506, 740, 520}, Alpha(kBlack, 0.6f));
  r.DrawRectOutline(RectF{37, 503, 743, 523}, kBronze, 1);
  r.FillDiamond(37, 513, 4, kGold);
  r.FillDiamond(743, 513, 4, kGold);
}

// The fill, its travelling sheen and its end glow, in a layer of their own over the
// track: the sheen moves every frame, the track and the texts around it do not.
void DrawProgressFill(ScreenContext& ctx, const StatusView& view, float t) {
  Renderer& r = *ctx.renderer;
  LayerScope layer(r, "progress", kProgressBounds);
  r.PushClip(RectF{41, 507, 739, 519});
  if (view.bar == ProgressBarKind::Indeterminate) {
    const float x0 = std::fmod(260 * t, 698.0f + 160.0f) + 41 - 160;
    r.FillHorizontalGradient3(RectF{x0, 507, x0 + 160, 519}, Alpha(kGold, 0), kPaleGold, Alpha(kGold, 0), 0.5f);
  } else if (view.fraction > 0) {
    float xf = 41 + 698 * std::min(std::max(view.fraction, 0.0f), 1.0f);
    // A still fill (paused) has no glow over its end: it ends on a whole DIP, so its
    // last column is not half covered, which antialiasing would draw differently.
    if (view.still) xf = std::round(xf);
    const bool failed = view.bar == ProgressBarKind::FailedFraction;
    if (failed) {
      r.FillHorizontalGradient(RectF{41, 507, xf, 519}, ColorFromRgb(0x4A1410, 1), ColorFromRgb(0x8E2A20, 1));
    } else {
      r.FillHorizontalGradient3(RectF{41, 507, xf, 519}, ColorFromRgb(0x7A5A22, 1), kGold, kPaleGold, 0.7f);
    }
    r.FillRect(RectF{41, 507, xf, 509}, Alpha(kWhite, 0.25f));
    if (!failed && !view.still) {
      const float xs = std::fmod(180 * t, std::max(xf - 41 + 90, 1.0f)) + 41 - 90;
      r.PushClip(RectF{41, 507, xf, 519});
      r.FillHorizontalGradient3(RectF{xs, 507, xs + 90, 519}, Alpha(kWhite, 0), Alpha(kWhite, 0.45f),
                                Alpha(kWhite, 0), 0.5f);
      r.PopClip();
      r.FillGlow(xf, 513, 14, ColorF{1, 0.9f, 0.6f, 0.8f});
    }
  }
  r.PopClip();
}

}  // namespace

void DrawBackground(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const float t = static_cast<float>(ctx.clock);
  {
    LayerScope backdrop(r, "backdrop", kWindow);
    r.FillRect(kWindow, kInk);
    if (ctx.images.background) {
      // A slow breathing zoom and sideways sway, under a DIP a second: it moves in steps
      // of a quarter second (a quarter DIP at most), so the picture is drawn again four
      // times a second instead of every frame.
      const float slow = std::floor(t * 4.0f) / 4.0f;
      r.DrawImageCover(*ctx.images.background, kWindow, 1.06f + 0.025f * std::sin(0.045f * slow),
                       14 * std::sin(0.03f * slow));
    }
    r.FillVerticalGradient3(kWindow, ColorF{0.02f, 0.02f, 0.015f, 0.7f}, ColorF{0.02f, 0.02f, 0.015f, 0.1f},
                            ColorF{0.043f, 0.039f, 0.031f, 0.97f}, 0.34f);
    r.FillHorizontalGradient3(kWindow, Alpha(kBlack, 0.55f), Alpha(kBlack, 0), Alpha(kBlack, 0.45f), 0.45f);
  }
  // Outside the layers, as they move every frame: the warm light from below and the embers.
  r.FillGlow(300, 660, 520, ColorF{0.95f, 0.55f, 0.2f, Steps255(0.1f + 0.03f * std::sin(1.3f * t))});
  DrawEmbers(ctx, t);
  LayerScope frame(r, "frame", kWindow);
  r.DrawRectOutline(kWindow, kBronze, 1);
  r.DrawRectOutline(RectF{5, 5, 1019, 595}, Alpha(kUmber, 0.7f), 1);
  r.FillDiamond(5, 5, 4, kGold);
  r.FillDiamond(1019, 5, 4, kGold);
  r.FillDiamond(5, 595, 4, kGold);
  r.FillDiamond(1019, 595, 4, kGold);
}

void DrawHeader(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  LayerScope layer(r, "header", kHeaderBounds);
  r.FillVerticalGradient(RectF{0, 0, 1024, 56}, Alpha(kBlack, 0.55f), Alpha(kBlack, 0));
  if (ctx.images.emblem) r.DrawImage(*ctx.images.emblem, RectF{18, 10, 48, 40}, 1);
  r.DrawRectOutline(RectF{16, 8, 50, 42}, kGold, 1);
  r.DrawGoldText(u"VYR", RectF{60, 9, 150, 41},
                 TextStyle{.face = Face::Display, .size = 20, .bold = true, .align = TextAlign::Leading, .centerVertically = true,
                           .wrap = false, .shrinkToFit = true, .letterSpacing = 4},
                 1.5f);
  r.DrawText(GetText(Text::LauncherCaption), RectF{128, 15, 288, 37},
             TextStyle{.face = Face::Interface, .size = 10, .bold = true, .align = TextAlign::Leading, .centerVertically = true,
                       .wrap = false, .shrinkToFit = true, .letterSpacing = 2.5f},
             kStone);
  DrawWindowButtons(ctx);
  DrawLinkButtons(ctx);
}

void DrawTitle(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const float t = static_cast<float>(ctx.clock);
  // Outside the layers, as it pulses: beneath the title, over the header.
  r.FillGlow(200, 205, 230, ColorF{0.95f, 0.7f, 0.3f, Steps255(0.1f + 0.02f * std::sin(0.8f * t))});
  LayerScope layer(r, "title", kTitleBounds);
  r.DrawGoldText(u"VYR", RectF{56, 112, 616, 262},
                 TextStyle{.face = Face::Display, .size = 112, .bold = true, .align = TextAlign::Leading, .centerVertically = false,
                           .wrap = false, .shrinkToFit = false, .letterSpacing = 16},
                 4);
  r.FillHorizontalGradient(RectF{66, 268, 196, 269}, Alpha(kGold, 0), kGold);
  r.FillDiamond(204, 268.5f, 5, kGold);
  r.FillDiamond(204, 268.5f, 2, kInk);
  r.FillHorizontalGradient(RectF{212, 268, 342, 269}, kGold, Alpha(kGold, 0));
  r.DrawText(GetText(Text::Tagline), RectF{40, 282, 368, 312},
             TextStyle{.face = Face::Display, .size = 19, .bold = false, .align = TextAlign::Centre, .centerVertically = true,
                       .wrap = false, .shrinkToFit = true, .letterSpacing = 1},
             Alpha(kParchment, 0.88f));
}

void DrawStatusArea(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const float t = static_cast<float>(ctx.clock);
  const StatusView view = ComposeStatus(ctx.snapshot);

  {
    // What stays while a download goes on, drawn on the CPU: the shade, the rule, the
    // track of the bar.
    LayerScope layer(r, "status", kStatusBounds);
    r.FillVerticalGradient(RectF{0, 446, 1024, 600}, Alpha(kInk, 0), Alpha(kInk, 0.92f));
    r.FillHorizontalGradient3(RectF{30, 462, 994, 463}, Alpha(kBronze, 0), kBronze, Alpha(kBronze, 0), 0.5f);
    DrawProgressTrack(r);
  }
  {
  // The texts over it, which change with every step of a download.
  LayerScope layer(r, "status-text", kStatusTextBounds);

  if (view.failed) {
    r.DrawText(view.statusLine, RectF{40, 470, 740, 504},
               TextStyle{.face = Face::Display, .size = 13.5f, .bold = true, .align = TextAlign::Leading, .centerVertically = false,
                         .wrap = true, .shrinkToFit = true, .letterSpacing = 0},
               kEmber);
  } else {
    TextStyle style{.face = Face::Display, .size = 15.5f, .bold = true, .align = TextAlign::Leading, .centerVertically = true,
                    .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
    r.DrawText(view.statusLine, RectF{40, 474, 650, 498}, style, view.ready ? kPaleGold : kParchment);
    if (!view.percent.empty()) {
      style.align = TextAlign::Trailing;
      r.DrawText(view.percent, RectF{650, 474, 740, 498}, style, kPaleGold);
    }
  }

  if (view.showDetail) {
    r.DrawText(view.detail, RectF{40, 528, 740, 548},
               TextStyle{.face = Face::Interface, .size = 12, .bold = false, .align = TextAlign::Leading, .centerVertically = true,
                         .wrap = false, .shrinkToFit = true, .letterSpacing = 0},
               kStone);
  }
  r.DrawText(view.footer, RectF{40, 566, 640, 584},
             TextStyle{.face = Face::Interface, .size = 10.5f, .bold = false, .align = TextAlign::Leading, .centerVertically = true,
                       .wrap = false, .shrinkToFit = true, .letterSpacing = 0},
             kAsh);
  }
  DrawProgressFill(ctx, view, t);
  DrawActionButton(ctx);
}

void DrawNotice(ScreenContext& ctx) {
  const NoticeState& notice = ctx.ui.notice;
  const float fade = NoticeOpacity(notice, ctx.now);
  if (fade <= 0) return;
  Renderer& r = *ctx.renderer;
  TextStyle style{.face = Face::Interface, .size = 12.5f, .bold = false, .align = TextAlign::Centre,
                  .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
  constexpr float kWidest = 660.0f;
  const float wanted = r.MeasureTextWidth(notice.text, style) + 48.0f;
  // A notice of several sentences (why the game did not start) wraps onto three lines
  // rather than shrinking on one.
  const bool lines = wanted > kWidest;
  style.wrap = lines;
  const float width = std::min(wanted, kWidest);
  const float x = (kWindow.right - width) / 2.0f;
  const RectF box{x, 56, x + width, lines ? 122.0f : 90.0f};
  const float inset = lines ? 6.0f : 0.0f;
  LayerScope layer(r, "notice", Inflate(box, 2));
  r.FillRect(box, Alpha(kSoot, 0.92f * fade));
  r.DrawRectOutline(box, Alpha(notice.isError ? kEmber : kGold, fade), 1);
  r.DrawText(notice.text, RectF{box.left + 16, box.top + inset, box.right - 16, box.bottom - inset}, style,
             Alpha(notice.isError ? kEmber : kPaleGold, fade));
}

void DrawScreens(ScreenContext& ctx) {
  // A right-to-left language lays the whole window out as its mirror image: the renderer
  // maps what is drawn and the click rule what is clicked, from this one value.
  const HorizontalMirror mirror =
      WritesRightToLeft(CurrentLanguage()) ? HorizontalMirror::Of(kWindow.right) : HorizontalMirror{};
  ctx.renderer->SetMirror(mirror);
  ctx.input.mirror = mirror;
  TakeScreenKeys(ctx);
  const bool panelOpen = ctx.ui.panel.open;
  // While the panel is open the layers beneath still draw but ignore the pointer.
  ctx.input.inputEnabled = !panelOpen;
  DrawBackground(ctx);
  DrawHeader(ctx);
  DrawTitle(ctx);
  DrawNews(ctx);
  DrawStatusArea(ctx);
  ctx.input.inputEnabled = true;
  if (panelOpen) DrawSettingsPanel(ctx);
  DrawNotice(ctx);
  // The keyboard's place, over everything.
  if (ctx.ui.focus.ringDrawn) {
    const RectF ring = Inflate(ctx.ui.focus.ring, 3);
    LayerScope layer(*ctx.renderer, "focus", Inflate(ring, 2));
    ctx.renderer->DrawRectOutline(ring, kPaleGold, 1.5f);
  }
  EndFocusFrame(ctx.ui.focus);
  ctx.renderer->SetMirror(HorizontalMirror{});
}

}  // namespace vyr::patcher
