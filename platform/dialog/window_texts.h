#pragma once
// What one window of the suite can show, gathered from the messages where they are made: every
// text each control may get, with the longest item numbers, amounts and times filled in, and
// the texts of the message boxes the program opens over it. The window tests put each text in
// its control, or in a box, and check that it is drawn whole; a new message belongs in its
// window's list, so one that does not fit fails a test.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "dialog_template.h"

namespace kestrim::ui {

struct ShownText {
  int controlId = kNoId;
  std::string text;
};

struct WindowTexts {
  DialogTemplate layout;
  int bannerId = kNoId;      // shown in kBannerFormat
  int statusLineId = kNoId;  // shown in kStatusLineFormat
  std::vector<ShownText> controls;
  std::vector<std::string> boxes;

  void Add(int controlId, std::string text) { controls.push_back({controlId, std::move(text)}); }
};

// The longest texts of two kinds of fields: a number of `digits` digits, and a time of day
// "hh:mm:ss" as the messages write it.
inline std::string Nines(std::size_t digits) { return std::string(digits, '9'); }
inline constexpr const char* kWidestClockText = "23:59:59";

}  // namespace kestrim::ui
