// The news panel, the framed panel and section heading it shares with the settings
// panel, and the link buttons of the header.
#include <algorithm>
#include <optional>
#include <string>

#include "screens/click_rule.h"
#include "screens/controls.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/status_view.h"

namespace vyr::patcher {

void DrawPanel(ScreenContext& ctx, const RectF& rect, float alpha) {
  Renderer& r = *ctx.renderer;
  r.FillVerticalGradient(rect, ColorF{0.11f, 0.094f, 0.075f, alpha}, Alpha(kInk, alpha));
  r.DrawRectOutline(rect, kBronze, 1);
  r.DrawRectOutline(Inflate(rect, -3), Alpha(kUmber, 0.8f), 1);
  r.FillDiamond(rect.left, rect.top, 3, kGold);
  r.FillDiamond(rect.right, rect.top, 3, kGold);
  r.FillDiamond(rect.left, rect.bottom, 3, kGold);
  r.FillDiamond(rect.right, rect.bottom, 3, kGold);
}

void DrawSectionHeading(ScreenContext& ctx, std::u16string_view text, float x, float y, float width) {
  Renderer& r = *ctx.renderer;
  const TextStyle style{.face = Face::Display, .size = 13, .bold = true, .align = TextAlign::Leading, .centerVertically = true,
                        .wrap = false, .shrinkToFit = true, .letterSpacing = 2};
  r.DrawText(text, RectF{x, y, x + width, y + 18}, style, kGold);
  const float m = std::min(r.MeasureTextWidth(text, style), width - 10);
  r.FillHorizontalGradient(RectF{x + m + 10, y + 9, x + width, y + 10}, Alpha(kGold, 0.55f), Alpha(kGold, 0));
}

void DrawNews(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const RectF panel{642, 76, 986, 444};
  LayerScope layer(r, "news", Inflate(panel, 6));  // with the corner diamonds
  DrawPanel(ctx, panel, 0.8f);
  DrawSectionHeading(ctx, GetText(Text::NewsHeading), 662, 92, 304);
  float y = 124;
  const auto& news = ctx.snapshot.news;
  if (news.empty()) {
    const TextStyle style{.face = Face::Interface, .size = 12.5f, .bold = false, .align = TextAlign::Leading,
                          .centerVertically = false, .wrap = true, .shrinkToFit = true, .letterSpacing = 0};
    const std::u16string_view text = ctx.snapshot.phase == Phase::Connecting ? u"\u2026" : GetText(Text::NoNews);
    r.DrawText(text, RectF{662, 124, 962, 164}, style, kStone);
    return;
  }
  const float limit = panel.bottom - 70;  // 374: room for one more item
  const TextStyle dateStyle{.face = Face::Interface, .size = 10.5f, .bold = true, .align = TextAlign::Leading,
                            .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 1};
  const TextStyle titleStyle{.face = Face::Display, .size = 15, .bold = true, .align = TextAlign::Leading,
                             .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
  const TextStyle textStyle{.face = Face::Interface, .size = 12, .bold = false, .align = TextAlign::Leading,
                            .centerVertically = false, .wrap = true, .shrinkToFit = false, .letterSpacing = 0};
  for (std::size_t i = 0; i < news.size() && y < limit; ++i) {
    const SnapshotNews& item = news[i];
    // The publisher's words keep their own layout: a Latin item stays left to right, with
    // its bullet at the left, also where the panel is mirrored; an Arabic one follows it.
    const bool latin = !HasArabicLetters(item.title) && !HasArabicLetters(item.text);
    std::optional<Renderer::KeepOrientation> keep;
    if (latin) keep.emplace(r, RectF{panel.left, y, panel.right, y + 100});
    r.FillDiamond(666, y + 7, 3, kGold);
    // The manifest's words may be in any language: each keeps its own reading order.
    r.DrawText(IsolateData(item.date), RectF{676, y, 956, y + 15}, dateStyle, kGold);
    r.DrawText(IsolateData(item.title), RectF{662, y + 16, 966, y + 38}, titleStyle, kParchment);
    r.DrawText(IsolateData(item.text), RectF{662, y + 40, 966, y + 90}, textStyle, kStone);
    y += 100;
    if (i + 1 < news.size() && y < limit) {
      r.FillHorizontalGradient3(RectF{662, y - 10, 966, y - 9}, Alpha(kBronze, 0), kBronze, Alpha(kBronze, 0), 0.5f);
    }
  }
}

void DrawLinkButtons(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const TextStyle style{.face = Face::Interface, .size = 11.5f, .bold = true, .align = TextAlign::Centre, .centerVertically = true,
                        .wrap = false, .shrinkToFit = true, .letterSpacing = 1.5f};
  struct Link {
    Text label;
    const std::u16string& url;
  };
  const Link links[] = {{Text::DiscordLink, ctx.snapshot.discord}, {Text::WebsiteLink, ctx.snapshot.website}};
  float x = 884;
  for (const Link& link : links) {
    if (link.url.empty()) continue;
    const std::u16string_view label = GetText(link.label);
    const float width = r.MeasureTextWidth(label, style) + 28;
    x -= width;
    const RectF rect{x, 8, x + width, 38};
    const bool hovered = IsHovered(ctx.input, rect);
    const bool clicked = ClickedIn(ctx.input, rect);
    r.DrawText(label, rect, style, hovered ? kPaleGold : kStone);
    if (hovered) {
      r.FillHorizontalGradient3(RectF{x + 6, 32, x + width - 6, 33}, Alpha(kGold, 0), kGold, Alpha(kGold, 0), 0.5f);
    }
    if (clicked) ctx.ui.requests.openLink = link.url;
  }
}

}  // namespace vyr::patcher
