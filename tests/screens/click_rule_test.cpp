// The click rule, the slider's drag rule and the per-frame input bookkeeping.
#include "screens/click_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyr::patcher {
namespace {

constexpr RectF kButton{100, 50, 200, 80};

InputState ClickAt(DipPoint press, DipPoint release) {
  InputState input;
  input.pressPos = press;
  input.releasePos = release;
  input.mousePos = release;
  input.clickPending = true;
  return input;
}

TEST(ClickRule, PressAndReleaseMustBothLieInTheRect) {
  struct Case {
    DipPoint press, release;
    bool clicked;
  } cases[] = {
      {{150, 60}, {150, 60}, true},
      {{100, 50}, {199.9f, 79.9f}, true},   // left and top edges belong to the rect
      {{200, 60}, {150, 60}, false},        // the right edge does not
      {{150, 80}, {150, 60}, false},        // nor the bottom edge
      {{150, 60}, {250, 60}, false},        // pressed inside, released outside
      {{50, 60}, {150, 60}, false},         // pressed outside, released inside
      {{-1, -1}, {150, 60}, false},
  };
  for (const Case& c : cases) {
    InputState input = ClickAt(c.press, c.release);
    EXPECT_EQ(ClickedIn(input, kButton), c.clicked) << c.press.x << "," << c.press.y << " -> " << c.release.x;
    EXPECT_EQ(input.clickPending, !c.clicked) << "a click is consumed only by the control that takes it";
    ASSERT_EQ(input.hotRects.size(), 1u);
  }
}

TEST(ClickRule, TheFirstControlTakesTheClickAndLaterOnesSeeNone) {
  InputState input = ClickAt({150, 60}, {150, 60});
  EXPECT_TRUE(ClickedIn(input, kButton));
  EXPECT_FALSE(ClickedIn(input, kButton));  // an overlapping control drawn later
  EXPECT_EQ(input.hotRects.size(), 2u);
}

TEST(ClickRule, ADragFromOneButtonToItsNeighbourClicksNeither) {
  const RectF minimize{932, 6, 972, 40};
  const RectF close{972, 6, 1012, 40};
  InputState input = ClickAt({950, 20}, {990, 20});
  EXPECT_FALSE(ClickedIn(input, close));
  EXPECT_FALSE(ClickedIn(input, minimize));
  EndInputFrame(input);
  EXPECT_FALSE(input.clickPending) << "the unclaimed click is dropped at the end of the frame";
}

TEST(ClickRule, ADisabledLayerIsNeitherHotNorClickableNorHovered) {
  InputState input = ClickAt({150, 60}, {150, 60});
  input.inputEnabled = false;
  EXPECT_FALSE(IsHovered(input, kButton));
  EXPECT_FALSE(ClickedIn(input, kButton));
  EXPECT_TRUE(input.hotRects.empty());
  EXPECT_TRUE(input.clickPending) << "the click stays for the layer above";
  input.inputEnabled = true;
  EXPECT_TRUE(IsHovered(input, kButton));
  EXPECT_TRUE(ClickedIn(input, kButton));
}

TEST(InputFrame, HotRectsOfAFinishedFrameDecideTheCursorAndTheDragStrip) {
  InputState input;
  input.pressPending = true;
  input.clickPending = true;
  BeginInputFrame(input);
  ClickedIn(input, kButton);
  EXPECT_TRUE(input.lastHotRects.empty()) << "the last frame's list stays until this one ends";
  EndInputFrame(input);
  EXPECT_TRUE(InLastHotRects(input, {150, 60}));
  EXPECT_FALSE(InLastHotRects(input, {200, 60}));
  EXPECT_FALSE(input.pressPending);
  EXPECT_FALSE(input.clickPending);
  BeginInputFrame(input);
  EXPECT_TRUE(input.hotRects.empty());
  EXPECT_EQ(input.lastHotRects.size(), 1u);
}

InputEvent At(InputEventKind kind, float x, float y) { return InputEvent{kind, DipPoint{x, y}, {}}; }
InputEvent KeyEvent(Key key) { return InputEvent{InputEventKind::KeyDown, {}, KeyPress{key, false}}; }

// What arrives between two frames is seen by the frames one change at a time, in order:
// a press and its release in the same interval still make a click, one frame apart.
TEST(InputQueue, EachFrameTakesMovesAndAtMostOneButtonChangeOrKey) {
  InputState input;
  QueueInput(input, At(InputEventKind::Move, 10, 10));
  QueueInput(input, At(InputEventKind::Move, 150, 60));  // replaces the move before it
  QueueInput(input, At(InputEventKind::Press, 150, 60));
  QueueInput(input, At(InputEventKind::Release, 152, 61));
  QueueInput(input, KeyEvent(Key::Enter));
  QueueInput(input, KeyEvent(Key::Escape));
  EXPECT_EQ(input.queue.size(), 5u);

  BeginInputFrame(input);  // the moves and the press
  EXPECT_EQ(input.mousePos, (DipPoint{150, 60}));
  EXPECT_TRUE(input.mouseDown);
  EXPECT_TRUE(input.pressPending);
  EXPECT_FALSE(input.clickPending);
  EXPECT_TRUE(InputWaiting(input));
  EndInputFrame(input);

  BeginInputFrame(input);  // the release: the click of this frame
  EXPECT_FALSE(input.mouseDown);
  EXPECT_FALSE(input.pressPending);
  EXPECT_TRUE(ClickedIn(input, kButton));
  EXPECT_TRUE(input.keys.empty());
  EndInputFrame(input);

  BeginInputFrame(input);
  EXPECT_EQ(input.keys, (std::vector<KeyPress>{KeyPress{Key::Enter, false}}));
  EndInputFrame(input);
  EXPECT_TRUE(input.keys.empty()) << "a key no layer took is dropped with the frame";
  BeginInputFrame(input);
  EXPECT_EQ(input.keys, (std::vector<KeyPress>{KeyPress{Key::Escape, false}}));
  EXPECT_FALSE(InputWaiting(input));
}

// A key meets the screen it was pressed at or none: one that waited past its lifetime
// (a hidden window, failed frames) is dropped, and the events behind it still come.
TEST(InputQueue, AKeyThatWaitedTooLongIsDropped) {
  struct Case {
    double queuedAt, frameAt;
    bool seen;
  } cases[] = {
      {10.0, 10.05, true},                  // the next frame
      {10.0, 10.0 + kKeyLifetime, true},   // just in time
      {10.0, 25.0, false},                  // pressed during a download, the frame came when ready
      {0.0, 25.0, true},                    // no time known: kept
  };
  for (const Case& c : cases) {
    InputState input;
    InputEvent enter = KeyEvent(Key::Enter);
    enter.queuedAt = c.queuedAt;
    QueueInput(input, enter);
    QueueInput(input, At(InputEventKind::Press, 150, 60));
    BeginInputFrame(input, c.frameAt);
    EXPECT_EQ(TakeKey(input, Key::Enter), c.seen) << c.queuedAt << " -> " << c.frameAt;
    EXPECT_EQ(input.pressPending, !c.seen) << "a dropped key does not hold back the press";
    EndInputFrame(input);
  }
}

TEST(InputQueue, LeavingTheWindowForgetsThePointerUnlessTheButtonIsHeld) {
  InputState input;
  QueueInput(input, At(InputEventKind::Move, 100, 100));
  QueueInput(input, At(InputEventKind::Leave, 0, 0));
  BeginInputFrame(input);
  EXPECT_EQ(input.mousePos, (DipPoint{-1, -1}));
  QueueInput(input, At(InputEventKind::Press, 100, 100));
  BeginInputFrame(input);
  QueueInput(input, At(InputEventKind::Move, 1100, 100));  // dragged out with the capture
  QueueInput(input, At(InputEventKind::Leave, 0, 0));
  BeginInputFrame(input);
  EXPECT_EQ(input.mousePos, (DipPoint{1100, 100}));
}

TEST(InputQueue, AFullQueueDropsItsOldestEvents) {
  InputState input;
  for (std::size_t i = 0; i < kMaxQueuedEvents + 10; ++i) QueueInput(input, KeyEvent(i < 10 ? Key::Tab : Key::Space));
  EXPECT_EQ(input.queue.size(), kMaxQueuedEvents);
  BeginInputFrame(input);
  EXPECT_EQ(input.keys, (std::vector<KeyPress>{KeyPress{Key::Space, false}}));
}

TEST(InputQueue, OnlyALayerThatTakesInputTakesAKey) {
  InputState input;
  input.keys = {KeyPress{Key::Enter, false}, KeyPress{Key::Tab, true}};
  input.inputEnabled = false;
  EXPECT_FALSE(TakeKey(input, Key::Enter));
  input.inputEnabled = true;
  EXPECT_FALSE(TakeKey(input, Key::Escape));
  EXPECT_TRUE(TakeKey(input, Key::Enter));
  EXPECT_FALSE(TakeKey(input, Key::Enter)) << "taken once";
  EXPECT_EQ(input.keys, (std::vector<KeyPress>{KeyPress{Key::Tab, true}}));
}

TEST(Slider, ValueFollowsThePointerClampedAndRoundedToHundredths) {
  struct Case {
    float x, value;
  } cases[] = {
      {644, 0.0f},   {600, 0.0f},    {786, 1.0f},   {900, 1.0f},     {715, 0.5f},
      {644.5f, 0.0f},  // 0.0035 rounds down
      {645, 0.01f},    // 0.00704 rounds up
      {-1, 0.0f},      // the pointer left the window
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SliderValueAt(c.x, 644, 786), c.value) << c.x;
  EXPECT_FLOAT_EQ(SliderValueAt(5, 5, 5), 0.0f) << "an empty track gives 0, not NaN";
}

TEST(Slider, APressInTheHitAreaTakesTheCaptureAndTheDragOutlivesTheArea) {
  const RectF hit{636, 159, 794, 185};
  InputState input;
  input.pressPending = true;
  input.pressPos = {700, 170};
  input.mouseDown = true;
  TakeDragPress(input, 0, hit);
  EXPECT_EQ(input.captureId, 0);
  EXPECT_FALSE(input.pressPending);
  TakeDragPress(input, 1, RectF{636, 199, 794, 225});
  EXPECT_EQ(input.captureId, 0) << "the press was already taken";

  float value = 0.4f;
  input.mousePos = {500, 400};  // far outside, button still held
  EXPECT_TRUE(DragSliderValue(input, 0, 644, 786, value));
  EXPECT_FLOAT_EQ(value, 0.0f);
  EXPECT_FALSE(DragSliderValue(input, 0, 644, 786, value)) << "no change, no report";
  EXPECT_FALSE(DragSliderValue(input, 1, 644, 786, value)) << "only the slider holding the capture moves";

  input.mouseDown = false;
  input.mousePos = {786, 170};
  EXPECT_FALSE(DragSliderValue(input, 0, 644, 786, value)) << "the drag ends with the button";
  EXPECT_FLOAT_EQ(value, 0.0f);
}

TEST(Slider, APressOutsideOrOnADisabledLayerTakesNothing) {
  const RectF hit{636, 159, 794, 185};
  InputState input;
  input.pressPending = true;
  input.pressPos = {700, 190};
  TakeDragPress(input, 0, hit);
  EXPECT_EQ(input.captureId, -1);
  EXPECT_TRUE(input.pressPending);
  EXPECT_EQ(input.hotRects.size(), 1u);

  input.pressPos = {700, 170};
  input.inputEnabled = false;
  input.hotRects.clear();
  TakeDragPress(input, 0, hit);
  EXPECT_EQ(input.captureId, -1);
  EXPECT_TRUE(input.hotRects.empty());
}

}  // namespace
}  // namespace vyr::patcher
