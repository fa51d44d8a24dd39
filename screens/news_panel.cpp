// The news panel, the framed panel and section heading it shares with the settings
// panel, and the link buttons of the header.
#include <algorithm>
#include <optional>
#include <string>

#include "screens/click_rule.h"
#include "screens/controls.h"
#include "screens/focus.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/status_view.h"

namespace vyr::patcher {

// alpha fades only the gradient fill; the outlines and the diamonds ignore it. The diamonds sit on
// the corners and reach outside rect, so a caller that bounds its layer must leave room for them.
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
  // The cap keeps the rule's left end from passing its right end. With x 662 and width 304, a text
  // 100 wide gives a rule from 772 to 966; one of 294 or more leaves a rule of no width.
  const float m = std::min(r.MeasureTextWidth(text, style), width - 10);
  r.FillHorizontalGradient(RectF{x + m + 10, y + 9, x + width, y + 10}, Alpha(kGold, 0.55f), Alpha(kGold, 0));
}

void DrawNews(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  const RectF panel{642, 76, 986, 444};
  LayerScope layer(r, "news", Inflate(panel, 6));  // with the corner diamonds
  DrawPanel(ctx, panel, 0.8f);
  DrawSectionHeading(ctx, GetText(Text::NewsHeading), 662, 92, 304);
  const auto& news = ctx.snapshot.news;
  if (news.empty()) {
    const TextStyle style{.face = Face::Interface, .size = 12.5f, .bold = false, .align = TextAlign::Leading,
                          .centerVertically = false, .wrap = true, .shrinkToFit = true, .letterSpacing = 0};
    // While connecting, an empty list does not yet mean that there is no news, so an ellipsis
    // stands in for the "no news" text.
    const std::u16string_view text = ctx.snapshot.phase == Phase::Connecting ? u"\u2026" : GetText(Text::NoNews);
    r.DrawText(text, RectF{662, 124, 962, 164}, style, kStone);
    return;
  }
  // Every item the manifest holds, a few to a page.
  const std::int32_t pages = NewsPageCount(news.size());
  // A reference, so the arrows below change the page kept between frames. The list may be shorter
  // than when that page was chosen, hence the clamp before page is used to index news.
  std::int32_t& page = ctx.ui.newsPage;
  page = std::clamp(page, 0, pages - 1);
  const TextStyle dateStyle{.face = Face::Interface, .size = 10.5f, .bold = true, .align = TextAlign::Leading,
                            .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 1};
  const TextStyle titleStyle{.face = Face::Display, .size = 15, .bold = true, .align = TextAlign::Leading,
                             .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
  const TextStyle textStyle{.face = Face::Interface, .size = 12, .bold = false, .align = TextAlign::Leading,
                            .centerVertically = false, .wrap = true, .shrinkToFit = false, .letterSpacing = 0};
  // If a page held three items, page 2 of seven would give first 6 and last min(7, 9) = 7, so the
  // last page may be partly filled.
  const std::size_t first = static_cast<std::size_t>(page) * kNewsPerPage;
  const std::size_t last = std::min(news.size(), first + kNewsPerPage);
  float y = 124;
  for (std::size_t i = first; i < last; ++i) {
    const SnapshotNews& item = news[i];
    // The publisher's words keep their own layout: a Latin item stays left to right, with
    // its bullet at the left, also where the panel is mirrored; an Arabic one follows it.
    const bool latin = !HasArabicLetters(item.title) && !HasArabicLetters(item.text);
    // Declared inside the loop so that a Latin item's orientation ends with its own pass and does
    // not carry over to the next item or the pager.
    std::optional<Renderer::KeepOrientation> keep;
    if (latin) keep.emplace(r, RectF{panel.left, y, panel.right, y + 100});
    r.FillDiamond(666, y + 7, 3, kGold);
    // The manifest's words may be in any language: each keeps its own reading order.
    r.DrawText(IsolateData(item.date), RectF{676, y, 956, y + 15}, dateStyle, kGold);
    r.DrawText(IsolateData(item.title), RectF{662, y + 16, 966, y + 38}, titleStyle, kParchment);
    // What does not fit ends with "…".
    r.DrawText(IsolateData(item.text), RectF{662, y + 40, 966, y + 88}, textStyle, kStone);
    // An item's text ends 88 below its top, and the next item starts at 96. With y already
    // advanced, the separator at y - 8 lies exactly where the text ended.
    y += 96;
    if (i + 1 < last) {
      r.FillHorizontalGradient3(RectF{662, y - 8, 966, y - 7}, Alpha(kBronze, 0), kBronze, Alpha(kBronze, 0), 0.5f);
    }
  }
  if (pages < 2) return;
  // The pager: an arrow each side and a diamond a page, the shown one lit.
  const RectF back{662, 414, 692, 438};
  const RectF forward{936, 414, 966, 438};
  const struct {
    RectF rect;
    int direction;
  } arrows[] = {{back, -1}, {forward, +1}};
  // page can change during this loop, after the items were drawn: a click shows the new page's
  // items on the next frame, while the diamonds below already light the new page. The forward
  // arrow also sees what the back arrow just did.
  for (const auto& arrow : arrows) {
    const bool enabled = arrow.direction < 0 ? page > 0 : page + 1 < pages;
    const bool hovered = enabled && IsHovered(ctx.input, arrow.rect);
    const bool clicked = ClickedIn(ctx.input, arrow.rect);
    // FocusStop stands first in the || so that a mouse click cannot skip it, and it runs for a
    // disabled arrow too, so both arrows stay focus stops at either end of the list. Only the page
    // change depends on enabled, which keeps page within 0 to pages - 1.
    if ((FocusStop(ctx.input, ctx.ui.focus, arrow.rect).pressed || clicked) && enabled) page += arrow.direction;
    if (hovered) r.FillRect(arrow.rect, Alpha(kWhite, 0.06f));
    const float cx = (arrow.rect.left + arrow.rect.right) / 2;
    const float cy = (arrow.rect.top + arrow.rect.bottom) / 2;
    // The sign mirrors the chevron: the back arrow, centred at 677, has its tip at 674 and its
    // open ends at 680.
    const float d = static_cast<float>(arrow.direction);
    const ColorF colour = !enabled ? kUmber : hovered ? kPaleGold : kGold;
    r.DrawLine(cx - 3 * d, cy - 5, cx + 3 * d, cy, colour, 1.6f);
    r.DrawLine(cx + 3 * d, cy, cx - 3 * d, cy + 5, colour, 1.6f);
  }
  const float spacing = 16;
  // 814 is the middle of the content from 662 to 966. Three pages put the diamonds at 798, 814 and
  // 830; two put them at 806 and 822.
  const float left = 814 - spacing * static_cast<float>(pages - 1) / 2;
  for (std::int32_t p = 0; p < pages; ++p) {
    const float x = left + spacing * static_cast<float>(p);
    r.FillDiamond(x, 426, p == page ? 4.5f : 3.0f, p == page ? kPaleGold : kBronze);
  }
}

// Places the buttons from right to left, so the first entry of links ends at 884 and the next ends
// where that one starts. A label 60 wide takes 88, from 796 to 884.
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
    // Skipped before x moves, so a missing link leaves no gap and no focus stop.
    if (link.url.empty()) continue;
    const std::u16string_view label = GetText(link.label);
    const float width = r.MeasureTextWidth(label, style) + 28;
    x -= width;
    const RectF rect{x, 8, x + width, 38};
    const bool hovered = IsHovered(ctx.input, rect);
    bool clicked = ClickedIn(ctx.input, rect);
    // Called on its own line, before the ||, so that the stop is declared on every frame, also
    // when the mouse has already clicked.
    clicked = FocusStop(ctx.input, ctx.ui.focus, rect).pressed || clicked;
    r.DrawText(label, rect, style, hovered ? kPaleGold : kStone);
    if (hovered) {
      r.FillHorizontalGradient3(RectF{x + 6, 32, x + width - 6, 33}, Alpha(kGold, 0), kGold, Alpha(kGold, 0), 0.5f);
    }
    if (clicked) ctx.ui.requests.openLink = link.url;
  }
}

}  // namespace vyr::patcher
